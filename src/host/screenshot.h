// The screen as a PNG: 640 x 350, each pixel in the colour of its palette register.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/verify.h"
#include "pc/ega.h"
#include "pc/front_end.h"
#include "pc/machine.h"

namespace host {

// 640 x 350 RGB triples, top row first.
std::vector<std::uint8_t> screen_rgb(const pc::Ega& ega);

// Writes the PNG whole or not at all. Returns an empty string, or why it failed.
std::string write_png(const std::string& path, const std::vector<std::uint8_t>& rgb, int width,
                      int height);

// Watches the moment that the area selection begins, which is when the program first asks
// where the mouse is: takes the screenshot there, if one is wanted, sees whether the picture
// was drawn, and from then on keeps what the BIOS's text replaces on the screen, so that the
// icon can be checked against the screen that it was cut from. Everything is passed on to the front
// end that shows and feeds the machine.
class AtSelection : public pc::FrontEnd {
 public:
  AtSelection(pc::FrontEnd& inner, std::optional<std::string> screenshot)
      : inner_(inner), screenshot_(std::move(screenshot)) {}

  pc::Pump pump(pc::Machine& machine, pc::Wait why, bool idle) override;
  void before_mode_set(pc::Machine& machine, std::uint8_t mode) override {
    inner_.before_mode_set(machine, mode);
    if (mode != pc::kModeEgaHigh) check(machine);
  }

  [[nodiscard]] bool reached() const { return reached_; }

  // The proof of the icon that the run saves at `path`: taken when the program leaves its
  // graphics screen, from the screen as it was when the icon was cut, or at the end of the
  // run when it never left. Empty when the selection never began.
  void verify_icon_at(std::string path) { icon_path_ = std::move(path); }
  [[nodiscard]] std::optional<Verdict> verdict(pc::Machine& machine);
  // Whether the screen showed nothing of the picture when the selection began.
  [[nodiscard]] bool nothing_drawn() const { return nothing_drawn_; }
  // Empty when the screenshot was written or none was wanted, else why it is missing.
  [[nodiscard]] std::string screenshot_problem() const;

 private:
  pc::FrontEnd& inner_;
  std::optional<std::string> screenshot_;
  bool reached_ = false;
  void check(pc::Machine& machine);

  bool nothing_drawn_ = false;
  std::optional<std::string> icon_path_;
  std::optional<Verdict> verdict_;
  std::string error_;
};

}  // namespace host
