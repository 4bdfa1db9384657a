/*
 * Checks that the instruction set can be chosen by name through an environment variable, and that
 * an unknown name is refused as a usage error. Names go through useSimdTargetNamed, so the
 * variable is set for one call only.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/failure.h"
#include "common/simd_target.h"

namespace {

// Sets the variable for one call and clears it again.
void useSimdTargetNamed(const std::string& name)
{
    setenv(simdTargetVariable, name.c_str(), 1);
    // Clears the variable on both paths; after a refused name it would otherwise stay set for
    // whatever runs next in the process.
    try {
        useSimdTargetFromEnvironment();
    } catch (...) {
        unsetenv(simdTargetVariable);
        throw;
    }
    unsetenv(simdTargetVariable);
}

}  // namespace

TEST(SimdTarget, EveryDispatchableSetCanBeChosenByName)
{
    const auto targets = dispatchableSimdTargets();
    // With an empty list the loop would check nothing and the test would still pass.
    ASSERT_FALSE(targets.empty());
    for (const auto target : targets) {
        EXPECT_NO_THROW(useSimdTargetNamed(simdTargetName(target))) << simdTargetName(target);
    }
    useSimdTarget(0);
    EXPECT_NO_THROW(useSimdTargetNamed(""));  // empty: the best set
}

TEST(SimdTarget, AnUnknownNameIsAUsageErrorNamingIt)
{
    try {
        useSimdTargetNamed("AVX9");
        FAIL() << "accepted";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.status(), exitUsage);
        // Stops at the parenthesis because the names listed after it depend on the build.
        EXPECT_NE(std::string(failure.what()).find("TESSALOID_SIMD_TARGET=AVX9 is not an instruction set of this build ("),
                  std::string::npos)
            << failure.what();
    }
}
