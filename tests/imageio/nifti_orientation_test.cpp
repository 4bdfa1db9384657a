/*
 * Checks how a voxel -> world matrix becomes a three-letter orientation code, and when a file's
 * header gives one. The matrix tests start from hand-made axis columns, then send the 48 codes
 * through voxelToWorldOfCode and back, so both functions must agree on what a letter means. The
 * last test goes through files: an sform gives a code, while a NIfTI header without a world and an
 * ANALYZE header give nullopt.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nifti1_io.h>

#include "analyze_fixture.h"
#include "imageio/analyze.h"
#include "imageio/nifti_orientation.h"
#include "imageio/nifti_world_frame.h"
#include "nifti_fixture.h"

namespace {

// Six orders of the three axes times two directions for each axis: 6 * 8 = 48 codes.
const std::vector<std::string> allCodes = {
    "PIL", "PIR", "PSL", "PSR", "PLI", "PLS", "PRI", "PRS", "AIL", "AIR", "ASL", "ASR", "ALI", "ALS", "ARI", "ARS",
    "IPL", "IPR", "IAL", "IAR", "ILP", "ILA", "IRP", "IRA", "SPL", "SPR", "SAL", "SAR", "SLP", "SLA", "SRP", "SRA",
    "LPI", "LPS", "LAI", "LAS", "LIP", "LIA", "LSP", "LSA", "RPI", "RPS", "RAI", "RAS", "RIP", "RIA", "RSP", "RSA"};

// A voxel -> world matrix whose voxel axes run along the given world RAS vectors (columns), 2 mm apart.
Matrix4 withColumns(std::array<float, 3> i, std::array<float, 3> j, std::array<float, 3> k)
{
    // Matrix4 is stored row by row, so voxel axis i fills elements 0, 4 and 8. The shift (10, 20,
    // 30) is there to show that it has no effect on the code.
    return {2 * i[0], 2 * j[0], 2 * k[0], 10,  //
            2 * i[1], 2 * j[1], 2 * k[1], 20,  //
            2 * i[2], 2 * j[2], 2 * k[2], 30,  //
            0,        0,        0,        1};
}

struct MatrixCase {
    const char* what;
    Matrix4 voxelToWorld;
    const char* expected;
};

TEST(OrientationCodeOfVoxelToWorld, NamesTheWorldEndEachVoxelAxisPointsTo)
{
    // The letter follows the largest component of a column: at 30 degrees i is (0.866, 0.5, 0) and
    // stays R, at 60 degrees it is (0.5, 0.866, 0) and becomes A, while j then points mostly to
    // -x, which is L.
    const float c = 0.866025f;  // cos 30
    const float s = 0.5f;       // sin 30
    const std::vector<MatrixCase> cases = {
        {"scanner axes", withColumns({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), "RAS"},
        {"radiological x", withColumns({-1, 0, 0}, {0, 1, 0}, {0, 0, 1}), "LAS"},
        {"sagittal slices", withColumns({0, -1, 0}, {0, 0, -1}, {-1, 0, 0}), "PIL"},
        {"coronal slices", withColumns({1, 0, 0}, {0, 0, -1}, {0, 1, 0}), "RIA"},
        {"30 degrees about z stays", withColumns({c, s, 0}, {-s, c, 0}, {0, 0, 1}), "RAS"},
        {"60 degrees about z swaps x and y", withColumns({s, c, 0}, {-c, s, 0}, {0, 0, 1}), "ALS"},
        {"tilted about x and y", withColumns({c, 0, -s}, {0.25f, c, 0.433f}, {s, -0.433f, 0.75f}), "RAS"},
    };
    for (const MatrixCase& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(orientationCodeOfVoxelToWorld(row.voxelToWorld), row.expected);
    }
}

TEST(OrientationCodeOfVoxelToWorld, GivesBackEachOfThe48CodesFromItsWorldFrame)
{
    const dim grid{5, 6, 7, 1, 1.5f, 2.0f, 0.8f, 0.0f};
    for (const std::string& code : allCodes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(orientationCodeOfVoxelToWorld(voxelToWorldOfCode(code, grid)), code);
    }
}

TEST(OrientationCodeFromNiftiHeader, FromTheHeaderOfANiftiFileOnly)
{
    ScratchFolder folder;
    NiftiFixture fixture;
    fixture.values.assign(12, 1.0);
    fixture.sformCode = 1;
    // i runs to -y (P), j to +z (S) and k to +x (R), hence PSR.
    fixture.sform = withColumns({0, -1, 0}, {0, 0, 1}, {1, 0, 0});
    writeNiftiFixture(folder.path("sform.nii.gz"), fixture);
    EXPECT_EQ(orientationCodeFromNiftiHeader(folder.path("sform.nii.gz")), std::optional<std::string>("PSR"));

    // The fixture still carries the sform matrix; with both codes at 0 it must not count.
    fixture.sformCode = 0;
    writeNiftiFixture(folder.path("none.nii"), fixture);
    EXPECT_EQ(orientationCodeFromNiftiHeader(folder.path("none.nii")), std::nullopt);

    const short voxels[12] = {};
    write_analyze_image(folder.path("old"), voxels, 3, 2, 2, 1.0f, 1.0f, 1.0f, 0);
    EXPECT_EQ(orientationCodeFromNiftiHeader(folder.path("old.hdr")), std::nullopt);
}

}  // namespace
