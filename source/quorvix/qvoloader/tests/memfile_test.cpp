/*
 * Checks how undo steps share memory: a chunk equal to the one at the same position in the
 * previous step borrows that buffer, and any other chunk gets its own. The position of the
 * comparison is kept between calls of QVO_memfile_add_chunk, outside both steps, so each step
 * starts with a call that sets it. Freeing a step releases only the buffers it owns. Therefore the
 * newer of two steps is freed first, or the older one is merged into it, which hands the borrowed
 * buffers over.
 */
#include "QVO_memfile.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

/* One undo step built from chunk texts, compared with previous (or none). */
void fill_step(MemFile *previous, MemFile *current, const std::vector<std::string> &chunks)
{
  // The calls in the loop pass no previous step, so without this one they would go on from
  // wherever the step before left the cursor.
  QVO_memfile_add_chunk(previous, nullptr, nullptr, 0); /* cursor at previous, or none */
  for (const std::string &chunk : chunks) {
    // A failure here leaves only this helper; the test goes on with an incomplete step.
    ASSERT_EQ(QVO_memfile_add_chunk(nullptr, current, chunk.data(), int(chunk.size())), 1);
  }
}

std::vector<int> shared_flags(const MemFile &mf)
{
  std::vector<int> out;
  for (const MemFileChunk *c = static_cast<const MemFileChunk *>(mf.chunks.first); c; c = c->next) {
    out.push_back(c->shared);
  }
  return out;
}

// The length comes from the chunk, since the text is stored without a terminator. Borrowed buffers
// are read too, so this also touches memory that another step owns.
std::vector<std::string> chunk_texts(const MemFile &mf)
{
  std::vector<std::string> out;
  for (const MemFileChunk *c = static_cast<const MemFileChunk *>(mf.chunks.first); c; c = c->next) {
    out.emplace_back(c->buffer, size_t(c->size));
  }
  return out;
}

// An index past the end gives null.
const MemFileChunk *chunk_at(const MemFile &mf, int index)
{
  const MemFileChunk *c = static_cast<const MemFileChunk *>(mf.chunks.first);
  while (c && index--) {
    c = c->next;
  }
  return c;
}

} // namespace

TEST(MemFileAddChunk, SharesOnlyEqualChunksAtTheSamePosition)
{
  struct Row {
    const char *name;
    bool has_previous;
    std::vector<std::string> previous, current;
    std::vector<int> shared;
  };
  // Positions are counted in chunks, not bytes: when "aaaa" grows to "aaaaaaaa", the "bbbb" after
  // it starts at byte 8 and not 4, yet is still shared.
  const Row rows[] = {
      {"first step: nothing to compare", false, {}, {"aaaa", "bbbb"}, {0, 0}},
      {"unchanged step", true, {"aaaa", "bbbb"}, {"aaaa", "bbbb"}, {1, 1}},
      {"earlier chunk changed, same size",
       true,
       {"aaaa", "bbbb", "cccc"},
       {"xxxx", "bbbb", "cccc"},
       {0, 1, 1}},
      {"earlier chunk changed size", true, {"aaaa", "bbbb"}, {"aaaaaaaa", "bbbb"}, {0, 1}},
      {"last byte differs", true, {"aaaabbbb"}, {"aaaabbbc"}, {0}},
      {"first byte differs", true, {"aaaabbbb"}, {"baaabbbb"}, {0}},
      {"same bytes, longer", true, {"aaaa"}, {"aaaaaaaa"}, {0}},
      {"more chunks than before", true, {"aaaa"}, {"aaaa", "bbbb"}, {1, 0}},
      {"positional, not by content", true, {"aaaa", "bbbb"}, {"bbbb", "aaaa"}, {0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MemFile previous = {};
    MemFile current = {};
    if (row.has_previous) {
      fill_step(nullptr, &previous, row.previous);
    }
    fill_step(row.has_previous ? &previous : nullptr, &current, row.current);

    EXPECT_EQ(shared_flags(current), row.shared);
    EXPECT_EQ(chunk_texts(current), row.current);
    // A step's size counts only its own bytes. With the flags 0, 1, 1 and chunks of four bytes,
    // that is 4 and not 12.
    size_t own_bytes = 0;
    for (size_t i = 0; i < row.current.size(); i++) {
      own_bytes += row.shared[i] ? 0 : row.current[i].size();
    }
    EXPECT_EQ(current.size, own_bytes);

    // The current step goes first because its shared chunks point into buffers of previous.
    QVO_memfile_free(&current);
    QVO_memfile_free(&previous);
  }
}

// Compares addresses, because equal text alone would not tell a borrowed buffer from a copy.
TEST(MemFileAddChunk, SharedChunkUsesThePreviousBuffer)
{
  MemFile previous = {};
  MemFile current = {};
  fill_step(nullptr, &previous, {"aaaa", "bbbb"});
  fill_step(&previous, &current, {"xxxx", "bbbb"});
  EXPECT_EQ(chunk_at(current, 1)->buffer, chunk_at(previous, 1)->buffer);
  EXPECT_NE(chunk_at(current, 0)->buffer, chunk_at(previous, 0)->buffer);
  QVO_memfile_free(&current);
  QVO_memfile_free(&previous);
}

TEST(MemFileAddChunk, FreedPreviousStepIsNotComparedWith)
{
  MemFile previous = {};
  MemFile current = {};
  fill_step(nullptr, &previous, {"aaaa"});
  // Leaves the cursor on the first chunk of previous, which the next line frees. The free must
  // also drop the cursor, or the following chunk would be compared with released memory.
  QVO_memfile_add_chunk(&previous, nullptr, nullptr, 0);
  QVO_memfile_free(&previous);
  ASSERT_EQ(QVO_memfile_add_chunk(nullptr, &current, "aaaa", 4), 1);
  EXPECT_EQ(shared_flags(current), std::vector<int>{0});
  QVO_memfile_free(&current);
}

TEST(MemFileAddChunk, RejectsBadArguments)
{
  MemFile current = {};
  // Clears the cursor left by earlier tests, so the two calls below fail for their arguments
  // alone.
  QVO_memfile_add_chunk(nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(QVO_memfile_add_chunk(nullptr, &current, "aaaa", -4), 0);
  EXPECT_EQ(QVO_memfile_add_chunk(nullptr, &current, nullptr, 4), 0);
  // A rejected call must not leave an empty chunk behind.
  EXPECT_EQ(current.chunks.first, nullptr);
}

/* Three steps of an undo stack. Step 3 shares a buffer that step 2 itself shares from step 1;
 * dropping step 1 must hand that buffer to step 2 and leave step 3 reading it unchanged. */
TEST(MemFileMerge, DroppingTheOldestStepKeepsTheOthersValid)
{
  MemFile step1 = {}, step2 = {}, step3 = {};
  const std::vector<std::string> text1 = {"A111", "B111", "C111"};
  const std::vector<std::string> text2 = {"A222", "B111", "C111"};
  const std::vector<std::string> text3 = {"A222", "B111", "C333"};
  fill_step(nullptr, &step1, text1);
  fill_step(&step1, &step2, text2);
  fill_step(&step2, &step3, text3);
  ASSERT_EQ(shared_flags(step2), (std::vector<int>{0, 1, 1}));
  ASSERT_EQ(shared_flags(step3), (std::vector<int>{1, 1, 0}));
  const size_t size2 = step2.size;
  const size_t size3 = step3.size;

  QVO_memfile_merge(&step1, &step2);
  EXPECT_EQ(step1.chunks.first, nullptr);
  EXPECT_EQ(step1.size, 0u);
  // Step 2 now owns all three buffers, while step 3 still borrows the first two from it, at the
  // same addresses.
  EXPECT_EQ(shared_flags(step2), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(shared_flags(step3), (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(chunk_texts(step2), text2);
  EXPECT_EQ(chunk_texts(step3), text3);
  // Merging does not recount: step 2 stays at 4 bytes although it now owns three chunks of 4.
  EXPECT_EQ(step2.size, size2);
  EXPECT_EQ(step3.size, size3);

  // Steps are merged from the oldest on, so step 3 receives the buffer that has already passed
  // from step 1 to step 2.
  QVO_memfile_merge(&step2, &step3);
  EXPECT_EQ(shared_flags(step3), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(chunk_texts(step3), text3);
  QVO_memfile_free(&step3);
  EXPECT_EQ(step3.chunks.first, nullptr);
  EXPECT_EQ(step3.size, 0u);
}

TEST(MemFileFree, NewestStepLeavesSharedBuffersToTheirOwner)
{
  MemFile step1 = {}, step2 = {};
  fill_step(nullptr, &step1, {"A111", "B111"});
  fill_step(&step1, &step2, {"A111", "B222"});
  // Step 2 shares "A111", so freeing it may release only "B222".
  QVO_memfile_free(&step2);
  EXPECT_EQ(chunk_texts(step1), (std::vector<std::string>{"A111", "B111"}));
  QVO_memfile_free(&step1);
  // Null is accepted by both calls and does nothing.
  QVO_memfile_free(nullptr);
  QVO_memfile_merge(nullptr, &step1);
}
