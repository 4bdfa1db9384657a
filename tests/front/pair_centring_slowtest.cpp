/*
 * Runs estimateTargetAndSubject with refine set on the plain sample head as target and a moved,
 * resampled copy as subject, then checks the centring outcome reported for the AC and the PC of
 * both volumes. The rows vary the subject's voxels, and the two points of a volume must report the
 * same outcome.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

#include "../support/sample_heads.h"
#include "front/volume_pair_estimation.h"
#include "landmarks/model_file.h"

namespace {

// With -refine the two volumes of a pair have their AC and PC placed alike: both at their bundles'
// centres, or, when one volume's voxels are too coarse to show the bundles, both where the model's
// templates put them.
TEST(PairCentring, BothVolumesOrNeitherGoToTheBundlesCentres)
{
    struct Case {
        const char* what;
        std::string name;
        std::string move;
        // Has to repeat the --code given inside move, because it is passed on as the subject's
        // orientation.
        std::string code;
        // In a pair held back, the two outcomes differ: the coarse subject reports voxelsTooCoarse
        // as the cause, while the target reports keptForThePair.
        CentringOutcome target;
        CentringOutcome subject;
    };
    // The last two rows share rotation, shift and code but differ in seed and voxels: 1 x 1 x 3 mm
    // against 1.2 mm on each side.
    const Case cases[] = {
        {"3 mm slices along the plane's anterior axis", "pair-colin-psr-3mm",
         "--source colin --seed 41 --rotate 5 -4 6 --shift 3 -2 4 --code PSR --voxel 3 1 1", "PSR",
         CentringOutcome::keptForThePair, CentringOutcome::voxelsTooCoarse},
        {"3 mm slices across the plane", "pair-colin-pil-3mm",
         "--source colin --seed 42 --rotate -6 3 5 --shift -2 4 1 --code PIL --voxel 1 1 3", "PIL",
         CentringOutcome::keptForThePair, CentringOutcome::voxelsTooCoarse},
        {"1.2 mm voxels", "pair-colin-pil-1.2mm",
         "--source colin --seed 43 --rotate -6 3 5 --shift -2 4 1 --code PIL --voxel 1.2 1.2 1.2", "PIL",
         CentringOutcome::centred, CentringOutcome::centred},
    };
    const LandmarkModel model = readLandmarkModel(std::string(TESSALOID_SOURCE_DIR) + "/models/T1acpc.mdl");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        RunSettings settings;
        settings.target = sampleHead("colin") + ".hdr";
        settings.targetOrientation = "RAS";
        settings.subject = sampleMovedHead(row.name, row.move) + ".hdr";
        settings.subjectOrientation = row.code;
        settings.refine = true;
        const std::array<VolumeRun, 2> runs = estimateTargetAndSubject(settings, model);
        // Ends the test before the estimates of a failed run are read.
        ASSERT_FALSE(runs[0].failure || runs[1].failure);
        for (const auto& [run, outcome] : {std::pair{&runs[0], row.target}, std::pair{&runs[1], row.subject}}) {
            // Both centrings must be present before their outcomes are read through them.
            ASSERT_TRUE(run->estimate.acCentring && run->estimate.pcCentring);
            EXPECT_EQ(run->estimate.acCentring->outcome, outcome);
            EXPECT_EQ(run->estimate.pcCentring->outcome, outcome);
        }
    }
}

}  // namespace
