/*
 * Checks a chained hash table whose hash and compare functions are chosen at creation, with
 * pointer, string and integer keys. Bucket counts, duplicate handling and the exact iteration
 * order are treated as fixed behaviour, so a change to growth or chaining shows up here even if
 * lookups still work. The table stores the key and value pointers it is given, and frees what they
 * point to just through callbacks passed to remove or delete. Most tests pass null callbacks,
 * because their keys and values are plain integers cast to pointers or memory owned by the test.
 */
#include "QVI_ghash.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

void *key_of(uintptr_t k)
{
  return reinterpret_cast<void *>(k);
}

/* Bucket counts a table may have, in order; written out here so growth is
 * checked against the published table rather than the code's copy. */
const unsigned int kPrimes[] = {5, 11, 17, 37, 67, 131, 257, 521, 1031, 2053};

/* Keys of the whole walk, in the order the iterator gives them. */
std::vector<uintptr_t> walk(GHash *gh)
{
  std::vector<uintptr_t> keys;
  // An iterator on the stack is set up with init and needs no free, unlike one from
  // QVI_ghash_iter_create.
  GHashIter ghi;
  for (QVI_ghash_iter_init(&ghi, gh); !QVI_ghash_iter_done(&ghi); QVI_ghash_iter_step(&ghi)) {
    keys.push_back(uintptr_t(QVI_ghash_iter_key(&ghi)));
  }
  return keys;
}

class GHashPtr : public ::testing::Test
{
protected:
  void SetUp() override
  {
    gh = QVI_ghash_create(QVI_ghash_ptr_hash, QVI_ghash_ptr_compare, "GHashPtr test");
    ASSERT_NE(gh, nullptr);
  }
  void TearDown() override { QVI_ghash_delete(gh, nullptr, nullptr); }
  GHash *gh = nullptr;
};

} // namespace

TEST_F(GHashPtr, GrowsOnThirdAndSixthInsert)
{
  struct Row {
    const char *name;
    size_t inserts;
    unsigned int buckets;
  };
  /* Growth when count > buckets * 0.5: 3 > 2.5 and 6 > 5.5. */
  const Row rows[] = {
      {"new table", 0, 5},          {"two entries", 2, 5},        {"third entry grows", 3, 11},
      {"five entries", 5, 11},      {"sixth entry grows", 6, 17}, {"eight entries", 8, 17},
      {"ninth entry grows", 9, 37},
  };
  // Keeps counting across rows, so the rows must stay in rising order of inserts. The ninth entry
  // grows the table because 9 > 17 * 0.5 = 8.5.
  size_t inserted = 0;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    for (; inserted < row.inserts; inserted++) {
      ASSERT_TRUE(QVI_ghash_insert(gh, key_of(inserted + 1), nullptr));
    }
    EXPECT_EQ(gh->nbuckets, row.buckets);
    EXPECT_EQ(QVI_ghash_size(gh), row.inserts);
  }
}

TEST_F(GHashPtr, BucketCountIsSmallestPrimeHoldingTwoPerEntry)
{
  // After n inserts the table has the smallest listed prime that is at least 2 * n: n = 5 needs 10
  // and gets 11, n = 6 needs 12 and gets 17. The last round needs 2000 and gets 2053, so going far
  // beyond 1000 would need more primes in the list, or expected would stay 0.
  for (uintptr_t n = 1; n <= 1000; n++) {
    ASSERT_TRUE(QVI_ghash_insert(gh, key_of(n * 16), key_of(n)));
    unsigned int expected = 0;
    for (unsigned int p : kPrimes) {
      if (2 * n <= p) {
        expected = p;
        break;
      }
    }
    ASSERT_EQ(gh->nbuckets, expected) << "after " << n << " inserts";
  }
  for (uintptr_t n = 1; n <= 1000; n++) {
    ASSERT_EQ(QVI_ghash_lookup(gh, key_of(n * 16)), key_of(n));
  }
  // 8 lies between the stored multiples of 16, and 16 * 1001 is the first multiple past the last
  // one inserted.
  EXPECT_EQ(QVI_ghash_lookup(gh, key_of(8)), nullptr);
  EXPECT_EQ(QVI_ghash_haskey(gh, key_of(16 * 1001)), 0);
}

// Insert does not look for an existing key. Each remove takes out one entry, the newest, which
// brings the older value back into view; the third remove finds nothing and returns 0.
TEST_F(GHashPtr, DuplicateKeyKeepsBothNewestFirst)
{
  int a = 0, b = 0;
  QVI_ghash_insert(gh, key_of(42), &a);
  QVI_ghash_insert(gh, key_of(42), &b);
  EXPECT_EQ(QVI_ghash_size(gh), 2u);
  EXPECT_EQ(QVI_ghash_lookup(gh, key_of(42)), &b);

  EXPECT_EQ(QVI_ghash_remove(gh, key_of(42), nullptr, nullptr), 1);
  EXPECT_EQ(QVI_ghash_size(gh), 1u);
  EXPECT_EQ(QVI_ghash_lookup(gh, key_of(42)), &a);
  EXPECT_EQ(QVI_ghash_haskey(gh, key_of(42)), 1);

  EXPECT_EQ(QVI_ghash_remove(gh, key_of(42), nullptr, nullptr), 1);
  EXPECT_EQ(QVI_ghash_haskey(gh, key_of(42)), 0);
  EXPECT_EQ(QVI_ghash_remove(gh, key_of(42), nullptr, nullptr), 0);
  EXPECT_EQ(QVI_ghash_size(gh), 0u);
}

/* Hand-worked walks with pointer keys, whose bucket is key % buckets. */
TEST_F(GHashPtr, WalkGoesBucketByBucketChainFromHead)
{
  struct Row {
    const char *name;
    std::vector<uintptr_t> inserts;
    std::vector<uintptr_t> expected;
  };
  const Row rows[] = {
      {"empty", {}, {}},
      /* 5 buckets: 6 and 1 share bucket 1, newest at the head. */
      {"one chain", {1, 6}, {6, 1}},
      {"two buckets", {4, 2}, {2, 4}},
      /* 56 and 1 share bucket 1 of both 5 and 11 buckets: growth moves 56
       * first, then puts 1 in front of it. */
      {"growth reverses a shared chain", {1, 56, 2}, {1, 56, 2}},
      /* 12 goes to bucket 2 of 5 before growth; after it 12 and 1 share
       * bucket 1 of 11, 12 moved last and so at the head. */
      {"growth merges chains", {1, 6, 12}, {12, 1, 6}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets its own table, since the order of a chain depends on everything inserted
    // before. With three keys the table has grown from 5 to 11 buckets, with two it has not.
    GHash *t = QVI_ghash_create(QVI_ghash_ptr_hash, QVI_ghash_ptr_compare, "walk test");
    for (uintptr_t k : row.inserts) {
      QVI_ghash_insert(t, key_of(k), nullptr);
    }
    EXPECT_EQ(walk(t), row.expected);
    QVI_ghash_delete(t, nullptr, nullptr);
  }
}

TEST_F(GHashPtr, IteratorVisitsEveryEntryOnceAndStopsAtEnd)
{
  const uintptr_t n = 300;
  for (uintptr_t k = 1; k <= n; k++) {
    QVI_ghash_insert(gh, key_of(k * 8), key_of(k));
  }
  GHashIter *ghi = QVI_ghash_iter_create(gh);
  ASSERT_NE(ghi, nullptr);
  std::vector<int> seen(n + 1, 0);
  unsigned int last_bucket = 0;
  for (; !QVI_ghash_iter_done(ghi); QVI_ghash_iter_step(ghi)) {
    const uintptr_t key = uintptr_t(QVI_ghash_iter_key(ghi));
    const uintptr_t value = uintptr_t(QVI_ghash_iter_value(ghi));
    ASSERT_EQ(key, value * 8);
    seen[value]++;
    // The pointer hash of such a small key is the key itself, so the test can work out the bucket.
    // Bucket numbers may repeat within a chain but must not fall.
    const unsigned int bucket = unsigned(key % gh->nbuckets);
    EXPECT_GE(bucket, last_bucket) << "walk went back to an earlier bucket";
    last_bucket = bucket;
  }
  for (uintptr_t k = 1; k <= n; k++) {
    EXPECT_EQ(seen[k], 1) << "key " << k * 8;
  }
  EXPECT_EQ(QVI_ghash_iter_key(ghi), nullptr);
  EXPECT_EQ(QVI_ghash_iter_value(ghi), nullptr);
  // Stepping an iterator that has finished must leave it finished.
  QVI_ghash_iter_step(ghi);
  EXPECT_TRUE(QVI_ghash_iter_done(ghi));
  QVI_ghash_iter_free(ghi);
}

namespace
{

struct FreeLog {
  std::vector<std::string> keys;
  std::vector<std::string> values;
};
// The free callbacks receive just the stored pointer, so they find the log through this global. It
// must be set before a table is given log_key or log_value.
FreeLog *g_log = nullptr;

void log_key(void *key)
{
  // The text is copied into the log before the block is freed on the next line; the other order
  // would read freed memory.
  g_log->keys.push_back(static_cast<char *>(key));
  MEM_free_block(key);
}
void log_value(void *value)
{
  g_log->values.push_back(static_cast<char *>(value));
  MEM_free_block(value);
}

// Allocates a guarded block with room for the terminating zero. The table does not free it by
// itself: log_key and log_value do, when passed to remove or delete.
char *dup_str(const std::string &s)
{
  char *p = static_cast<char *>(MEM_alloc_block(s.size() + 1, "test string"));
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

} // namespace

TEST(GHashStr, RemoveAndDeleteCallFreeCallbacksOnStoredPointers)
{
  FreeLog log;
  g_log = &log;
  GHash *gh = QVI_ghash_create(QVI_ghash_str_hash, QVI_ghash_str_compare, "GHashStr test");
  for (int i = 0; i < 40; i++) {
    QVI_ghash_insert(gh, dup_str("key" + std::to_string(i)), dup_str("value" + std::to_string(i)));
  }
  /* Lookup with a different buffer holding the same text. */
  const std::string probe = "key17";
  EXPECT_STREQ(static_cast<char *>(QVI_ghash_lookup(gh, probe.c_str())), "value17");

  // The probe is a different buffer from the stored key. The callback must get the stored pointer,
  // because log_key frees what it is given and the probe belongs to a std::string.
  EXPECT_EQ(QVI_ghash_remove(gh, probe.c_str(), log_key, log_value), 1);
  EXPECT_EQ(log.keys, std::vector<std::string>{"key17"});
  EXPECT_EQ(log.values, std::vector<std::string>{"value17"});
  EXPECT_EQ(QVI_ghash_remove(gh, probe.c_str(), log_key, log_value), 0);
  EXPECT_EQ(QVI_ghash_size(gh), 39u);

  /* Delete frees what is left exactly once each, in walk order. */
  std::vector<std::string> order;
  GHashIter ghi;
  for (QVI_ghash_iter_init(&ghi, gh); !QVI_ghash_iter_done(&ghi); QVI_ghash_iter_step(&ghi)) {
    // Recorded before the delete, while the keys still exist, and compared afterwards with the
    // order in which they were freed.
    order.push_back(static_cast<char *>(QVI_ghash_iter_key(&ghi)));
  }
  log.keys.clear();
  log.values.clear();
  QVI_ghash_delete(gh, log_key, log_value);
  EXPECT_EQ(log.keys, order);
  EXPECT_EQ(log.values.size(), 39u);
  // The log is a local variable, so the global must not keep pointing to it after the test.
  g_log = nullptr;
}

TEST(GHashStr, ManyKeysSurviveGrowthAndRemoval)
{
  GHash *gh = QVI_ghash_create(QVI_ghash_str_hash, QVI_ghash_str_compare, "GHashStr test");
  std::vector<std::string> keys;
  // All strings are built before the first insert, because the table keeps pointers to their text.
  // Adding to the vector later could move the strings and leave those pointers dangling.
  for (int i = 0; i < 5000; i++) {
    keys.push_back("object." + std::to_string(i));
  }
  for (size_t i = 0; i < keys.size(); i++) {
    QVI_ghash_insert(gh, const_cast<char *>(keys[i].c_str()), key_of(i + 1));
  }
  // Removes the entries at even positions, so 2500 of the 5000 remain, and the loop below expects
  // a value just at odd positions.
  for (size_t i = 0; i < keys.size(); i += 2) {
    ASSERT_EQ(QVI_ghash_remove(gh, keys[i].c_str(), nullptr, nullptr), 1);
  }
  EXPECT_EQ(QVI_ghash_size(gh), keys.size() / 2);
  for (size_t i = 0; i < keys.size(); i++) {
    // The copy has its own buffer, so the lookup can succeed only by comparing text and not
    // addresses.
    const std::string copy = keys[i];
    ASSERT_EQ(QVI_ghash_lookup(gh, copy.c_str()), (i % 2) ? key_of(i + 1) : nullptr) << copy;
  }
  QVI_ghash_delete(gh, nullptr, nullptr);
}

// The string hash starts at 0, so "ab" gives 97 * 37 + 98 = 3687. The byte 0xff must count as 255,
// not as -1, and the pointer hash keeps the low 32 bits. Changing a hash changes the order in
// which tables are walked.
TEST(GHashKeys, HashValues)
{
  struct Row {
    const char *name;
    unsigned int got;
    unsigned int expected;
  };
  /* Worked by hand from the definitions: strings h = h * 37 + byte (mod 2^32),
   * integers through the shift-add mix. */
  const Row rows[] = {
      {"str empty", QVI_ghash_str_hash(""), 0u},
      {"str a", QVI_ghash_str_hash("a"), 97u},
      {"str ab", QVI_ghash_str_hash("ab"), 3687u},
      {"str hello", QVI_ghash_str_hash("hello"), 200180656u},
      {"str high byte is unsigned", QVI_ghash_str_hash("\xff"), 255u},
      {"str wraps", QVI_ghash_str_hash("quorvix_scene_object_name"), 3041628165u},
      {"int 0", QVI_ghash_int_hash(key_of(0)), 2894457277u},
      {"int 1", QVI_ghash_int_hash(key_of(1)), 2635899082u},
      {"int 2", QVI_ghash_int_hash(key_of(2)), 2394155992u},
      {"int 7", QVI_ghash_int_hash(key_of(7)), 1185230479u},
      {"int all ones", QVI_ghash_int_hash(key_of(0xFFFFFFFFu)), 4002961159u},
      {"ptr low word", QVI_ghash_ptr_hash(key_of(0x12345678u)), 0x12345678u},
      {"ptr high word dropped", QVI_ghash_ptr_hash(key_of(uintptr_t(0x5) << 32 | 0x10)), 0x10u},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.got, row.expected);
  }
}

// Results must be exactly -1, 0 or 1, not just the right sign: "z" and "A" are 57 apart and still
// give 1. Pointers and bytes compare as unsigned, so UINTPTR_MAX comes after 1.
TEST(GHashKeys, CompareResults)
{
  struct Row {
    const char *name;
    int got;
    int expected;
  };
  const Row rows[] = {
      {"ptr same", QVI_ghash_ptr_compare(key_of(8), key_of(8)), 0},
      {"ptr lower", QVI_ghash_ptr_compare(key_of(8), key_of(16)), -1},
      {"ptr higher", QVI_ghash_ptr_compare(key_of(16), key_of(8)), 1},
      {"ptr unsigned order", QVI_ghash_ptr_compare(key_of(UINTPTR_MAX), key_of(1)), 1},
      {"str equal", QVI_ghash_str_compare("abc", "abc"), 0},
      {"str lower", QVI_ghash_str_compare("abc", "abd"), -1},
      {"str prefix first", QVI_ghash_str_compare("ab", "abc"), -1},
      {"str far apart is still 1", QVI_ghash_str_compare("z", "A"), 1},
      {"str bytes unsigned", QVI_ghash_str_compare("\xff", "a"), 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.got, row.expected);
  }
}

// The mixed hash chooses the bucket, and equality is still decided by the pointer comparison. Key
// 0 is a null pointer and must work like the others; values start at 1 so that a null result means
// the key was not found.
TEST(GHashInt, IntegerKeysThroughTheMix)
{
  GHash *gh = QVI_ghash_create(QVI_ghash_int_hash, QVI_ghash_ptr_compare, "GHashInt test");
  for (uintptr_t k = 0; k < 2000; k++) {
    QVI_ghash_insert(gh, key_of(k), key_of(k + 1));
  }
  for (uintptr_t k = 0; k < 2000; k++) {
    ASSERT_EQ(QVI_ghash_lookup(gh, key_of(k)), key_of(k + 1));
  }
  EXPECT_EQ(QVI_ghash_haskey(gh, key_of(2000)), 0);
  EXPECT_EQ(QVI_ghash_size(gh), 2000u);
  QVI_ghash_delete(gh, nullptr, nullptr);
}

TEST(GHashMemory, TableLivesInGuardedBlocksAndFreesThemAll)
{
  const size_t before = MEM_blocks_in_use();
  GHash *gh = QVI_ghash_create(QVI_ghash_ptr_hash, QVI_ghash_ptr_compare, "GHashMemory test");
  EXPECT_GT(MEM_blocks_in_use(), before);
  // 500 entries push the table through several sizes up to 1031 buckets. A bucket array left
  // behind by one of those steps would keep the final count above the starting one.
  for (uintptr_t k = 1; k <= 500; k++) {
    QVI_ghash_insert(gh, key_of(k), nullptr);
  }
  QVI_ghash_delete(gh, nullptr, nullptr);
  EXPECT_EQ(MEM_blocks_in_use(), before);
}
