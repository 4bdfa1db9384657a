/*
 * Checks the matrices that carry voxels, or points in mm around the grid centre, into world RAS
 * mm. Most tests send chosen points through a matrix with mapPoint and compare them with
 * expectPoint, so they test what a matrix does rather than its elements. The last test starts from
 * files and shows which source volumeWorldFrame takes: the header's matrix when there is one,
 * otherwise the frame built from the orientation code.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "analyze_fixture.h"
#include "imageio/nifti_world_frame.h"
#include "nifti_fixture.h"

namespace {

// Treats p as a column vector, multiplied from the left by the 4 x 4 matrix. The fourth coordinate
// must be 1 for a point, otherwise the shift in the last column would not be added in full.
std::array<float, 4> mapPoint(const Matrix4& m, std::array<float, 4> p)
{
    std::array<float, 4> result{};
    multi(m.data(), 4, 4, p.data(), 4, 1, result.data());
    return result;
}

void expectPoint(const std::array<float, 4>& actual, const std::array<float, 4>& expected)
{
    for (std::size_t e = 0; e < 4; ++e) {
        EXPECT_NEAR(actual[e], expected[e], 1e-4) << "coordinate " << e;
    }
}

struct CodeFrameCase {
    const char* code;
    std::array<float, 4> voxel;
    std::array<float, 4> world;  // RAS mm
};

TEST(VoxelToWorldOfCode, PutsTheGridCentreAtTheOriginWithAxesAsTheCodeSays)
{
    // 5 x 3 x 4 voxels of 2 x 1 x 0.5 mm: centre at voxel (2, 1, 1.5).
    const dim grid{5, 3, 4, 1, 2.0f, 1.0f, 0.5f, 0.0f};
    // For RAS, voxel (4, 0, 0) lies at 2 * (4 - 2) = 4, 1 * (0 - 1) = -1 and 0.5 * (0 - 1.5) =
    // -0.75; LPI turns all three signs. For SRA, voxel (0, 2, 3) has i giving z = -4, j giving x =
    // 1 and k giving y = 0.75.
    const std::vector<CodeFrameCase> cases = {
        {"RAS", {2, 1, 1.5f, 1}, {0, 0, 0, 1}},
        {"RAS", {4, 0, 0, 1}, {4, -1, -0.75f, 1}},
        {"LPI", {4, 0, 0, 1}, {-4, 1, 0.75f, 1}},
        // PIL: i to posterior (-A), j to inferior (-S), k to left (-R).
        {"PIL", {4, 0, 0, 1}, {0.75f, -4, 1, 1}},
        {"SRA", {0, 2, 3, 1}, {1, 0.75f, -4, 1}},
    };
    for (const CodeFrameCase& row : cases) {
        SCOPED_TRACE(row.code);
        expectPoint(mapPoint(voxelToWorldOfCode(row.code, grid), row.voxel), row.world);
    }
}

TEST(RasFromPil, CarriesPosteriorInferiorLeftToMinusAMinusSMinusR)
{
    // One unit along each PIL axis in turn. The results hold nothing but the turned unit vector,
    // so the matrix must also have no shift.
    expectPoint(mapPoint(rasFromPil(), {1, 0, 0, 1}), {0, -1, 0, 1});
    expectPoint(mapPoint(rasFromPil(), {0, 1, 0, 1}), {0, 0, -1, 1});
    expectPoint(mapPoint(rasFromPil(), {0, 0, 1, 1}), {-1, 0, 0, 1});
}

// centredToWorld takes points in mm from the grid centre where the voxel matrix takes indices. An
// affine map is fixed by its corners, so agreement there means agreement throughout the grid.
TEST(CentredToWorld, AgreesWithTheVoxelMatrixAtEveryCorner)
{
    const dim grid{4, 3, 2, 1, 1.5f, 2.0f, 3.0f, 0.0f};
    const Matrix4 voxelToWorld = turnedAboutZ(25.0f, 1.5f, 2.0f, 3.0f, -10.0f, 4.0f, 7.5f);
    const Matrix4 centred = centredToWorld(voxelToWorld, grid);
    for (float i : {0.0f, 3.0f}) {
        for (float j : {0.0f, 2.0f}) {
            for (float k : {0.0f, 1.0f}) {
                // The centre of the 4 x 3 x 2 grid is voxel (1.5, 1, 0.5), half of each count less
                // one. Corner (3, 0, 0) is therefore at (2.25, -2, -1.5) mm.
                const std::array<float, 4> centredPoint = {1.5f * (i - 1.5f), 2.0f * (j - 1.0f), 3.0f * (k - 0.5f), 1};
                expectPoint(mapPoint(centred, centredPoint), mapPoint(voxelToWorld, {i, j, k, 1}));
            }
        }
    }
}

TEST(VolumeWorldFrame, TheHeaderWhenItHasOneElseTheCode)
{
    ScratchFolder folder;
    NiftiFixture fixture;  // a 3 x 2 x 2 grid of 1 mm voxels
    fixture.values.assign(12, 1.0);
    fixture.qformCode = 1;
    fixture.qform = turnedAboutZ(10.0f, 1, 1, 1, 3, 4, 5);
    writeNiftiFixture(folder.path("q.nii"), fixture);
    const VolumeWorldFrame fromHeader = volumeWorldFrame(readInputVolume(folder.path("q.nii"), "LPI"));
    EXPECT_TRUE(fromHeader.fromHeader);
    // Voxel (0, 0, 0) maps to the shift of the header's matrix, whatever its rotation. The frame
    // made from LPI would give (1, 0.5, 0.5) instead.
    expectPoint(mapPoint(fromHeader.voxelToWorld, {0, 0, 0, 1}), {3, 4, 5, 1});

    // The qform matrix stays in the fixture, but without its code the file has no world and the
    // LPI passed to the reader decides.
    fixture.qformCode = 0;
    writeNiftiFixture(folder.path("bare.nii"), fixture);
    const VolumeWorldFrame fromCode = volumeWorldFrame(readInputVolume(folder.path("bare.nii"), "LPI"));
    EXPECT_FALSE(fromCode.fromHeader);
    // The centre is voxel (1, 0.5, 0.5) and LPI points every axis to the negative side, so the
    // first voxel lies at the positive offsets.
    expectPoint(mapPoint(fromCode.voxelToWorld, {0, 0, 0, 1}), {1, 0.5f, 0.5f, 1});
}

}  // namespace
