/* Reproducible pseudo-random numbers: the 48-bit linear congruential generator of POSIX
 * drand48 (X = X * 0x5DEECE66D + 11 mod 2^48; draws are X >> 17), in an allocated record, in one
 * program-wide state or in one of 64 per-thread slots. Stored documents keep seeds, so sequences
 * are identical across runs and machines. Nothing here takes a lock: a record belongs to one user,
 * the program-wide state to the main thread, and each worker thread to its own slot. */
#pragma once

#include <cstddef>
#include <cstdint>

/* Slots of the per-thread states; a slot outside 0..63 means slot 0. */
#define QVI_RAND_THREAD_SLOTS 64

struct RNG {
  uint64_t X; /* only the low 48 bits are used */
};

/* New generator seeded with seed (same sequence as srand48(seed)); null when memory runs out.
 * Free with QVI_rng_free. */
RNG *QVI_rng_create(unsigned int seed);
/* Frees a generator made by QVI_rng_create; null: nothing. */
void QVI_rng_free(RNG *rng);
/* Reseeds through the table hash, so neighbouring seeds give unrelated sequences. */
void QVI_rng_seed_hashed(RNG *rng, unsigned int seed);
/* One step; the non-negative 31-bit integer (0..2147483647). */
int QVI_rng_int(RNG *rng);
/* One step; the integer times 2^-31, in [0, 1). */
double QVI_rng_double(RNG *rng);
/* One step; the double draw rounded to float, in [0, 1] (the largest draw rounds to 1.0f). */
float QVI_rng_float(RNG *rng);
/* n steps; nothing for n <= 0. */
void QVI_rng_skip(RNG *rng, int n);
/* Shuffles count elements of elem_size bytes in place, drawing exactly count - 1 integers.
 * A count below 2 or a null data draws nothing and changes nothing. */
void QVI_rng_shuffle(RNG *rng, void *data, size_t elem_size, int count);

/* The program-wide state (main thread only); zero until seeded. */
void QVI_rand_global_seed(unsigned int seed);
void QVI_rand_global_seed_hashed(unsigned int seed);
int QVI_rand_global_int(void);
double QVI_rand_global_double(void);
float QVI_rand_global_float(void);

/* Shuffles with a private generator seeded plainly with seed; the program-wide state stays. */
void QVI_array_shuffle_seeded(void *data, size_t elem_size, int count, unsigned int seed);

/* Seeds a thread slot through the table hash; slot outside 0..63 seeds slot 0. */
void QVI_thread_rand_seed(int slot, unsigned int seed);
/* One step of a thread slot, the float draw; slot outside 0..63 draws from slot 0. Safe while
 * other threads draw from other slots. */
float QVI_thread_rand_float(int slot);
