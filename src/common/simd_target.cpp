#include "common/simd_target.h"

#include <cstdlib>

#include <hwy/targets.h>

#include "common/failure.h"

std::vector<std::int64_t> dispatchableSimdTargets()
{
    std::vector<std::int64_t> targets;
    for (std::int64_t left = hwy::SupportedTargets() & HWY_TARGETS; left != 0; left &= left - 1) {
        targets.push_back(left & -left);
    }
    return targets;
}

void useSimdTarget(std::int64_t target)
{
    hwy::SetSupportedTargetsForTest(target);
}

std::string simdTargetName(std::int64_t target)
{
    return hwy::TargetName(target);
}

void useSimdTargetFromEnvironment()
{
    const char* wanted = std::getenv(simdTargetVariable);
    if (wanted == nullptr || *wanted == '\0') {
        return;
    }
    // From the best set, so that an earlier choice does not hide the sets the processor has.
    useSimdTarget(0);
    // Which sets exist at all, so that a set the processor lacks gets its own message.
    std::string known;
    for (std::int64_t target = HWY_TARGETS; target != 0; target &= target - 1) {
        const std::int64_t bit = target & -target;
        if (simdTargetName(bit) == wanted) {
            for (std::int64_t usable : dispatchableSimdTargets()) {
                if (usable == bit) {
                    useSimdTarget(bit);
                    return;
                }
            }
            throw Failure("\nError: " + std::string(simdTargetVariable) + "=" + wanted +
                              ": this processor does not have that instruction set.\n\n",
                          exitUsage);
        }
        known += (known.empty() ? "" : ", ") + simdTargetName(bit);
    }
    throw Failure("\nError: " + std::string(simdTargetVariable) + "=" + wanted +
                      " is not an instruction set of this build (" + known + ").\n\n",
                  exitUsage);
}
