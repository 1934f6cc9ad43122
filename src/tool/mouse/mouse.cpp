/*
 * Wraps the mouse driver's interrupt. A routine that needs the driver has request() build a zeroed
 * register record with the function number in AX, adds its arguments, and sends it through call()
 * or call_far(); the answers come back in the same record. The globals hold what the program
 * remembers between calls: two cursor flags, the limits last sent, and the last press and release
 * data. Requests sent straight through mouse_call, and mouse_reset itself, leave those globals as
 * they are.
 */
#include "tool/mouse/mouse.h"

namespace glyphcut {

std::int16_t mouse_shown = 0;
// At 0 this blocks mouse_show only; mouse_hide does not look at it, so a visible cursor can still
// be hidden.
std::int16_t mouse_enabled = 1;
std::int16_t mouse_driver_shown = 0;
std::int16_t mouse_press_count = 0, mouse_press_x = 0, mouse_press_y = 0;
std::int16_t mouse_release_count = 0, mouse_release_x = 0, mouse_release_y = 0;
std::int16_t mouse_min_x = -1, mouse_min_y = -1, mouse_max_x = -1, mouse_max_y = -1;

namespace {

// These two change the type and keep the 16 bits: word(-1) is 0xFFFF, and value(0xFFFF) is -1
// again.
std::uint16_t word(std::int16_t value) { return static_cast<std::uint16_t>(value); }
std::int16_t value(std::uint16_t word) { return static_cast<std::int16_t>(word); }

// Fresh records for every call, so that registers the service does not read stay unset.
REGS request(std::uint16_t function) {
  REGS r{};
  r.x.ax = function;
  return r;
}

// One record serves as input and output, so the answers overwrite the arguments.
void call(REGS& r) { int86(kMouseInterrupt, &r, &r); }

// The pointer travels in ES:DX. DX is overwritten here, so callers may put their other arguments
// only in the remaining registers.
void call_far(REGS& r, FarPtr p) {
  SREGS s{};
  s.es = p.seg;
  r.x.dx = p.off;
  int86x(kMouseInterrupt, &r, &r, &s);
}

}  // namespace

void mouse_load_data() {
  mouse_shown = 0;
  mouse_enabled = 1;
  mouse_driver_shown = 0;
  mouse_press_count = mouse_press_x = mouse_press_y = 0;
  mouse_release_count = mouse_release_x = mouse_release_y = 0;
  mouse_min_x = mouse_min_y = mouse_max_x = mouse_max_y = -1;
}

// Asking for the driver also resets it, so this belongs before any cursor or limit settings.
std::int16_t mouse_present() { return mouse_reset(); }

std::int16_t mouse_reset() {
  REGS r = request(kMouseReset);
  call(r);
  // AX comes back as 0xFFFF when a driver is there, and only then does BX hold the button count.
  return r.x.ax == 0xFFFF ? value(r.x.bx) : 0;
}

// Works on the logical flag and leaves the interrupt to mouse_cursor_on. A second call in a row
// returns 0 and sends nothing.
std::int16_t mouse_show() {
  if (mouse_enabled == 0 || mouse_shown != 0) return 0;
  mouse_cursor_on();
  mouse_shown = 1;
  return 1;
}

std::int16_t mouse_hide() {
  if (mouse_shown == 0) return 0;
  mouse_cursor_off();
  mouse_shown = 0;
  return 1;
}

std::int16_t mouse_set_visible(std::int16_t on) { return on != 0 ? mouse_show() : mouse_hide(); }

std::int16_t mouse_visible() { return mouse_shown; }

// The driver counts show and hide requests rather than keeping a simple on or off. The flag lets
// one show through at a time, so a single hide is enough to undo it.
void mouse_cursor_on() {
  if (mouse_driver_shown == 0) mouse_call(kMouseShowCursor);
  mouse_driver_shown = 1;
}

void mouse_cursor_off() {
  if (mouse_driver_shown != 0) mouse_call(kMouseHideCursor);
  mouse_driver_shown = 0;
}

// One interrupt delivers the position and the buttons of the same moment, whereas mouse_x and
// mouse_y each make their own request. Both pointers are written unconditionally and must be
// valid.
std::int16_t mouse_status(std::int16_t* x, std::int16_t* y) {
  REGS r = request(kMouseGetPosition);
  call(r);
  *x = value(r.x.cx);
  *y = value(r.x.dx);
  return value(r.x.bx);
}

std::int16_t mouse_read(std::int16_t* x, std::int16_t* y) { return mouse_status(x, y); }

std::int16_t mouse_x() {
  std::int16_t x = 0;
  std::int16_t y = 0;
  mouse_status(&x, &y);
  return x;
}

std::int16_t mouse_y() {
  std::int16_t x = 0;
  std::int16_t y = 0;
  mouse_status(&x, &y);
  return y;
}

std::int16_t mouse_left_down() {
  std::int16_t x = 0;
  std::int16_t y = 0;
  return (mouse_status(&x, &y) & kMouseLeftButton) != 0 ? 1 : 0;
}

std::int16_t mouse_right_down() {
  std::int16_t x = 0;
  std::int16_t y = 0;
  return (mouse_status(&x, &y) & kMouseRightButton) != 0 ? 1 : 0;
}

std::int16_t mouse_zero() { return 0; }

void mouse_set_position(std::int16_t x, std::int16_t y) {
  REGS r = request(kMouseSetPosition);
  r.x.cx = word(x);
  r.x.dx = word(y);
  call(r);
}

void mouse_move_to(std::int16_t x, std::int16_t y) { mouse_set_position(x, y); }

// BX carries the button number in and the number of presses since the last such call out. The
// driver clears its count when asked, so the globals keep the only copy of the answer.
std::int16_t mouse_press_info(std::int16_t button) {
  REGS r = request(kMousePressData);
  r.x.bx = word(button);
  call(r);
  mouse_press_count = value(r.x.bx);
  mouse_press_x = value(r.x.cx);
  mouse_press_y = value(r.x.dx);
  return value(r.x.ax);
}

std::int16_t mouse_release_info(std::int16_t button) {
  REGS r = request(kMouseReleaseData);
  r.x.bx = word(button);
  call(r);
  mouse_release_count = value(r.x.bx);
  mouse_release_x = value(r.x.cx);
  mouse_release_y = value(r.x.dx);
  return value(r.x.ax);
}

// Compares with the cache, not with the driver. After (0, 639), another (0, 639) sends nothing,
// while (0, 319) is sent and remembered.
void mouse_set_x_range(std::int16_t min, std::int16_t max) {
  if (min == mouse_min_x && max == mouse_max_x) return;
  REGS r = request(kMouseHorizontalLimits);
  r.x.cx = word(min);
  r.x.dx = word(max);
  call(r);
  mouse_min_x = min;
  mouse_max_x = max;
}

void mouse_set_y_range(std::int16_t min, std::int16_t max) {
  if (min == mouse_min_y && max == mouse_max_y) return;
  REGS r = request(kMouseVerticalLimits);
  r.x.cx = word(min);
  r.x.dx = word(max);
  call(r);
  mouse_min_y = min;
  mouse_max_y = max;
}

// Each axis is compared separately, so this raises no interrupt, one or two.
void mouse_set_window(std::int16_t left, std::int16_t top, std::int16_t right,
                      std::int16_t bottom) {
  mouse_set_x_range(left, right);
  mouse_set_y_range(top, bottom);
}

// Answers from the cache without asking the driver; an axis that was never set reads -1.
void mouse_get_window(std::int16_t* left, std::int16_t* top, std::int16_t* right,
                      std::int16_t* bottom) {
  *left = mouse_min_x;
  *top = mouse_min_y;
  *right = mouse_max_x;
  *bottom = mouse_max_y;
}

void mouse_graphics_cursor(std::int16_t hot_x, std::int16_t hot_y, FarPtr masks) {
  REGS r = request(kMouseGraphicsCursor);
  r.x.bx = word(hot_x);
  r.x.cx = word(hot_y);
  call_far(r, masks);
}

// Shares its function number with mouse_software_text_cursor; BX tells them apart. With 1, CX and
// DX are the cursor's first and last scan lines; with 0, they are the screen and cursor masks.
void mouse_hardware_text_cursor(std::int16_t first, std::int16_t last) {
  REGS r = request(kMouseTextCursor);
  r.x.bx = 1;
  r.x.cx = word(first);
  r.x.dx = word(last);
  call(r);
}

void mouse_software_text_cursor(std::int16_t screen_mask, std::int16_t cursor_mask) {
  REGS r = request(kMouseTextCursor);
  r.x.bx = 0;
  r.x.cx = word(screen_mask);
  r.x.dx = word(cursor_mask);
  call(r);
}

// Gives the movement since the previous call, in mickeys, and the driver then starts again from
// zero. The counts are signed: 0xFFFB in CX means -5.
void mouse_motion(std::int16_t* horizontal, std::int16_t* vertical) {
  REGS r = request(kMouseMotion);
  call(r);
  *horizontal = value(r.x.cx);
  *vertical = value(r.x.dx);
}

// The driver keeps the address and calls it on the events chosen by mask, so the handler must stay
// in place until another one is set.
void mouse_set_handler(std::int16_t mask, FarPtr handler) {
  REGS r = request(kMouseEventHandler);
  r.x.cx = word(mask);
  call_far(r, handler);
}

// The values are mickeys per 8 pixels, so larger numbers make the cursor slower.
void mouse_set_ratio(std::int16_t horizontal, std::int16_t vertical) {
  REGS r = request(kMouseMickeyRatio);
  r.x.cx = word(horizontal);
  r.x.dx = word(vertical);
  call(r);
}

// The lower right corner goes in SI and DI, since CX and DX hold the upper left one. Neither
// cursor flag records the exclusion.
void mouse_exclude_area(std::int16_t left, std::int16_t top, std::int16_t right,
                        std::int16_t bottom) {
  REGS r = request(kMouseHideArea);
  r.x.cx = word(left);
  r.x.dx = word(top);
  r.x.si = word(right);
  r.x.di = word(bottom);
  call(r);
}

void mouse_set_double_speed(std::int16_t threshold) {
  REGS r = request(kMouseDoubleSpeed);
  r.x.dx = word(threshold);
  call(r);
}

std::int16_t mouse_state_size() {
  REGS r = request(kMouseStateSize);
  call(r);
  return value(r.x.bx);
}

// The buffer must have room for mouse_state_size() bytes, so ask for the size first. The globals
// above are not part of what is saved or restored.
void mouse_save_state(FarPtr buffer) {
  REGS r = request(kMouseSaveState);
  call_far(r, buffer);
}

void mouse_restore_state(FarPtr buffer) {
  REGS r = request(kMouseRestoreState);
  call_far(r, buffer);
}

// Sets in one request both speeds and the double-speed threshold; mouse_get_sensitivity reads them
// back from the same three registers.
void mouse_set_sensitivity(std::int16_t horizontal, std::int16_t vertical, std::int16_t threshold) {
  REGS r = request(kMouseSetSensitivity);
  r.x.bx = word(horizontal);
  r.x.cx = word(vertical);
  r.x.dx = word(threshold);
  call(r);
}

void mouse_get_sensitivity(std::int16_t* horizontal, std::int16_t* vertical,
                           std::int16_t* threshold) {
  REGS r = request(kMouseGetSensitivity);
  call(r);
  *horizontal = value(r.x.bx);
  *vertical = value(r.x.cx);
  *threshold = value(r.x.dx);
}

void mouse_set_page(std::int16_t page) {
  REGS r = request(kMouseSetPage);
  r.x.bx = word(page);
  call(r);
}

std::int16_t mouse_get_page() {
  REGS r = request(kMouseGetPage);
  call(r);
  return value(r.x.bx);
}

void mouse_set_language(std::int16_t language) {
  REGS r = request(kMouseSetLanguage);
  r.x.bx = word(language);
  call(r);
}

std::int16_t mouse_get_language() {
  REGS r = request(kMouseGetLanguage);
  call(r);
  return value(r.x.bx);
}

std::int16_t mouse_info(std::int16_t* major, std::int16_t* minor, std::int16_t* type,
                        std::int16_t* irq) {
  REGS r = request(kMouseVersion);
  call(r);
  // Here 0xFFFF in AX means failure, the opposite of its meaning in mouse_reset. On success each
  // byte of BX and CX is one answer: BX = 0x0801 gives major 8 and minor 1.
  if (r.x.ax == 0xFFFF) return 0;
  *major = r.h.bh;
  *minor = r.h.bl;
  *type = r.h.ch;
  *irq = r.h.cl;
  return 1;
}

// The other registers go in as zero, and what they hold afterwards is dropped.
std::int16_t mouse_call(std::int16_t function) {
  REGS r = request(word(function));
  call(r);
  return value(r.x.ax);
}

}  // namespace glyphcut
