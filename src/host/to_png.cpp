// glyphcut --to-png ICON OUT [--palette PICTURE]: an icon as a picture that any viewer shows.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/names.h"
#include "disk/outputs.h"
#include "disk/reasons.h"
#include "host/art.h"
#include "host/commands.h"
#include "host/screenshot.h"
#include "tool/main/glyphcut.h"

namespace host {

namespace {
constexpr std::string_view kToPngTakes[] = {"--to-png", "--palette"};
}  // namespace

const CommandLine kToPngLine{Command::to_png, "--to-png", kToPngTakes};

namespace {

// What the program said, without its first line: why it would not show a picture.
std::string program_words(const std::string& transcript) {
  std::string words;
  std::size_t start = 0;
  // Each pass takes one line ended by '\n', and the lines that are kept are joined by single
  // blanks; an unfinished last line is left out.
  for (std::size_t end; (end = transcript.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string line = transcript.substr(start, end - start);
    if (line.empty() || line == "[ LOADING IMAGE ] - [ PLEASE WAIT ]") continue;
    words += (words.empty() ? "" : " ") + line;
  }
  return words;
}

}  // namespace

// Runs the program on the picture as far as its area selection and takes the 16 palette registers
// from there, so the colours are the ones the program itself set. Otherwise returns a whole
// message, ready for the user.
std::variant<std::array<std::uint8_t, 16>, std::string> picture_palette(const std::string& typed) {
  pc::DosFiles lookup;
  const core::ProgramName name = core::program_name(typed, lookup);
  const ArtInstead art = art_instead(typed, name);
  if (!art.refused.empty()) return art.refused;
  pc::Machine machine;
  machine.files().set_name_bytes(name.spelling);
  if (art.applies()) machine.files().serve(name.picture, art.pcx);
  core::ScreenAtSelection taker;
  machine.attach(&taker);
  // The run's result is not needed: whether the selection was reached is asked of `taker`, and the
  // reason for a failure comes from the machine's files or transcript.
  static_cast<void>(machine.run(core::kGlyphcut, {name.bytes}));
  machine.attach(nullptr);
  if (taker.taken()) return taker.palette;
  std::string why;
  // A file failure goes before the program's words, as it names the cause more exactly.
  if (const auto& failure = machine.files().last_failure()) {
    why = disk::describe(*failure);
  } else if (const std::string words = program_words(machine.console().transcript());
             !words.empty()) {
    why = "the program refused it: " + words;
    if (refused_as_deep(machine.console().transcript())) {
      if (const std::string hint = deep_picture_hint(name.picture); !hint.empty()) {
        why += "\n" + hint;
      }
    }
  } else {
    why = "the program did not show it";
  }
  return "cannot take the colours of '" + name.picture + "': " + why;
}

// Opens first and examines the open descriptor, so the checks and the reading concern the same
// file even if the path is changed meanwhile. Each way out after the open closes the descriptor.
std::variant<IconFile, std::string> read_icon(const std::string& icon_path) {
  const std::string cannot = "cannot read the icon '" + icon_path + "': ";
  // Never a wait: a FIFO or a device is no icon.
  const int fd = ::open(icon_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return cannot + disk::reason(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : disk::FileFailure::kNotARegularFile;
    ::close(fd);
    return cannot + disk::reason(error);
  }
  // Checked before the buffer is made, so its size is at most 65536 bytes.
  if (st.st_size > 0xFFFF) {
    ::close(fd);
    return "'" + icon_path + "' is not an icon: it has " + std::to_string(st.st_size) +
           " bytes, more than any image block holds (65535)";
  }
  std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');  // one more shows growth
  std::size_t got = 0;
  // A read may give less than was asked, so it goes on until the end of the file or a full buffer.
  // For a file of 100 bytes the buffer has 101: unchanged, it stops at got = 100; grown, it stops
  // at 101 and the parser sees the extra byte.
  for (ssize_t n;
       got < bytes.size() && (n = ::read(fd, bytes.data() + got, bytes.size() - got)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return cannot + disk::reason(error);
    }
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // Drops the zero bytes that were never read over, so a file that shrank is parsed at its real
  // length.
  bytes.resize(got);
  auto parsed = core::parse_icon(bytes);
  if (const auto* why = std::get_if<std::string>(&parsed)) {
    return "'" + icon_path + "' is not an icon: " + *why;
  }
  return IconFile{std::move(bytes), std::get<core::Icon>(std::move(parsed))};
}

// Without a picture the palette keeps the value that ShownIcon starts with, and the program is not
// run at all.
std::variant<ShownIcon, std::string> load_icon(const std::string& icon_path,
                                               const std::optional<std::string>& picture) {
  // The icon is read before the palette is fetched, so a bad icon is reported without running the
  // program.
  auto read = read_icon(icon_path);
  if (auto* why = std::get_if<std::string>(&read)) return std::move(*why);
  ShownIcon shown{std::move(std::get<IconFile>(read).icon)};
  if (picture) {
    auto taken = picture_palette(*picture);
    if (const auto* why = std::get_if<std::string>(&taken)) return *why;
    shown.palette = std::get<std::array<std::uint8_t, 16>>(taken);
  }
  return shown;
}

int icon_to_png(const Options& options) {
  const std::string& icon_path = (*options.to_png)[0];
  const std::string& png_path = (*options.to_png)[1];
  disk::Outputs outputs;
  outputs.add_input(icon_path, "the icon '" + icon_path + "'");
  if (options.palette) {
    // The picture as the program would find it from the name given.
    pc::DosFiles lookup;
    const std::string picture = core::program_name(*options.palette, lookup).picture;
    outputs.add_input(picture, "the picture '" + picture + "'");
    // Or the art of another kind under that name, where that picture is not there.
    outputs.add_input(*options.palette, "the picture '" + *options.palette + "'");
  }
  // The target is settled before load_icon, which may run the program, so a target that is refused
  // costs no run.
  auto added = outputs.add(png_path, "the PNG '" + png_path + "'");
  if (const auto* why = std::get_if<std::string>(&added)) return fail(*why);
  const std::size_t target = std::get<std::size_t>(added);

  auto loaded = load_icon(icon_path, options.palette);
  if (const auto* why = std::get_if<std::string>(&loaded)) return fail(*why);
  const ShownIcon& shown = std::get<ShownIcon>(loaded);
  auto stream = outputs.open_stream(target);
  if (const auto* why = std::get_if<std::string>(&stream)) return fail(*why);
  // write_png leaves the stream open, so it is closed through outputs below whether or not the
  // writing went well.
  const std::string why =
      write_png(std::get<std::FILE*>(stream), core::icon_rgb(shown.icon, shown.palette),
                shown.icon.width, shown.icon.height);
  const std::string closed = outputs.close_stream(target, std::get<std::FILE*>(stream));
  // The reason from libpng goes before the one from closing, as the earlier failure. Either one
  // returns before commit, so an incomplete PNG is not put in place.
  if (!why.empty()) return fail("cannot write the PNG '" + png_path + "': " + why);
  if (!closed.empty()) return fail(closed);
  if (const std::string failed = outputs.commit(); !failed.empty()) return fail(failed);
  return 0;
}

}  // namespace host
