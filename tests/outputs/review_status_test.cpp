/*
 * Checks how a confidence and its reasons become text and an exit status: reasons are joined with
 * semicolons, a one-line report adds the volume name and the value to two decimals, and the
 * results of a run together decide the status.
 */
#include "outputs/review_status.h"

#include <gtest/gtest.h>

#include "common/failure.h"

TEST(ReviewStatus, VerboseLineNamesTheVolumeAndEveryReason)
{
    EXPECT_EQ(joinedReasons({0.0, true, {"first", "second"}}), "first; second");
    EXPECT_EQ(joinedReasons({0.9, false, {}}), "");
    EXPECT_EQ(confidenceLine("head.nii", {0.934, false, {}}), "Confidence of head.nii: 0.93\n");
    EXPECT_EQ(confidenceLine("head.nii", {0.0, true, {"first", "second"}}),
              "Confidence of head.nii: 0.00, needs review: first; second\n");
}

TEST(ReviewStatus, StrictRunsEndWithStatusThreeWhenAnyResultNeedsReview)
{
    const Confidence fine{0.9, false, {}};
    // A list entry holds only a pointer to its confidence, so these two must outlive the calls.
    const Confidence flagged{0.0, true, {"AC-PC distance 10.7 mm is outside 23\u201332 mm"}};
    EXPECT_EQ(statusAfterReview(true, {{"t.hdr", &fine}, {"s.hdr", &fine}}, false), exitSuccess);
    EXPECT_EQ(statusAfterReview(false, {{"t.hdr", &fine}, {"s.hdr", &flagged}}, false), exitSuccess);
    testing::internal::CaptureStderr();
    EXPECT_EQ(statusAfterReview(true, {{"t.hdr", &fine}, {"s.hdr", &flagged}}, false), exitNeedsReview);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Confidence of s.hdr: 0.00, needs review: AC-PC distance 10.7 mm is outside 23\u201332 mm\n");
    testing::internal::CaptureStderr();
    // The last argument silences the stderr line but leaves the status as it was.
    EXPECT_EQ(statusAfterReview(true, {{"s.hdr", &flagged}}, true), exitNeedsReview);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
