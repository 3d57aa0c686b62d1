#include "QVI_rand.h"

#include "QVI_noise.h"

#include "MEM_guardedalloc.h"

#include <cstring>

/* Constants of the POSIX drand48 family (IEEE Std 1003.1, "drand48"). */
static constexpr uint64_t QVI_RAND_MULTIPLIER = 0x5DEECE66DULL;
static constexpr uint64_t QVI_RAND_ADDEND = 0xB;
static constexpr uint64_t QVI_RAND_MASK = 0xFFFFFFFFFFFFULL;
static constexpr uint64_t QVI_RAND_SEED_LOW = 0x330E;
static constexpr double QVI_RAND_SCALE = 1.0 / 2147483648.0;

static inline uint64_t qvi_rand_seeded(unsigned int seed)
{
  return (uint64_t(seed) << 16) | QVI_RAND_SEED_LOW;
}

static inline int qvi_rand_step(uint64_t *x)
{
  *x = (*x * QVI_RAND_MULTIPLIER + QVI_RAND_ADDEND) & QVI_RAND_MASK;
  return int(*x >> 17);
}

/* Three rounds of seed + table[seed & 255], each passed through one draw, decorrelate
 * neighbouring seeds; all sums wrap in 32 bits. */
static uint64_t qvi_rand_seeded_hashed(unsigned int seed)
{
  uint64_t x = qvi_rand_seeded(seed + QVI_noise_hash[seed & 255]);
  unsigned int r = unsigned(qvi_rand_step(&x));
  x = qvi_rand_seeded(r + QVI_noise_hash[r & 255]);
  r = unsigned(qvi_rand_step(&x));
  return qvi_rand_seeded(r + QVI_noise_hash[r & 255]);
}

RNG *QVI_rng_create(unsigned int seed)
{
  RNG *rng = MEM_calloc_struct<RNG>("rng");
  if (rng != nullptr) {
    rng->X = qvi_rand_seeded(seed);
  }
  return rng;
}

void QVI_rng_free(RNG *rng)
{
  if (rng != nullptr) {
    MEM_free_block(rng);
  }
}

void QVI_rng_seed_hashed(RNG *rng, unsigned int seed)
{
  rng->X = qvi_rand_seeded_hashed(seed);
}

int QVI_rng_int(RNG *rng)
{
  return qvi_rand_step(&rng->X);
}

double QVI_rng_double(RNG *rng)
{
  return double(qvi_rand_step(&rng->X)) * QVI_RAND_SCALE;
}

float QVI_rng_float(RNG *rng)
{
  return float(QVI_rng_double(rng));
}

void QVI_rng_skip(RNG *rng, int n)
{
  for (int i = 0; i < n; i++) {
    qvi_rand_step(&rng->X);
  }
}

/* Exchanges two elements in pieces through a stack buffer, so no element size can fail. */
static void qvi_swap_bytes(unsigned char *a, unsigned char *b, size_t size)
{
  unsigned char tmp[64];
  while (size > 0) {
    const size_t n = size < sizeof(tmp) ? size : sizeof(tmp);
    memcpy(tmp, a, n);
    memcpy(a, b, n);
    memcpy(b, tmp, n);
    a += n;
    b += n;
    size -= n;
  }
}

/* j is drawn over the whole count rather than 0..i: not a uniform permutation, but stored
 * documents depend on the exact order this gives. */
void QVI_rng_shuffle(RNG *rng, void *data, size_t elem_size, int count)
{
  if (data == nullptr || count < 2) {
    return;
  }
  unsigned char *bytes = static_cast<unsigned char *>(data);
  for (int i = count - 1; i > 0; i--) {
    const int j = QVI_rng_int(rng) % count;
    if (i != j) {
      qvi_swap_bytes(bytes + size_t(i) * elem_size, bytes + size_t(j) * elem_size, elem_size);
    }
  }
}

/* ---- Program-wide and per-thread states ---- */

static RNG qvi_rand_global = {0};

/* One cache line per slot, so threads drawing side by side do not share lines. */
struct alignas(64) QVIRandThreadSlot {
  RNG rng;
};
static QVIRandThreadSlot qvi_rand_threads[QVI_RAND_THREAD_SLOTS];

static inline RNG *qvi_rand_thread_slot(int slot)
{
  if (unsigned(slot) >= unsigned(QVI_RAND_THREAD_SLOTS)) {
    slot = 0;
  }
  return &qvi_rand_threads[slot].rng;
}

void QVI_rand_global_seed(unsigned int seed)
{
  qvi_rand_global.X = qvi_rand_seeded(seed);
}

void QVI_rand_global_seed_hashed(unsigned int seed)
{
  QVI_rng_seed_hashed(&qvi_rand_global, seed);
}

int QVI_rand_global_int(void)
{
  return QVI_rng_int(&qvi_rand_global);
}

double QVI_rand_global_double(void)
{
  return QVI_rng_double(&qvi_rand_global);
}

float QVI_rand_global_float(void)
{
  return QVI_rng_float(&qvi_rand_global);
}

void QVI_array_shuffle_seeded(void *data, size_t elem_size, int count, unsigned int seed)
{
  RNG rng = {qvi_rand_seeded(seed)};
  QVI_rng_shuffle(&rng, data, elem_size, count);
}

void QVI_thread_rand_seed(int slot, unsigned int seed)
{
  QVI_rng_seed_hashed(qvi_rand_thread_slot(slot), seed);
}

float QVI_thread_rand_float(int slot)
{
  return QVI_rng_float(qvi_rand_thread_slot(slot));
}
