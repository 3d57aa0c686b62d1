#include "QVI_memarena.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

class Arena : public ::testing::Test
{
protected:
  void make(size_t bufsize)
  {
    ma = QVI_memarena_create(bufsize, "arena test buffer");
    ASSERT_NE(ma, nullptr);
  }
  void TearDown() override { QVI_memarena_delete(ma); }
  MemoryArena *ma = nullptr;
};

} // namespace

TEST_F(Arena, SizesRoundUpToEightBytes)
{
  struct Row {
    const char *name;
    size_t size;
    ptrdiff_t step; /* distance to the next piece */
  };
  const Row rows[] = {
      {"one byte", 1, 8},    {"seven bytes", 7, 8},    {"eight bytes", 8, 8},
      {"nine bytes", 9, 16}, {"twenty bytes", 20, 24}, {"zero bytes", 0, 0},
  };
  make(4096);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    char *a = static_cast<char *>(QVI_memarena_take(ma, row.size));
    char *b = static_cast<char *>(QVI_memarena_take(ma, 1));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(uintptr_t(a) % 8, 0u);
    EXPECT_EQ(b - a, row.step);
  }
}

TEST_F(Arena, OversizedRequestGetsItsOwnBuffer)
{
  make(65536);
  const size_t before = MEM_blocks_in_use();
  char *big = static_cast<char *>(QVI_memarena_take(ma, 100000));
  ASSERT_NE(big, nullptr);
  /* (100000 + 8) rounded down to 8: the buffer starts at the piece. */
  EXPECT_EQ(MEM_block_length(big), 100008u);
  std::memset(big, 0x5A, 100000);

  /* The 8 bytes left behind the big piece still serve a small request... */
  char *tail = static_cast<char *>(QVI_memarena_take(ma, 8));
  EXPECT_EQ(tail, big + 100000);
  /* ...and the next one opens a buffer of the arena's size. */
  char *next = static_cast<char *>(QVI_memarena_take(ma, 16));
  EXPECT_EQ(MEM_block_length(next), 65536u);
  EXPECT_GT(MEM_blocks_in_use(), before);
}

TEST_F(Arena, LeftoverOfAFullBufferIsNotReused)
{
  /* 104-byte pieces: nine fit in 1024 bytes, leaving 88 that the tenth cannot use. */
  make(1024);
  std::vector<char *> pieces;
  for (int i = 0; i < 20; i++) {
    pieces.push_back(static_cast<char *>(QVI_memarena_take(ma, 100)));
    std::memset(pieces.back(), i, 100);
  }
  for (int i = 1; i < 20; i++) {
    SCOPED_TRACE(i);
    if (i % 9 == 0) {
      EXPECT_EQ(MEM_block_length(pieces[i]), 1024u) << "piece starts a new buffer";
    } else {
      EXPECT_EQ(pieces[i] - pieces[i - 1], 104);
    }
  }
  /* A small piece that would fit an earlier gap still comes from the newest buffer. */
  char *small = static_cast<char *>(QVI_memarena_take(ma, 8));
  EXPECT_EQ(small, pieces[19] + 104);
  for (int i = 0; i < 20; i++) {
    EXPECT_EQ(pieces[i][99], char(i)) << "piece " << i << " was overwritten";
  }
}

TEST_F(Arena, ZeroedBuffersOnlyWhileSwitchedOn)
{
  make(256);
  QVI_memarena_zeroed_on(ma);
  unsigned char *z = static_cast<unsigned char *>(QVI_memarena_take(ma, 256));
  for (int i = 0; i < 256; i++) {
    ASSERT_EQ(z[i], 0) << "byte " << i;
  }
  QVI_memarena_zeroed_off(ma);
  /* Plain buffers hold anything; only check that the arena still works. */
  unsigned char *p = static_cast<unsigned char *>(QVI_memarena_take(ma, 64));
  ASSERT_NE(p, nullptr);
  std::memset(p, 1, 64);
}

TEST_F(Arena, TinyBufferSizeAndHugeRequests)
{
  struct Row {
    const char *name;
    size_t bufsize, size;
    bool ok;
  };
  const Row rows[] = {
      {"zero buffer size", 0, 5, true},
      {"buffer below the alignment", 3, 1, true},
      {"request cannot be rounded", 4096, SIZE_MAX - 3, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MemoryArena *a = QVI_memarena_create(row.bufsize, "arena test buffer");
    char *p = static_cast<char *>(QVI_memarena_take(a, row.size));
    EXPECT_EQ(p != nullptr, row.ok);
    if (p) {
      std::memset(p, 0, row.size);
      EXPECT_EQ(uintptr_t(p) % 8, 0u);
    }
    QVI_memarena_delete(a);
  }
}

TEST(ArenaMemory, DeleteFreesEveryBuffer)
{
  const size_t before = MEM_blocks_in_use();
  MemoryArena *ma = QVI_memarena_create(512, "arena test buffer");
  for (int i = 0; i < 100; i++) {
    QVI_memarena_take(ma, size_t(i) * 13);
  }
  QVI_memarena_delete(ma);
  EXPECT_EQ(MEM_blocks_in_use(), before);
  QVI_memarena_delete(nullptr);
}
