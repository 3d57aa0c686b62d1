#include "MEM_fuzz_abort.h"
#include "MEM_guardedalloc.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

/* Collects allocator messages instead of printing them. */
std::vector<std::string> g_messages;

void collect_message(const char *message)
{
  g_messages.emplace_back(message);
}

void print_message(const char *message)
{
  std::fputs(message, stderr);
}

class GuardedAlloc : public testing::Test
{
protected:
  void SetUp() override
  {
    g_messages.clear();
    MEM_set_error_callback(collect_message);
    blocks_before_ = MEM_blocks_in_use();
    bytes_before_ = MEM_bytes_in_use();
  }
  void TearDown() override { MEM_set_error_callback(print_message); }

  size_t blocks_before_ = 0;
  size_t bytes_before_ = 0;
};

TEST_F(GuardedAlloc, LengthsRoundUpToFour)
{
  struct Row {
    size_t request;
    size_t length;
  };
  const Row rows[] = {{0, 0}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {13, 16}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.request);
    void *block = MEM_alloc_block(row.request, "round");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(MEM_block_length(block), row.length);
    EXPECT_EQ(MEM_bytes_in_use(), bytes_before_ + row.length);
    EXPECT_EQ(MEM_free_block(block), MEM_FREE_OK);
  }
  EXPECT_EQ(MEM_block_length(nullptr), 0u);
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(GuardedAlloc, ZeroLengthBlocksAreDistinct)
{
  void *a = MEM_alloc_block(0, "zero");
  void *b = MEM_alloc_block(0, "zero");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before_ + 2);
  EXPECT_EQ(MEM_free_block(a), MEM_FREE_OK);
  EXPECT_EQ(MEM_free_block(b), MEM_FREE_OK);
}

TEST_F(GuardedAlloc, DataIsSixteenByteAligned)
{
  for (size_t len : {1, 7, 24, 100, 4096}) {
    void *block = MEM_alloc_block_zeroed(len, "align");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    MEM_free_block(block);
  }
}

TEST_F(GuardedAlloc, ZeroedAndMappedBlocksAreZero)
{
  void *z = MEM_alloc_block_zeroed(64, "zeroed");
  void *m = MEM_alloc_block_mapped(1 << 20, "mapped");
  ASSERT_NE(z, nullptr);
  ASSERT_NE(m, nullptr);
  const std::vector<char> zeros(1 << 20, 0);
  EXPECT_EQ(std::memcmp(z, zeros.data(), 64), 0);
  EXPECT_EQ(std::memcmp(m, zeros.data(), 1 << 20), 0);
  EXPECT_EQ(MEM_mapped_bytes_in_use(), size_t(1 << 20));
  EXPECT_EQ(MEM_free_block(m), MEM_FREE_OK);
  EXPECT_EQ(MEM_mapped_bytes_in_use(), 0u);
  EXPECT_EQ(MEM_free_block(z), MEM_FREE_OK);
}

TEST_F(GuardedAlloc, FreeOfBadPointersReports)
{
  alignas(16) char buffer[64] = {};
  struct Row {
    const char *name;
    void *pointer;
    const char *message;
  };
  const Row rows[] = {
      {"null", nullptr, "Memoryblock free: attempt to free NULL pointer\n"},
      {"misaligned", buffer + 17, "Memoryblock free: attempt to free illegal pointer\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    g_messages.clear();
    EXPECT_EQ(MEM_free_block(row.pointer), MEM_FREE_ERROR);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], row.message);
    EXPECT_EQ(MEM_blocks_in_use(), blocks_before_);
  }
}

/* Reading a freed header is what double-free detection does, and exactly what
 * AddressSanitizer forbids; the check only runs in plain builds. */
TEST_F(GuardedAlloc, DoubleFreeLeavesCountersAlone)
{
#ifdef QV_WITH_SANITIZER
  GTEST_SKIP() << "reads freed memory by design";
#endif
  void *block = MEM_alloc_block(16, "twice");
  ASSERT_EQ(MEM_free_block(block), MEM_FREE_OK);
  const size_t blocks = MEM_blocks_in_use();
  const size_t bytes = MEM_bytes_in_use();
  EXPECT_EQ(MEM_free_block(block), MEM_FREE_ERROR);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "Memoryblock twice: double free\n");
  EXPECT_EQ(MEM_blocks_in_use(), blocks);
  EXPECT_EQ(MEM_bytes_in_use(), bytes);
}

TEST_F(GuardedAlloc, WritePastEndIsEndCorrupt)
{
  void *before = MEM_alloc_block(8, "before");
  char *block = static_cast<char *>(MEM_alloc_block(8, "victim"));
  void *after = MEM_alloc_block(8, "after");
  block[8] = 'x';

  EXPECT_EQ(MEM_free_block(block), MEM_FREE_END_CORRUPT);
  ASSERT_FALSE(g_messages.empty());
  EXPECT_EQ(g_messages[0], "Memoryblock victim: end corrupt\n");
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before_ + 2);
  EXPECT_EQ(MEM_bytes_in_use(), bytes_before_ + 24);

  /* The block was cut out: its neighbours still free cleanly and a listing no
   * longer shows it. */
  g_messages.clear();
  MEM_print_block_list();
  for (const std::string &line : g_messages) {
    EXPECT_EQ(line.find("victim"), std::string::npos) << line;
  }
  EXPECT_EQ(MEM_free_block(before), MEM_FREE_OK);
  EXPECT_EQ(MEM_free_block(after), MEM_FREE_OK);

  /* Give the orphaned memory back ourselves so leak checkers stay quiet. */
  std::free(reinterpret_cast<MEM_BlockHeader *>(block) - 1);
  MEM_reset_peak_bytes();
}

TEST_F(GuardedAlloc, BrokenHeaderIsReported)
{
  void *block = MEM_alloc_block(8, "broken");
  auto *header = static_cast<MEM_BlockHeader *>(block) - 1;
  const uint32_t saved = header->head_guard;
  header->head_guard = 0x12345678;

  EXPECT_EQ(MEM_free_block(block), MEM_FREE_ERROR);
  ASSERT_FALSE(g_messages.empty());
  EXPECT_NE(g_messages[0].find("error in header"), std::string::npos) << g_messages[0];
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before_);
  header->head_guard = saved;
  std::free(header);
}

/* The corrupt block is cut out wherever it sits; at either end (or as the only
 * block) the list's first or last link has to move. Afterwards the list must
 * still be sound both ways: the other blocks free cleanly and a new block
 * shows in the listing. */
TEST_F(GuardedAlloc, CorruptBlockIsCutOutAtEveryPosition)
{
  ASSERT_EQ(blocks_before_, 0u) << "the end positions need an empty list";
  struct Row {
    const char *name;
    int count;
    int victim;
  };
  const Row rows[] = {{"only", 1, 0}, {"first", 3, 0}, {"middle", 3, 1}, {"last", 3, 2}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    char *blocks[3];
    for (int i = 0; i < row.count; i++) {
      blocks[i] = static_cast<char *>(MEM_alloc_block(8, i == row.victim ? "victim" : "other"));
    }
    blocks[row.victim][8] = 'x';
    g_messages.clear();
    EXPECT_EQ(MEM_free_block(blocks[row.victim]), MEM_FREE_END_CORRUPT);
    ASSERT_FALSE(g_messages.empty());
    EXPECT_EQ(g_messages[0], "Memoryblock victim: end corrupt\n");

    void *later = MEM_alloc_block(4, "later");
    g_messages.clear();
    MEM_print_block_list();
    ASSERT_EQ(g_messages.size(), size_t(row.count));
    for (const std::string &line : g_messages) {
      EXPECT_EQ(line.find("victim"), std::string::npos) << line;
    }
    EXPECT_EQ(g_messages.back().rfind("later len: 4 ", 0), 0u) << g_messages.back();
    for (int i = 0; i < row.count; i++) {
      if (i != row.victim) {
        EXPECT_EQ(MEM_free_block(blocks[i]), MEM_FREE_OK) << i;
      }
    }
    EXPECT_EQ(MEM_free_block(later), MEM_FREE_OK);
    EXPECT_EQ(MEM_blocks_in_use(), 0u);
    std::free(reinterpret_cast<MEM_BlockHeader *>(blocks[row.victim]) - 1);
  }
  MEM_reset_peak_bytes();
}

/* A block's "next name" changes only when its successor is removed; a broken
 * header is then blamed on the name recorded by the last good block before it. */
TEST_F(GuardedAlloc, BrokenHeaderIsBlamedOnRecordedName)
{
  struct Row {
    const char *name;
    bool free_middle;
    const char *message;
  };
  const Row rows[] = {
      {"successor removed", true, "Memoryblock c: error in header\n"},
      {"nothing removed", false, "Memoryblock No name found: error in header\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    void *a = MEM_alloc_block(4, "a");
    void *b = MEM_alloc_block(4, "b");
    void *c = MEM_alloc_block(4, "c");
    if (row.free_middle) {
      EXPECT_EQ(MEM_free_block(b), MEM_FREE_OK);
    }
    auto *header = static_cast<MEM_BlockHeader *>(c) - 1;
    header->head_guard = 0x12345678;
    g_messages.clear();
    EXPECT_EQ(MEM_free_block(c), MEM_FREE_ERROR);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], row.message);
    std::free(header);
    if (!row.free_middle) {
      EXPECT_EQ(MEM_free_block(b), MEM_FREE_OK);
    }
    EXPECT_EQ(MEM_free_block(a), MEM_FREE_OK);
    EXPECT_EQ(MEM_blocks_in_use(), blocks_before_);
  }
  MEM_reset_peak_bytes();
}

TEST_F(GuardedAlloc, ReallocateKeepsLeadingData)
{
  EXPECT_EQ(MEM_reallocate_block(nullptr, 10), nullptr);
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before_);

  char *block = static_cast<char *>(MEM_alloc_block(8, "grow"));
  std::memcpy(block, "abcdefgh", 8);
  char *shrunk = static_cast<char *>(MEM_reallocate_block(block, 3));
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(MEM_block_length(shrunk), 4u);
  EXPECT_EQ(std::memcmp(shrunk, "abc", 3), 0);
  char *grown = static_cast<char *>(MEM_reallocate_block(shrunk, 100));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(std::memcmp(grown, "abc", 3), 0);
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before_ + 1);
  MEM_free_block(grown);
}

TEST_F(GuardedAlloc, FailedReallocateKeepsTheOldBlock)
{
  char *block = static_cast<char *>(MEM_alloc_block(8, "keep"));
  std::memcpy(block, "payload", 8);
  EXPECT_EQ(MEM_reallocate_block(block, SIZE_MAX - 8), nullptr);
  EXPECT_FALSE(g_messages.empty());
  EXPECT_STREQ(block, "payload");
  EXPECT_EQ(MEM_free_block(block), MEM_FREE_OK);
}

TEST_F(GuardedAlloc, OversizedRequestsFailWithoutWrapping)
{
  for (size_t len : {SIZE_MAX, SIZE_MAX - 3, SIZE_MAX - sizeof(MEM_BlockHeader)}) {
    g_messages.clear();
    EXPECT_EQ(MEM_alloc_block(len, "huge"), nullptr);
    EXPECT_EQ(MEM_alloc_block_zeroed(len, "huge"), nullptr);
    EXPECT_EQ(g_messages.size(), 2u);
  }
  MEM_set_error_callback(nullptr);
  EXPECT_EQ(MEM_alloc_block(SIZE_MAX, "silent"), nullptr);
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before_);
}

TEST_F(GuardedAlloc, DuplicateNamesByKind)
{
  void *plain = MEM_alloc_block(12, "orig");
  std::memcpy(plain, "twelve bytes", 12);
  void *copy = MEM_duplicate_block(plain);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::memcmp(copy, plain, 12), 0);
  EXPECT_EQ(MEM_duplicate_block(nullptr), nullptr);

  g_messages.clear();
  MEM_print_block_list();
  bool seen = false;
  for (const std::string &line : g_messages) {
    seen |= line.rfind("dupli_alloc len: 12 ", 0) == 0;
  }
  EXPECT_TRUE(seen);
  MEM_free_block(copy);
  MEM_free_block(plain);
}

TEST_F(GuardedAlloc, PeakResetsToZeroUntilNextAllocation)
{
  MEM_reset_peak_bytes();
  EXPECT_EQ(MEM_peak_bytes(), 0u);
  void *block = MEM_alloc_block(40, "peak");
  EXPECT_EQ(MEM_peak_bytes(), MEM_bytes_in_use());
  MEM_free_block(block);
}

int g_locks = 0, g_unlocks = 0;

TEST_F(GuardedAlloc, LockCallbacksBracketSharedState)
{
  MEM_set_lock_callbacks([] { g_locks++; }, [] { g_unlocks++; });
  void *block = MEM_alloc_block(4, "locked");
  MEM_blocks_in_use();
  MEM_free_block(block);
  MEM_set_lock_callbacks(nullptr, nullptr);
  EXPECT_EQ(g_locks, 3);
  EXPECT_EQ(g_unlocks, 3);
}

/* The VmFlags of the mapping holding addr, from /proc/self/smaps; empty when none holds it. */
std::string mapping_flags(const void *addr)
{
  const auto at = reinterpret_cast<uintptr_t>(addr);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long start = 0, end = 0;
    char dash = 0;
    std::istringstream fields(line);
    if (fields >> std::hex >> start >> dash >> end && dash == '-') {
      inside = start <= at && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line.substr(8) + " ";
    }
  }
  return {};
}

/* Blocks taken after the heap grew lie in memory advised for huge pages, on the plain path and
 * under the lock callbacks alike, and stay ordinary blocks. Each row keeps its blocks until the
 * end, so that the next row grows the heap again rather than reusing them. */
TEST_F(GuardedAlloc, GrownHeapIsAdvisedForHugePages)
{
#ifdef QV_WITH_SANITIZER
  GTEST_SKIP() << "the sanitizer's heap never moves the break";
#endif
  struct Row {
    bool zeroed;
    bool locked;
  };
  const Row rows[] = {{false, false}, {true, false}, {true, true}};
  /* 48 MB per row in blocks of 256 KB: past the heap's top pad, and small enough to come from
   * the heap rather than mappings of their own. */
  constexpr size_t kBlock = 256 << 10, kCount = 192;
  std::vector<void *> blocks;
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "zeroed " << row.zeroed << ", locked " << row.locked);
    g_locks = g_unlocks = 0;
    if (row.locked) {
      MEM_set_lock_callbacks([] { g_locks++; }, [] { g_unlocks++; });
    }
    for (size_t i = 0; i < kCount; i++) {
      blocks.push_back(row.zeroed ? MEM_alloc_block_zeroed(kBlock, "grow")
                                  : MEM_alloc_block(kBlock, "grow"));
      ASSERT_NE(blocks.back(), nullptr);
    }
    MEM_set_lock_callbacks(nullptr, nullptr);
    EXPECT_EQ(g_locks, row.locked ? int(kCount) : 0);
    EXPECT_EQ(g_locks, g_unlocks);
    EXPECT_NE(mapping_flags(blocks.back()).find(" hg "), std::string::npos)
        << mapping_flags(blocks.back());
    EXPECT_EQ(MEM_blocks_in_use(), blocks_before_ + blocks.size());
    EXPECT_EQ(MEM_bytes_in_use(), bytes_before_ + blocks.size() * kBlock);
    EXPECT_EQ(MEM_mapped_bytes_in_use(), 0u);
  }
  for (void *block : blocks) {
    EXPECT_EQ(MEM_free_block(block), MEM_FREE_OK);
  }
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before_);
  EXPECT_TRUE(g_messages.empty());
}

TEST(GuardedAllocStatistics, EqualNamesMergeAcrossConstants)
{
  /* Two different arrays with the same text must land on one line. */
  static const char name_a[] = "statname";
  static const char name_b[] = "statname";
  void *a = MEM_alloc_block(1024, name_a);
  void *b = MEM_alloc_block(1024, name_b);
  testing::internal::CaptureStdout();
  MEM_print_block_statistics();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("     2 (   0.002     1.000) statname\n"), std::string::npos) << out;
  MEM_free_block(a);
  MEM_free_block(b);
}

} // namespace

namespace
{
/* Runs last: debug fill cannot be switched off again. */
TEST(GuardedAllocDebugFill, FillsNewPlainBlocksOnly)
{
  MEM_set_debug_fill();
  auto *plain = static_cast<unsigned char *>(MEM_alloc_block(6, "fill"));
  auto *zeroed = static_cast<unsigned char *>(MEM_alloc_block_zeroed(6, "fill"));
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(plain[i], 0xFF) << i;
    EXPECT_EQ(zeroed[i], 0x00) << i;
  }
  MEM_free_block(plain);
  MEM_free_block(zeroed);
}

/* The fill of a freed block must survive the compiler, which may drop stores
 * into memory that is freed right after them. */
TEST(GuardedAllocDebugFill, FillsFreedBlocks)
{
#ifdef QV_WITH_SANITIZER
  GTEST_SKIP() << "reads freed memory by design";
#endif
  MEM_set_debug_fill();
  auto *block = static_cast<unsigned char *>(MEM_alloc_block_zeroed(64, "fill"));
  ASSERT_EQ(MEM_free_block(block), MEM_FREE_OK);
  /* The heap writes its own links into the header's first bytes, not the data. */
  unsigned char data[64];
  std::memcpy(data, block, sizeof(data));
  for (size_t i = 0; i < sizeof(data); i++) {
    EXPECT_EQ(data[i], 0xFF) << i;
  }
}
} // namespace

/* The fuzz targets' callback turns what the allocator finds into a crash the fuzzer keeps: a
 * write of one to three bytes past the end of a block (its length as the allocator reports it)
 * ends the run, while sound blocks come and go quietly. */
TEST(GuardedAllocFuzzAbort, OverflowsEndTheRun)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (size_t request : {size_t(16), size_t(13)}) {
    for (size_t over = 1; over <= 3; over++) {
      SCOPED_TRACE(testing::Message() << request << " bytes, " << over << " past");
      EXPECT_DEATH(
          {
            MEM_fuzz_abort_on_error();
            char *block = static_cast<char *>(MEM_alloc_block(request, "overflown"));
            std::memset(block + MEM_block_length(block), 0x5A, over);
            MEM_free_block(block);
          },
          "Memoryblock overflown: end corrupt");
    }
  }
  EXPECT_EXIT(
      {
        MEM_fuzz_abort_on_error();
        for (size_t request = 0; request < 64; request++) {
          char *block = static_cast<char *>(MEM_alloc_block(request, "sound"));
          std::memset(block, 0x5A, MEM_block_length(block));
          MEM_free_block(block);
        }
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}
