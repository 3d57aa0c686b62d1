/*
 * Implements the Mersenne Twister (MT19937), so equal seeds give equal sequences of 32-bit
 * numbers.
 */
#include "SCA_RandomSource.h"

SCA_RandomSource::SCA_RandomSource(int32_t seed)
{
  Reseed(seed);
}

void SCA_RandomSource::Reseed(int32_t seed)
{
  m_seed = seed;
  m_state[0] = uint32_t(seed);
  for (int i = 1; i < N; i++) {
    m_state[i] = 69069u * m_state[i - 1];
  }
  // Marks the state as used up, so the next Draw renews all N words before it returns one.
  m_index = N;
}

uint32_t SCA_RandomSource::Draw()
{
  constexpr int M = 397;
  constexpr uint32_t MATRIX_A = 0x9908b0dfu, UPPER = 0x80000000u, LOWER = 0x7fffffffu;
  if (m_index >= N) {
    for (int k = 0; k < N; k++) {
      // The state is renewed in place: later words are mixed with ones already renewed in this
      // pass, so the loop must run upwards.
      const uint32_t y = (m_state[k] & UPPER) | (m_state[(k + 1) % N] & LOWER);
      m_state[k] = m_state[(k + M) % N] ^ (y >> 1) ^ ((y & 1u) ? MATRIX_A : 0u);
    }
    m_index = 0;
  }
  uint32_t y = m_state[m_index++];
  y ^= (y >> 11);
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= (y >> 18);
  return y;
}
