#include "host/art.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "disk/failure.h"
#include "disk/reasons.h"

namespace host {
namespace {

// The first bytes of a file that tell its format.
constexpr std::size_t kMagicBytes = 16;

// The PCX header's planes.
constexpr std::size_t kPcxPlanes = 65;

// Reads up to `count` bytes into `into`, as many as the file has; -1 with errno on an error.
ssize_t read_up_to(int fd, char* into, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, into + got, count - got);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

std::string quoted(const std::string& path) {
  std::string shown = disk::printable(path);
  shown.insert(shown.begin(), '\'');
  shown.push_back('\'');
  return shown;
}

// A word that a POSIX shell takes as it is: quoted where it holds anything but the letters,
// digits and marks that no shell gives a meaning.
std::string shell_word(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_-./+,:=@%") == std::string::npos;
  if (plain && word.front() != '-') return word;
  std::string shown = "'";
  for (const char c : word) shown += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return shown + "'";
}

// How many different colours the pixels have, counted on a bit a colour.
std::size_t colours_used(const convert::Picture& picture) {
  std::vector<std::uint64_t> seen((std::size_t{1} << 24) / 64);
  std::size_t count = 0;
  for (std::size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
    const std::size_t rgb = std::size_t{picture.rgba[i]} << 16 |
                            std::size_t{picture.rgba[i + 1]} << 8 | picture.rgba[i + 2];
    std::uint64_t& word = seen[rgb / 64];
    const std::uint64_t bit = std::uint64_t{1} << (rgb % 64);
    if ((word & bit) == 0) ++count;
    word |= bit;
  }
  return count;
}

}  // namespace

ArtFile read_art(const std::string& path) {
  ArtFile file;
  const std::string cannot = "cannot read the picture " + quoted(path) + ": ";
  // Never a wait: a FIFO or a device is no picture.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    file.error = cannot + disk::reason(errno);
    return file;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : disk::FileFailure::kNotARegularFile;
    ::close(fd);
    file.error = cannot + disk::reason(error);
    return file;
  }
  // One byte more than the file had shows that it grew meanwhile.
  const bool too_large = st.st_size > kLargestArt;
  file.bytes.resize(too_large ? kMagicBytes : static_cast<std::size_t>(st.st_size) + 1);
  const ssize_t got = read_up_to(fd, file.bytes.data(), file.bytes.size());
  const int error = errno;
  ::close(fd);
  if (got < 0) {
    file.bytes.clear();
    file.error = cannot + disk::reason(error);
    return file;
  }
  file.bytes.resize(static_cast<std::size_t>(got));
  file.format = convert::sniff(file.bytes);
  if (too_large || file.bytes.size() > static_cast<std::size_t>(kLargestArt)) {
    file.bytes.clear();
    file.error = quoted(path) + " has more than " + std::to_string(kLargestArt >> 20) +
                 " MiB, more than any picture that GLYPHCUT takes";
  }
  return file;
}

std::variant<Converted, std::string> convert_art(const std::string& path, std::string_view bytes,
                                                 const convert::Choices& choices) {
  auto decoded = convert::decode(bytes, convert::Pixels::indices_only);
  if (const auto* why = std::get_if<std::string>(&decoded)) {
    return "cannot convert " + quoted(path) + ": " + *why;
  }
  const convert::Picture& picture = std::get<convert::Picture>(decoded);
  Converted converted{picture.format, picture.width, picture.height, picture.bits_per_pixel, {}};
  auto made = convert::to_pcx(picture, choices);
  if (const auto* why = std::get_if<std::string>(&made)) {
    return "cannot convert " + quoted(path) + " (" +
           convert::describe(picture.format, picture.width, picture.height,
                             picture.bits_per_pixel) +
           "): " + *why;
  }
  converted.conversion = std::get<convert::Conversion>(std::move(made));
  return converted;
}

void tell_report(const std::string& path, const Converted& converted) {
  std::fflush(stdout);
  std::fprintf(stderr, "glyphcut: %s (%s) as a 16-colour PCX:\n%s", quoted(path).c_str(),
               convert::describe(converted.format, converted.width, converted.height,
                                 converted.bits_per_pixel)
                   .c_str(),
               convert::report(converted.conversion).c_str());
}

ArtInstead art_instead(const std::string& typed, const core::ProgramName& name) {
  struct stat st {};
  // Whatever is at NAME.PCX is the program's to load, or to refuse, as ever.
  if (name.picture.empty() || ::lstat(name.picture.c_str(), &st) == 0) return {};
  ArtFile file = read_art(typed);
  // Only art that the program does not read itself; the format is known even for a file too
  // large to read.
  if (file.format == convert::Format::unknown ||
      (file.format == convert::Format::pcx && !convert::deep_pcx(file.bytes))) {
    return {};
  }
  if (!file.error.empty()) return {typed, nullptr, file.error};
  auto converted = convert_art(typed, file.bytes, {});
  if (const auto* why = std::get_if<std::string>(&converted)) return {typed, nullptr, *why};
  Converted& made = std::get<Converted>(converted);
  tell_report(typed, made);
  return {typed, std::make_shared<const std::string>(std::move(made.conversion.pcx)), ""};
}

bool refused_as_deep(const std::string& transcript) {
  return transcript.find("256 COLOR IMAGES NOT SUPPORTED") != std::string::npos;
}

std::string deep_picture_hint(const std::string& picture) {
  const ArtFile file = read_art(picture);
  if (!file.error.empty() || !convert::deep_pcx(file.bytes)) return "";
  const int bits = 8 * static_cast<std::uint8_t>(file.bytes[kPcxPlanes]);
  const std::string what = quoted(picture) + " has " + std::to_string(bits) + " bits a pixel";
  const auto decoded = convert::decode(file.bytes);
  if (const auto* why = std::get_if<std::string>(&decoded)) {
    return what + ", and it cannot be converted either: " + *why;
  }
  const convert::Picture& deep = std::get<convert::Picture>(decoded);
  const std::size_t colours = colours_used(deep);
  const std::string uses = what + " and uses " + std::to_string(colours) + " colours";
  if (colours > 16) {
    return uses +
           ", more than the 16 that the program shows: reduce them to 16 first, and "
           "glyphcut --to-pcx then makes a picture of it that the program shows";
  }
  // The new picture is named after the old one, which the program found as NAME.PCX.
  const std::string base = picture.substr(0, picture.rfind('.'));
  std::string command =
      "glyphcut --to-pcx " + shell_word(picture) + " " + shell_word(base + "-16.PCX");
  if (std::holds_alternative<std::string>(convert::to_pcx(deep, {}))) {
    const auto nearest = convert::to_pcx(deep, {.nearest = true});
    if (const auto* why = std::get_if<std::string>(&nearest)) {
      return uses + ", and it cannot be converted: " + *why;
    }
    command += " --nearest";
  }
  return uses + "; this writes it as a picture of 16 colours that the program shows:\n  " + command;
}

}  // namespace host
