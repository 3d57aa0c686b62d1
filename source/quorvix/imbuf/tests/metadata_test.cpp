/*
 * Checks the key-value list an ImBuf carries: entries keep the order they were added in, set
 * overwrites a matching key in place, and add appends even when the key exists. Reads take the
 * first match.
 */
#include "IMB_imbuf.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ImBufMetadata, SetReplacesOrAppends)
{
  ImBuf *ibuf = IMB_imbuf_create(1, 1, 32, 0);
  ASSERT_EQ(IMB_metadata_set(ibuf, "Frame", "001"), 1);
  ASSERT_EQ(IMB_metadata_add(ibuf, "Scene", "Scene"), 1);
  ASSERT_EQ(IMB_metadata_set(ibuf, "Frame", "002"), 1);

  char value[32];
  ASSERT_EQ(IMB_metadata_get(ibuf, "Frame", value, sizeof(value)), 1);
  EXPECT_STREQ(value, "002");
  ASSERT_NE(ibuf->meta_list, nullptr);
  EXPECT_STREQ(ibuf->meta_list->key, "Frame");
  ASSERT_NE(ibuf->meta_list->next, nullptr);
  EXPECT_STREQ(ibuf->meta_list->next->key, "Scene");
  EXPECT_EQ(ibuf->meta_list->next->next, nullptr);

  // A failed lookup returns 0, so the 1 or 0 result tells a missing key from a stored value.
  EXPECT_EQ(IMB_metadata_get(ibuf, "frame", value, sizeof(value)), 0) << "keys are case-sensitive";
  IMB_imbuf_release(ibuf);
}

TEST(ImBufMetadata, GetCutsToTheBuffer)
{
  ImBuf *ibuf = IMB_imbuf_create(1, 1, 32, 0);
  IMB_metadata_add(ibuf, "Note", "abcdef");
  // Room for three characters and the terminator: "abcdef" comes back as "abc", and the call still
  // returns 1.
  char value[4];
  ASSERT_EQ(IMB_metadata_get(ibuf, "Note", value, sizeof(value)), 1);
  EXPECT_STREQ(value, "abc");
  IMB_imbuf_release(ibuf);
}

TEST(ImBufMetadata, DuplicateKeysAreKeptAndTheFirstIsRead)
{
  ImBuf *ibuf = IMB_imbuf_create(1, 1, 32, 0);
  IMB_metadata_add(ibuf, "Note", "first");
  IMB_metadata_add(ibuf, "Note", "second");
  char value[16];
  IMB_metadata_get(ibuf, "Note", value, sizeof(value));
  EXPECT_STREQ(value, "first");
  IMB_metadata_free(ibuf);
  EXPECT_EQ(ibuf->meta_list, nullptr);
  IMB_imbuf_release(ibuf);
}
