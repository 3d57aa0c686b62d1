/* The processor's instruction set under the foundation library's names: the tests themselves
 * live in intern/cpu, below the solvers that need them too. */
#pragma once

#include "CPU_features.h"

#define QVI_CPU_AVX2_VARIANTS CPU_AVX2_VARIANTS
#define QVI_CPU_SSE CPU_SSE
#define QVI_CPU_SSE2 CPU_SSE2
#if CPU_AVX2_VARIANTS
#  define QVI_TARGET_AVX2 CPU_TARGET_AVX2
#  define QVI_TARGET_AVX2_BMI CPU_TARGET_AVX2_BMI
#endif

inline bool QVI_cpu_has_avx2()
{
  return CPU_has_avx2();
}

inline bool QVI_cpu_has_avx2_bmi()
{
  return CPU_has_avx2_bmi();
}

inline void QVI_cpu_pause()
{
  CPU_pause();
}
