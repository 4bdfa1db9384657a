#include "landmarks/finish_from_landmarks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/failure.h"
#include "landmarks/acpc_transform.h"
#include "linalg/matrix.h"

namespace {

VolumeEstimate estimateWith(const LandmarkPoint& ac, const LandmarkPoint& pc, const LandmarkPoint& rp)
{
    VolumeEstimate estimate;
    estimate.tmspLevelled = identity4();
    estimate.ac = ac;
    estimate.pc = pc;
    estimate.rp = rp;
    return estimate;
}

// The image of a mid-sagittal point under a 4x4 matrix.
LandmarkPoint mapped(const Matrix4& m, const LandmarkPoint& p)
{
    LandmarkPoint out{};
    for (int row = 0; row < 4; row++) {
        out[row] = m[row * 4] * p[0] + m[row * 4 + 1] * p[1] + m[row * 4 + 2] * p[2] + m[row * 4 + 3] * p[3];
    }
    return out;
}

// An AC and PC off the plane and tilted across it end on the levelled plane z = 0, and the AC-PC
// transformation takes the AC to the origin's side along -x and the PC along +x, both on y = 0.
TEST(FinishFromLandmarks, LevelsThePlaneThroughTheLandmarksAndPutsTheAcpcLineOnX)
{
    const LandmarkPoint ac{-12.0f, 2.0f, 1.5f, 1.0f};
    const LandmarkPoint pc{14.0f, 4.0f, -2.0f, 1.0f};
    const LandmarkPoint rp{1.0f, -40.0f, 0.5f, 1.0f};
    VolumeEstimate estimate = estimateWith(ac, pc, rp);
    finishFromLandmarks(estimate, "head.nii", {"found in", ""});
    EXPECT_NEAR(estimate.ac[2], 0.0f, 1e-4f);
    EXPECT_NEAR(estimate.pc[2], 0.0f, 1e-4f);
    // acpc maps the volume's centred mm; with an identity plane frame the landmarks given are such points.
    const LandmarkPoint acInAcpc = mapped(estimate.acpc, ac);
    const LandmarkPoint pcInAcpc = mapped(estimate.acpc, pc);
    const float distance = std::hypot(pc[0] - ac[0], pc[1] - ac[1], pc[2] - ac[2]);
    EXPECT_NEAR(acInAcpc[0], -distance / 2.0f, 1e-3f);
    EXPECT_NEAR(pcInAcpc[0], distance / 2.0f, 1e-3f);
    EXPECT_NEAR(acInAcpc[1], 0.0f, 1e-3f);
    EXPECT_NEAR(pcInAcpc[1], 0.0f, 1e-3f);
    EXPECT_NEAR(acInAcpc[2], 0.0f, 1e-3f);
    EXPECT_NEAR(pcInAcpc[2], 0.0f, 1e-3f);
    // The RP, off the AC-PC line, goes through the same levelling as the AC and PC: a turn or shift that
    // left it out would put it elsewhere than the levelled frame puts the point given.
    const LandmarkPoint rpLevelled = mapped(estimate.tmspLevelled, rp);
    for (int axis = 0; axis < 3; axis++) {
        EXPECT_NEAR(estimate.rp[axis], rpLevelled[axis], 1e-4f) << "axis " << axis;
    }
    // And it keeps its distances to the AC and PC.
    const auto distanceTo = [](const LandmarkPoint& a, const LandmarkPoint& b) {
        return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
    };
    EXPECT_NEAR(distanceTo(estimate.rp, estimate.ac), distanceTo(rp, ac), 1e-3f);
    EXPECT_NEAR(distanceTo(estimate.rp, estimate.pc), distanceTo(rp, pc), 1e-3f);
}

// Each caller's words: detected landmarks are "found in" the volume, corrected ones "given for" it.
TEST(FinishFromLandmarks, CoincidentLandmarksAreRefusedInTheCallersWords)
{
    struct Case {
        LandmarkProvenance provenance;
        std::string message;
    };
    const Case cases[] = {
        {{"found in", ""},
         "\nError: the AC and PC found in head.nii coincide in the mid-sagittal plane, so the AC-PC line has no "
         "direction.\n\n"},
        {{"given for", " from the given AC and PC"},
         "\nError: the AC and PC given for head.nii coincide in the mid-sagittal plane, so the AC-PC line has no "
         "direction.\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.provenance.landmarks);
        VolumeEstimate estimate = estimateWith({3.0f, 4.0f, 2.0f, 1.0f}, {3.0f, 4.0f, 2.0f, 1.0f}, {0, -40, 0, 1});
        try {
            finishFromLandmarks(estimate, "head.nii", c.provenance);
            ADD_FAILURE() << "accepted";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.status(), exitFailure);
            EXPECT_EQ(std::string(failure.what()), c.message);
        }
    }
}

}  // namespace
