// Code page 437, the DOS character set, and UTF-8, the host's: both ways, in one place. The
// program holds its text and its file names in code page 437; the terminal, the host's file
// names and the desktop's typed text are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

void append_utf8(std::string& out, char32_t c);

// The next character of UTF-8 text, taken off its front; nothing, with `text` as it was, at a
// malformed sequence.
std::optional<char32_t> next_utf8(std::string_view& text);

// The characters of UTF-8 text; a malformed byte stands for itself.
std::vector<char32_t> decode_utf8(std::string_view text);

// Code page 437 text as UTF-8, each byte as the screen shows it; terminal controls (bell,
// backspace, tab, line feed, carriage return) pass as they are.
std::string cp437_to_utf8(std::string_view bytes);

// A name in code page 437 as the host spells it: ASCII stays as it is, bytes past it become
// the letters that they show.
std::string cp437_name_to_utf8(std::string_view name);

// UTF-8 text in code page 437, or nothing when it is not UTF-8 or a letter has no place there.
std::optional<std::string> utf8_to_cp437(std::string_view text);

// The code page 437 byte of a typed character, or 0 when it has none.
std::uint8_t cp437_of(char32_t c);

}  // namespace pc
