// The AVX2 run kernel: the vector kernel with four doubles per register. This file alone is
// compiled for AVX2 (on x86-64); the render loop runs it only when the processor has it (see
// ToneRunKernels.cpp). Render thread only.
#include "engine/ToneRun.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#include "engine/ToneRunLanes.h"

namespace
{

struct Avx2
{
  typedef __m256d Double;
  typedef __m128i Int;
  static constexpr int kWidth = 4;

  static Double Splat(double v) { return _mm256_set1_pd(v); }
  static Double Load(const double* from) { return _mm256_load_pd(from); }
  static void Store(double* to, Double v) { _mm256_store_pd(to, v); }
  // cvttpd2dq and cvtdq2pd: the C++ conversions double to int (toward zero) and back.
  static Int Truncate(Double v) { return _mm256_cvttpd_epi32(v); }
  static Double ToDouble(Int v) { return _mm256_cvtepi32_pd(v); }
  // Four table samples, widened to double exactly (four loads: a gather is slower on some
  // processors). The positions are never negative.
  static Double Read(const float* table, Int at)
  {
    alignas(16) uint32_t lane[kWidth];
    _mm_store_si128(reinterpret_cast<__m128i*>(lane), at);
    return _mm256_cvtps_pd(_mm_setr_ps(table[lane[0]], table[lane[1]], table[lane[2]], table[lane[3]]));
  }
};

void RenderAvx2(ToneRun* run) { RenderVectorLanes<Avx2>(run); }

const ToneKernel kKernel{"avx2", RenderAvx2};

}  // namespace

const ToneKernel* const kAvx2ToneKernel = &kKernel;

#else

const ToneKernel* const kAvx2ToneKernel = nullptr;

#endif
