/*
 * Checks the library's random generator draw for draw against glibc's lrand48, which serves as the
 * outside reference for plain seeding, hashed seeding and shuffling. glibc keeps one hidden
 * process-wide state, so each comparison first reseeds it and then takes draws from both sides in
 * step; one extra or missing draw shifts everything after it. The library's global generator and
 * thread slots also outlive a test, so the tests seed them before drawing. Individual generators
 * are held in an owning pointer, and some tests read or set their 48-bit state X directly.
 */
#include "QVI_rand.h"

#include "QVI_noise.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

namespace
{

// Returns a generator through the library's own free function instead of delete. unique_ptr does
// not call the deleter for a null pointer, so a failed create needs no special case.
struct RNGDeleter {
  void operator()(RNG *rng) const { QVI_rng_free(rng); }
};
using RNGPtr = std::unique_ptr<RNG, RNGDeleter>;

/* The state glibc's lrand48 continues from after the hashed seeding, rebuilt with glibc itself:
 * three rounds of srand48(seed + table[seed & 255]), the first two followed by one draw. */
void glibc_seed_hashed(unsigned int seed)
{
  // The index uses just the low byte, so seeds 0 and 256 read the same table entry. srand48 keeps
  // the low 32 bits of its argument, so widening to long changes nothing.
  srand48(long(seed + QVI_noise_hash[seed & 255]));
  unsigned int r = unsigned(lrand48());
  srand48(long(r + QVI_noise_hash[r & 255]));
  r = unsigned(lrand48());
  srand48(long(r + QVI_noise_hash[r & 255]));
}

/* Multiplicative inverse of the drand48 multiplier modulo 2^48 (Newton's iteration; each round
 * doubles the correct low bits), to build a state whose next draw is chosen. */
uint64_t inverse_multiplier()
{
  const uint64_t a = 0x5DEECE66DULL;
  uint64_t inv = a; /* correct to 3 bits for any odd a */
  // Unsigned overflow is harmless here, as the products are taken modulo 2^64. Correct bits grow
  // 3, 6, 12, 24, 48, so four rounds already suffice and six leave a margin.
  for (int i = 0; i < 6; i++) {
    inv *= 2 - a * inv;
  }
  return inv & 0xFFFFFFFFFFFFULL;
}

} // namespace

TEST(Rand, IntegersMatchGlibcLrand48)
{
  struct Row {
    const char *name;
    unsigned int seed;
  };
  const Row rows[] = {
      {"seed 0", 0u},
      {"seed 1", 1u},
      {"seed 31415926", 31415926u},
      {"top bit set", 0x80000001u},
      {"all ones", 0xFFFFFFFFu},
  };
  for (const Row &row : rows) {
    // Names the row in failure messages, since the assertions inside the loop look the same for
    // each seed.
    SCOPED_TRACE(row.name);
    RNGPtr rng(QVI_rng_create(row.seed));
    ASSERT_NE(rng, nullptr);
    srand48(long(row.seed));
    for (int i = 0; i < 2000; i++) {
      // ASSERT rather than EXPECT: once the two sequences part, the remaining draws would only
      // repeat the failure.
      ASSERT_EQ(QVI_rng_int(rng.get()), lrand48()) << "draw " << i;
    }
  }
}

TEST(Rand, SeedZeroFirstDrawWorkedByHand)
{
  /* (0x330E * 0x5DEECE66D + 11) mod 2^48 = 0x2BBB62DC5101, and >> 17 gives 366850414. */
  RNGPtr rng(QVI_rng_create(0));
  EXPECT_EQ(QVI_rng_int(rng.get()), 366850414);
  // The draw drops the low 17 bits of the state, so comparing X also checks the bits that the
  // returned integer hides.
  EXPECT_EQ(rng->X, 0x2BBB62DC5101ULL);
}

TEST(Rand, DoubleAndFloatUseThe31BitDraw)
{
  // Two generators with one seed, because each call advances its state: the double and the float
  // of a round must both come from the same draw as lrand48.
  RNGPtr a(QVI_rng_create(7));
  RNGPtr b(QVI_rng_create(7));
  srand48(7);
  for (int i = 0; i < 500; i++) {
    // The divisor is 2^31, one more than the largest draw, so the quotient stays below 1.
    const double expected = double(lrand48()) / 2147483648.0;
    const double d = QVI_rng_double(a.get());
    EXPECT_EQ(d, expected);
    EXPECT_EQ(QVI_rng_float(b.get()), float(expected));
    EXPECT_LT(d, 1.0);
  }
}

// 2147483647 / 2^31 is 1 - 2^-31. A double holds that exactly, but a float has 24 significant bits
// and rounds it up to 1.0f, so callers of the float version must expect 1 itself.
TEST(Rand, LargestDrawIsOneAsFloatButBelowOneAsDouble)
{
  /* A state whose next step yields 2147483647: invert one step from a target state. */
  const uint64_t target = (uint64_t(2147483647) << 17) | 0x1234;
  const uint64_t mask = 0xFFFFFFFFFFFFULL;
  // A step is X * a + 11 modulo 2^48, so it is undone by subtracting 11 first and then multiplying
  // by the inverse. The low bits 0x1234 in the target are arbitrary, as the shift by 17 discards
  // them.
  const uint64_t before = ((target - 11) * inverse_multiplier()) & mask;

  RNG rng = {before};
  EXPECT_EQ(QVI_rng_int(&rng), 2147483647);
  // Each draw moves the state on, so it is put back before the next kind of draw is tried.
  rng.X = before;
  EXPECT_EQ(QVI_rng_float(&rng), 1.0f);
  rng.X = before;
  EXPECT_LT(QVI_rng_double(&rng), 1.0);
}

TEST(Rand, SkipEqualsThatManyDraws)
{
  struct Row {
    const char *name;
    int skip;
    int draws; /* expected steps */
  };
  const Row rows[] = {
      {"three", 3, 3},
      {"zero", 0, 0},
      {"negative", -5, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    RNGPtr skipped(QVI_rng_create(99));
    RNGPtr drawn(QVI_rng_create(99));
    // A negative count must behave like zero and leave the state as seeded.
    QVI_rng_skip(skipped.get(), row.skip);
    for (int i = 0; i < row.draws; i++) {
      QVI_rng_int(drawn.get());
    }
    EXPECT_EQ(skipped->X, drawn->X);
  }
}

TEST(Rand, HashedSeedingMatchesGlibcRounds)
{
  // 255 and 256 sit on either side of the wrap in the table index, which goes from 255 back to 0.
  for (unsigned int seed : {0u, 1u, 2u, 255u, 256u, 123456789u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(seed);
    RNGPtr rng(QVI_rng_create(0));
    QVI_rng_seed_hashed(rng.get(), seed);
    QVI_rand_global_seed_hashed(seed);
    glibc_seed_hashed(seed);
    for (int i = 0; i < 100; i++) {
      // Stored once because a second lrand48 call would advance the reference; both library
      // generators are held to this same value.
      const long expected = lrand48();
      ASSERT_EQ(QVI_rng_int(rng.get()), expected);
      ASSERT_EQ(QVI_rand_global_int(), expected);
    }
  }
}

TEST(Rand, NeighbouringHashedSeedsDiverge)
{
  RNGPtr a(QVI_rng_create(0));
  RNGPtr b(QVI_rng_create(0));
  QVI_rng_seed_hashed(a.get(), 1000);
  QVI_rng_seed_hashed(b.get(), 1001);
  int equal = 0;
  for (int i = 0; i < 64; i++) {
    equal += QVI_rng_int(a.get()) == QVI_rng_int(b.get());
  }
  EXPECT_EQ(equal, 0);
}

TEST(Rand, GlobalStateFollowsPlainSeeding)
{
  QVI_rand_global_seed(42);
  srand48(42);
  EXPECT_EQ(QVI_rand_global_int(), lrand48());
  EXPECT_EQ(QVI_rand_global_double(), double(lrand48()) / 2147483648.0);
  // Third draw since seeding: int, double and float each consume exactly one, so the order of
  // these three checks matters.
  EXPECT_EQ(QVI_rand_global_float(), float(double(lrand48()) / 2147483648.0));
}

TEST(Rand, ThreadSlotOutOfRangeUsesSlotZero)
{
  struct Row {
    const char *name;
    int slot;
  };
  // 64 is the first slot past the valid range 0..63.
  const Row rows[] = {{"slot 64", 64}, {"slot 70", 70}, {"negative slot", -3}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    RNGPtr reference(QVI_rng_create(0));
    QVI_rng_seed_hashed(reference.get(), 555);

    /* Seeding the stray slot seeds slot 0 ... */
    QVI_thread_rand_seed(row.slot, 555);
    EXPECT_EQ(QVI_thread_rand_float(0), QVI_rng_float(reference.get()));
    /* ... and drawing from it continues slot 0's sequence. */
    EXPECT_EQ(QVI_thread_rand_float(row.slot), QVI_rng_float(reference.get()));
    // Fails if the stray slot had drawn from a copy, because slot 0 would then be one draw behind
    // the reference.
    EXPECT_EQ(QVI_thread_rand_float(0), QVI_rng_float(reference.get()));
  }
}

TEST(Rand, ThreadSlotsAreIndependent)
{
  /* Every slot seeded alike and drawn concurrently gives the single-threaded sequence. */
  RNGPtr reference(QVI_rng_create(0));
  QVI_rng_seed_hashed(reference.get(), 2024);
  std::vector<float> expected(1000);
  for (float &v : expected) {
    v = QVI_rng_float(reference.get());
  }

  const int nthreads = 8;
  std::vector<std::vector<float>> drawn(nthreads, std::vector<float>(expected.size()));
  std::vector<std::thread> threads;
  for (int t = 0; t < nthreads; t++) {
    // t is captured by value since the loop changes it while threads run. Each thread writes its
    // own inner vector, and the outer one is fully sized beforehand, so nothing is reallocated
    // under them.
    threads.emplace_back([t, &drawn]() {
      const int slot = 56 + t; /* slots 56..63: the top of the range */
      QVI_thread_rand_seed(slot, 2024);
      for (float &v : drawn[t]) {
        v = QVI_thread_rand_float(slot);
      }
    });
  }
  // All threads must be joined before their results are read, and before drawn is destroyed.
  for (std::thread &thread : threads) {
    thread.join();
  }
  for (int t = 0; t < nthreads; t++) {
    EXPECT_EQ(drawn[t], expected) << "thread " << t;
  }
}

namespace
{

/* An element bigger than the 64-byte piece the shuffle swaps at a time, tagged by its first int. */
struct BigElement {
  int tag;
  // With a 4-byte int the element takes 100 bytes: one full 64-byte piece and a remainder of 36,
  // so both get exercised.
  unsigned char filler[96];
};

std::vector<int> glibc_shuffle_order(int count, unsigned int seed)
{
  std::vector<int> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  srand48(long(seed));
  for (int i = count - 1; i > 0; i--) {
    // The modulus is the whole count, not i + 1, so j may lie above i. The library's order depends
    // on this; the usual i + 1 would give different permutations from the same draws.
    const int j = int(lrand48() % count);
    std::swap(order[size_t(i)], order[size_t(j)]);
  }
  return order;
}

} // namespace

TEST(Rand, ShuffleFollowsDrawsOverTheWholeCount)
{
  struct Row {
    const char *name;
    int count;
    unsigned int seed;
  };
  const Row rows[] = {
      {"ten ints", 10, 3},
      {"two ints", 2, 8},
      {"hundred ints", 100, 31},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<int> data(static_cast<size_t>(row.count));
    std::iota(data.begin(), data.end(), 0);
    RNGPtr rng(QVI_rng_create(row.seed));
    QVI_rng_shuffle(rng.get(), data.data(), sizeof(int), row.count);
    // The data starts as 0, 1, 2, ..., so after the shuffle it is itself the order to compare.
    EXPECT_EQ(data, glibc_shuffle_order(row.count, row.seed));

    /* Exactly count - 1 draws were taken. */
    RNGPtr skipped(QVI_rng_create(row.seed));
    QVI_rng_skip(skipped.get(), row.count - 1);
    EXPECT_EQ(rng->X, skipped->X);
  }
}

TEST(Rand, ShuffleMovesWholeLargeElements)
{
  const int count = 12;
  std::vector<BigElement> data(count);
  for (int i = 0; i < count; i++) {
    data[size_t(i)].tag = i;
    for (unsigned char &c : data[size_t(i)].filler) {
      // Gives each element its own byte, from 1 for element 0 to 78 for element 11, so a filler
      // left behind by its tag shows up.
      c = (unsigned char)(i * 7 + 1);
    }
  }
  QVI_array_shuffle_seeded(data.data(), sizeof(BigElement), count, 77);
  const std::vector<int> order = glibc_shuffle_order(count, 77);
  for (int i = 0; i < count; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(data[size_t(i)].tag, order[size_t(i)]);
    for (unsigned char c : data[size_t(i)].filler) {
      ASSERT_EQ(c, (unsigned char)(order[size_t(i)] * 7 + 1));
    }
  }
}

TEST(Rand, ShuffleOfOneOrNoneDrawsNothing)
{
  struct Row {
    const char *name;
    int count;
  };
  const Row rows[] = {{"one", 1}, {"zero", 0}, {"negative", -4}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    int data[2] = {5, 6};
    RNGPtr rng(QVI_rng_create(11));
    // An unchanged state proves that no draw was taken, which unchanged data alone would not.
    const uint64_t before = rng->X;
    QVI_rng_shuffle(rng.get(), data, sizeof(int), row.count);
    EXPECT_EQ(rng->X, before);
    EXPECT_EQ(data[0], 5);
    EXPECT_EQ(data[1], 6);
  }
}

TEST(Rand, SeededShuffleLeavesGlobalStateAlone)
{
  QVI_rand_global_seed(5);
  const int first = QVI_rand_global_int();
  // Seeded again so that the next global draw should be the recorded one; any draw the shuffle
  // took from the global state would shift it.
  QVI_rand_global_seed(5);
  int data[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  QVI_array_shuffle_seeded(data, sizeof(int), 8, 1234);
  EXPECT_EQ(QVI_rand_global_int(), first);
}
