/* MT19937 (Matsumoto and Nishimura, ACM TOMACS 8(1), 1998) with the seeding of its first
 * published version: each word is the previous one times 69069, Knuth's multiplier
 * (TAOCP vol. 2, 3rd ed., p. 106). */
#include "MT_random.h"

static constexpr int MT_N = 624;
static constexpr int MT_M = 397;
static constexpr uint32_t MT_MATRIX_A = 0x9908b0dfu;
static constexpr uint32_t MT_UPPER_MASK = 0x80000000u;
static constexpr uint32_t MT_LOWER_MASK = 0x7fffffffu;
/* Position of a generator that was never seeded. */
static constexpr int MT_UNSEEDED = MT_N + 1;

static uint32_t mt_words[MT_N];
static int mt_position = MT_UNSEEDED;

void MT_random_seed(uint32_t seed)
{
  mt_words[0] = seed;
  for (int i = 1; i < MT_N; i++) {
    mt_words[i] = mt_words[i - 1] * 69069u; /* unsigned: wraps modulo 2^32 */
  }
  mt_position = MT_N;
}

static uint32_t mt_twist(uint32_t upper, uint32_t lower, uint32_t far)
{
  const uint32_t y = (upper & MT_UPPER_MASK) | (lower & MT_LOWER_MASK);
  return far ^ (y >> 1) ^ ((y & 1u) ? MT_MATRIX_A : 0u);
}

/* Regenerates all words in place, word 0 to 623; the last one mixes with word 0, which
 * already holds its new value. */
static void mt_regenerate()
{
  int i = 0;
  for (; i < MT_N - MT_M; i++) {
    mt_words[i] = mt_twist(mt_words[i], mt_words[i + 1], mt_words[i + MT_M]);
  }
  for (; i < MT_N - 1; i++) {
    mt_words[i] = mt_twist(mt_words[i], mt_words[i + 1], mt_words[i + MT_M - MT_N]);
  }
  mt_words[MT_N - 1] = mt_twist(mt_words[MT_N - 1], mt_words[0], mt_words[MT_M - 1]);
}

uint32_t MT_random_uint32()
{
  if (mt_position >= MT_N) {
    if (mt_position == MT_UNSEEDED) {
      MT_random_seed(4357);
    }
    mt_regenerate();
    mt_position = 0;
  }
  uint32_t y = mt_words[mt_position++];
  /* Tempering; the shifted masks are the paper's b = 0x9d2c5680 and c = 0xefc60000. */
  y ^= y >> 11;
  y ^= (y & 0xff3a58adu) << 7;
  y ^= (y & 0xffffdf8cu) << 15;
  y ^= y >> 18;
  return y;
}
