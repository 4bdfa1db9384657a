/*
 * Builds the markup lists and the landmark report from the same volumes and requires both to place
 * AC, PC and RP at the same millimetre positions. The report serves as the reference, so the test
 * covers agreement between the two outputs and not the correctness of the positions themselves.
 */
#include <gtest/gtest.h>

#include "estimate_fixture.h"
#include "imageio/nifti_world_frame.h"
#include "outputs/landmark_report.h"
#include "outputs/slicer_markups.h"

using nlohmann::json;

TEST(SlicerMarkups, OneListPerVolumeInWorldRas)
{
    const Matrix4 Tmsp = rigidTmsp(5, -10, 15, 2, -3, 4);
    // Subject: a NIfTI world frame (k to the left, i to anterior, j to superior); target: ANALYZE.
    const Affine4 voxelToWorld = {0.0, 0.0, -2.5, 30.0, 1.0, 0.0, 0.0, -40.0, 0.0, 1.2, 0.0, -60.0, 0.0, 0.0, 0.0, 1.0};
    // Both volumes share this estimate, so only their frames can make the positions differ.
    const VolumeEstimate estimate = handMadeEstimate(Tmsp);
    // The target's frame is derived from its orientation code and geometry, while the subject
    // brings its own matrix.
    const Affine4 codeFrame = widen(voxelToWorldOfCode(estimate.orientationCode, estimate.geometry));
    const std::vector<ReportedVolume> volumes = {{"target", "t.hdr", estimate, codeFrame, false},
                                                 {"subject", "s.nii.gz", estimate, voxelToWorld, true}};
    const json markups = slicerMarkups(volumes);
    const json report = landmarkReport(ReportedModel{}, {50.0, 15.0, 15.0}, volumes);
    // Indexing a const json array past its end is undefined, so sizes are asserted before elements
    // are read.
    ASSERT_EQ(markups["markups"].size(), 2u);
    for (std::size_t v = 0; v < 2; v++) {
        SCOPED_TRACE(volumes[v].role);
        const json& list = markups["markups"][v];
        EXPECT_EQ(list["type"], "Fiducial");
        EXPECT_EQ(list["coordinateSystem"], "RAS");
        EXPECT_EQ(list["coordinateUnits"], "mm");
        ASSERT_EQ(list["controlPoints"].size(), 3u);
        const char* labels[] = {"AC", "PC", "RP"};
        for (std::size_t n = 0; n < 3; n++) {
            SCOPED_TRACE(labels[n]);
            const json& point = list["controlPoints"][n];
            EXPECT_EQ(point["label"], labels[n]);
            EXPECT_EQ(point["description"], volumes[v].name);
            // The RAS-coded ANALYZE volume's world is its centred mm; the NIfTI one's its header's frame.
            const json& frames = report["volumes"][v]["landmarks"][labels[n]];
            // Volume 0 is compared in centred millimetres, volume 1 in its header's world frame.
            const std::vector<double> expected = frames[v == 0 ? "centredMm" : "worldRasMm"].get<std::vector<double>>();
            const std::vector<double> position = point["position"].get<std::vector<double>>();
            for (std::size_t axis = 0; axis < 3; axis++) {
                EXPECT_NEAR(position[axis], expected[axis], 1e-5);
            }
        }
    }
}
