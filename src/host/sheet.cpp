// glyphcut --sheet BOXES NAME: one run of the program as far as its area selection, then the
// image block of every box on that screen, each written and proven as it is made, and all put
// in place together or none. With --mask K each icon has its mask and sprite beside it; with
// --to-source OUT the icons go into one source file instead.
#include "host/sheet.h"

#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>

#include "core/icon.h"
#include "core/icon_source.h"
#include "core/names.h"
#include "core/verify.h"
#include "disk/outputs.h"
#include "disk/reasons.h"
#include "host/art.h"
#include "host/commands.h"
#include "host/signals.h"

namespace host {

namespace {
// Every option that may stand in a --sheet command, --sheet itself among them.
constexpr std::string_view kSheetTakes[] = {"--sheet",     "--headless", "--console",
                                            "--to-source", "--lang",     "--mask"};
}  // namespace

const CommandLine kSheetLine{Command::sheet, "--sheet", kSheetTakes};

namespace {

// A DOS name: up to eight letters, digits, '_' and '-'.
bool dos_name(const std::string& name) {
  // Only ASCII passes in the C locale, and a dot never does, so the name cannot carry a folder or
  // an extension of its own: the extension is added when the targets are made.
  if (name.empty() || name.size() > 8) return false;
  for (const char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_' && c != '-') return false;
  }
  return true;
}

// The cast to unsigned char matters: toupper is undefined for a negative char other than EOF.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::variant<std::vector<SheetLine>, std::string> parse_sheet(const std::string& text) {
  std::vector<SheetLine> lines;
  // Holds the names in capitals, since DOS sees 'cat' and 'CAT' as one file.
  std::set<std::string> names;
  // Notepad begins its UTF-8 files with a byte-order mark.
  std::istringstream in(text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text);
  std::string raw;
  // The count goes up for passed-over lines too, so the number in a message is the one that an
  // editor shows.
  for (int number = 1; std::getline(in, raw); ++number) {
    // getline takes off only the '\n', so a file with DOS line ends leaves a '\r' that would
    // otherwise show up in the messages.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::istringstream words(raw);
    std::string icon, box_text, extra;
    // A successful >> gives at least one character, so icon[0] exists. Leading blanks are skipped
    // first, so an indented '#' also starts a comment.
    if (!(words >> icon) || icon[0] == '#') continue;
    const std::string at = "line " + std::to_string(number) + ": ";
    // Exactly two words are accepted. A box with blanks in it, such as '0, 0, 31, 31', falls into
    // several words and is refused here.
    if (!(words >> box_text) || (words >> extra)) {
      return at + "each line is 'ICON X1,Y1,X2,Y2', not '" + disk::printable(raw) + "'";
    }
    if (!dos_name(icon)) {
      return at + "'" + disk::printable(icon) +
             "' is not an icon name: up to 8 letters, digits, '_' and '-'";
    }
    // insert gives false when the name is already there. The check comes after dos_name, so the
    // name can be put into the message as it stands.
    if (!names.insert(upper(icon)).second) return at + "'" + icon + "' is named twice";
    const auto box = parse_box(box_text);
    if (!box) {
      return at + "'" + disk::printable(box_text) +
             "' is not a box X1,Y1,X2,Y2 with X in 0-639 and Y in 0-349";
    }
    // Both corners belong to the box and may come in either order: 31,31,0,0 gives |0 - 31| + 1 =
    // 32 each way, the same as 0,0,31,31.
    const int width = std::abs((*box)[2] - (*box)[0]) + 1;
    const int height = std::abs((*box)[3] - (*box)[1]) + 1;
    const std::size_t size = core::icon_block_size(width, height);
    if (size > core::kLargestBlock) {
      return at + "the box " + box_text + " (" + std::to_string(width) + " x " +
             std::to_string(height) + ") needs " + std::to_string(size) +
             " bytes, more than one image block holds (65535)";
    }
    lines.push_back({number, icon, *box});
  }
  // An empty file, or one of comments alone, is an error, so callers that get lines have at least
  // one.
  if (lines.empty()) return std::string("it names no box: each line is 'ICON X1,Y1,X2,Y2'");
  return lines;
}

namespace {

// The sheet's icons as one source file, each block proven against the screen before it is
// written, and the file put in place only when all of them are in it.
int write_source(const Options& options, const std::vector<SheetLine>& lines,
                 const core::Planes& planes, const std::string& picture, disk::Outputs& outputs,
                 std::size_t target, core::SourceLanguage language) {
  const std::string& sheet_path = *options.sheet;
  // The part after the last '/'. With no '/', rfind gives npos, and npos + 1 wraps to 0, so the
  // whole path is kept.
  const auto base = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
  std::vector<std::string> names;
  names.reserve(lines.size());
  for (const SheetLine& line : lines) names.push_back(line.icon);
  std::string made_from = "'";
  made_from += base(picture);
  made_from += "' by the boxes of '";
  made_from += base(sheet_path);
  made_from += "'";
  // The source is given all the names before any icon is written, in the order of the lines, so
  // index i means the same icon in names, lines, icon() and identifier().
  const core::IconSource source({language, base(*options.source), made_from, options.mask_colour},
                                names);
  auto opened = outputs.open_stream(target);
  if (const auto* why = std::get_if<std::string>(&opened)) return fail(*why);
  std::FILE* out = std::get<std::FILE*>(opened);
  const auto put = [out](const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out);
  };
  put(source.begin());
  // The blocks are made one at a time and written as text at once, so only one is held here at any
  // moment.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& b = lines[i].box;
    const std::string block = core::image_block(planes, 0, b[0], b[1], b[2], b[3]);
    const core::Verdict verdict = core::verify_box(block, b, planes);
    // An interruption and a failed proof share this way out. The stream is closed directly because
    // close_stream is passed by, and commit is never reached, so the target is not put in place.
    if (interrupted() || !verdict.verified) {
      std::fclose(out);
      if (interrupted()) return fail("interrupted; nothing was replaced");
      return fail(sheet_path + ", line " + std::to_string(lines[i].line) +
                  ": the block made is not the icon cut: " + verdict.says +
                  "; nothing was replaced");
    }
    std::string box;
    for (const int value : b) {
      if (!box.empty()) box += ',';
      box += std::to_string(value);
    }
    put(source.icon(i, "line " + std::to_string(lines[i].line) + ", the box " + box, block));
  }
  put(source.end());
  // The stream has to be closed before commit, and a failure reported here keeps the file from
  // being put in place.
  if (const std::string why = outputs.close_stream(target, out); !why.empty()) {
    return fail(why + "; nothing was replaced");
  }
  // The last look at the signal flag: a signal during the final writes still stops the run here,
  // while one that comes once commit has begun does not change the result.
  if (interrupted()) return fail("interrupted; nothing was replaced");
  if (const std::string why = outputs.commit(); !why.empty()) return fail(why);
  std::string identifiers;
  for (std::size_t i = 0; i < lines.size(); ++i) identifiers += " " + source.identifier(i);
  std::fprintf(stderr, "glyphcut: cut %zu icons from '%s', each verified, into '%s' as %s:%s\n",
               lines.size(), picture.c_str(), options.source->c_str(),
               core::language_name(language), identifiers.c_str());
  return 0;
}

}  // namespace

// Reads the sheet, settles every target, runs the program once, then cuts all the boxes from the
// one screen that it left. Needs options.sheet to be set. Each way out before commit leaves the
// targets as they were. Returns 0, what fail gives, or the status of a run that showed no screen.
int cut_sheet(const Options& options) {
  const std::string& sheet_path = *options.sheet;
  if (options.program_args.empty()) {
    return fail("--sheet needs NAME, the picture to cut the icons from");
  }
  const SmallFile file = read_small_file(sheet_path, "sheet", "a sheet of boxes");
  if (!file.error.empty()) return fail(file.error);
  auto parsed = parse_sheet(file.text);
  if (const auto* why = std::get_if<std::string>(&parsed)) return fail(sheet_path + ", " + *why);
  const auto& lines = std::get<std::vector<SheetLine>>(parsed);

  pc::DosFiles lookup;
  const core::ProgramName name = core::program_name(options.program_args.front(), lookup);
  std::vector<std::string> program_args = options.program_args;
  // Only the picture's name is replaced, by the bytes that the program is to be given; the
  // arguments after it go on unchanged.
  program_args.front() = name.bytes;

  // Every target is checked before the program runs: a sheet that cannot be cut whole costs
  // nothing.
  disk::Outputs outputs;
  outputs.add_input(name.picture, "the picture '" + name.picture + "'");
  outputs.add_input(sheet_path, "the sheet '" + sheet_path + "'");
  const ArtInstead art = art_instead(options.program_args.front(), name);
  if (!art.refused.empty()) return fail(art.refused);
  if (art.applies()) outputs.add_input(art.art, "the picture '" + art.art + "'");
  // Messages and the source's heading name the file that the picture really comes from, which is
  // the art when it stands in for the program's picture.
  const std::string& picture = art.applies() ? art.art : name.picture;
  // The icons go beside the picture: 'pics/cat.pcx' gives 'pics/', and a name without '/' gives an
  // empty folder, so the current one is used.
  const std::string folder = name.picture.substr(0, name.picture.rfind('/') + 1);
  // Each line's icon, and with a mask its mask and sprite; or the one source file.
  const std::optional<int> k = options.mask_colour;
  // One entry for each line, in the same order: index 0 is the icon, 1 the mask, 2 the sprite. A
  // slot stays empty when that file is not made. With a source file the whole vector stays empty.
  std::vector<std::array<std::optional<std::size_t>, 3>> targets;
  std::optional<std::size_t> source_target;
  std::optional<core::SourceLanguage> language;
  if (options.source) {
    const auto chosen = source_language(options);
    if (const auto* why = std::get_if<std::string>(&chosen)) return fail(*why);
    language = std::get<core::SourceLanguage>(chosen);
    auto added = outputs.add(*options.source, "the source '" + *options.source + "'");
    if (const auto* why = std::get_if<std::string>(&added)) return fail(*why);
    source_target = std::get<std::size_t>(added);
  } else {
    targets.reserve(lines.size());
    for (const SheetLine& line : lines) {
      auto& made = targets.emplace_back();
      const std::string what = "line " + std::to_string(line.line);
      // Without K there is only the .ICN; K = 0 adds the .MSK; any other K, say 5, adds the .MSK
      // and the .SPR.
      const bool sprite = k && *k != 0;
      for (const auto& [kind, extension] : {std::pair{0, ".ICN"}, {1, ".MSK"}, {2, ".SPR"}}) {
        if ((kind == 1 && !k) || (kind == 2 && !sprite)) continue;
        auto added = outputs.add(folder + line.icon + extension, what, true);
        if (const auto* why = std::get_if<std::string>(&added)) {
          return fail(sheet_path + ", " + *why);
        }
        made[static_cast<std::size_t>(kind)] = std::get<std::size_t>(added);
      }
    }
  }

  SelectionScreen shown = run_to_selection({name, art, program_args, stdout, options.console, {}});
  if (shown.interrupted) return fail("interrupted; nothing was cut");
  // fail is called for its message alone: the status returned is the run's, so that the program's
  // own failure code can reach the caller.
  if (!shown.screen) {
    fail("nothing was cut from '" + picture + "': " + shown.why);
    return shown.status;
  }
  // Refers into `shown`, which has to outlive the cutting below.
  const ShownScreen& taker = *shown.screen;
  if (taker.nothing_drawn) {
    // Only a warning: the result of fail is dropped and the cutting goes on.
    fail("warning: nothing of '" + picture +
         "' was drawn: the program draws pictures of one or four planes, and only whole lines "
         "of them; the screen is empty and the icons cut from it are all colour 0");
  }

  if (source_target) {
    return write_source(options, lines, taker.planes, picture, outputs, *source_target, *language);
  }
  // Each icon goes to its file as it is made and is proven there, so that memory holds one
  // block whatever the sheet's length; its mask and sprite are made from the file proven.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (interrupted()) return fail("interrupted; nothing was replaced");
    const auto& b = lines[i].box;
    const std::size_t icon_target = *targets[i][0];
    const std::string block = core::image_block(taker.planes, 0, b[0], b[1], b[2], b[3]);
    if (const std::string why = outputs.write(icon_target, block); !why.empty()) {
      return fail(sheet_path + ", " + why + "; nothing was replaced");
    }
    // The proof is made on what the file holds, not on the block in memory. The limit is one byte
    // above the largest block, so a file that is too long is not cut down to a size that could
    // pass. A file that cannot be read back counts as empty.
    const std::string written =
        outputs.read_back(icon_target, core::kLargestBlock + 1).value_or("");
    const core::Verdict verdict = core::verify_box(written, b, taker.planes);
    if (!verdict.verified) {
      return fail(sheet_path + ", line " + std::to_string(lines[i].line) +
                  ": the file written is not the icon cut: " + verdict.says +
                  "; nothing was replaced");
    }
    // Sealed only after the proof, and before the mask and sprite are made from the same proven
    // bytes.
    outputs.seal(icon_target);
    if (k) {
      // The mask's slot is filled whenever K is given, so it can be dereferenced. The sprite's is
      // passed as an optional, because it is empty for K = 0.
      if (const std::string why = write_masked(outputs, written, *k, *targets[i][1], targets[i][2]);
          !why.empty()) {
        return fail(sheet_path + ", " + why + "; nothing was replaced");
      }
    }
  }
  if (interrupted()) return fail("interrupted; nothing was replaced");
  // Until this call nothing has been put in place, which is why every earlier message can say that
  // nothing was replaced.
  if (const std::string why = outputs.commit(); !why.empty()) return fail(sheet_path + ", " + why);
  std::string written;
  for (const SheetLine& line : lines) written += " " + line.icon + ".ICN";
  std::string masks;
  if (k) {
    // For K = 5 this reads ', with the mask and the sprite of each (.MSK and .SPR) for colour 5';
    // for K = 0, ', with the mask of each (.MSK) for colour 0'.
    masks = std::string(", with the mask") + (*k != 0 ? " and the sprite" : "") + " of each (" +
            (*k != 0 ? ".MSK and .SPR" : ".MSK") + ") for colour " + std::to_string(*k);
  }
  std::fprintf(stderr, "glyphcut: cut %zu icons from '%s', each verified:%s%s\n", lines.size(),
               picture.c_str(), written.c_str(), masks.c_str());
  return 0;
}

}  // namespace host
