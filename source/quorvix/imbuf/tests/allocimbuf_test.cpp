/*
 * Takes ImBuf records through creation, shared use, duplication and release, and checks the arrays
 * that hang on them. Each test builds a small picture, sets fields by hand where it needs a
 * special state, then releases it. A new record has ref_count 0, so a picture with two extra users
 * needs three releases before its memory goes. What a release did shows in the MEM block counters,
 * in fields that became null, or in the leak check of the shared test main.
 */
#include "IMB_imbuf.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

TEST(ImBufCreate, ArraysFollowTheFlags)
{
  struct Row {
    const char *name;
    int width, height;
    unsigned char planes;
    unsigned int flags;
    bool bytes, floats, int_z, float_z;
  };
  // An empty 0 x 0 picture still gets a byte array, so callers can't take a null byte_pixels as
  // the sign of an empty picture.
  const Row rows[] = {
      {"no arrays", 4, 3, 24, 0, false, false, false, false},
      {"bytes", 4, 3, 32, IMBUF_BYTE_PIXELS, true, false, false, false},
      {"bytes of planes 33 bring an integer z", 4, 3, 33, IMBUF_BYTE_PIXELS, true, false, true,
       false},
      {"floats and float z", 4, 3, 32, IMBUF_FLOAT_PIXELS | IMBUF_FLOAT_Z, false, true, false,
       true},
      {"0 x 0 with bytes", 0, 0, 32, IMBUF_BYTE_PIXELS, true, false, false, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ImBuf *ibuf = IMB_imbuf_create(row.width, row.height, row.planes, row.flags);
    ASSERT_NE(ibuf, nullptr);
    EXPECT_EQ(ibuf->width, row.width);
    EXPECT_EQ(ibuf->height, row.height);
    EXPECT_EQ(ibuf->planes, row.planes);
    EXPECT_EQ(ibuf->channel_count, 4);
    EXPECT_EQ(ibuf->file_type, 0x10000000);
    EXPECT_EQ(ibuf->byte_pixels != nullptr, row.bytes);
    EXPECT_EQ(ibuf->float_pixels != nullptr, row.floats);
    EXPECT_EQ(ibuf->z_int != nullptr, row.int_z);
    EXPECT_EQ(ibuf->z_float != nullptr, row.float_z);
    // owned_flags says which arrays the record itself frees, kind_flags which ones it has; a
    // created array shows up in both.
    EXPECT_EQ((ibuf->owned_flags & IMBUF_BYTE_PIXELS) != 0, row.bytes);
    EXPECT_EQ((ibuf->kind_flags & IMBUF_INT_Z) != 0, row.int_z);
    if (row.floats) {
      // Four channels of 4-byte floats make 16 bytes a pixel, so 4 x 3 needs at least 192 bytes.
      EXPECT_GE(MEM_block_length(ibuf->float_pixels), size_t(row.width * row.height * 16));
    }
    EXPECT_EQ(IMB_imbuf_release(ibuf), 0);
  }
}

TEST(ImBufCreate, RefusesSizesOutsideSixteenBits)
{
  EXPECT_EQ(IMB_imbuf_create(-1, 4, 32, 0), nullptr);
  // 40000 would fit an unsigned 16-bit number but is above 32767, the largest signed one.
  EXPECT_EQ(IMB_imbuf_create(4, 40000, 32, IMBUF_BYTE_PIXELS), nullptr);
}

TEST(ImBufRelease, ExtraUsersOnlyDropACount)
{
  ImBuf *ibuf = IMB_imbuf_create(2, 2, 32, IMBUF_BYTE_PIXELS);
  IMB_imbuf_ref(ibuf);
  IMB_imbuf_ref(ibuf);
  // Counted after both references were taken, so a later change can come only from the releases.
  const size_t blocks = MEM_blocks_in_use();
  EXPECT_EQ(IMB_imbuf_release(ibuf), 1);
  EXPECT_EQ(MEM_blocks_in_use(), blocks);
  EXPECT_EQ(IMB_imbuf_release(ibuf), 0);
  EXPECT_EQ(MEM_blocks_in_use(), blocks);
  // The two calls above brought the count from 2 to 0; this one finds it at 0 and frees the record
  // with its pixels.
  IMB_imbuf_release(ibuf);
  EXPECT_LT(MEM_blocks_in_use(), blocks);
  EXPECT_EQ(IMB_imbuf_release(nullptr), 0);
}

TEST(ImBufRelease, AttachedArraysStayTheirOwners)
{
  float pixels[4 * 4] = {};
  float *block = static_cast<float *>(MEM_alloc_block(sizeof(float) * 16, "owner pixels"));
  ImBuf *ibuf = IMB_imbuf_create(2, 2, 32, 0);
  ibuf->float_pixels = block;
  // Only kind_flags is set, not owned_flags: the picture uses the block, but the test still owns
  // it.
  ibuf->kind_flags |= IMBUF_FLOAT_PIXELS;
  IMB_rect_float_free(ibuf);
  EXPECT_EQ(ibuf->float_pixels, nullptr);
  // This array lives on the stack, so a release that ignored owned_flags would hand the allocator
  // a pointer it never gave out.
  ibuf->float_pixels = pixels;
  IMB_imbuf_release(ibuf);
  /* Still a valid block: freeing it reports no error. */
  EXPECT_EQ(MEM_free_block(block), MEM_FREE_OK);
}

TEST(ImBufDuplicate, CopiesBothFieldsOfADeinterlacedPicture)
{
  ImBuf *ibuf = IMB_imbuf_create(2, 4, 32, IMBUF_BYTE_PIXELS | IMBUF_FLOAT_PIXELS);
  for (int i = 0; i < 8; i++) {
    ibuf->byte_pixels[i] = 0x01020300u + unsigned(i);
    ibuf->float_pixels[4 * i] = float(i);
  }
  // The arrays keep 2 x 4 pixels while height now counts the rows of one field. A copy sized by
  // width * height would hold 4 pixels instead of 8.
  ibuf->height = 2;
  ibuf->kind_flags |= IMBUF_FIELDS;

  ImBuf *copy = IMB_imbuf_duplicate(ibuf);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->height, 2);
  // Stops the test before index 7 is read from a copy that holds one field only.
  ASSERT_GE(MEM_block_length(copy->byte_pixels), size_t(8 * 4));
  EXPECT_EQ(copy->byte_pixels[7], 0x01020307u);
  EXPECT_EQ(copy->float_pixels[4 * 7], 7.0f);
  EXPECT_NE(copy->byte_pixels, ibuf->byte_pixels);
  IMB_imbuf_release(copy);
  IMB_imbuf_release(ibuf);
}

TEST(ImBufDuplicate, TakesOverDescriptionButNotCaches)
{
  ImBuf *ibuf = IMB_imbuf_create(3, 3, 40, IMBUF_BYTE_PIXELS);
  std::strcpy(ibuf->reserved_text, "reserved");
  std::strcpy(ibuf->file_name, "/tmp/a.png");
  std::strcpy(ibuf->source_path, "/tmp/a.tx");
  ibuf->file_type = 0x40000000;
  ibuf->colour_profile = 2;
  ibuf->dither_amount = 0.5f;
  ibuf->owner_index = 7 << 10;
  addencodedbufferImBuf(ibuf);
  std::memcpy(ibuf->encoded_data, "abc", 3);
  ibuf->encoded_size = 3;
  IMB_metadata_add(ibuf, "File", "a.quorv");
  // The extra user shows that the count is not copied: the duplicate starts at 0. It is also why
  // the source is released twice at the end.
  IMB_imbuf_ref(ibuf);

  ImBuf *copy = IMB_imbuf_duplicate(ibuf);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->reserved_text, "reserved");
  EXPECT_STREQ(copy->file_name, "/tmp/a.png");
  EXPECT_STREQ(copy->source_path, "/tmp/a.tx");
  EXPECT_EQ(copy->file_type, 0x40000000);
  EXPECT_EQ(copy->colour_profile, 2);
  EXPECT_EQ(copy->dither_amount, 0.5f);
  EXPECT_EQ(copy->kind_flags, ibuf->kind_flags);
  EXPECT_EQ(copy->owner_index, 7 << 10);
  // The z array is left out although kind_flags were copied unchanged, so a set flag in a
  // duplicate does not prove that the array exists.
  EXPECT_EQ(copy->z_int, nullptr);
  EXPECT_EQ(copy->meta_list, nullptr);
  EXPECT_EQ(copy->ref_count, 0);
  ASSERT_NE(copy->encoded_data, nullptr);
  EXPECT_NE(copy->encoded_data, ibuf->encoded_data);
  EXPECT_EQ(copy->encoded_size, 3u);
  EXPECT_EQ(copy->encoded_capacity, 10000u);
  EXPECT_EQ(std::memcmp(copy->encoded_data, "abc", 3), 0);
  IMB_imbuf_release(copy);
  IMB_imbuf_release(ibuf);
  IMB_imbuf_release(ibuf);
}

TEST(ImBufEncoded, EnlargingDoublesAtLeastToTenThousand)
{
  struct Row {
    const char *name;
    unsigned int capacity;
    unsigned int expected;
  };
  // The new capacity is the larger of twice the old one and 10000: 4000 doubles to 8000 and is
  // raised to 10000, while 10000 becomes 20000.
  const Row rows[] = {{"small", 4000, 10000}, {"minimum", 10000, 20000}, {"none", 0, 10000}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ImBuf *ibuf = IMB_imbuf_create(1, 1, 32, 0);
    if (row.capacity) {
      ibuf->encoded_data =
          static_cast<unsigned char *>(MEM_alloc_block(row.capacity, "test encoded"));
      // Hands the block to the record, which then has to free it when enlarging replaces it.
      ibuf->owned_flags |= IMBUF_ENCODED;
      std::memcpy(ibuf->encoded_data, "xyz", 3);
      ibuf->encoded_size = 3;
      ibuf->encoded_capacity = row.capacity;
    }
    ASSERT_EQ(imb_enlargeencodedbufferImBuf(ibuf), 1);
    EXPECT_EQ(ibuf->encoded_capacity, row.expected);
    if (row.capacity) {
      EXPECT_EQ(ibuf->encoded_size, 3u);
      EXPECT_EQ(std::memcmp(ibuf->encoded_data, "xyz", 3), 0);
    }
    IMB_imbuf_release(ibuf);
  }
}

TEST(ImBufEncoded, UsedSizeAboveCapacityIsRefused)
{
  ImBuf *ibuf = IMB_imbuf_create(1, 1, 32, 0);
  addencodedbufferImBuf(ibuf);
  // Moving 20000 used bytes out of a block of 10000 would read past its end, so the call must fail
  // and leave buffer and capacity as they were.
  ibuf->encoded_size = 20000;
  unsigned char *data = ibuf->encoded_data;
  EXPECT_EQ(imb_enlargeencodedbufferImBuf(ibuf), 0);
  EXPECT_EQ(ibuf->encoded_data, data);
  EXPECT_EQ(ibuf->encoded_capacity, 10000u);
  IMB_imbuf_release(ibuf);
}

TEST(ImBufTiles, TableAndTilesAreFreed)
{
  ImBuf *ibuf = IMB_imbuf_create(64, 64, 32, 0);
  ibuf->tile_cols = 2;
  ibuf->tile_rows = 3;
  ASSERT_EQ(IMB_tiles_alloc(ibuf), 1);
  unsigned int **table = ibuf->tiles;
  // A second call keeps the existing table, as a new one would lose the tiles already hung in it.
  EXPECT_EQ(IMB_tiles_alloc(ibuf), 1);
  EXPECT_EQ(ibuf->tiles, table);
  // Tiles are indexed by column + row * tile_cols; 1 + 2 * 2 = 5 is the last of the 2 x 3 entries.
  ibuf->tiles[1 + 2 * 2] = static_cast<unsigned int *>(MEM_alloc_block(64, "tile"));
  IMB_imbuf_release(ibuf); /* the shared test main fails on a leaked tile */
}

TEST(ImBufMipmaps, LevelsAreReleasedWithTheBytes)
{
  ImBuf *ibuf = IMB_imbuf_create(4, 4, 32, IMBUF_BYTE_PIXELS);
  ibuf->mip_levels[0] = IMB_imbuf_create(2, 2, 32, IMBUF_BYTE_PIXELS);
  ibuf->mip_levels[1] = IMB_imbuf_create(1, 1, 32, IMBUF_BYTE_PIXELS);
  // The two smaller levels and the picture itself make 3, so mip_levels holds one entry less than
  // mip_count.
  ibuf->mip_count = 3;
  IMB_rect_free(ibuf);
  EXPECT_EQ(ibuf->mip_count, 0);
  EXPECT_EQ(ibuf->mip_levels[0], nullptr);
  EXPECT_EQ(ibuf->mip_levels[1], nullptr);
  IMB_imbuf_release(ibuf);
}

/* Users taken and dropped from several threads at once leave an exact count: the last release
 * frees the record once (the test main reports a leak or ASan a double free otherwise). */
TEST(ImBufRelease, UsersFromSeveralThreadsCountExactly)
{
  ImBuf *ibuf = IMB_imbuf_create(2, 2, 32, IMBUF_BYTE_PIXELS);
  const int threads = 4, rounds = 20000;
  // Takes 80000 users up front. Each round below adds one and drops two, so the 4 x 20000 rounds
  // use up exactly these, and no release inside a thread finds the count at 0 and frees the
  // record.
  for (int i = 0; i < threads * rounds; i++) {
    IMB_imbuf_ref(ibuf);
  }
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; t++) {
    workers.emplace_back([ibuf] {
      for (int i = 0; i < rounds; i++) {
        IMB_imbuf_ref(ibuf);
        IMB_imbuf_release(ibuf);
        IMB_imbuf_release(ibuf);
      }
    });
  }
  for (std::thread &w : workers) {
    w.join();
  }
  // Read after the joins, when no worker can still change the count.
  EXPECT_EQ(ibuf->ref_count, 0);
  EXPECT_EQ(IMB_imbuf_release(ibuf), 0);
}
