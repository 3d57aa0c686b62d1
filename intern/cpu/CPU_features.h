/* The processor's instruction set: the one place that tests the target for x86 and its vector
 * extensions. Code with a variant for a feature tests the CPU_* macros below instead of the
 * compiler's, and asks at run time before calling a variant the build target does not imply. */
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
/* Functions may be built for AVX2 (CPU_TARGET_AVX2, CPU_TARGET_AVX2_FMA with fused
 * multiply-add, or CPU_TARGET_AVX2_BMI with the bit counts of BMI1 and LZCNT, whose leading
 * zero count takes one cycle where bsr takes several) and chosen with CPU_has_avx2(),
 * CPU_has_avx2_fma() or CPU_has_avx2_bmi(). */
#  define CPU_AVX2_VARIANTS 1
#  define CPU_TARGET_AVX2 __attribute__((target("avx2")))
#  define CPU_TARGET_AVX2_FMA __attribute__((target("avx2,fma")))
#  define CPU_TARGET_AVX2_BMI __attribute__((target("avx2,bmi,lzcnt")))
#  include <cpuid.h>
#  include <immintrin.h>
#else
#  define CPU_AVX2_VARIANTS 0
#endif

#if defined(__SSE__)
#  define CPU_SSE 1
#  include <xmmintrin.h>
#else
#  define CPU_SSE 0
#endif

#if defined(__SSE2__)
#  define CPU_SSE2 1
#  include <emmintrin.h>
#else
#  define CPU_SSE2 0
#endif

/* Whether the running processor has AVX2 (and FMA); false where the build has no AVX2
 * variants. Asked of the processor once; thread-safe. */
inline bool CPU_has_avx2()
{
#if CPU_AVX2_VARIANTS
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
#else
  return false;
#endif
}

inline bool CPU_has_avx2_fma()
{
#if CPU_AVX2_VARIANTS
  static const bool avx2_fma = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return avx2_fma;
#else
  return false;
#endif
}

inline bool CPU_has_avx2_bmi()
{
#if CPU_AVX2_VARIANTS
  /* LZCNT by its CPUID bit (leaf 0x80000001, ECX bit 5): clang's __builtin_cpu_supports has no
   * name for it. */
  static const bool avx2_bmi = [] {
    unsigned a, b, c, d;
    const bool lzcnt = __get_cpuid(0x80000001u, &a, &b, &c, &d) && ((c >> 5) & 1u);
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && lzcnt;
  }();
  return avx2_bmi;
#else
  return false;
#endif
}

/* A hint to the processor inside a spin-wait loop; nothing where it has none. */
inline void CPU_pause()
{
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}
