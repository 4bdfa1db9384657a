#include <gtest/gtest.h>

#include "landmarks/search_regions.h"
#include "train/landmark_frame.h"
#include "train/tail_constants.h"

namespace {

FramedLandmarks framed(Point3 rp, Point3 ac, Point3 pc)
{
    FramedLandmarks landmarks;
    landmarks.rp = rp;
    landmarks.ac = ac;
    landmarks.pc = pc;
    return landmarks;
}

}  // namespace

TEST(TailConstants, MeansOverVolumesInTheDetectorsConvention)
{
    // Volume 1: RP->PC along +x, so across is minus the AC's y offset from the RP.
    // Volume 2: RP->PC along +y (u = (0, 1), u turned by -90 degrees = (1, 0)): along = -10, across = 4.
    const std::vector<FramedLandmarks> volumes = {
        framed({0, 0, 1}, {-14, 2, 0}, {10, 0, 0}),
        framed({5, 5, 0}, {9, -5, 0}, {5, 15, 0}),
    };
    const model_file_tail tail = computeTailConstants(volumes);
    EXPECT_FLOAT_EQ(tail.PCoffset[0], 5.0f);  // (10 + 0) / 2
    EXPECT_FLOAT_EQ(tail.PCoffset[1], 5.0f);  // (0 + 10) / 2
    EXPECT_FLOAT_EQ(tail.ACalong, -12.0f);    // (-14 - 10) / 2
    EXPECT_FLOAT_EQ(tail.ACacross, 1.0f);     // (-2 + 4) / 2
    EXPECT_FLOAT_EQ(tail.RPcenter[0], 2.5f);
    EXPECT_FLOAT_EQ(tail.RPcenter[1], 2.5f);
}

TEST(TailConstants, InitialACOfOneVolumeReturnsItsAC)
{
    // With one training volume, the detector's initial AC from that volume's RP and PC is its own AC,
    // whatever the direction of the RP->PC line.
    const struct {
        Point3 rp, ac, pc;
    } rows[] = {
        {{0, 0, 0}, {-14, -1, 0}, {14, 1, 0}},
        {{-3, 20, 0}, {-20, 24, 0}, {9, 17, 0}},
        {{4, -2, 0}, {6, 12, 0}, {1, -15, 0}},
        {{0, 0, 0}, {-9, 9, 0}, {-6, -6, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.ac[0] << ", " << row.ac[1]);
        const model_file_tail tail = computeTailConstants({framed(row.rp, row.ac, row.pc)});
        EXPECT_FLOAT_EQ(tail.PCoffset[0], static_cast<float>(row.pc[0] - row.rp[0]));
        EXPECT_FLOAT_EQ(tail.PCoffset[1], static_cast<float>(row.pc[1] - row.rp[1]));
        float x = 0.0f;
        float y = 0.0f;
        initialAC(static_cast<float>(row.rp[0]), static_cast<float>(row.rp[1]), static_cast<float>(row.pc[0]),
                  static_cast<float>(row.pc[1]), x, y, tail.ACalong, tail.ACacross);
        EXPECT_NEAR(x, row.ac[0], 1e-4);
        EXPECT_NEAR(y, row.ac[1], 1e-4);
    }
}

TEST(ReferencePoint, RuleAlongAndAcrossTheAcpcLine)
{
    // AC -> PC runs along +x (posterior); u turned by -90 degrees is -y, toward superior in PIL space.
    const Point3 ac = {-14, 2, 0.5};
    const Point3 pc = {14, 2, 1.5};
    const struct {
        ReferencePointRule rule;
        Point3 expected;
    } rows[] = {
        {{0.5, 0.0}, {0, 2, 1.0}},
        {{0.0, 0.0}, ac},
        {{0.25, 10.0}, {-7, -8, 0.75}},
        {{0.5, -4.0}, {0, 6, 1.0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.rule.along << ", " << row.rule.across);
        const Point3 rp = referencePoint(ac, pc, row.rule);
        for (int axis = 0; axis < 3; axis++) {
            EXPECT_DOUBLE_EQ(rp[axis], row.expected[axis]);
        }
    }
}
