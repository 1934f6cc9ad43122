/*
 * Checks the machine's memory from far pointers up to the heap: how segment and offset become a
 * linear address, where each of them wraps, how a block splits between RAM and the video planes,
 * and how the arena hands out paragraphs. Data goes in through a far pointer and is read back by
 * linear address or from a plane, so a mistake in the translation cannot cancel itself out.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "pc/machine.h"

namespace pc {
namespace {

TEST(FarPtr, AddingMovesOnlyTheOffsetAndWrapsAt64K) {
  const FarPtr p{0x1234, 0xFFFE};
  EXPECT_EQ(p + 1, (FarPtr{0x1234, 0xFFFF}));
  EXPECT_EQ(p + 3, (FarPtr{0x1234, 0x0001}));
  // The segment counts 16 bytes a step: 0x1234 gives 0x12340, plus the wrapped offset 1.
  EXPECT_EQ((p + 3).linear(), 0x12341u);
  EXPECT_EQ((FarPtr{0xFFFF, 0x0010}).linear(), 0u) << "the address space wraps at 1 MiB";
  EXPECT_EQ((FarPtr{0xA000, 0x0005}).linear(), 0xA0005u);
}

TEST(Memory, BlockOperationsWrapTheOffsetLikeTheProcessor) {
  Machine m;
  Memory& mem = m.memory();
  mem.fill({0x2000, 0xFFFE}, 0xAB, 4);
  EXPECT_EQ(mem.read(0x2FFFE), 0xAB);
  EXPECT_EQ(mem.read(0x2FFFF), 0xAB);
  EXPECT_EQ(mem.read(0x20000), 0xAB) << "the third byte lands at offset 0 of the same segment";
  EXPECT_EQ(mem.read(0x20001), 0xAB);
  EXPECT_EQ(mem.read(0x30000), 0x00) << "not in the next segment";
}

TEST(Memory, OverlappingCopyMovesBytesInAscendingOrder) {
  Machine m;
  Memory& mem = m.memory();
  mem.write(0x10000, 7);
  mem.write(0x10001, 9);
  // The destination comes first. Each byte read from offset 2 on was written two steps earlier, so
  // the pair 7, 9 spreads over all eight bytes; a copy that guarded against overlap would leave
  // zeros after the fourth.
  mem.copy({0x1000, 2}, {0x1000, 0}, 6);  // a forward overlap repeats the pattern
  const std::uint8_t expected[] = {7, 9, 7, 9, 7, 9, 7, 9};
  for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(mem.read(0x10000 + i), expected[i]) << i;
}

TEST(Memory, HostTransfersCrossTheVideoWindowBoundary) {
  Machine m;
  Memory& mem = m.memory();
  const std::uint8_t data[4] = {1, 2, 3, 4};
  mem.from_host({0x9FFF, 0x000E}, data, 4);  // two bytes of RAM, two of video memory
  EXPECT_EQ(mem.read(0x9FFFE), 1);
  EXPECT_EQ(mem.read(0x9FFFF), 2);
  EXPECT_EQ(m.ega()->plane_byte(3, 0), 3) << "all planes enabled after power-on";
  EXPECT_EQ(m.ega()->plane_byte(0, 1), 4);
  std::uint8_t back[4] = {};
  mem.to_host(back, {0x9FFF, 0x000E}, 4);
  EXPECT_EQ(back[2], 3);
  EXPECT_EQ(back[3], 4);
}

TEST(Memory, WithoutAnAdapterTheVideoWindowIsOpenBus) {
  Machine m(MachineConfig{.ega = false});
  m.memory().write(0xA0010, 0x12);
  EXPECT_EQ(m.memory().read(0xA0010), 0xFF);
  EXPECT_EQ(m.ega(), nullptr);
}

TEST(Arena, AllocatesParagraphBlocksFirstFitAndRefusesWhatDoesNotFit) {
  Arena heap(0x1000, 0x2000);  // 64 KiB
  EXPECT_EQ(heap.free_bytes(), 0x10000u);
  EXPECT_TRUE(heap.allocate(0).is_null());
  const FarPtr a = heap.allocate(100);  // 7 paragraphs
  // The first block takes 112 bytes after rounding up, so this one starts 7 segments further on,
  // at 0x1007.
  const FarPtr b = heap.allocate(0x8000);
  ASSERT_FALSE(a.is_null());
  ASSERT_FALSE(b.is_null());
  EXPECT_EQ(a, (FarPtr{0x1000, 0}));
  EXPECT_EQ(b, (FarPtr{0x1007, 0}));
  EXPECT_TRUE(heap.allocate(0x8000).is_null()) << "only 0x8000 - 112 bytes are left";
  heap.release(a);
  EXPECT_EQ(heap.allocate(16), (FarPtr{0x1000, 0})) << "the freed range is reused first";
  // Only the start of a block in use may be released. Segment 0x1001 lies just past the 16-byte
  // block, in free space.
  EXPECT_THROW(heap.release({0x1001, 0}), std::logic_error);
  heap.release(kNullFar);  // ignored
  EXPECT_EQ(heap.blocks_in_use(), 2u);
}

TEST(Arena, TheDefaultMachineLeavesMoreThan512KiBToTheProgram) {
  Machine m;
  EXPECT_GE(m.heap().largest_free(), 512u * 1024u);
  EXPECT_LE(m.heap().largest_free(), 640u * 1024u);
  const FarPtr picture = m.heap().allocate(112000);
  EXPECT_FALSE(picture.is_null());
  EXPECT_LT(picture.linear() + 112000, 0xA0000u) << "the heap ends below video memory";
}

}  // namespace
}  // namespace pc
