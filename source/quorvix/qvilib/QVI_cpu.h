/* The processor's instruction set: the one place that tests the target for x86 and its vector
 * extensions. Code with a variant for a feature tests the QVI_CPU_* macros below instead of the
 * compiler's, and asks at run time before calling a variant the build target does not imply. */
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
/* Functions may be built for AVX2 (QVI_TARGET_AVX2) and chosen with QVI_cpu_has_avx2(). */
#  define QVI_CPU_AVX2_VARIANTS 1
#  define QVI_TARGET_AVX2 __attribute__((target("avx2")))
#  include <immintrin.h>
#else
#  define QVI_CPU_AVX2_VARIANTS 0
#endif

#if defined(__SSE__)
#  define QVI_CPU_SSE 1
#  include <xmmintrin.h>
#else
#  define QVI_CPU_SSE 0
#endif

#if defined(__SSE2__)
#  define QVI_CPU_SSE2 1
#  include <emmintrin.h>
#else
#  define QVI_CPU_SSE2 0
#endif

/* Whether the running processor has AVX2; false where the build has no AVX2 variants. Asked of
 * the processor once; thread-safe. */
inline bool QVI_cpu_has_avx2()
{
#if QVI_CPU_AVX2_VARIANTS
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
#else
  return false;
#endif
}

/* A hint to the processor inside a spin-wait loop; nothing where it has none. */
inline void QVI_cpu_pause()
{
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}
