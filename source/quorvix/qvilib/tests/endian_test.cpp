/*
 * Checks that byte swapping reverses each item of an array in place, and that the single-value
 * swaps for 16, 32 and 64 bits do the same.
 */
#include "QVI_endian.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(Endian, ArrayItemsAreReversedInPlaceWhateverTheirAlignment)
{
  struct Row {
    const char *name;
    size_t width;
    std::vector<unsigned char> in, out;
  };
  const Row rows[] = {
      {"shorts", 2, {1, 2, 3, 4}, {2, 1, 4, 3}},
      {"ints", 4, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 8, 7, 6, 5}},
      {"doubles", 8, {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
      {"a width that is no number type", 3, {1, 2, 3}, {1, 2, 3}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    /* One byte in, so the items are not aligned. */
    std::vector<unsigned char> buffer(row.in.size() + 1, 0xEE);
    std::copy(row.in.begin(), row.in.end(), buffer.begin() + 1);
    // The item count is bytes divided by width, so the ints row passes 8 / 4 = 2. Width 3 must
    // leave the bytes as they were, and the 0xEE in front must survive in each row.
    QVI_endian_swap_array(buffer.data() + 1, row.width, row.in.size() / row.width);
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin() + 1, buffer.end()), row.out);
  }
  // A null array with a nonzero count must return without touching memory.
  QVI_endian_swap_array(nullptr, 4, 3);
  EXPECT_EQ(QVI_endian_swap_int(0x01020304), 0x04030201);
  // The low byte 0x80 moves to the top and sets the sign bit, so a positive input gives a negative
  // result.
  EXPECT_EQ(QVI_endian_swap_short(int16_t(0x0180)), int16_t(0x8001));
  EXPECT_EQ(QVI_endian_swap64(0x0102030405060708ull), 0x0807060504030201ull);
}
