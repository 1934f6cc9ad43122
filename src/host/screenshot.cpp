/*
 * Turns the EGA's planes into RGB pixels and PNG files, and watches a run from its first wait for
 * the mouse in graphics mode. At that wait pump takes the screenshot and starts the journal, and
 * on each call it records the drag. check later compares the icon file that the program wrote with
 * the screen and that journal, so it does nothing until the wait has been reached.
 */
#include "host/screenshot.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/icon.h"
#include "pc/machine.h"

namespace host {

// Each cell holds eight pixels, one byte per plane, leftmost pixel in the high bit. Pixel 10 is in
// cells[1], shifted right by 5; its plane bits then lie at 0, 8, 16 and 24 and are gathered into a
// colour of 0 to 15, which picks the palette register.
std::vector<std::uint8_t> screen_rgb(std::span<const std::uint32_t> cells,
                                     const std::array<std::uint8_t, 16>& palette) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(pc::kScreenWidth) * pc::kScreenHeight * 3);
  std::size_t i = 0;
  for (std::size_t pixel = 0; pixel < rgb.size() / 3; ++pixel) {
    const std::uint32_t cell = cells[pixel / 8] >> (7 - pixel % 8);
    const std::uint32_t colour = (cell & 1) | (cell >> 7 & 2) | (cell >> 14 & 4) | (cell >> 21 & 8);
    const pc::Rgb c = pc::palette_rgb(palette[colour]);
    rgb[i++] = c.r;
    rgb[i++] = c.g;
    rgb[i++] = c.b;
  }
  return rgb;
}

std::vector<std::uint8_t> screen_rgb(const pc::Ega& ega) {
  return screen_rgb({ega.cells(), static_cast<std::size_t>(pc::kBytesPerRow) * pc::kScreenHeight},
                    ega.palette_registers());
}

// Returns an empty string on success. The stream stays open for the caller to close.
std::string write_png(std::FILE* out, const std::vector<std::uint8_t>& rgb, int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  if (png_image_write_to_stdio(&image, out, 0, rgb.data(), 0, nullptr) != 0) return "";
  return image.message[0] != '\0' ? image.message : "libpng failed";
}

pc::Pump AtSelection::pump(pc::Machine& machine, pc::Wait why, bool idle) {
  // reached_ makes this happen once, and before inner_ runs, so the picture and the journal's
  // start precede whatever the front end does in answer.
  if (why == pc::Wait::mouse && !reached_ && machine.ega() != nullptr) {
    reached_ = true;
    nothing_drawn_ = !machine.ega()->written_since_clear();
    machine.ega()->start_journal();
    if (screenshot_) {
      auto stream = outputs_.open_stream(*screenshot_);
      if (auto* refused = std::get_if<std::string>(&stream)) {
        error_ = *refused;
      } else {
        std::FILE* out = std::get<std::FILE*>(stream);
        const std::string png =
            write_png(out, screen_rgb(*machine.ega()), pc::kScreenWidth, pc::kScreenHeight);
        error_ = outputs_.close_stream(*screenshot_, out);
        // A PNG error replaces the result of closing, as it came first; the stream is closed
        // either way.
        if (!png.empty()) error_ = outputs_.what(*screenshot_) + ": " + png;
        outputs_.seal(*screenshot_);
      }
    }
  }
  const pc::Pump answer = inner_ != nullptr ? inner_->pump(machine, why, idle) : pc::Pump::go_on;
  // Read after inner_ has run, so that mouse changes it made count in this same call.
  follow(machine.mouse());
  return answer;
}

void AtSelection::follow(const pc::MouseDriver& mouse) {
  const bool held = (mouse.buttons() & pc::kMouseLeftButton) != 0;
  if (held && !held_) {
    pulled_[0] = mouse.x();
    pulled_[1] = mouse.y();
  }
  // Testing held_ as well takes in the call that sees the button released, so the far corner is
  // where the mouse was let go. A new press starts the box afresh.
  if (held || held_) {
    pulled_[2] = mouse.x();
    pulled_[3] = mouse.y();
    pulled_any_ = true;
  }
  held_ = held;
}

std::optional<std::array<int, 4>> AtSelection::too_large() const {
  const auto [x1, y1, x2, y2] = pulled_;
  // Corners are inclusive and may come in either order: x from 20 back to 10 is 11 pixels wide.
  if (!pulled_any_ ||
      core::icon_block_size(std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1) <= core::kLargestBlock) {
    return std::nullopt;
  }
  return pulled_;
}

// Needs the graphics screen to exist still. A verdict once reached is kept, but while no icon has
// been saved a later call tries again.
void AtSelection::check(pc::Machine& machine) {
  if (!reached_ || !icon_ || verdict_ || machine.ega() == nullptr) return;
  // What the program wrote, read through the new file itself before it is put in place: the
  // proof never reads whatever the name may lead to by then. One more byte than any image
  // block holds shows a file that is too long.
  const std::optional<std::string> written = outputs_.read_back(*icon_, core::kLargestBlock + 1);
  if (!written) return;  // the program saved nothing
  const std::string& icon = *written;
  const pc::Ega& ega = *machine.ega();
  verdict_ = core::verify_icon(
      icon, machine.console().transcript(),
      {ega.cells(), static_cast<std::size_t>(pc::kBytesPerRow * pc::kScreenHeight)}, ega.journal());
}

std::optional<core::Verdict> AtSelection::verdict(pc::Machine& machine) {
  check(machine);  // a run that never left graphics mode: its screen is still there
  return verdict_;
}

std::string AtSelection::screenshot_problem() const {
  if (!screenshot_) return "";
  if (!reached_) return "no screenshot: the run ended before the area selection began";
  return error_;
}

}  // namespace host
