// glyphcut --to-png ICON OUT [--palette PICTURE]: an icon as a picture that any viewer shows;
// with --over PICTURE --at X,Y, the screen with the icon drawn over the picture (over.cpp).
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
constexpr std::string_view kToPngTakes[] = {"--to-png", "--palette", "--over",
                                            "--at",     "--put",     "--mask"};
}  // namespace

const CommandLine kToPngLine{Command::to_png, "--to-png", kToPngTakes};

std::variant<std::array<std::uint8_t, 16>, std::string> picture_palette(const std::string& typed) {
  auto shown = show_picture(typed, {}, "cannot take the colours of");
  if (auto* why = std::get_if<std::string>(&shown)) return std::move(*why);
  return std::get<ShownScreen>(shown).palette;
}

void add_picture_inputs(disk::Outputs& outputs, const std::string& typed) {
  // The picture as the program would find it from the name given.
  pc::DosFiles lookup;
  const std::string picture = core::program_name(typed, lookup).picture;
  outputs.add_input(picture, "the picture '" + picture + "'");
  // Or the art of another kind under that name, where that picture is not there.
  outputs.add_input(typed, "the picture '" + typed + "'");
}

std::variant<Block, std::string> read_block(const std::string& path, const std::string& what) {
  const std::string cannot = "cannot read the " + what + " '" + path + "': ";
  // Never a wait: a FIFO or a device is no block.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return cannot + disk::reason(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : disk::FileFailure::kNotARegularFile;
    ::close(fd);
    return cannot + disk::reason(error);
  }
  const std::string is_not = "'" + path + "' is not " + (what == "icon" ? "an " : "a ") + what;
  if (st.st_size > 0xFFFF) {
    ::close(fd);
    return is_not + ": it has " + std::to_string(st.st_size) +
           " bytes, more than any image block holds (65535)";
  }
  std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');  // one more shows growth
  std::size_t got = 0;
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
  bytes.resize(got);
  auto parsed = core::parse_icon(bytes);
  if (const auto* why = std::get_if<std::string>(&parsed)) return is_not + ": " + *why;
  return Block{std::move(bytes), std::get<core::Icon>(std::move(parsed))};
}

std::variant<ShownIcon, std::string> load_icon(const std::string& icon_path,
                                               const std::optional<std::string>& picture) {
  auto read = read_block(icon_path, "icon");
  if (auto* why = std::get_if<std::string>(&read)) return std::move(*why);
  ShownIcon shown{std::move(std::get<Block>(read).icon)};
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
  if (options.palette) add_picture_inputs(outputs, *options.palette);
  if (options.over) add_picture_inputs(outputs, *options.over);
  if (options.mask_file)
    outputs.add_input(*options.mask_file, "the mask '" + *options.mask_file + "'");
  auto added = outputs.add(png_path, "the PNG '" + png_path + "'");
  if (const auto* why = std::get_if<std::string>(&added)) return fail(*why);
  const std::size_t target = std::get<std::size_t>(added);

  std::vector<std::uint8_t> rgb;
  int width = pc::kScreenWidth;
  int height = pc::kScreenHeight;
  if (options.over) {
    auto drawn = icon_over_picture(icon_path, options);
    if (const auto* why = std::get_if<std::string>(&drawn)) return fail(*why);
    rgb = std::move(std::get<std::vector<std::uint8_t>>(drawn));
  } else {
    auto loaded = load_icon(icon_path, options.palette);
    if (const auto* why = std::get_if<std::string>(&loaded)) return fail(*why);
    const ShownIcon& shown = std::get<ShownIcon>(loaded);
    rgb = core::icon_rgb(shown.icon, shown.palette);
    width = shown.icon.width;
    height = shown.icon.height;
  }
  auto stream = outputs.open_stream(target);
  if (const auto* why = std::get_if<std::string>(&stream)) return fail(*why);
  const std::string why = write_png(std::get<std::FILE*>(stream), rgb, width, height);
  const std::string closed = outputs.close_stream(target, std::get<std::FILE*>(stream));
  if (!why.empty()) return fail("cannot write the PNG '" + png_path + "': " + why);
  if (!closed.empty()) return fail(closed);
  if (const std::string failed = outputs.commit(); !failed.empty()) return fail(failed);
  return 0;
}

}  // namespace host
