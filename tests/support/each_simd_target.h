// Runs a check once under every instruction set the SIMD kernels can dispatch to on this machine,
// naming the set in any failure, and leaves the kernels on the best set again. Include from a test
// file as "../support/each_simd_target.h".
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "common/simd_target.h"

template <class Check>
void forEachSimdTarget(Check check)
{
    for (const std::int64_t target : dispatchableSimdTargets()) {
        SCOPED_TRACE("instruction set " + simdTargetName(target));
        useSimdTarget(target);
        check();
    }
    useSimdTarget(0);
}
