/* The process-wide MT19937 Mersenne twister (Matsumoto and Nishimura, ACM TOMACS 8(1), 1998)
 * with the original multiplicative seeding. It has one state and no lock: call it from the
 * main thread only. */
#pragma once

#include <cstdint>

/* Restarts the sequence; every seed, 0 included, is accepted (0 yields only zeros). */
void MT_random_seed(uint32_t seed);
/* Next value; a generator that was never seeded starts as if seeded with 4357. */
uint32_t MT_random_uint32();
