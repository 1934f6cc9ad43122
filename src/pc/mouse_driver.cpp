/*
 * Answers the mouse functions that a program calls through its registers, and keeps the pointer
 * state behind them. A front end feeds motion and buttons in through move_to and set_buttons,
 * while service reads and changes the same state, dispatching on AX. Positions are held in whole
 * pixels and rounded to the text cell only when a program is told them. Whatever may alter the
 * picture takes a view first and compares it afterwards, so generation_ rises only when a front
 * end has something new to draw. input_generation_ follows fed input alone.
 */
#include "pc/mouse_driver.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "pc/machine.h"

namespace pc {
namespace {

// The counters go out as 16-bit words. Past this range the cast would wrap, and a long move right
// would read as one to the left.
constexpr int kMickeyMin = -32768;
constexpr int kMickeyMax = 32767;

// The arrow after a reset, hot spot at its tip: '#' black, 'o' white, '.' the picture.
// clang-format off
constexpr std::array<const char*, 16> kArrow = {
    "#...............",
    "##..............",
    "#o#.............",
    "#oo#............",
    "#ooo#...........",
    "#oooo#..........",
    "#ooooo#.........",
    "#oooooo#........",
    "#ooooooo#.......",
    "#oooo#####......",
    "#oo#oo#.........",
    "#o#.#oo#........",
    "##..#oo#........",
    ".....#oo#.......",
    ".....#oo#.......",
    "......##........",
};
// clang-format on

MouseCursorShape arrow_shape() {
  // Both masks start at 0, which already means black: AND clears the picture and XOR leaves it so.
  // Column 0 is bit 15, so the row "#o#" followed by 13 dots gives screen mask 1FFFh and cursor
  // mask 4000h.
  MouseCursorShape shape;
  for (std::size_t row = 0; row < kArrow.size(); ++row) {
    for (int column = 0; column < 16; ++column) {
      const auto bit = static_cast<std::uint16_t>(0x8000u >> column);
      const char pixel = kArrow[row][column];
      if (pixel == '.') shape.screen_mask[row] |= bit;
      if (pixel == 'o') shape.cursor_mask[row] |= bit;
    }
  }
  return shape;
}

// Built on the first call and then shared. reset_state copies it, so a shape set by a program
// never alters the default.
const MouseCursorShape& default_shape() {
  static const MouseCursorShape shape = arrow_shape();
  return shape;
}

// Registers are unsigned but coordinates may be negative: FFF8h becomes -8.
int as_signed(std::uint16_t word) { return static_cast<std::int16_t>(word); }

// Stays at FFFFh, since a wrap to 0 would read as no press at all.
std::uint16_t saturating_increment(std::uint16_t count) {
  return count == 0xFFFF ? count : static_cast<std::uint16_t>(count + 1);
}

// Pixels moved become mickeys at `ratio` mickeys per 8 pixels; the fraction is kept for
// the next move so that slow motion is not lost.
void count_mickeys(int& mickeys, int& rest, int pixels, std::uint16_t ratio) {
  // Ratio 4 and one pixel give 4 eighths: no mickey, rest 4. The next pixel makes 8: one mickey,
  // rest 0. Division truncates toward zero, so the rest keeps the sign of the motion: -12 gives -1
  // and -4. The sum is 64 bits wide because pixels times ratio can exceed an int.
  const std::int64_t eighths = rest + std::int64_t{pixels} * ratio;
  mickeys =
      static_cast<int>(std::clamp<std::int64_t>(mickeys + eighths / 8, kMickeyMin, kMickeyMax));
  rest = static_cast<int>(eighths % 8);
}

}  // namespace

MouseDriver::MouseDriver(Machine& machine, const MouseDriverConfig& config)
    : machine_(machine), config_(config) {
  // The member defaults describe the text screen, so the pointer starts at 320, 100 even before a
  // mode is set. The arrow shape is also filled in here.
  reset_state();
}

// The area's edges belong to it. Only the pointer's position is tested, not the extent of the
// shape around it.
bool MouseDriver::cursor_visible() const {
  const bool in_exclusion = excluded_ && x_ >= exclude_left_ && x_ <= exclude_right_ &&
                            y_ >= exclude_top_ && y_ <= exclude_bottom_;
  return visibility_ == 0 && !in_exclusion;
}

// Takes the position unrounded, so a move within one text cell still counts as a change of the
// view.
MouseDriver::View MouseDriver::view() const {
  return {
      x_,
      y_,
      cursor_visible(),
      shape_,
      {text_cursor_type_, text_screen_mask_, text_cursor_mask_, text_first_line_, text_last_line_}};
}

std::uint16_t MouseDriver::reported(int position) const {
  // The negated power of 2 masks off the low bits: with granularity 8, 319 becomes 312.
  // Granularity 1 changes nothing.
  return static_cast<std::uint16_t>(position & -granularity_);  // granularity is a power of 2
}

// Uses the screen size of the last mode set. The held buttons, sensitivity and language survive a
// reset.
void MouseDriver::reset_state() {
  min_x_ = 0;
  max_x_ = screen_width_ - 1;
  min_y_ = 0;
  max_y_ = screen_height_ - 1;
  x_ = screen_width_ / 2;
  y_ = screen_height_ / 2;
  // Counts as one hide outstanding, so the cursor appears only after the program asks to show it.
  visibility_ = -1;
  excluded_ = false;
  shape_ = default_shape();
  text_cursor_type_ = 0;
  text_screen_mask_ = 0x77FF;
  text_cursor_mask_ = 0x7700;
  ratio_x_ = 8;
  ratio_y_ = 16;
  double_speed_ = 64;
  counters_ = {};
  mickey_x_ = mickey_y_ = 0;
  mickey_rest_x_ = mickey_rest_y_ = 0;
  handler_mask_ = 0;
  page_ = 0;
}

// Needs each minimum to be no greater than its maximum, because std::clamp is undefined otherwise.
void MouseDriver::clamp_position() {
  x_ = std::clamp(x_, min_x_, max_x_);
  y_ = std::clamp(y_, min_y_, max_y_);
}

// low and high refer to the driver's own limits, so the clamp at the end already works with the
// new ones. CX = 400 and DX = 100 give 100 to 400, and a pointer at 50 moves to 100.
void MouseDriver::set_limits(int& low, int& high, std::uint16_t cx, std::uint16_t dx) {
  low = as_signed(cx);
  high = as_signed(dx);
  if (low > high) std::swap(low, high);
  clamp_position();
}

// BX names the button on entry and returns its count. Reading a count clears it, but the recorded
// position stays for later calls.
void MouseDriver::button_data(CpuRegs& r, bool press) {
  r.ax = buttons_;
  if (r.bx >= counters_.size()) {  // no such button
    r.bx = r.cx = r.dx = 0;
    return;
  }
  ButtonCounters& c = counters_[r.bx];
  if (press) {
    r.bx = c.presses;
    r.cx = c.press_x;
    r.dx = c.press_y;
    c.presses = 0;
  } else {
    r.bx = c.releases;
    r.cx = c.release_x;
    r.dx = c.release_y;
    c.releases = 0;
  }
}

// Event counters and the buttons are left out: they belong to the hardware's events since.
template <typename F>
void MouseDriver::for_each_saved(F&& f) {
  // This order is the layout of the saved block. Size, save and restore all walk this one list,
  // which keeps them in step; a field added or moved here changes the layout for all three. Each
  // value travels as one 16-bit word, so a field must fit in that.
  f(x_);
  f(y_);
  f(min_x_);
  f(max_x_);
  f(min_y_);
  f(max_y_);
  f(visibility_);
  f(excluded_);
  f(exclude_left_);
  f(exclude_top_);
  f(exclude_right_);
  f(exclude_bottom_);
  f(shape_.hot_x);
  f(shape_.hot_y);
  for (auto& word : shape_.screen_mask) f(word);
  for (auto& word : shape_.cursor_mask) f(word);
  f(text_cursor_type_);
  f(text_screen_mask_);
  f(text_cursor_mask_);
  f(text_first_line_);
  f(text_last_line_);
  f(ratio_x_);
  f(ratio_y_);
  f(double_speed_);
  f(sensitivity_x_);
  f(sensitivity_y_);
  f(sensitivity_threshold_);
  f(page_);
  f(language_);
  f(handler_mask_);
  f(handler_.seg);
  f(handler_.off);
}

// The registers carry both arguments and results; a case that returns nothing leaves them as they
// came.
void MouseDriver::service(CpuRegs& r) {
  const std::uint16_t function = r.ax;
  const View before = view();

  switch (function) {
    case kMouseReset:  // reset and status
    case kMouseSoftwareReset:
      reset_state();
      r.ax = 0xFFFF;
      r.bx = config_.buttons;
      break;
    case kMouseShowCursor:
      // Hides add up but shows do not: two hides need two shows, while a show at 0 has no effect
      // on the counter and cannot cancel a later hide.
      if (visibility_ < 0) ++visibility_;
      excluded_ = false;
      break;
    case kMouseHideCursor:
      --visibility_;
      break;
    case kMouseGetPosition:  // position and buttons
      r.bx = buttons_;
      r.cx = reported(x_);
      r.dx = reported(y_);
      break;
    case kMouseSetPosition:
      // A jump made by the program is not motion: it adds no mickeys and leaves input_generation_
      // alone.
      x_ = as_signed(r.cx);
      y_ = as_signed(r.dx);
      clamp_position();
      break;
    case kMousePressData:
    case kMouseReleaseData:
      button_data(r, function == 0x05);
      break;
    case kMouseHorizontalLimits:
      set_limits(min_x_, max_x_, r.cx, r.dx);
      break;
    case kMouseVerticalLimits:
      set_limits(min_y_, max_y_, r.cx, r.dx);
      break;
    case kMouseGraphicsCursor: {  // 16 screen-mask words, then 16 cursor-mask words
      std::array<std::uint8_t, 64> bytes{};
      machine_.memory().to_host(bytes.data(), FarPtr{r.es, r.dx}, bytes.size());
      shape_.hot_x = as_signed(r.bx);
      shape_.hot_y = as_signed(r.cx);
      for (std::size_t i = 0; i < 16; ++i) {
        // Words lie in memory low byte first: 34h, 12h is 1234h. The cursor mask starts at byte
        // 32, after the 16 screen words.
        shape_.screen_mask[i] = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        shape_.cursor_mask[i] =
            static_cast<std::uint16_t>(bytes[32 + 2 * i] | bytes[32 + 2 * i + 1] << 8);
      }
      break;
    }
    case kMouseTextCursor:
      // Any other type in BX leaves the text cursor as it was.
      if (r.bx == 0) {
        text_cursor_type_ = 0;
        text_screen_mask_ = r.cx;
        text_cursor_mask_ = r.dx;
      } else if (r.bx == 1) {
        text_cursor_type_ = 1;
        text_first_line_ = r.cx;
        text_last_line_ = r.dx;
      }
      break;
    case kMouseMotion:  // motion counters
      // A negative count goes out in two's complement, -3 as FFFDh. Reading clears the whole
      // mickeys but not the rests, so slow motion still adds up across frequent polls.
      r.cx = static_cast<std::uint16_t>(mickey_x_);
      r.dx = static_cast<std::uint16_t>(mickey_y_);
      mickey_x_ = mickey_y_ = 0;
      break;
    case kMouseEventHandler:
      // Only recorded: the program is native code and there is no processor here to call
      // a far handler on mouse events.
      handler_mask_ = r.cx;
      handler_ = FarPtr{r.es, r.dx};
      break;
    case kMouseMickeyRatio:  // mickeys per 8 pixels
      ratio_x_ = r.cx;
      ratio_y_ = r.dx;
      break;
    case kMouseHideArea:  // conditional hide area, until the next show
      excluded_ = true;
      // The corners may come in either order; cursor_visible needs them sorted.
      exclude_left_ = std::min(as_signed(r.cx), as_signed(r.si));
      exclude_right_ = std::max(as_signed(r.cx), as_signed(r.si));
      exclude_top_ = std::min(as_signed(r.dx), as_signed(r.di));
      exclude_bottom_ = std::max(as_signed(r.dx), as_signed(r.di));
      break;
    case kMouseDoubleSpeed:  // double-speed threshold
      double_speed_ = r.dx;
      break;
    case kMouseStateSize: {
      // Counts by a dry walk over the fields: 62 words, so 124 bytes.
      std::uint16_t words = 0;
      for_each_saved([&](auto&) { ++words; });
      r.bx = static_cast<std::uint16_t>(2 * words);
      break;
    }
    case kMouseSaveState: {  // to ES:DX
      std::vector<std::uint8_t> bytes;
      for_each_saved([&](auto& value) {
        // A bool becomes 0 or 1, and an int keeps its low 16 bits: a visibility of -1 is stored as
        // FFFFh.
        const auto word = static_cast<std::uint16_t>(value);
        bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
      });
      machine_.memory().from_host(FarPtr{r.es, r.dx}, bytes.data(),
                                  static_cast<std::uint32_t>(bytes.size()));
      break;
    }
    case kMouseRestoreState: {  // from ES:DX
      // The block's length must be known before it is fetched, hence a counting walk first.
      std::uint16_t words = 0;
      for_each_saved([&](auto&) { ++words; });
      std::vector<std::uint8_t> bytes(2u * words);
      machine_.memory().to_host(bytes.data(), FarPtr{r.es, r.dx},
                                static_cast<std::uint32_t>(bytes.size()));
      std::size_t at = 0;
      for_each_saved([&](auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        const auto word = static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
        at += 2;
        // The field's type decides how its word is read. An int must be sign-extended, or a saved
        // visibility of -1 would come back as 65535.
        if constexpr (std::is_same_v<T, bool>) {
          value = word != 0;
        } else if constexpr (std::is_same_v<T, int>) {
          value = as_signed(word);
        } else {
          value = word;
        }
      });
      break;
    }
    case kMouseSetSensitivity:
      sensitivity_x_ = r.bx;
      sensitivity_y_ = r.cx;
      sensitivity_threshold_ = r.dx;
      break;
    case kMouseGetSensitivity:
      r.bx = sensitivity_x_;
      r.cx = sensitivity_y_;
      r.dx = sensitivity_threshold_;
      break;
    case kMouseSetPage:
      page_ = r.bx;
      break;
    case kMouseGetPage:
      r.bx = page_;
      break;
    case kMouseSetLanguage:
      language_ = r.bx;
      break;
    case kMouseGetLanguage:
      r.bx = language_;
      break;
    case kMouseVersion:  // version, type and interrupt line
      if (!config_.answers_info) {
        r.ax = 0xFFFF;
        break;
      }
      r.bx = CpuRegs::word(config_.version_major, config_.version_minor);
      r.cx = CpuRegs::word(config_.mouse_type, config_.irq);
      break;
    default:  // not a function of this driver: the registers come back as they went in
      break;
  }

  // Compares results, not calls: setting a value to what it already was does not raise the
  // generation.
  if (view() != before) ++generation_;
}

bool MouseDriver::reads_input(std::uint16_t function) {
  return function == kMouseGetPosition || function == kMousePressData ||
         function == kMouseReleaseData || function == kMouseMotion;
}

// Motion is measured after clamping. With the pointer at 639 and that as its limit, a move to 700
// counts no mickeys and does not raise input_generation_.
void MouseDriver::move_to(int x, int y) {
  const View before = view();
  const int old_x = x_;
  const int old_y = y_;
  x_ = x;
  y_ = y;
  clamp_position();
  if (x_ != old_x || y_ != old_y) ++input_generation_;
  count_mickeys(mickey_x_, mickey_rest_x_, x_ - old_x, ratio_x_);
  count_mickeys(mickey_y_, mickey_rest_y_, y_ - old_y, ratio_y_);
  if (view() != before) ++generation_;
}

void MouseDriver::set_buttons(std::uint16_t bits) {
  // Only three buttons have counters. Other bits are dropped before the comparison, so they cannot
  // pass for a change.
  bits &= 0x7;
  // Written as a mask over the changed bits: g++ 12.2 at -O2 miscompiles the comparison of
  // two extracted bits here (value-range propagation), counting a held button as pressed.
  const unsigned changed = static_cast<unsigned>(buttons_ ^ bits);
  if (changed != 0) ++input_generation_;
  for (std::size_t b = 0; b < counters_.size(); ++b) {
    const unsigned mask = 1u << b;
    // Going from 1 to 3 changes only bit 1: the right button counts a press, and the held left one
    // counts nothing.
    if ((changed & mask) == 0) continue;
    ButtonCounters& c = counters_[b];
    if ((bits & mask) != 0) {
      // The position is that of the latest press, rounded as the program would read it, and it is
      // updated even when the count is full.
      c.presses = saturating_increment(c.presses);
      c.press_x = reported(x_);
      c.press_y = reported(y_);
    } else {
      c.releases = saturating_increment(c.releases);
      c.release_x = reported(x_);
      c.release_y = reported(y_);
    }
  }
  buttons_ = bits;
}

// Opens the limits to the whole new screen and keeps the pointer where it was if it fits: going
// from 350 lines to 200, y = 300 becomes 199. Visibility and shape are untouched.
void MouseDriver::mode_changed(std::uint8_t mode) {
  const View before = view();
  screen_width_ = kScreenWidth;
  if (mode == kModeEgaHigh) {
    screen_height_ = kScreenHeight;
    granularity_ = 1;
  } else {  // text mode: 8 x 8 cells on a 640 x 200 virtual screen
    screen_height_ = 200;
    granularity_ = 8;
  }
  min_x_ = 0;
  max_x_ = screen_width_ - 1;
  min_y_ = 0;
  max_y_ = screen_height_ - 1;
  clamp_position();
  if (view() != before) ++generation_;
}

}  // namespace pc
