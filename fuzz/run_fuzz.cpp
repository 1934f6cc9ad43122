// A whole run on any bytes: they are the picture, and their last eight bytes, four little-endian
// words, also choose the box that a script pulls over it and how the save goes. The box's
// corners are x1 = the first word's low 12 bits, y1 = the second word's low 9 bits, x2 = the
// third word and y2 = the fourth, each taken modulo the screen's size; the first word's top
// four bits choose what the disk holds and does (Disk). Any PCX file is thus an input as it
// stands, and a seed makes its choices with eight bytes after its picture, where the decoder
// never looks.
//
// Every run must end by the program's own choice. An icon is saved only for a box small enough
// for one image block, and holds the box's pixels as the screen showed them when the selection
// began; a saved run changes no other file, and a run that saves nothing changes none. The
// files live in memory. Each input has a fresh machine, as each run of the program does: a
// reused one would carry one input's memory into the next, and a failure would then depend on
// the inputs before it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "check.h"
#include "core/script.h"
#include "host/host.h"
#include "pc/machine.h"
#include "pc/memory_drive.h"

namespace {

constexpr int kTailBytes = 8;
constexpr char kPicture[] = "PIC.PCX";
constexpr char kIcon[] = "PIC.ICN";

struct Box {
  int x1, y1, x2, y2;

  [[nodiscard]] int left() const { return std::min(x1, x2); }
  [[nodiscard]] int top() const { return std::min(y1, y2); }
  [[nodiscard]] int width() const { return std::abs(x2 - x1) + 1; }
  [[nodiscard]] int height() const { return std::abs(y2 - y1) + 1; }
  [[nodiscard]] int row_bytes() const { return (width() + 7) / 8; }
  // An image block: two words, then four planes of each row, then two zero bytes.
  [[nodiscard]] long icon_size() const { return 6 + 4L * row_bytes() * height(); }
};

// What the disk holds beside the picture, and how it fails when the icon is saved.
enum class Disk {
  plain,
  old_icon,          // PIC.ICN is there
  temp_names_taken,  // so are the first temporary names, PIC.$00 to PIC.$04
  create_fails,
  close_fails,
  rename_fails,
  fills_up,  // after as many bytes as the second word's top seven bits say
};

struct Choices {
  Box box;
  Disk disk;
  std::uint64_t room;  // what a disk that fills up takes
};

// Missing bytes of a short input count as zeros.
Choices choices_of(const std::uint8_t* data, std::size_t size) {
  std::uint8_t tail[kTailBytes] = {};
  const std::size_t count = std::min<std::size_t>(size, kTailBytes);
  std::copy(data + size - count, data + size, tail + kTailBytes - count);
  const auto word = [&tail](int at) { return tail[at] | tail[at + 1] << 8; };
  const Box box{(word(0) & 0x0FFF) % pc::kScreenWidth, (word(2) & 0x01FF) % pc::kScreenHeight,
                word(4) % pc::kScreenWidth, word(6) % pc::kScreenHeight};
  Disk disk = Disk::plain;  // for half of all inputs
  switch (word(0) >> 12) {
    case 8:
      disk = Disk::old_icon;
      break;
    case 9:
      disk = Disk::temp_names_taken;
      break;
    case 10:
      disk = Disk::create_fails;
      break;
    case 11:
      disk = Disk::close_fails;
      break;
    case 12:
      disk = Disk::rename_fails;
      break;
    case 13:
      disk = Disk::fills_up;
      break;
    default:
      break;
  }
  return {box, disk, static_cast<std::uint64_t>(word(2) >> 9)};
}

using Drive = std::map<std::string, std::string>;

Drive drive_before(const std::string& picture, Disk disk) {
  Drive drive{{kPicture, picture}};
  if (disk == Disk::old_icon || disk == Disk::temp_names_taken) drive[kIcon] = "old icon";
  if (disk == Disk::temp_names_taken) {
    for (const char* name : {"PIC.$00", "PIC.$01", "PIC.$02", "PIC.$03", "PIC.$04"}) {
      drive[name] = "taken";
    }
  }
  return drive;
}

Drive drive_after(const pc::MemoryDrive& memory) {
  Drive drive;
  for (const std::string& name : memory.names()) drive[name] = *memory.file(name);
  return drive;
}

// Keeps the planes under the box as the selection begins: the program
// draws nothing else before it captures them, and its boxes are drawn with exclusive or and
// drawn again to remove them.
class Watch : public pc::FrontEnd {
 public:
  explicit Watch(const Box& box)
      : box_(box), columns_((box.left() + box.width() - 1) / 8 - box.left() / 8 + 1) {}

  pc::Pump pump(pc::Machine& machine, pc::Wait why, bool idle) override {
    static_cast<void>(idle);
    if (why == pc::Wait::mouse && !seen_ && machine.video_bios().mode() == pc::kModeEgaHigh) {
      seen_ = true;
      const pc::Ega& ega = *machine.ega();
      for (int y = box_.top(); y < box_.top() + box_.height(); ++y) {
        for (int plane = 0; plane < pc::kPlanes; ++plane) {
          const int start = y * pc::kBytesPerRow + box_.left() / 8;
          for (int c = 0; c < columns_; ++c) {
            bytes_.push_back(ega.plane_byte(plane, static_cast<std::uint16_t>(start + c)));
          }
          bytes_.push_back(0);
        }
      }
    }
    return pc::Pump::go_on;
  }

  [[nodiscard]] bool seen() const { return seen_; }
  // The bytes of `plane` under row y of the box, from the one that holds its left edge, and a
  // zero after them.
  [[nodiscard]] const std::uint8_t* row(int y, int plane) const {
    return bytes_.data() + (y * pc::kPlanes + plane) * (columns_ + 1);
  }

 private:
  Box box_;
  int columns_;
  bool seen_ = false;
  std::vector<std::uint8_t> bytes_;
};

void check_icon(const std::string& icon, const Box& box, const Watch& watch) {
  check(static_cast<long>(icon.size()) == box.icon_size(), "the icon has the box's size");
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(icon.data());
  check((bytes[0] | bytes[1] << 8) == box.width() - 1, "the icon starts with the width - 1");
  check((bytes[2] | bytes[3] << 8) == box.height() - 1, "then the height - 1");
  check(bytes[icon.size() - 2] == 0 && bytes[icon.size() - 1] == 0, "and ends with two zeros");
  check(watch.seen(), "the selection began");
  // Byte k of a row holds the eight pixels from the box's left edge + 8k, leftmost in bit 7;
  // in the last byte the bits right of the box are zero.
  const int shift = box.left() % 8;
  const int row_bytes = box.row_bytes();
  const int last_mask = 0xFF << (7 - (box.width() - 1) % 8) & 0xFF;
  const std::uint8_t* at = bytes + 4;
  for (int y = 0; y < box.height(); ++y) {
    for (int plane = 3; plane >= 0; --plane) {
      const std::uint8_t* screen = watch.row(y, plane);
      for (int k = 0; k < row_bytes; ++k) {
        const int pixels = (screen[k] << 8 | screen[k + 1]) << shift >> 8 & 0xFF;
        const int expected = k == row_bytes - 1 ? pixels & last_mask : pixels;
        check(*at++ == expected, "each bit of the icon is the screen's, and padding is zero");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Choices choices = choices_of(data, size);
  const Drive before =
      drive_before(std::string(reinterpret_cast<const char*>(data), size), choices.disk);
  pc::MemoryDrive memory(before);
  pc::FileFaults& faults = memory.faults();
  faults.fail_open_for_write = choices.disk == Disk::create_fails;
  faults.fail_close = choices.disk == Disk::close_fails;
  faults.fail_rename = choices.disk == Disk::rename_fails;
  if (choices.disk == Disk::fills_up) faults.write_budget = choices.room;
  pc::Machine machine;
  machine.files().use_drive(&memory);
  Watch watch(choices.box);
  machine.attach(&watch);
  core::push_script(machine.input(), core::select_script(choices.box.x1, choices.box.y1,
                                                         choices.box.x2, choices.box.y2));
  const pc::RunResult result = machine.run(core::kGlyphcut, {"PIC"});

  check(result.ending == pc::Ending::program, "the program ends the run");
  check(result.status == 0 || result.status == 2, "the run succeeds or fails");
  const Drive after = drive_after(memory);
  if (result.status != 0) {
    check(after == before, "a run that saves nothing changes no file");
    return 0;
  }
  check(choices.disk != Disk::create_fails && choices.disk != Disk::close_fails &&
            choices.disk != Disk::rename_fails,
        "a save that fails is not a success");
  const auto icon = after.find(kIcon);
  check(icon != after.end(), "the icon is saved under the picture's name");
  check(choices.disk != Disk::fills_up || icon->second.size() <= choices.room,
        "an icon larger than the room left is not saved");
  Drive others = after;
  others.erase(kIcon);
  Drive were = before;
  were.erase(kIcon);
  check(others == were, "a saved run changes no other file");
  check_icon(icon->second, choices.box, watch);
  return 0;
}
