// The resident mouse driver behind interrupt 33h, by the standard mouse driver interface.
//
// Positions are pixels of the current mode's virtual screen: 640 x 350 in mode 10h, 640 x 200
// in text mode (one character cell is 8 x 8 there). A front end feeds motion and buttons; the
// driver keeps the cursor's visibility counter, limits, press and release counters and the
// cursor shape, which a front end draws over the picture. The cursor is never written into
// video memory, so no capture can contain it.
#pragma once

#include <array>
#include <cstdint>

#include "pc/cpu_regs.h"
#include "pc/far_ptr.h"
#include "pc/hardware.h"

namespace pc {

class Machine;

struct MouseDriverConfig {
  std::uint16_t buttons = 2;  // what the reset reports in BX
  bool answers_info = true;   // false: function 24h answers with AX = FFFFh
  std::uint8_t version_major = 8;
  std::uint8_t version_minor = 0x20;
  std::uint8_t mouse_type = 4;  // PS/2
  std::uint8_t irq = 0;         // 0 for a PS/2 mouse
};

struct MouseCursorShape {
  int hot_x = 0;
  int hot_y = 0;
  std::array<std::uint16_t, 16> screen_mask{};  // ANDed with the picture
  std::array<std::uint16_t, 16> cursor_mask{};  // then XORed
  friend bool operator==(const MouseCursorShape&, const MouseCursorShape&) = default;
};

class MouseDriver {
 public:
  MouseDriver(Machine& machine, const MouseDriverConfig& config);

  // Interrupt 33h: AX holds the function number.
  void service(CpuRegs& regs);
  // Whether a function reads the mouse's state: the program's poll, before which the machine
  // lets time pass and delivers the input that is due.
  static bool reads_input(std::uint16_t function);

  // Fed by a front end. Positions are clamped to the current limits.
  void move_to(int x, int y);
  void set_buttons(std::uint16_t bits);  // bit 0 left, bit 1 right, bit 2 middle

  // Read by a front end.
  [[nodiscard]] int x() const { return x_; }
  [[nodiscard]] int y() const { return y_; }
  [[nodiscard]] std::uint16_t buttons() const { return buttons_; }
  [[nodiscard]] bool cursor_visible() const;
  [[nodiscard]] const MouseCursorShape& cursor_shape() const { return shape_; }
  [[nodiscard]] std::uint64_t generation() const { return generation_; }
  // Increases whenever a front end moved the mouse or changed its buttons.
  [[nodiscard]] std::uint64_t input_generation() const { return input_generation_; }

  // The video BIOS reports every mode set, so that positions follow the new screen.
  void mode_changed(std::uint8_t mode);

 private:
  struct ButtonCounters {
    std::uint16_t presses = 0, releases = 0;
    std::uint16_t press_x = 0, press_y = 0, release_x = 0, release_y = 0;
  };
  // What a front end shows; a change of it bumps the generation.
  struct View {
    int x, y;
    bool visible;
    MouseCursorShape shape;
    std::array<std::uint16_t, 5> text_cursor;
    friend bool operator==(const View&, const View&) = default;
  };
  [[nodiscard]] View view() const;

  void reset_state();
  void clamp_position();
  void set_limits(int& low, int& high, std::uint16_t cx, std::uint16_t dx);
  void button_data(CpuRegs& r, bool press);
  [[nodiscard]] std::uint16_t reported(int position) const;
  template <typename F>
  void for_each_saved(F&& f);  // the words of the state that 16h saves and 17h restores

  Machine& machine_;
  MouseDriverConfig config_;
  int x_ = 0, y_ = 0;
  int min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 199;
  int screen_width_ = 640, screen_height_ = 200, granularity_ = 8;
  std::uint16_t buttons_ = 0;
  int visibility_ = -1;  // the cursor shows while this is 0
  bool excluded_ = false;
  int exclude_left_ = 0, exclude_top_ = 0, exclude_right_ = 0, exclude_bottom_ = 0;
  std::array<ButtonCounters, 3> counters_{};
  int mickey_x_ = 0, mickey_y_ = 0;
  int mickey_rest_x_ = 0, mickey_rest_y_ = 0;  // eighths of a mickey not yet counted
  std::uint16_t ratio_x_ = 8, ratio_y_ = 16;
  std::uint16_t double_speed_ = 64;
  std::uint16_t sensitivity_x_ = 50, sensitivity_y_ = 50, sensitivity_threshold_ = 50;
  std::uint16_t page_ = 0, language_ = 0;
  std::uint16_t handler_mask_ = 0;
  FarPtr handler_{};
  // Type 0 (software) uses the two masks, type 1 (hardware) the two scan lines.
  std::uint16_t text_cursor_type_ = 0, text_screen_mask_ = 0x77FF, text_cursor_mask_ = 0x7700;
  std::uint16_t text_first_line_ = 6, text_last_line_ = 7;
  MouseCursorShape shape_;
  std::uint64_t generation_ = 0;
  std::uint64_t input_generation_ = 0;
};

}  // namespace pc
