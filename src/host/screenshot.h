// The screen as a PNG: 640 x 350, each pixel in the colour of its palette register.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/verify.h"
#include "disk/outputs.h"
#include "pc/ega.h"
#include "pc/front_end.h"
#include "pc/machine.h"

namespace host {

// 640 x 350 RGB triples, top row first: the screen's words (plane k in bits 8k to 8k+7), each
// pixel in the colour of its palette register.
std::vector<std::uint8_t> screen_rgb(std::span<const std::uint32_t> cells,
                                     const std::array<std::uint8_t, 16>& palette);
std::vector<std::uint8_t> screen_rgb(const pc::Ega& ega);

// Writes a PNG to `out`, which stays open. Returns an empty string, or libpng's reason.
std::string write_png(std::FILE* out, const std::vector<std::uint8_t>& rgb, int width, int height);

// Watches the moment that the area selection begins, which is when the program first asks
// where the mouse is: takes the screenshot there, if one is wanted, sees whether the picture
// was drawn, and from then on keeps what the BIOS's text replaces on the screen, so that the
// icon can be checked against the screen that it was cut from. Every turn is passed on to the
// front end that shows and feeds the machine, if there is one.
class AtSelection : public pc::FrontEnd {
 public:
  // The screenshot, if one is wanted, is written as target `screenshot` of `outputs`.
  AtSelection(pc::FrontEnd* inner, disk::Outputs& outputs, std::optional<std::size_t> screenshot)
      : inner_(inner), outputs_(outputs), screenshot_(screenshot) {}

  pc::Pump pump(pc::Machine& machine, pc::Wait why, bool idle) override;
  void before_mode_set(pc::Machine& machine, std::uint8_t mode) override {
    if (inner_ != nullptr) inner_->before_mode_set(machine, mode);
    if (mode != pc::kModeEgaHigh) check(machine);
  }

  [[nodiscard]] bool reached() const { return reached_; }

  // The proof of the icon that the run saves as target `icon` of the outputs: taken when the
  // program leaves its graphics screen, from the screen as it was when the icon was cut, or at
  // the end of the run when it never left. Empty when the selection never began.
  void verify_icon_at(std::size_t icon) { icon_ = icon; }
  [[nodiscard]] std::optional<core::Verdict> verdict(pc::Machine& machine);
  // Whether the screen showed nothing of the picture when the selection began.
  [[nodiscard]] bool nothing_drawn() const { return nothing_drawn_; }
  // Empty when the screenshot was written or none was wanted, else why it is missing.
  [[nodiscard]] std::string screenshot_problem() const;
  // The last box pulled with the left button (where it went down, where it came up), when
  // one image block cannot hold it.
  [[nodiscard]] std::optional<std::array<int, 4>> too_large() const;

 private:
  pc::FrontEnd* inner_;
  disk::Outputs& outputs_;
  std::optional<std::size_t> screenshot_;
  bool reached_ = false;
  void check(pc::Machine& machine);

  bool nothing_drawn_ = false;
  std::optional<std::size_t> icon_;
  void follow(const pc::MouseDriver& mouse);
  bool held_ = false;
  std::array<int, 4> pulled_{};
  bool pulled_any_ = false;
  std::optional<core::Verdict> verdict_;
  std::string error_;
};

}  // namespace host
