/*
 * Checks a saved icon by building the block that the screen should have given and comparing the
 * two. The box comes either from the transcript or straight from the caller, and both ways end in
 * the same comparison. Words overwritten since the capture are first put back in a copy of the
 * box's rows, so the caller's screen is left untouched. The verdict's text names the first check
 * that failed, down to the row, plane and byte.
 */
#include "core/verify.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/icon.h"
#include "pc/hardware.h"
#include "tool/main/capture.h"

namespace core {
namespace {

std::string box_text(int x1, int y1, int x2, int y2) {
  return std::to_string(x1) + "," + std::to_string(y1) + " to " + std::to_string(x2) + "," +
         std::to_string(y2);
}

}  // namespace

std::optional<std::array<int, 4>> captured_box(const std::string& transcript) {
  // The program's own format, read back: its text up to the first conversion marks the line,
  // each conversion is a number, and the text between them must be there as it is.
  const std::string_view format = glyphcut::kCaptureLine;
  // The search runs from the end, so the latest capture counts; if that line is cut short, the
  // result is empty and no earlier line is tried.
  const std::size_t at = transcript.rfind(format.substr(0, format.find('%')));
  if (at == std::string::npos) return std::nullopt;
  std::array<int, 4> box{};
  std::size_t numbers = 0;
  std::size_t t = at;
  for (std::size_t f = 0; f < format.size() && format[f] != '\n';) {
    if (format[f] != '%') {
      if (t >= transcript.size() || transcript[t] != format[f]) return std::nullopt;
      ++f;
      ++t;
      continue;
    }
    f = format.find('d', f) + 1;  // the program's conversions are all %...d
    const std::size_t start = t;
    if (t < transcript.size() && transcript[t] == '-') ++t;
    long value = 0;
    // Reading stops once the value reaches 1000000, so it is at most 9999999 and fits an int
    // however many digits follow.
    while (t < transcript.size() && std::isdigit(static_cast<unsigned char>(transcript[t])) &&
           value < 1000000) {
      value = value * 10 + (transcript[t++] - '0');
    }
    // Refuses a conversion with no digits, a lone minus sign, and a fifth number, which would be
    // stored past the end of the array.
    if (t == start || transcript[t - 1] == '-' || numbers == box.size()) return std::nullopt;
    box[numbers++] = static_cast<int>(transcript[start] == '-' ? -value : value);
  }
  if (numbers != box.size()) return std::nullopt;
  return box;
}

Verdict verify_icon(const std::string& icon, const std::string& transcript,
                    std::span<const std::uint32_t> screen,
                    const std::vector<pc::Ega::Replaced>& undo) {
  const auto box = captured_box(transcript);
  if (!box) return {false, "the program did not say which box it captured"};
  return verify_box(icon, *box, screen, undo);
}

Verdict verify_box(const std::string& icon, const std::array<int, 4>& corners,
                   std::span<const std::uint32_t> screen,
                   const std::vector<pc::Ega::Replaced>& undo) {
  const auto [x1, y1, x2, y2] = corners;
  const std::string box = "the box " + box_text(x1, y1, x2, y2);
  // The corners may come in either order, so both ends are checked; the size check keeps the
  // subspan below within the screen.
  if (std::min({x1, x2, y1, y2}) < 0 || std::max(x1, x2) >= pc::kScreenWidth ||
      std::max(y1, y2) >= pc::kScreenHeight ||
      screen.size() < static_cast<std::size_t>(pc::kBytesPerRow * pc::kScreenHeight)) {
    return {false, box + " is not on the screen"};
  }
  // The box's rows as they were, and the word after them that a shifted last byte reads:
  // as they stand, unless text was drawn over them since.
  const int top = std::min(y1, y2);
  const auto first = static_cast<std::size_t>(top * pc::kBytesPerRow);
  // The extra word is dropped when the box reaches the end of the screen and nothing follows it.
  const auto end = std::min(static_cast<std::size_t>((std::max(y1, y2) + 1) * pc::kBytesPerRow) + 1,
                            screen.size());
  std::span<const std::uint32_t> rows = screen.subspan(first, end - first);
  Planes restored;
  const auto inside = [&](const pc::Ega::Replaced& r) {
    return r.offset >= first && r.offset < end;
  };
  if (std::any_of(undo.begin(), undo.end(), inside)) {
    restored.assign(rows.begin(), rows.end());
    // Last first, so that a word written twice ends with its oldest value: if 5 became 7 and then
    // 9, the list holds 5 and 7, and going backwards leaves 5.
    for (auto r = undo.rbegin(); r != undo.rend(); ++r) {
      if (inside(*r)) restored[r->offset - first] = r->old;
    }
    rows = restored;
  }
  const std::string want = image_block(rows, top, x1, y1, x2, y2);
  if (icon.size() != want.size()) {
    return {false, "it has " + std::to_string(icon.size()) + " bytes where " + box + " needs " +
                       std::to_string(want.size())};
  }
  // The sizes are equal by now, but blocks of different shapes can have the same length, so the
  // size words are compared separately.
  if (icon.compare(0, 4, want, 0, 4) != 0) return {false, "its size words are not those of " + box};
  // The two bytes after the image are not part of it.
  const auto [differs, _] = std::mismatch(icon.begin() + 4, icon.end() - 2, want.begin() + 4);
  if (differs != icon.end() - 2) {
    // The width in pixels, rounded up to whole bytes: x from 10 to 19 is 10 pixels, and (9 + 8) /
    // 8 gives 2.
    const std::size_t row_bytes = static_cast<std::size_t>(std::abs(x2 - x1) + 8) / 8;
    const auto i = static_cast<std::size_t>(differs - icon.begin()) - 4;
    const std::size_t row = i / (4 * row_bytes);
    // Each row holds its four planes one after another, plane 3 first. With 2 bytes to a plane
    // row, offset 13 is in row 13 / 8 = 1; the remaining 5 gives plane 3 - 5 / 2 = 1, and 13 % 2
    // gives byte 1.
    const std::size_t plane = 3 - i % (4 * row_bytes) / row_bytes;
    return {false, "row " + std::to_string(static_cast<std::size_t>(std::min(y1, y2)) + row) +
                       ", plane " + std::to_string(plane) + ", byte " +
                       std::to_string(i % row_bytes) + " differs from the screen in " + box};
  }
  return {true, "verified: it holds the screen's pixels in " + box};
}

}  // namespace core
