#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linalg/matrix.h"
#include "outputs/world_transform_files.h"

namespace {

// 90 degrees about world z: x -> y, y -> -x.
const Matrix4 quarterTurnAboutZ = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void expectPoint(const Point3& actual, const Point3& expected)
{
    for (std::size_t e = 0; e < 3; ++e) {
        EXPECT_NEAR(actual[e], expected[e], 1e-9) << "coordinate " << e;
    }
}

struct WorldCase {
    Point3 subjectWorld;
    Point3 targetWorld;
};

TEST(WorldSubjectToTarget, GoesThroughTheSubjectsCentredFrameThenTheTargetsWorld)
{
    // The subject's centre lies at world (10, 0, 0); the target's centred axes are turned a quarter
    // about z; the centred subject-to-target transformation shifts by 1 mm along y.
    const Affine4 world = worldSubjectToTarget(translation4(0, 1, 0), translation4(10, 0, 0), quarterTurnAboutZ);
    const std::vector<WorldCase> cases = {
        {{10, 0, 0}, {-1, 0, 0}},
        {{11, 0, 0}, {-1, 1, 0}},
        {{10, 2, 3}, {-3, 0, 3}},
    };
    for (const WorldCase& row : cases) {
        SCOPED_TRACE(row.subjectWorld[0] + row.subjectWorld[1] + row.subjectWorld[2]);
        expectPoint(applyAffine(world, row.subjectWorld), row.targetWorld);
    }
}

TEST(WorldMatrixText, FourRowsOfFourNumbers)
{
    const Affine4 matrix = {1, 0, 0, -2.5, 0, 0.5, 0, 0, 0, 0, 1, 12.125, 0, 0, 0, 1};
    EXPECT_EQ(worldMatrixText(matrix),
              "1.00000000 0.00000000 0.00000000 -2.50000000\n"
              "0.00000000 0.50000000 0.00000000 0.00000000\n"
              "0.00000000 0.00000000 1.00000000 12.12500000\n"
              "0.00000000 0.00000000 0.00000000 1.00000000\n");
}

TEST(ItkTransformText, TheInverseInLpsWithTheMatrixRowByRowThenTheTranslation)
{
    // Subject -> target in RAS: (x, y, z) -> (5 - y, x, z). Its inverse maps target (a, b, c) to subject
    // (b, 5 - a, c); with X = -a, Y = -b in LPS that is (X, Y, c) -> (Y, -5 - X, c): matrix rows
    // (0 1 0), (-1 0 0), (0 0 1) and translation (0, -5, 0).
    const Affine4 world = {0, -1, 0, 5, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(itkTransformText(world),
              "#Insight Transform File V1.0\n"
              "#Transform 0\n"
              "Transform: AffineTransform_double_3_3\n"
              "Parameters: 0 1 0 -1 0 0 0 0 1 0 -5 0\n"
              "FixedParameters: 0 0 0\n");
}

TEST(ItkTransformText, APureShiftIsNegatedAndMirroredInXAndY)
{
    const Affine4 world = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
    EXPECT_EQ(itkTransformText(world),
              "#Insight Transform File V1.0\n"
              "#Transform 0\n"
              "Transform: AffineTransform_double_3_3\n"
              "Parameters: 1 0 0 0 1 0 0 0 1 1 2 -3\n"
              "FixedParameters: 0 0 0\n");
}

struct FlirtCase {
    const char* what;
    dim subjectGrid;
    bool subjectMirrored;
    dim targetGrid;
    bool targetMirrored;
    Matrix4 subjectToTarget;
    Point3 expectedShift;  // every case is a pure shift in FSL mm
};

TEST(FlirtMatrix, ScaledVoxelFramesAroundTheCentredTransformation)
{
    const dim cube3{3, 3, 3, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    const dim cube4{4, 4, 4, 1, 2.0f, 2.0f, 2.0f, 0.0f};
    const std::vector<FlirtCase> cases = {
        // FSL mm = centred mm + 1 on a 3-voxel 1 mm grid.
        {"unmirrored", cube3, false, cube3, false, translation4(1, 0, 0), {1, 0, 0}},
        // Mirrored: FSL x = 1 - centred x, so a shift of +1 in centred mm is -1 in FSL mm.
        {"both mirrored", cube3, true, cube3, true, translation4(1, 0, 0), {-1, 0, 0}},
        // Subject FSL mm = centred + 3 (4 voxels of 2 mm), target FSL mm = centred + 1.
        {"different grids", cube4, false, cube3, false, identity4(), {-2, -2, -2}},
    };
    for (const FlirtCase& row : cases) {
        SCOPED_TRACE(row.what);
        const Affine4 flirt =
            flirtMatrix(row.subjectToTarget, row.subjectGrid, row.subjectMirrored, row.targetGrid, row.targetMirrored);
        const Affine4 expected = {1, 0, 0, row.expectedShift[0], 0, 1, 0, row.expectedShift[1],
                                  0, 0, 1, row.expectedShift[2], 0, 0, 0, 1};
        for (std::size_t e = 0; e < 16; ++e) {
            EXPECT_NEAR(flirt[e], expected[e], 1e-9) << "element " << e;
        }
    }
}

TEST(FlirtMatrix, OneSideMirroredTurnsXAround)
{
    const dim cube3{3, 3, 3, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    // Subject FSL x = centred + 1; target FSL x = 1 - centred: x_t = 1 - (x_s - 1) = 2 - x_s.
    const Affine4 flirt = flirtMatrix(identity4(), cube3, false, cube3, true);
    EXPECT_NEAR(flirt[0], -1.0, 1e-12);
    EXPECT_NEAR(flirt[3], 2.0, 1e-12);
    const std::string text = flirtMatrixText(flirt);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "-1.00000000  0.00000000  0.00000000  2.00000000  \n");
}

TEST(FslMirrorsX, OnlyAHeaderWithAPositiveDeterminant)
{
    const Matrix4 ras = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const Matrix4 las = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_TRUE(fslMirrorsX(ras, true));
    EXPECT_FALSE(fslMirrorsX(las, true));
    EXPECT_FALSE(fslMirrorsX(ras, false));
}

}  // namespace
