#include "host/screenshot.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
  // Into a new file beside the target, then renamed over it.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return "cannot create a file beside '" + path + "': " + std::strerror(errno);
  const mode_t mask = ::umask(0);  // the permissions a plain new file would get
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  std::FILE* out = ::fdopen(fd, "wb");
  if (out == nullptr) {
    ::close(fd);
    ::unlink(temp.c_str());
    return "cannot write '" + path + "'";
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  const bool written = png_image_write_to_stdio(&image, out, 0, rgb.data(), 0, nullptr) != 0;
  const std::string png_error = written ? "" : image.message;
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string why = !written ? png_error : std::strerror(errno);
    ::unlink(temp.c_str());
    return "cannot write '" + path + "': " + why;
  }
  return "";
}

pc::Pump SelectionScreenshot::pump(pc::Machine& machine, pc::Wait why, bool idle) {
  if (why == pc::Wait::mouse && !taken_ && machine.ega() != nullptr) {
    taken_ = true;
    error_ = write_png(path_, screen_rgb(*machine.ega()), pc::kScreenWidth, pc::kScreenHeight);
  }
  return inner_.pump(machine, why, idle);
}

std::string SelectionScreenshot::problem() const {
  if (!taken_) return "no screenshot: the run ended before the area selection began";
  return error_;
}

}  // namespace host
