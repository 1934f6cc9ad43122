// The proof of a saved icon, against icons made by the program's own getimage.
#include "core/verify.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "tool/gfx/graphics.h"
#include "tool/main/capture.h"

namespace core {
namespace {

// A machine in graphics mode with random pixels, from which icons and planes are taken. The member
// use refers to machine and so must be declared after it: members are destroyed in reverse order.
struct Screen {
  pc::Machine machine;
  pc::UseMachine use{machine};

  // The driver is registered before initgraph, and the planes are filled last, through the adapter
  // that initgraph has set up. The seed is fixed, so every Screen shows the same picture.
  Screen() {
    glyphcut::gfx_load_data();
    glyphcut::registerfarbgidriver(glyphcut::EGAVGA_driver);
    std::int16_t driver = glyphcut::kEgaDriver;
    std::int16_t mode = glyphcut::kEgaHighMode;
    glyphcut::initgraph(&driver, &mode, "");
    std::mt19937 random(5);
    for (std::uint16_t at = 0; at < pc::kBytesPerRow * pc::kScreenHeight; ++at) {
      for (int plane = 0; plane < pc::kPlanes; ++plane) {
        machine.ega()->set_plane_byte(plane, at, static_cast<std::uint8_t>(random()));
      }
    }
  }
  // Runs while machine and use still exist, since members are destroyed after this body.
  ~Screen() { glyphcut::gfx_load_data(); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // A copy of the cells, one word for each eight pixels with all four planes in it.
  [[nodiscard]] std::vector<std::uint32_t> planes() const {
    const std::uint32_t* cells = machine.ega()->cells();
    return {cells, cells + pc::kBytesPerRow * pc::kScreenHeight};
  }
  // The image block of the box, as the program writes it to its file.
  std::string icon(int x1, int y1, int x2, int y2) {
    const auto size =
        glyphcut::imagesize(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
                            static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2));
    const pc::FarPtr buffer{0x2000, 0};
    // Cleared first, so a byte that getimage does not write is 0 and not left over from an earlier
    // box.
    machine.memory().fill(buffer, 0, size);
    glyphcut::getimage(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
                       static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2), buffer);
    std::string bytes(size, '\0');
    machine.memory().to_host(bytes.data(), buffer, size);
    return bytes;
  }
};

// The program's own capture line.
std::string capture_line(int x1, int y1, int x2, int y2) {
  char line[80];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
  std::snprintf(line, sizeof line, glyphcut::kCaptureLine, x1, y1, x2, y2);
#pragma GCC diagnostic pop
  // The loading message comes first, so the reader has to find the capture line behind other text.
  return std::string("[ LOADING IMAGE ] - [ PLEASE WAIT ]\n") + line;
}

TEST(CapturedBox, IsReadFromTheProgramsLastCaptureLine) {
  using Box = std::optional<std::array<int, 4>>;
  // With two captures the last one counts. A line that lacks a number, or has a letter in place of
  // one, gives no box.
  const std::pair<std::string, Box> cases[] = {
      {capture_line(7, 0, 639, 349), Box{{7, 0, 639, 349}}},
      {capture_line(1, 2, 3, 4) + capture_line(200, 100, 263, 163), Box{{200, 100, 263, 163}}},
      {"AREA CAPTURED: TCOL:[007] TROW:[000] BCOL:[639]", std::nullopt},
      {"AREA CAPTURED: TCOL:[x] TROW:[000] BCOL:[639] BROW:[001]", std::nullopt},
      {"[ LOADING IMAGE ] - [ PLEASE WAIT ]\n", std::nullopt},
  };
  for (const auto& [transcript, box] : cases)
    EXPECT_EQ(captured_box(transcript), box) << transcript;
}

TEST(VerifyIcon, TheProgramsIconsOfAnyBoxAreVerified) {
  Screen screen;
  // Corners come in either order, and boxes start within a byte as well as at its edge. The box of
  // 640 x 204 needs 4 * 80 * 204 + 6 = 65286 bytes; one more row would pass 65535.
  const int boxes[][4] = {{200, 100, 263, 163}, {263, 163, 200, 100}, {3, 5, 3, 5},
                          {101, 0, 110, 349},   {0, 0, 639, 203},     {639, 349, 632, 340}};
  for (const auto& b : boxes) {
    const Verdict v = verify_icon(screen.icon(b[0], b[1], b[2], b[3]),
                                  capture_line(b[0], b[1], b[2], b[3]), screen.planes());
    EXPECT_TRUE(v.verified) << b[0] << "," << b[1] << " " << b[2] << "," << b[3] << ": " << v.says;
  }
}

TEST(VerifyIcon, AnyDifferenceFromTheScreenIsFound) {
  Screen screen;
  const std::string said = capture_line(101, 20, 110, 22);  // 10 x 3: two bytes a plane row
  // 30 bytes: 4 for the size words, 3 rows of 4 planes with 2 bytes each, and 2 after the image.
  const std::string good = screen.icon(101, 20, 110, 22);
  struct Case {
    const char* what;
    std::string icon;
    std::string transcript;
    const char* says;
  };
  // Exclusive or changes the chosen bits whatever the random picture put there, so the byte is
  // sure to differ.
  auto flipped = [&good](std::size_t at, std::uint8_t bits) {
    std::string icon = good;
    icon[at] = static_cast<char>(icon[at] ^ bits);
    return icon;
  };
  // Planes are stored from 3 down to 0, so byte 4 is plane 3 of row 20, and the third byte from
  // the end is the second byte of plane 0 in row 22. Only the top two bits of a second byte are
  // pixels, yet a changed padding bit must be found too.
  const std::vector<Case> cases = {
      {"a pixel", flipped(4, 0x10), said, "row 20, plane 3, byte 0 differs"},
      {"a padding bit", flipped(5, 0x01), said, "row 20, plane 3, byte 1 differs"},
      {"the last row's plane 0", flipped(good.size() - 3, 0x40), said, "row 22, plane 0, byte 1"},
      {"a size word", flipped(0, 0x01), said, "size words"},
      {"a byte short", good.substr(0, good.size() - 1), said, "has 29 bytes where the box"},
      {"no file", "", said, "has 0 bytes"},
      {"another box", good, capture_line(101, 20, 110, 23), "where the box 101,20 to 110,23"},
      {"no capture line", good, "[ LOADING IMAGE ] - [ PLEASE WAIT ]\n", "did not say which box"},
      {"a box off the screen", good, capture_line(101, 20, 640, 22), "is not on the screen"},
  };
  for (const Case& c : cases) {
    const Verdict v = verify_icon(c.icon, c.transcript, screen.planes());
    EXPECT_FALSE(v.verified) << c.what;
    EXPECT_NE(v.says.find(c.says), std::string::npos) << c.what << ": " << v.says;
  }
  // The last byte lies past the image rows, so changing it must not fail the proof.
  EXPECT_TRUE(verify_icon(flipped(good.size() - 1, 0xFF), said, screen.planes()).verified)
      << "the two bytes after the image are not part of it";
}

}  // namespace
}  // namespace core
