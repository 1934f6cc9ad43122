// The 1 MiB real-mode address space. RAM is allocated zeroed and lazily, so a machine costs
// nothing until its memory is touched; A0000h-AFFFFh is the EGA adapter's window.
#pragma once

#include <cstdint>
#include <memory>

#include "pc/far_ptr.h"

namespace pc {

class Ega;

class Memory {
 public:
  explicit Memory(Ega* ega);

  // A read of the video window loads the adapter's latches, as the processor's would.
  [[nodiscard]] std::uint8_t read(std::uint32_t linear);
  void write(std::uint32_t linear, std::uint8_t value);

  // Block operations with the processor's far-pointer semantics: offsets wrap at 64 KiB and
  // bytes move one at a time in ascending order, whatever lies behind the addresses.
  void fill(FarPtr dst, std::uint8_t value, std::uint32_t count);
  void copy(FarPtr dst, FarPtr src, std::uint32_t count);
  void to_host(void* dst, FarPtr src, std::uint32_t count);
  void from_host(FarPtr dst, const void* src, std::uint32_t count);

  // RAM as bytes, for tests that look behind a block.
  [[nodiscard]] std::uint8_t* ram() { return ram_.get(); }

 private:
  struct FreeDeleter {
    void operator()(std::uint8_t* p) const;
  };
  std::unique_ptr<std::uint8_t[], FreeDeleter> ram_;
  Ega* ega_;
};

}  // namespace pc
