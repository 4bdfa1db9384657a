#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#include "../support/landmark_truth.h"
#include "../support/sample_heads.h"
#include "imageio/input_volume.h"
#include "imageio/nifti_orientation.h"
#include "landmarks/acpc_estimation.h"
#include "landmarks/model_file.h"

namespace {

// The code of the same voxel axes with front and back, and left and right, swapped: the head read with
// it faces backwards, turned half a turn about the vertical, as in a header whose LPS axes were stored
// as RAS.
std::string facingBackwards(const std::string& code)
{
    const std::map<char, char> swapped = {{'R', 'L'}, {'L', 'R'}, {'A', 'P'}, {'P', 'A'}, {'S', 'S'}, {'I', 'I'}};
    std::string turned = code;
    for (char& axis : turned) {
        axis = swapped.at(axis);
    }
    return turned;
}

const std::string leftOutModel = std::string(TESSALOID_SOURCE_DIR) + "/tests/models/without-colin27.mdl";

}  // namespace

// Read with its own code, a moved Colin27 faces as its header says; read with front and back, and left and
// right, swapped (a proper turn, as LPS axes stored as RAS), its first search puts the landmarks on other
// structures, and the head turned half a turn finds them where the truth has them: the same landmarks in
// the volume, whichever way the header says the head faces.
TEST(HeaderFacing, AHeadFacingBackwardsInItsHeaderIsFoundTurned)
{
    const std::string stem = sampleMovedHead("refine-colin27-lpi",
                                             "--source Colin27 --seed 31 --rotate 8 -6 12 --shift 6 "
                                             "-4 5 --code LPI --noise 0.02 --bias 0.15");
    const LandmarkModel model = readLandmarkModel(leftOutModel);
    for (const std::string& code : {std::string("LPI"), facingBackwards("LPI")}) {
        SCOPED_TRACE(code);
        const InputVolume volume = readInputVolume(stem + ".hdr", code);
        const VolumeEstimate estimate = estimateAcpc(volume, model, defaultSearchRadii);
        const bool backwards = code != "LPI";
        EXPECT_EQ(estimate.headerFacesBackwards, backwards);
        // Which side is left cannot be told from the brain, so a head facing backwards asks for a look at
        // its header, with that as its only reason.
        EXPECT_EQ(estimate.confidence.needsReview, backwards);
        if (backwards) {
            ASSERT_EQ(estimate.confidence.reasons.size(), 1u);
            EXPECT_EQ(estimate.confidence.reasons[0].rfind("the head faces backwards in its header's frame", 0), 0u);
        }
        const double length = acpcDistanceMm(estimate);
        const std::array<double, 3> ac = volumePointOf(estimate.acpc, {-length / 2.0, 0.0, 0.0});
        const std::array<double, 3> pc = volumePointOf(estimate.acpc, {length / 2.0, 0.0, 0.0});
        // The levelled landmarks of this copy lie 0.9-1.3 mm from the consensus (1 mm of it the
        // consensus's own doubt along the AC-PC line); a landmark on another structure lies 20 mm or more
        // away.
        EXPECT_LT(distance(ac, truthMillimetres(stem, "AC", volume.grid)), 2.0);
        EXPECT_LT(distance(pc, truthMillimetres(stem, "PC", volume.grid)), 2.0);
    }
}

namespace {

// A scan's row of data/children/landmarks.tsv: its header's facing and its AC and PC as voxel indices.
struct MarkedScan {
    bool facesBackwards = false;
    std::array<double, 3> ac{};
    std::array<double, 3> pc{};
};

MarkedScan markedScan(const std::string& scan)
{
    std::ifstream table(std::string(TESSALOID_SOURCE_DIR) + "/data/children/landmarks.tsv");
    std::string line;
    while (std::getline(table, line)) {
        if (line.rfind(scan + "\t", 0) != 0) {
            continue;
        }
        std::istringstream fields(line);
        std::string name, age, facing;
        std::getline(fields, name, '\t');
        std::getline(fields, age, '\t');
        std::getline(fields, facing, '\t');
        MarkedScan marked{facing == "backwards"};
        for (double* value :
             {&marked.ac[0], &marked.ac[1], &marked.ac[2], &marked.pc[0], &marked.pc[1], &marked.pc[2]}) {
            fields >> *value;
        }
        return marked;
    }
    throw std::runtime_error("no marks for " + scan);
}

}  // namespace

// Two children's brains of 24 months, one whose header faces backwards (as LPS axes stored as RAS), one whose
// header is right: each found on its checked marks, the first turned and flagged for its header.
TEST(HeaderFacing, ChildrensBrainsAreFoundWhicheverWayTheirHeadersFace)
{
    const LandmarkModel model = readLandmarkModel(std::string(TESSALOID_SOURCE_DIR) + "/models/T1acpc.mdl");
    for (const std::string scan : {"dbc-template-month24-T1w.nii.gz", "dbc-test_24m_T1w.nii.gz"}) {
        SCOPED_TRACE(scan);
        const MarkedScan marked = markedScan(scan);
        const std::string path = std::string(TESSALOID_SOURCE_DIR) + "/data/children/" + scan;
        const InputVolume volume = readInputVolume(path, orientationCodeFromNiftiHeader(path).value());
        const VolumeEstimate estimate = estimateAcpc(volume, model, defaultSearchRadii, EstimationOptions{true});
        EXPECT_EQ(estimate.headerFacesBackwards, marked.facesBackwards);
        EXPECT_EQ(estimate.confidence.needsReview, marked.facesBackwards);
        const double length = acpcDistanceMm(estimate);
        // Marks made from these results: a landmark on another structure would lie 10 mm or more away.
        EXPECT_LT(distance(volumePointOf(estimate.acpc, {-length / 2.0, 0.0, 0.0}),
                           centredMillimetres(marked.ac, volume.grid)),
                  1.0);
        EXPECT_LT(distance(volumePointOf(estimate.acpc, {length / 2.0, 0.0, 0.0}),
                           centredMillimetres(marked.pc, volume.grid)),
                  1.0);
    }
}
