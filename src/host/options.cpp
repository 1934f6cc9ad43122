/*
 * Turns the words of a command line into one Options value, or into the message that says what is
 * wrong with them. A loop reads the options up to the picture's name, with small parsers that
 * return nothing for text they cannot take. Only then is the command chosen, since it depends on
 * which options were seen, and the options are checked against it and against each other. The
 * order counts: the checks after the choice rely on the command, and on the list of given options
 * that the loop has filled.
 */
#include "host/options.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "pc/hardware.h"

namespace host {
namespace {

// The whole text has to be a number: from_chars stops at the first character it cannot use, so
// "12x" leaves ptr short of the end and is refused. A minus sign is read, but a plus sign or a
// leading space is not, and a value too large for an int comes back as an error in ec.
std::optional<int> parse_int(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// The commands, each with the options that it declares beside its code.
const CommandLine* const kCommands[] = {&kCutLine,  &kSheetLine,     &kToPngLine,   &kToPcxLine,
                                        &kViewLine, &kFindBoxesLine, &kToSourceLine};

// The fallback is reached only by a command that has no entry in kCommands. A new command
// therefore has to be added to that table, or its options would be checked against those of a cut.
const CommandLine& line_of(Command command) {
  for (const CommandLine* line : kCommands) {
    if (line->command == command) return *line;
  }
  return kCutLine;
}

// The comparison is exact, so a command's list has to spell an option as parse_options records it:
// the long name with its dashes, without "=value".
bool takes(const CommandLine& line, std::string_view option) {
  return std::find(line.takes.begin(), line.takes.end(), option) != line.takes.end();
}

// The first option given that does not apply to the command, and what it goes with instead.
std::optional<std::string> misplaced(const std::vector<std::string>& given, Command command) {
  // The command's own list is asked before the table of command names. That lets a word such as
  // --to-source, which is a command by itself, also serve as an option of another command whose
  // list names it.
  const CommandLine& line = line_of(command);
  for (const std::string& option : given) {
    if (option == "--help" || option == "-h" || option == "--version" || takes(line, option)) {
      continue;
    }
    // An option that is itself a command gets its own message, because naming the commands it goes
    // with would not tell the user that two commands were asked for at once.
    for (const CommandLine* other : kCommands) {
      if (option == other->name) {
        return option + " and " + line.name +
               " cannot be used together: each is a command of "
               "its own";
      }
    }
    // An option that parse_options reads has to be in at least one command's list; with none, the
    // sentence built here would end without a name.
    std::vector<const char*> others;
    for (const CommandLine* other : kCommands) {
      if (takes(*other, option)) others.push_back(other->name);
    }
    std::string goes;
    for (std::size_t i = 0; i < others.size(); ++i) {
      // The last name is joined with "or" and those between with commas: three names read "A, B or
      // C", two read "A or B".
      goes += i == 0 ? "" : i + 1 == others.size() ? " or " : ", ";
      goes += others[i];
    }
    return option + " does not go with " + line.name + ": it goes with " + goes;
  }
  return std::nullopt;
}

// "X,Y": a point that putimage takes, on the screen or off it.
std::optional<std::array<int, 2>> parse_point(const std::string& text) {
  // The split is at the first comma, so in "1,2,3" the second part is "2,3", which parse_int
  // refuses.
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const auto x = parse_int(text.substr(0, comma));
  const auto y = parse_int(text.substr(comma + 1));
  // The limits are those of a signed 16-bit integer. Negative values are let through on purpose of
  // the check, as an icon may begin left of the screen or above it; the test for a missing number
  // has to come before the value is read.
  for (const auto& value : {x, y}) {
    if (!value || *value < -32768 || *value > 32767) return std::nullopt;
  }
  return std::array<int, 2>{*x, *y};
}

}  // namespace

// Reads exactly four numbers, X1,Y1,X2,Y2, each of which has to be a pixel on the screen. The
// corners are not put in order: "300,200,10,20" is returned as it was typed, so a caller cannot
// assume that the first corner is the top left.
std::optional<std::array<int, 4>> parse_box(const std::string& text) {
  std::array<int, 4> box{};
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = text.find(',', start);
    // A comma has to follow each of the first three numbers and none may follow the fourth.
    // "1,2,3" fails at i = 2, where no comma is left, and "1,2,3,4,5" at i = 3, where there is
    // still one.
    if ((i < 3) == (comma == std::string::npos)) return std::nullopt;
    const auto value = parse_int(
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!value) return std::nullopt;
    box[static_cast<std::size_t>(i)] = *value;
    // After the fourth number comma is npos and this sum wraps to 0, which does no harm because
    // the loop ends there.
    start = comma + 1;
  }
  // Places 0 and 2 hold the X values and 1 and 3 the Y values, so each pair has its own limit; a
  // value equal to the width or height is already off the screen.
  for (const std::size_t i : {0u, 2u}) {
    if (box[i] < 0 || box[i] >= pc::kScreenWidth) return std::nullopt;
  }
  for (const std::size_t i : {1u, 3u}) {
    if (box[i] < 0 || box[i] >= pc::kScreenHeight) return std::nullopt;
  }
  return box;
}

// Reads WxH with an optional +GAP and returns width, height and gap, the gap being 0 when it is
// left out.
std::optional<std::array<int, 3>> parse_grid(const std::string& text) {
  const std::size_t by = text.find('x');
  const std::size_t plus = text.find('+');
  // A plus sign before the x has to be refused here, since the length of the height's text, plus -
  // by - 1, would wrap round below.
  if (by == std::string::npos || (plus != std::string::npos && plus < by)) return std::nullopt;
  const auto width = parse_int(text.substr(0, by));
  // In "32x24+2", by is 2 and plus is 5: the height is the 5 - 2 - 1 = 2 characters from place 3,
  // "24", and the gap starts at place 6. Without a plus sign the count is npos, which takes the
  // rest of the text.
  const auto height =
      parse_int(text.substr(by + 1, plus == std::string::npos ? plus : plus - by - 1));
  const auto gap =
      plus == std::string::npos ? std::optional<int>(0) : parse_int(text.substr(plus + 1));
  // A cell has at least one pixel each way and may be as large as the screen, while a gap may be 0
  // but has to be less than the screen's width. The three tests for a missing number stand first,
  // as the others read the values.
  if (!width || !height || !gap || *width < 1 || *width > pc::kScreenWidth || *height < 1 ||
      *height > pc::kScreenHeight || *gap < 0 || *gap >= pc::kScreenWidth) {
    return std::nullopt;
  }
  return std::array<int, 3>{*width, *height, *gap};
}

// Returns at the first thing that is wrong, so a user sees one message at a time. The loop judges
// each option's value by itself; whatever depends on a second option or on the command waits until
// after the loop, because options may come in any order.
std::variant<Options, std::string> parse_options(const std::vector<std::string>& args) {
  Options options;
  std::vector<std::string> given;         // the options, by their long names
  std::vector<std::string> source_words;  // --to-source's files
  std::optional<std::string> sheet_name;  // NAME, with options after it
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    // A copy, since an "=value" part is cut off it below while args keeps the word as typed.
    std::string arg = args[i];
    // Stepping past "--" before leaving the loop makes the next word the NAME, even when it begins
    // with a dash.
    if (arg == "--") {
      ++i;
      break;
    }
    // An empty word and a lone "-" are too short to be options and count as a NAME.
    if (arg.size() < 2 || arg[0] != '-') {
      // A sheet runs nothing that reads more words: its options may follow NAME too.
      if (options.sheet && !sheet_name) {
        // This needs --sheet to have been read already: in "PIC --sheet BOXES.txt" the loop stops
        // at PIC, and the words after it are left for the program. A second plain word also ends
        // the loop.
        sheet_name = arg;
        continue;
      }
      break;  // NAME: the program's from here on
    }

    std::optional<std::string> inline_value;
    // Only words with two dashes are split: "--scale=4" becomes "--scale" with the value "4",
    // whereas "-h=1" stays whole and ends as an unknown option. "--events=" gives an empty value,
    // which is not the same as none.
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inline_value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    // Taking the next word moves i on, so an option may call this only once for each value it
    // wants. The word is taken even if it begins with a dash, which is what lets "--at -8,20"
    // work.
    const auto value = [&]() -> std::optional<std::string> {
      if (inline_value) return inline_value;
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    // A switch given a value, as in "--window=yes", fails this test, matches no other branch and
    // is reported as an unknown option.
    const auto flag = [&]() { return !inline_value.has_value(); };
    given.push_back(arg);

    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--window" && flag()) {
      options.front_end = FrontEndChoice::window;
    } else if (arg == "--headless" && flag()) {
      // Both switches write the same field, so of --window and --headless the later one counts.
      options.front_end = FrontEndChoice::headless;
    } else if (arg == "--no-aspect" && flag()) {
      options.keep_aspect = false;
    } else if (arg == "--select") {
      const auto text = value();
      if (!text) return std::string("--select needs X1,Y1,X2,Y2");
      // Text that is no box and a box off the screen both come back empty, so the one message has
      // to state the form and the limits together.
      options.select = parse_box(*text);
      if (!options.select) {
        return "--select needs four whole numbers X1,Y1,X2,Y2 with X in 0-639 and Y in 0-349, not "
               "'" +
               *text + "'";
      }
    } else if (arg == "--events") {
      // The value goes straight into the option, and a missing one leaves it empty; the test for
      // an empty string beside it catches "--events=". The other options that take a file name
      // work the same way.
      options.events_file = value();
      if (!options.events_file || options.events_file->empty())
        return std::string("--events needs a file");
    } else if (arg == "--screenshot") {
      options.screenshot = value();
      if (!options.screenshot || options.screenshot->empty())
        return std::string("--screenshot needs a file");
    } else if (arg == "--to-png") {
      // The first file may come after "=" or as the next word. In both cases value() leaves i on
      // the word that held it, so the second file is at i + 1 and has to be a word of its own.
      const auto icon = value();
      if (!icon || icon->empty() || i + 1 >= args.size() || args[i + 1].empty()) {
        return std::string("--to-png needs an icon file and a PNG file");
      }
      // The increment consumes the second file; without it the loop would take that word for the
      // NAME.
      options.to_png = std::array<std::string, 2>{*icon, args[++i]};
    } else if (arg == "--to-pcx") {
      const auto art = value();
      if (!art || art->empty() || i + 1 >= args.size() || args[i + 1].empty()) {
        return std::string("--to-pcx needs a picture and a PCX file");
      }
      options.to_pcx = std::array<std::string, 2>{*art, args[++i]};
    } else if (arg == "--nearest" && flag()) {
      options.nearest = true;
    } else if (arg == "--transparent") {
      const auto text = value();
      // No value and a value that is no number both end as an empty option, so the range test that
      // follows answers for all of them.
      options.transparent = text ? parse_int(*text) : std::nullopt;
      if (!options.transparent || *options.transparent < 0 || *options.transparent > 15) {
        return std::string("--transparent takes a colour index from 0 to 15");
      }
    } else if (arg == "--sheet") {
      options.sheet = value();
      if (!options.sheet || options.sheet->empty()) return std::string("--sheet needs a file");
    } else if (arg == "--view") {
      options.view = value();
      if (!options.view || options.view->empty()) return std::string("--view needs an icon file");
    } else if (arg == "--over") {
      options.over = value();
      if (!options.over || options.over->empty()) return std::string("--over needs a picture");
    } else if (arg == "--at") {
      const auto text = value();
      options.at = text ? parse_point(*text) : std::nullopt;
      if (!options.at) {
        return "--at needs X,Y, where the icon's top-left pixel goes: two whole numbers from "
               "-32768 to 32767, not '" +
               text.value_or("") + "'";
      }
    } else if (arg == "--put") {
      // A missing value becomes an empty text, so it goes through the same search as a mistyped
      // mode.
      const auto text = value().value_or("");
      const auto* mode = std::find(std::begin(kPutModes), std::end(kPutModes), text);
      if (mode == std::end(kPutModes)) return std::string("--put takes copy, xor, or, and or not");
      // What is kept is the mode's position in kPutModes, so changing the order of that table
      // changes what options.put means to its readers.
      options.put = static_cast<int>(mode - std::begin(kPutModes));
    } else if (arg == "--find-boxes") {
      options.find_boxes = value();
      if (!options.find_boxes || options.find_boxes->empty()) {
        return std::string("--find-boxes needs NAME, the picture to find the sprites on");
      }
    } else if (arg == "--background") {
      const auto text = value();
      options.background = text ? parse_int(*text) : std::nullopt;
      if (!options.background || *options.background < 0 || *options.background > 15) {
        return std::string("--background takes a colour index from 0 to 15");
      }
    } else if (arg == "--grid") {
      const auto text = value();
      options.grid = text ? parse_grid(*text) : std::nullopt;
      if (!options.grid) {
        return "--grid takes WxH or WxH+GAP: cells of W x H pixels (W 1-640, H 1-350), GAP "
               "pixels apart (0-639), not '" +
               text.value_or("") + "'";
      }
    } else if (arg == "--to-source") {
      const auto first = value();
      if (!first || first->empty()) {
        return std::string(
            "--to-source needs an icon file and a source file, or with --sheet a source file");
      }
      // An assignment and not an addition: a second --to-source replaces the files of the first.
      source_words = {*first};
      // The icon and the source, or after --sheet the source alone.
      if (!options.sheet && i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-') {
        // One word is all that is taken after --sheet, so that in "--sheet B.txt --to-source OUT.H
        // PIC" the word PIC is still the NAME.
        source_words.push_back(args[++i]);
      }
    } else if (arg == "--lang") {
      const auto text = value();
      options.language = text ? core::language_named(*text) : std::nullopt;
      if (!options.language) return std::string("--lang takes c, pascal or asm");
    } else if (arg == "--mask") {
      // Kept as text for now: whether it is a colour or a mask file depends on the command and on
      // --over, which may come later in the line.
      options.mask = value();
      if (!options.mask || options.mask->empty()) {
        return std::string("--mask needs a colour index from 0 to 15, or with --over a mask file");
      }
    } else if (arg == "--palette") {
      options.palette = value();
      if (!options.palette || options.palette->empty())
        return std::string("--palette needs a picture");
    } else if (arg == "--console") {
      const auto text = value();
      // An empty optional equals no string, so a missing value falls through to the message
      // without a test of its own.
      if (text == "utf8") {
        options.console = pc::HostEncoding::utf8;
      } else if (text == "cp437") {
        options.console = pc::HostEncoding::cp437;
      } else {
        return std::string("--console takes utf8 or cp437");
      }
    } else if (arg == "--scale") {
      const auto text = value();
      const auto scale = text ? parse_int(*text) : std::nullopt;
      if (!scale || *scale < 1 || *scale > 16)
        return std::string("--scale takes a whole number from 1 to 16");
      options.scale = *scale;
    } else {
      // The word is shown as the user typed it, with the "=value" part that arg no longer has.
      return "unknown option '" + args[i] + "'";
    }
  }
  // Like the errors in the loop, this comes before the return for --help, so a line with both gets
  // the message and not the help.
  if (options.select && options.events_file)
    return std::string("--select and --events cannot be used together");
  // Here i is at the NAME, at the word after "--", or at the end of args, in which case nothing is
  // copied.
  options.program_args.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  // The sheet's NAME was taken out of the line so that options could follow it. It goes back in
  // front, so "--sheet B.txt PIC --mask 3" leaves the same program_args as it would with PIC last.
  if (sheet_name) options.program_args.insert(options.program_args.begin(), *sheet_name);
  // The order settles a line that names several commands. --sheet has to stand before --to-source,
  // because together they mean a sheet whose icons go into a source file; for other pairs
  // misplaced() then reports the command that was not chosen.
  options.command = options.to_png          ? Command::to_png
                    : options.to_pcx        ? Command::to_pcx
                    : options.view          ? Command::view
                    : options.sheet         ? Command::sheet
                    : options.find_boxes    ? Command::find_boxes
                    : !source_words.empty() ? Command::to_source
                                            : Command::cut;
  // Help and version skip the checks that follow, so "--help --at 1,2" still shows the help. The
  // fields that are filled in below stay unset in that case.
  if (options.help || options.version) return options;
  // This runs before the checks on pairs of options, so those deal only with options that the
  // command's list admits.
  if (auto why = misplaced(given, options.command)) return *why;
  if (options.over) {
    if (!options.at)
      return std::string("--over needs --at X,Y, where the icon's top-left pixel goes");
    if (options.palette) {
      return std::string(
          "--palette and --over cannot be used together: over a picture, the icon is shown in "
          "the picture's colours");
    }
    // Over a picture, --mask names the mask to draw first.
    options.mask_file = options.mask;
  } else {
    // Without --over, a place and a mode have nothing to apply to. --mask is refused only for
    // --to-png and --view, where it names a file; for the other commands that take it, it is a
    // colour and needs no picture.
    for (const std::string& option : given) {
      const bool with_icon = options.command == Command::to_png || options.command == Command::view;
      if (option == "--at" || option == "--put" || (option == "--mask" && with_icon)) {
        return option + " goes with --over PICTURE, the picture to draw the icon over";
      }
    }
  }
  if (options.command == Command::to_source) {
    // The command was chosen because there is at least one word, so a count other than two means
    // that the source file was left out.
    if (source_words.size() != 2) {
      return std::string("--to-source needs an icon file and a source file");
    }
    options.source_icon = source_words[0];
    options.source = source_words[1];
  } else if (options.command == Command::sheet && !source_words.empty()) {
    // Two words are found here when --to-source came before --sheet: the loop did not yet know of
    // the sheet and took the next word as well, as in "--to-source OUT.H PIC --sheet B.txt".
    if (source_words.size() != 1) {
      return "with --sheet, --to-source takes the source file alone: '" + source_words[1] +
             "' is one word too many";
    }
    options.source = source_words[0];
  }
  // A sheet uses a language only when its icons go into a source file; by itself it writes icons,
  // which have none.
  if (options.command == Command::sheet && options.language && !options.source) {
    return std::string("--lang goes with --to-source");
  }
  // Now that the command is known, the text of --mask can be read as a colour. For --view and
  // --to-png it is left alone, so there a mask file may even be called "3".
  if (options.mask && (options.command == Command::cut || options.command == Command::sheet ||
                       options.command == Command::to_source)) {
    options.mask_colour = parse_int(*options.mask);
    if (!options.mask_colour || *options.mask_colour < 0 || *options.mask_colour > 15) {
      return "--mask takes a colour index from 0 to 15, not '" + *options.mask + "'";
    }
  }
  // These commands get their files as values of their options, so a word left over belongs to
  // nothing. The first such word is the one shown.
  if ((options.command == Command::to_png || options.command == Command::to_pcx ||
       options.command == Command::view || options.command == Command::to_source) &&
      !options.program_args.empty()) {
    return std::string(line_of(options.command).name) + " runs no program: '" +
           options.program_args.front() + "' is one word too many";
  }
  // NAME is the value of --find-boxes itself, so in "--find-boxes PIC1 PIC2" the word PIC2 is left
  // over and refused.
  if (options.command == Command::find_boxes && !options.program_args.empty()) {
    return "--find-boxes takes one NAME: '" + options.program_args.front() +
           "' is one word too many";
  }
  // No check here asks for a NAME: a cut or a sheet without one is returned with program_args
  // empty, and the caller has to deal with that.
  return options;
}

// The text ends with its own line break, so it can be printed as it is. The limits in it are
// written by hand and not taken from the constants: a change to a range, a default or an option
// above has to be made here too.
std::string help_text() {
  // In this raw string a closing parenthesis directly followed by a double quote ends the text, so
  // that pair cannot appear in the help itself; line breaks and spaces are printed exactly as they
  // stand.
  return R"(Usage: glyphcut [OPTIONS] [--] NAME [ignored...]
       glyphcut --to-png ICON.ICN OUT.png [--palette PICTURE.PCX]
       glyphcut --to-pcx ART OUT.PCX [--nearest] [--transparent K]
       glyphcut --view ICON.ICN [--palette PICTURE.PCX] [--scale N] [--no-aspect]
       glyphcut --view ICON.ICN --over PICTURE --at X,Y [--put MODE] [--mask NAME.MSK]
       glyphcut --to-png ICON.ICN OUT.png --over PICTURE --at X,Y [--put MODE]
                [--mask NAME.MSK]
       glyphcut --to-source ICON.ICN OUT [--lang c|pascal|asm] [--mask K]
       glyphcut --sheet BOXES.txt NAME [--to-source OUT] [--mask K]
       glyphcut --find-boxes NAME [--background K] [--grid WxH[+GAP]]

Shows the PCX picture NAME on a 640 x 350 16-colour EGA screen, lets you pull a box
over it with the mouse, and writes the pixels in the box to NAME.ICN as an image block.
Without NAME the program prints its own usage box. Where NAME.PCX does not exist
but NAME is a picture of another kind (PNG, GIF, BMP, LBM, a PCX of 8 or 24 bits),
the program is shown it as NAME.PCX, converted in memory as --to-pcx would; the
colour report goes to stderr, and nothing but NAME.ICN is written. Where the
program refuses a picture as 256 colours, stderr then says how many colours it
uses and, for 16 or fewer, gives the --to-pcx command that makes one it shows.

Options:
  --window                 show the screen in a window, the default where a display
                           can be opened; a script given with --select or --events
                           plays in it at a pace a person can follow
  --headless               run without a window; without --select or --events no
                           mouse is attached
  --select X1,Y1,X2,Y2     scripted mouse: rest at X1,Y1, press the left button,
                           move to X2,Y2, release
  --events FILE            scripted input from FILE: lines 'move X Y', 'down',
                           'up' and 'key C' ('#' starts a comment)
  --screenshot FILE.png    save the screen as it stands when the selection begins;
                           headless without --select or --events, only that: a
                           look at the picture to choose a box from, status 0
  --sheet BOXES.txt        cut many icons from NAME in one go, headless: each line
                           'ICON X1,Y1,X2,Y2' writes ICON.ICN beside the picture;
                           all of them, or none if any line cannot be cut. With
                           --to-source OUT they all go into the source file OUT
                           instead; a sheet's options may also follow NAME
  --mask K                 with a cut or --sheet: beside each icon also NAME.MSK,
                           the mask (colour 15 where the icon has colour K, 0
                           elsewhere) and, for K other than 0, NAME.SPR, the
                           icon with K as 0: putimage of the mask with AND, then
                           of the sprite with OR, draws the icon with K
                           transparent. With --to-source, their arrays go into
                           the source (NAME_MASK, NAME_SPRITE)
  --to-source ICON.ICN OUT
                           write the icon's bytes as they are in the file as a C
                           header, Pascal typed constants or assembler db lines
                           (for NASM, MASM and TASM), named after the file, with
                           its width, height and size (imagesize) as constants
  --lang c|pascal|asm      with --to-source: the language; by default from OUT's
                           name: .pas and .pp Pascal, .asm, .s and .nasm
                           assembler, .inc either (give --lang), any other C
  --find-boxes NAME        print a sheet for --sheet of the sprites on NAME as the
                           program shows it: a box around each group of touching
                           pixels (corners too) that are not the background, a
                           group inside another's box part of it, named NAME01,
                           NAME02, ... in reading order; where the sprites sit on
                           a regular grid, its cells. A box too large for one
                           image block is there as a comment. Nothing is written
  --background K           with --find-boxes: the background is colour K (0-15);
                           by default the colour of most of the picture's edge,
                           inside any frame around the sheet
  --grid WxH[+GAP]         with --find-boxes: cells of W x H pixels, GAP apart,
                           from the sheet's top-left corner; each cell that holds
                           anything but the background is a box
  --view ICON.ICN          show the icon enlarged in a window, each pixel --scale N
                           window pixels wide and as tall as the screen shows it,
                           in the EGA's default colours or in those of --palette
                           PICTURE.PCX
  --to-png ICON.ICN OUT.png
                           write the icon as a PNG, in the default EGA colours or,
                           with --palette PICTURE.PCX, in the colours that the
                           program shows that picture in; no program runs
  --over PICTURE           with --view or --to-png: the whole screen that the program
                           shows PICTURE on (a PCX, or art that it is shown converted),
                           with the icon drawn over it by the program's own putimage:
                           how a game will draw it. In the window at the screen's
                           shape; --to-png writes it as a 640 x 350 PNG
  --at X,Y                 with --over: where the icon's top-left pixel goes; what
                           falls off the screen is not drawn
  --put MODE               with --over: putimage's mode, copy (the default), xor,
                           or, and, or not (the icon inverted, put in place)
  --mask NAME.MSK          with --over: first draw this mask (colour 15 where the
                           icon's transparent colour is, 0 elsewhere) with and, then
                           the icon with --put, by default or: the picture shows
                           through where the mask is 15
  --to-pcx ART OUT.PCX     write a picture drawn elsewhere (PNG, GIF, BMP, LBM/IFF,
                           a PCX of 8 or 24 bits) as a 16-colour PCX that the
                           program shows; stderr reports what became of each
                           colour. Art in the 16 standard EGA colours keeps their
                           indices; other art of at most 16 colours keeps its
                           order, each colour the nearest of the EGA's 64. More
                           than 16 colours, a colour far from every EGA colour
                           and partly transparent pixels are refused
  --nearest                with --to-pcx: a far colour becomes its nearest
  --transparent K          with --to-pcx: transparent pixels become colour K
                           (0-15; by default 0)
  --console utf8|cp437     how text reaches this terminal (default utf8; cp437
                           gives the raw bytes with CR LF line ends)
  --scale N                N window pixels for each screen pixel (1-16); by default
                           the window is as large as fits the desktop
  --no-aspect              square pixels, in the window and in --view; by default
                           they keep the 4:3 shape of the original screen, taller
                           than wide
  --help, --version        this text; the version

Keys in the window (the mouse moves the pointer on from where the keys left it):
  arrow keys               move the pointer one screen pixel; Shift+arrow: eight
  Space                    held down, the left button: a box pulled to the pixel
  L                        the loupe: the pixels around the pointer, enlarged
  G                        the byte guides: a dotted line on every 8th column,
                           where a byte of video memory begins (an icon's left
                           edge there is the cheapest for putimage)
  Escape, Backspace        abandon the box being pulled: nothing is saved, and
                           the program starts again on the same picture
  Escape                   with no box being pulled: end the run, nothing saved
  Ctrl+C                   end the run at once, nothing saved; in the terminal
                           too, as SIGTERM and SIGHUP
Closing the window ends the run, and nothing is saved. The window can be resized.
A click that only brings the window to the front is not a press. A key that the
program waits for comes from the window, but L and G stay the window's own.
A second signal ends the process at once, after removing every new file.

Every file is checked before anything runs: an output that would replace an input
(the picture, the sheet, the --palette picture, the events file) or another
output, an icon named after a DOS device (CON, NUL, ...) and a file that you may
not replace are refused. Files are written beside their names, proven, and put in
place together. Each command takes only the options that apply to it.

Exit status: 0 when the icon was saved (and for the usage box, a look with
--screenshot, a sheet cut, a PNG, a PCX or a source written and an icon shown), 1 when
graphics could not start, 2 for every other failure. Every icon saved is read back and checked
against the screen; stderr says that it was verified.
)";
}

}  // namespace host
