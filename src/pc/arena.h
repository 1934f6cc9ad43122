// Conventional memory: the blocks that malloc and farmalloc hand out, between the end of the
// program and segment A000h. Blocks are whole paragraphs and each returned pointer has offset
// 0, so a block of up to 64 KiB is reachable from its pointer without a wrap. The bookkeeping
// lives on the host, so no byte of the arena is touched until the program uses it.
#pragma once

#include <cstdint>
#include <map>

#include "pc/far_ptr.h"

namespace pc {

class Arena {
 public:
  Arena(std::uint16_t first_segment, std::uint16_t end_segment);

  // A block of `bytes` bytes, or the null pointer when no free range is large enough or
  // `bytes` is 0.
  [[nodiscard]] FarPtr allocate(std::uint32_t bytes);
  // Releases a block from allocate; the null pointer is ignored. Anything else is a bug in
  // the program, and the machine stops it.
  void release(FarPtr block);

  [[nodiscard]] std::uint32_t free_bytes() const;
  [[nodiscard]] std::uint32_t largest_free() const;
  [[nodiscard]] std::size_t blocks_in_use() const { return blocks_.size(); }

 private:
  std::uint32_t first_;  // paragraphs
  std::uint32_t end_;
  std::map<std::uint32_t, std::uint32_t> blocks_;  // first paragraph -> paragraphs
};

}  // namespace pc
