// The screen as a PNG: 640 x 350, each pixel in the colour of its palette register.
#pragma once

#include <cstdint>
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

// Takes the screenshot when the area selection begins, which is when the program first asks
// where the mouse is, and passes everything on to the front end that shows and feeds the
// machine.
class SelectionScreenshot : public pc::FrontEnd {
 public:
  SelectionScreenshot(pc::FrontEnd& inner, std::string path)
      : inner_(inner), path_(std::move(path)) {}

  pc::Pump pump(pc::Machine& machine, pc::Wait why, bool idle) override;
  void before_mode_set(pc::Machine& machine, std::uint8_t mode) override {
    inner_.before_mode_set(machine, mode);
  }

  // Empty when the screenshot was written, else why it is missing.
  [[nodiscard]] std::string problem() const;

 private:
  pc::FrontEnd& inner_;
  std::string path_;
  bool taken_ = false;
  std::string error_;
};

}  // namespace host
