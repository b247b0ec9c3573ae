// The AVX-512 run kernel: the vector kernel with eight doubles per register. This file alone is
// compiled for AVX-512 (on x86-64); the render loop runs it only when the processor has it (see
// ToneRunKernels.cpp). Render thread only.
#include "engine/ToneRun.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include "engine/ToneRunLanes.h"

namespace
{

// The compiler's own vector types and conversions, which AVX-512 has as single instructions
// (vcvttpd2dq, vcvtdq2pd, vcvtps2pd).
struct Avx512
{
  typedef double Double __attribute__((vector_size(64)));
  typedef int32_t Int __attribute__((vector_size(32)));
  typedef float Float __attribute__((vector_size(32)));
  static constexpr int kWidth = 8;

  // Every lane v itself: an addition to zero would turn -0.0 into +0.0.
  static Double Splat(double v) { return Double{v, v, v, v, v, v, v, v}; }
  static Double Load(const double* from)
  {
    Double v;
    __builtin_memcpy(&v, from, sizeof v);
    return v;
  }
  static void Store(double* to, Double v) { __builtin_memcpy(to, &v, sizeof v); }
  // The C++ conversions double to int (toward zero) and back.
  static Int Truncate(Double v) { return __builtin_convertvector(v, Int); }
  static Double ToDouble(Int v) { return __builtin_convertvector(v, Double); }
  // Eight table samples, widened to double exactly. The positions are never negative.
  static Double Read(const float* table, Int at)
  {
    Float tone;
    for (int j = 0; j < kWidth; ++j) tone[j] = table[static_cast<uint32_t>(at[j])];
    return __builtin_convertvector(tone, Double);
  }
};

void RenderAvx512(ToneRun* run) { RenderVectorLanes<Avx512>(run); }

const ToneKernel kKernel{"avx512", RenderAvx512};

}  // namespace

const ToneKernel* const kAvx512ToneKernel = &kKernel;

#else

const ToneKernel* const kAvx512ToneKernel = nullptr;

#endif
