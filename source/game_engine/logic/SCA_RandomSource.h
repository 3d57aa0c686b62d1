/* The Mersenne Twister (MT19937, the first published seeding) shared by random sensors and
 * actuators and their replicas, by reference count. */
#pragma once

#include "GuardedAllocation.h"

#include <cstdint>

class SCA_RandomSource
{
public:
  GUARDED_CLASS_ALLOC("SCA_RandomSource")

  explicit SCA_RandomSource(int32_t seed);
  SCA_RandomSource(const SCA_RandomSource &) = delete;
  SCA_RandomSource &operator=(const SCA_RandomSource &) = delete;

  void Reseed(int32_t seed);
  uint32_t Draw();
  /* In [0, 1). */
  float DrawUnit() { return float(double(Draw()) * (1.0 / 4294967296.0)); }
  int32_t Seed() const { return m_seed; }

  SCA_RandomSource *AddReference()
  {
    m_refcount++;
    return this;
  }
  void ReleaseReference()
  {
    if (--m_refcount <= 0) {
      delete this;
    }
  }

private:
  static constexpr int N = 624;

  int m_refcount = 1;
  int32_t m_seed;
  /* Ahead of the state, so a draw reads one line of it more often than two. */
  int m_index = N;
  uint32_t m_state[N];
};
