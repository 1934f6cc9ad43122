// Mouse services: thin routines over the mouse driver's interrupt 33h, with two levels of
// cursor visibility and a cache of the coordinate limits last sent to the driver.
//
// One call is one interrupt at most. Out-parameters are the program's own words; masks,
// buffers and handlers handed to the driver are far pointers that are passed on unread.
#pragma once

#include <cstdint>

#include "tool/platform.h"

namespace glyphcut {

// Logical cursor state (mouse_show / mouse_hide) and its gate.
extern std::int16_t mouse_shown;
extern std::int16_t mouse_enabled;
// Driver-level cursor state: 1 while a show request has been sent without a hide after it.
extern std::int16_t mouse_driver_shown;
// The last answers of functions 5 and 6.
extern std::int16_t mouse_press_count, mouse_press_x, mouse_press_y;
extern std::int16_t mouse_release_count, mouse_release_x, mouse_release_y;
// The limits last sent to the driver; -1 until an axis is first set.
extern std::int16_t mouse_min_x, mouse_min_y, mouse_max_x, mouse_max_y;

// Puts every global back to its starting value, as loading the program does.
void mouse_load_data();

// Driver presence: the number of buttons, or 0 when no driver answered the reset.
std::int16_t mouse_present();
std::int16_t mouse_reset();

// Visibility. mouse_show and mouse_hide return 1 when they changed the state.
std::int16_t mouse_show();
std::int16_t mouse_hide();
std::int16_t mouse_set_visible(std::int16_t on);
std::int16_t mouse_visible();
void mouse_cursor_on();
void mouse_cursor_off();

// Position and buttons (bit 0 left, bit 1 right).
std::int16_t mouse_status(std::int16_t* x, std::int16_t* y);
std::int16_t mouse_read(std::int16_t* x, std::int16_t* y);
std::int16_t mouse_x();
std::int16_t mouse_y();
std::int16_t mouse_left_down();
std::int16_t mouse_right_down();
std::int16_t mouse_zero();
void mouse_set_position(std::int16_t x, std::int16_t y);
void mouse_move_to(std::int16_t x, std::int16_t y);

// Press and release data of one button; they return the current button bits.
std::int16_t mouse_press_info(std::int16_t button);
std::int16_t mouse_release_info(std::int16_t button);

// Limits, sent only when they differ from the cache.
void mouse_set_x_range(std::int16_t min, std::int16_t max);
void mouse_set_y_range(std::int16_t min, std::int16_t max);
void mouse_set_window(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);
void mouse_get_window(std::int16_t* left, std::int16_t* top, std::int16_t* right,
                      std::int16_t* bottom);

// Cursor shapes.
void mouse_graphics_cursor(std::int16_t hot_x, std::int16_t hot_y, FarPtr masks);
void mouse_hardware_text_cursor(std::int16_t first, std::int16_t last);
void mouse_software_text_cursor(std::int16_t screen_mask, std::int16_t cursor_mask);

// Motion, events and speed.
void mouse_motion(std::int16_t* horizontal, std::int16_t* vertical);
void mouse_set_handler(std::int16_t mask, FarPtr handler);
void mouse_set_ratio(std::int16_t horizontal, std::int16_t vertical);
void mouse_exclude_area(std::int16_t left, std::int16_t top, std::int16_t right,
                        std::int16_t bottom);
void mouse_set_double_speed(std::int16_t threshold);
void mouse_set_sensitivity(std::int16_t horizontal, std::int16_t vertical, std::int16_t threshold);
void mouse_get_sensitivity(std::int16_t* horizontal, std::int16_t* vertical,
                           std::int16_t* threshold);

// The driver's state, saved to and restored from a buffer of mouse_state_size() bytes.
std::int16_t mouse_state_size();
void mouse_save_state(FarPtr buffer);
void mouse_restore_state(FarPtr buffer);

// Display page and message language.
void mouse_set_page(std::int16_t page);
std::int16_t mouse_get_page();
void mouse_set_language(std::int16_t language);
std::int16_t mouse_get_language();

// Version, type and interrupt line: 0 when the driver does not answer, the outs untouched.
std::int16_t mouse_info(std::int16_t* major, std::int16_t* minor, std::int16_t* type,
                        std::int16_t* irq);

// Any service that takes AX alone; returns the AX that came back.
std::int16_t mouse_call(std::int16_t function);

}  // namespace glyphcut
