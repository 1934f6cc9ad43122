#include "host/screenshot.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/reasons.h"
#include "pc/machine.h"

namespace host {

std::vector<std::uint8_t> screen_rgb(const pc::Ega& ega) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(pc::kScreenWidth) * pc::kScreenHeight * 3);
  std::size_t i = 0;
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    for (int x = 0; x < pc::kScreenWidth; ++x) {
      const pc::Rgb c = pc::palette_rgb(ega.palette(ega.pixel(x, y)));
      rgb[i++] = c.r;
      rgb[i++] = c.g;
      rgb[i++] = c.b;
    }
  }
  return rgb;
}

std::string write_png(const std::string& path, const std::vector<std::uint8_t>& rgb, int width,
                      int height) {
  // Into a new file beside the file that the path names, then put in its place by the rules
  // that the icon follows.
  std::string temp = pc::link_target(path) + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return "cannot create a file beside '" + path + "': " + reason(errno);
  const mode_t mask = ::umask(0);  // the permissions a plain new file would get
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  std::FILE* out = ::fdopen(fd, "wb");
  if (out == nullptr) {
    const int error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return "cannot write '" + path + "': " + reason(error);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  errno = 0;
  const bool written = png_image_write_to_stdio(&image, out, 0, rgb.data(), 0, nullptr) != 0;
  const int write_error = errno;
  const std::string png_error = written ? "" : image.message;
  errno = 0;
  const bool closed = std::fclose(out) == 0;
  const int close_error = errno;
  if (!written || !closed) {
    ::unlink(temp.c_str());
    const std::string why =
        !written && write_error == 0 ? png_error : reason(written ? close_error : write_error);
    return "cannot write '" + path + "': " + why;
  }
  if (const auto failure = pc::replace_file(temp, path)) {
    ::unlink(temp.c_str());
    return describe(*failure);
  }
  return "";
}

pc::Pump AtSelection::pump(pc::Machine& machine, pc::Wait why, bool idle) {
  if (why == pc::Wait::mouse && !reached_ && machine.ega() != nullptr) {
    reached_ = true;
    nothing_drawn_ = !machine.ega()->written_since_clear();
    machine.ega()->start_journal();
    if (screenshot_) {
      error_ =
          write_png(*screenshot_, screen_rgb(*machine.ega()), pc::kScreenWidth, pc::kScreenHeight);
    }
  }
  return inner_.pump(machine, why, idle);
}

void AtSelection::check(pc::Machine& machine) {
  if (!reached_ || !icon_path_ || verdict_ || machine.ega() == nullptr) return;
  std::string icon;
  if (std::FILE* file = std::fopen(icon_path_->c_str(), "rb")) {
    struct stat info {};
    if (::fstat(::fileno(file), &info) == 0) {
      // One more byte than any image block holds shows a file that is too long.
      icon.resize(static_cast<std::size_t>(std::clamp<off_t>(info.st_size, 0, 0x10000)));
      icon.resize(std::fread(icon.data(), 1, icon.size(), file));
    }
    std::fclose(file);
  }
  const pc::Ega& ega = *machine.ega();
  verdict_ = verify_icon(
      icon, machine.console().transcript(),
      {ega.cells(), static_cast<std::size_t>(pc::kBytesPerRow * pc::kScreenHeight)}, ega.journal());
}

std::optional<Verdict> AtSelection::verdict(pc::Machine& machine) {
  check(machine);  // a run that never left graphics mode: its screen is still there
  return verdict_;
}

std::string AtSelection::screenshot_problem() const {
  if (!screenshot_) return "";
  if (!reached_) return "no screenshot: the run ended before the area selection began";
  return error_;
}

}  // namespace host
