/*
 * Checks that text and file steps made by a deferring thread are held in an OutputDeferral and
 * come out only when replay is called. A DeferredOutputScope ties the current thread to a deferral
 * for as long as the scope lives; printOut and deferOutput then record into it. Without a scope,
 * printOut prints at once. The tests capture stdout around the printing or the replay and compare
 * the characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/deferred_output.h"
#include "common/failure.h"

namespace {

// Takes a plain function pointer, so only lambdas without captures fit. The flush moves text from
// stdio's buffer to the captured stream before it is read back.
std::string printedBy(void (*work)())
{
    testing::internal::CaptureStdout();
    work();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(DeferredOutput, PrintsAtOnceOnAThreadThatDoesNotDefer)
{
    EXPECT_FALSE(outputDeferred());
    EXPECT_EQ(printedBy([] { printOut("\n\tMatrix size = %d x %d x %d (voxels)", 181, 217, 181); }),
              "\n\tMatrix size = 181 x 217 x 181 (voxels)");
}

// Text and file steps of a deferring thread come out on replay only, in the order they were made,
// with the same characters printf would have printed.
TEST(DeferredOutput, ReplaysTextAndStepsInTheirOrder)
{
    struct Row {
        const char* format;
        double value;
        const char* expected;
    };
    // The last row's value is a placeholder: the worker passes an empty string for "%s", checking
    // that an empty result is replayed as nothing.
    const std::vector<Row> rows = {
        {"\n\tVoxel size = %8.6f", 0.9, "\n\tVoxel size = 0.900000"},
        {"%g", 1e-300, "1e-300"},
        {"%s", 0.0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        // Declared outside the thread because it is replayed after the worker and its scope have
        // ended.
        OutputDeferral deferral;
        std::vector<std::string> steps;
        std::string printedMeanwhile;
        std::thread worker([&] {
            DeferredOutputScope scope(deferral);
            EXPECT_TRUE(outputDeferred());
            printOut("first ");
            deferOutput([&steps] { steps.push_back("file"); });
            // printf-style formatting reads a pointer for %s; passing the double there would be
            // undefined behaviour.
            if (std::string(row.format) == "%s") {
                printOut(row.format, "");
            } else {
                printOut(row.format, row.value);
            }
        });
        testing::internal::CaptureStdout();
        // Joining ends the recording, so this thread can read steps and replay the deferral
        // without racing the worker.
        worker.join();
        std::fflush(stdout);
        printedMeanwhile = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printedMeanwhile, "");
        EXPECT_TRUE(steps.empty());

        testing::internal::CaptureStdout();
        deferral.replay();
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("first ") + row.expected);
        EXPECT_EQ(steps, std::vector<std::string>{"file"});
    }
}

// A step that fails ends the replay there: what came after it is never printed, as a run that failed
// at that step never went on.
TEST(DeferredOutput, AFailingStepEndsTheReplay)
{
    OutputDeferral deferral;
    {
        DeferredOutputScope scope(deferral);
        printOut("before\n");
        // The step only throws when replay runs it; recording it must not fail, and "after" is
        // still recorded behind it.
        deferOutput([] { throw Failure("\nError: could not write x.img, aborting ...\n", exitFailure); });
        printOut("after\n");
    }
    // The inner braces have ended the scope, so the replay below prints straight to stdout instead
    // of deferring again.
    EXPECT_FALSE(outputDeferred());
    testing::internal::CaptureStdout();
    EXPECT_THROW(deferral.replay(), Failure);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "before\n");
}

TEST(DeferredOutput, ScopesNestAndRestoreTheThreadsDeferral)
{
    OutputDeferral outer;
    OutputDeferral inner;
    {
        DeferredOutputScope outerScope(outer);
        {
            DeferredOutputScope innerScope(inner);
            // Goes to the innermost deferral only. Once innerScope ends, the outer deferral is in
            // force again and receives the next text.
            printOut("inner");
        }
        printOut("outer");
    }
    EXPECT_FALSE(outputDeferred());
    testing::internal::CaptureStdout();
    outer.replay();
    inner.replay();
    std::fflush(stdout);
    // "inner" was recorded first but comes out last: the order across deferrals follows the replay
    // calls, not the time of recording.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "outerinner");
}
