/*
 * Hands out ranges of paragraphs by first fit and records only the blocks in use, ordered by
 * address. Free space is whatever lies between them, so releasing a block joins it to its free
 * neighbours without further work.
 */
#include "pc/arena.h"

#include <algorithm>
#include <stdexcept>

namespace pc {

Arena::Arena(std::uint16_t first_segment, std::uint16_t end_segment)
    : first_(first_segment), end_(std::max(first_segment, end_segment)) {}

FarPtr Arena::allocate(std::uint32_t bytes) {
  if (bytes == 0) return kNullFar;
  const std::uint32_t paragraphs = (bytes + 15u) / 16u;  // bytes < 2^32, so no overflow
  std::uint32_t start = first_;
  for (const auto& [block, size] : blocks_) {  // first fit, in address order
    // The map's order keeps `block` at or above `start`, so the unsigned difference cannot wrap. A
    // gap of exactly the needed size is taken.
    if (block - start >= paragraphs) break;
    start = block + size;
  }
  if (end_ - start < paragraphs) return kNullFar;
  blocks_.emplace(start, paragraphs);
  return {static_cast<std::uint16_t>(start), 0};
}

void Arena::release(FarPtr block) {
  if (block.is_null()) return;
  const auto it = blocks_.find(block.seg);
  if (block.off != 0 || it == blocks_.end()) {
    throw std::logic_error("farfree of a pointer that no allocation returned");
  }
  blocks_.erase(it);
}

std::uint32_t Arena::free_bytes() const {
  std::uint32_t used = 0;
  for (const auto& [block, size] : blocks_) used += size;
  return (end_ - first_ - used) * 16u;
}

std::uint32_t Arena::largest_free() const {
  std::uint32_t start = first_;
  std::uint32_t largest = 0;
  // Measures the gap before each block; the return adds the one after the last.
  for (const auto& [block, size] : blocks_) {
    largest = std::max(largest, block - start);
    start = block + size;
  }
  return std::max(largest, end_ - start) * 16u;
}

}  // namespace pc
