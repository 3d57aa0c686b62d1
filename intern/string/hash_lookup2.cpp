#include "hash_lookup2.h"

/* Reversible mix of three 32-bit words, as published with lookup2. */
static inline void lookup2_mix(uint32_t &a, uint32_t &b, uint32_t &c)
{
  // clang-format off
  a -= b; a -= c; a ^= (c >> 13);
  b -= c; b -= a; b ^= (a << 8);
  c -= a; c -= b; c ^= (b >> 13);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 16);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 3);
  b -= c; b -= a; b ^= (a << 10);
  c -= a; c -= b; c ^= (b >> 15);
  // clang-format on
}

static inline uint32_t lookup2_word(const unsigned char *k)
{
  return uint32_t(k[0]) | (uint32_t(k[1]) << 8) | (uint32_t(k[2]) << 16) | (uint32_t(k[3]) << 24);
}

uint32_t hash_lookup2_bytes(const void *bytes, size_t length, uint32_t seed)
{
  const unsigned char *k = static_cast<const unsigned char *>(bytes);
  /* The golden ratio, an arbitrary value that keeps the state away from zero. */
  uint32_t a = 0x9e3779b9u;
  uint32_t b = 0x9e3779b9u;
  uint32_t c = seed;
  size_t len = length;

  while (len >= 12) {
    a += lookup2_word(k);
    b += lookup2_word(k + 4);
    c += lookup2_word(k + 8);
    lookup2_mix(a, b, c);
    k += 12;
    len -= 12;
  }

  /* The low byte of c is reserved for the length, so the tail's bytes 8..10 go one
   * byte higher. The length is added modulo 2^32, as in the published code. */
  c += uint32_t(length);
  switch (len) {
  case 11:
    c += uint32_t(k[10]) << 24;
    [[fallthrough]];
  case 10:
    c += uint32_t(k[9]) << 16;
    [[fallthrough]];
  case 9:
    c += uint32_t(k[8]) << 8;
    [[fallthrough]];
  case 8:
    b += uint32_t(k[7]) << 24;
    [[fallthrough]];
  case 7:
    b += uint32_t(k[6]) << 16;
    [[fallthrough]];
  case 6:
    b += uint32_t(k[5]) << 8;
    [[fallthrough]];
  case 5:
    b += k[4];
    [[fallthrough]];
  case 4:
    a += uint32_t(k[3]) << 24;
    [[fallthrough]];
  case 3:
    a += uint32_t(k[2]) << 16;
    [[fallthrough]];
  case 2:
    a += uint32_t(k[1]) << 8;
    [[fallthrough]];
  case 1:
    a += k[0];
    break;
  default:
    break;
  }
  lookup2_mix(a, b, c);
  return c;
}
