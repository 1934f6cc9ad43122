// The screen as a PNG: 640 x 350, each pixel in the colour of its palette register.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/ega.h"
#include "pc/front_end.h"

namespace host {

// 640 x 350 RGB triples, top row first.
std::vector<std::uint8_t> screen_rgb(const pc::Ega& ega);

// Writes the PNG whole or not at all. Returns an empty string, or why it failed.
std::string write_png(const std::string& path, const std::vector<std::uint8_t>& rgb, int width,
                      int height);

// Watches the moment that the area selection begins, which is when the program first asks
// where the mouse is: takes the screenshot there, if one is wanted, keeps the screen to verify
// the icon against, and sees whether the picture was drawn. Everything is passed on to the front
// end that shows and feeds the machine.
class AtSelection : public pc::FrontEnd {
 public:
  AtSelection(pc::FrontEnd& inner, std::optional<std::string> screenshot)
      : inner_(inner), screenshot_(std::move(screenshot)) {}

  pc::Pump pump(pc::Machine& machine, pc::Wait why, bool idle) override;
  void before_mode_set(pc::Machine& machine, std::uint8_t mode) override {
    inner_.before_mode_set(machine, mode);
  }

  [[nodiscard]] bool reached() const { return reached_; }
  // The adapter's store when the selection began (the visible part), or empty before then.
  [[nodiscard]] const std::vector<std::uint32_t>& planes() const { return planes_; }
  // Whether the screen showed nothing of the picture when the selection began.
  [[nodiscard]] bool nothing_drawn() const { return nothing_drawn_; }
  // Empty when the screenshot was written or none was wanted, else why it is missing.
  [[nodiscard]] std::string screenshot_problem() const;

 private:
  pc::FrontEnd& inner_;
  std::optional<std::string> screenshot_;
  bool reached_ = false;
  bool nothing_drawn_ = false;
  std::vector<std::uint32_t> planes_;
  std::string error_;
};

}  // namespace host
