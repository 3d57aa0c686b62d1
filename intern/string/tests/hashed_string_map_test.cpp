/*
 * Tests the lookup2 hash, the hash cache of HashedTextString and the chained map built on both.
 * The hash is checked first against fixed values and then byte by byte, because the map tests rely
 * on it to choose buckets. The map tests use a fixture that gives each test two empty maps, one
 * with int values and one with text values.
 */
#include "HashedStringMap.h"
#include "hash_lookup2.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(HashLookup2, MatchesReferenceValues)
{
  /* Computed with an independent transcription of Jenkins' published lookup2. The
   * inputs cover an empty key, every tail path and full 12-byte blocks. */
  struct Row {
    const char *name;
    const char *key;
    uint32_t seed;
    uint32_t expected;
  };
  const Row rows[] = {
      {"empty", "", 0, 0xbd49d10du},
      {"one byte", "a", 0, 0x29eec818u},
      {"one byte, other seed", "a", 1, 0x75f1faadu},
      {"eight bytes", "nomipmap", 0, 0x0755fa1bu},
      {"eight bytes, golden seed", "nomipmap", 0x9e3779b9u, 0x00e12704u},
      {"one full block", "hello world!", 0, 0x1eccb293u},
      {"block and 11-byte tail", "abcdefghijklmnopqrstuvw", 0, 0x68e5ff21u},
      {"three blocks and a tail", "The quick brown fox jumps over the lazy dog", 0, 0xfc1558deu},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(hash_lookup2_bytes(row.key, std::strlen(row.key), row.seed), row.expected);
  }
}

TEST(HashLookup2, EveryTailByteMatters)
{
  /* Changing any byte of keys of 1 to 24 bytes changes the hash: a tail case that
   * dropped or misplaced a byte would leave it unchanged. */
  char key[24];
  // Lengths 1 to 11 use the tail switch alone, 12 and 24 are whole blocks with an empty tail, and
  // 13 to 23 combine a block with a tail.
  for (size_t length = 1; length <= sizeof(key); length++) {
    for (size_t changed = 0; changed < length; changed++) {
      SCOPED_TRACE(testing::Message() << "length " << length << ", byte " << changed);
      // Refilled on each pass, since the previous one left a 'K' in the key.
      std::memset(key, 'k', sizeof(key));
      const uint32_t base = hash_lookup2_bytes(key, length, 0);
      key[changed] = 'K';
      EXPECT_NE(hash_lookup2_bytes(key, length, 0), base);
    }
  }
}

TEST(HashedTextString, HashIsCachedWithTheFirstSeed)
{
  const HashedTextString key("nomipmap");
  EXPECT_EQ(key.Hash(0), 0x0755fa1bu);
  /* Kept: a later seed does not recompute it. */
  EXPECT_EQ(key.Hash(7), 0x0755fa1bu);

  // The copy takes over the cached hash and its valid flag, so seed 7 is ignored here too.
  const HashedTextString copy(key);
  EXPECT_EQ(copy.Hash(7), 0x0755fa1bu);
}

class HashedStringMapTest : public testing::Test
{
protected:
  HashedStringMap<int> ints;
  HashedStringMap<TextString> texts;
};

TEST_F(HashedStringMapTest, FindsInsertedKeysOnly)
{
  ints.Insert("nomipmap", 1);
  ints.Insert("fixedtime", 2);
  ASSERT_NE(ints.Find("nomipmap"), nullptr);
  EXPECT_EQ(*ints.Find("nomipmap"), 1);
  EXPECT_EQ(*ints.Find("fixedtime"), 2);
  EXPECT_EQ(ints.Find("show_framerate"), nullptr);
  // A key that is a mere prefix of a stored one must miss: equality compares lengths before bytes.
  EXPECT_EQ(ints.Find("nomipma"), nullptr);
  EXPECT_EQ(ints.Find(""), nullptr);
}

TEST_F(HashedStringMapTest, KeysSharingABucketStayApart)
{
  /* lookup2 puts both into bucket 60 of 100. */
  ASSERT_EQ(HashedTextString("key0").Hash(0) % 100, HashedTextString("key3").Hash(0) % 100);
  ints.Insert("key0", 10);
  // New entries go to the head of the chain, so finding key0 now has to step past key3.
  ints.Insert("key3", 13);
  EXPECT_EQ(*ints.Find("key0"), 10);
  EXPECT_EQ(*ints.Find("key3"), 13);
  EXPECT_EQ(ints.EntryCount(), 2);

  // Insert finds the equal key and assigns its value in place, so the count stays at 2.
  ints.Insert("key0", 20);
  EXPECT_EQ(*ints.Find("key0"), 20);
  EXPECT_EQ(*ints.Find("key3"), 13);
  EXPECT_EQ(ints.EntryCount(), 2);
}

TEST_F(HashedStringMapTest, OverwrittenTextValueIsACopy)
{
  TextString value("first");
  texts.Insert("name", value);
  value = "changed by the caller";
  ASSERT_NE(texts.Find("name"), nullptr);
  EXPECT_STREQ(texts.Find("name")->Text(), "first");

  // The stored "first" has a 13-byte buffer and the new text needs 27 bytes, so the overwrite also
  // replaces the buffer inside the entry.
  texts.Insert("name", TextString("a much longer second value"));
  EXPECT_STREQ(texts.Find("name")->Text(), "a much longer second value");
  EXPECT_EQ(texts.EntryCount(), 1);
}

TEST_F(HashedStringMapTest, ClearEmptiesAndTheMapStaysUsable)
{
  texts.Insert("a", TextString("1"));
  texts.Insert("b", TextString("2"));
  texts.Clear();
  EXPECT_EQ(texts.EntryCount(), 0);
  EXPECT_EQ(texts.Find("a"), nullptr);

  // Clear keeps the bucket array and nulls its heads, so a new chain can start at once.
  texts.Insert("a", TextString("3"));
  EXPECT_STREQ(texts.Find("a")->Text(), "3");
}
