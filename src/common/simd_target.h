#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The SIMD kernels run on the best instruction set the processor has. The environment variable
// TESSALOID_SIMD_TARGET (AVX3, AVX2, SSE4, SSSE3, EMU128 or SCALAR) names another one instead, so
// that every set can be shown to give the same bytes. Every kernel gives the same bits as its scalar
// form under each of them.
inline constexpr const char* simdTargetVariable = "TESSALOID_SIMD_TARGET";

// Called once at the start of a program, before any kernel runs: the dispatch choice lives in the
// SIMD library for the whole process. Throws a Failure naming the value when it is not a known set or
// the processor does not have it.
void useSimdTargetFromEnvironment();

// The instruction sets this build can dispatch to on this processor, best first, for tests that run
// a kernel under each of them (only the one chosen while a choice is in force).
std::vector<std::int64_t> dispatchableSimdTargets();

// Makes the kernels use this one set (one of dispatchableSimdTargets), or the best again with 0.
void useSimdTarget(std::int64_t target);

std::string simdTargetName(std::int64_t target);
