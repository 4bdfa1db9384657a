#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nifti1_io.h>

#include "analyze_fixture.h"
#include "common/failure.h"
#include "imageio/nifti_reader.h"
#include "imageio/nifti_writer.h"
#include "nifti_fixture.h"

namespace {

void expectMatrixNear(const Matrix4& actual, const Matrix4& expected, float tolerance)
{
    for (int e = 0; e < 16; ++e) {
        EXPECT_NEAR(actual[e], expected[e], tolerance) << "element " << e;
    }
}

struct HandednessCase {
    const char* what;
    const char* name;
    Matrix4 voxelToWorld;
};

TEST(WriteNiftiVolume, RoundTripsVoxelsGridAndWorldForBothHandednesses)
{
    const dim grid{4, 3, 2, 1, 1.5f, 2.0f, 0.75f, 0.0f};
    std::vector<short> voxels(24);
    for (std::size_t v = 0; v < voxels.size(); ++v) {
        voxels[v] = static_cast<short>(1000 * static_cast<int>(v) - 12000);
    }
    const Matrix4 right = turnedAboutZ(20.0f, 1.5f, 2.0f, 0.75f, -30.0f, 12.0f, 4.0f);
    Matrix4 left = right;  // the k axis reversed: a left-handed grid, qfac -1
    left[2] = -left[2];
    left[6] = -left[6];
    left[10] = -left[10];
    const std::vector<HandednessCase> cases = {
        {"right-handed, compressed", "right.nii.gz", right},
        {"left-handed", "left.nii", left},
    };
    ScratchFolder folder;
    for (const HandednessCase& row : cases) {
        SCOPED_TRACE(row.what);
        writeNiftiVolume(folder.path(row.name), voxels, grid, row.voxelToWorld, niftiWorldAlignedAnatomy, 1.0, 0);
        const NiftiVolume back = readNiftiVolume(folder.path(row.name));
        EXPECT_EQ(back.voxels, voxels);
        EXPECT_EQ(back.header.geometry.nx, 4);
        EXPECT_FLOAT_EQ(back.header.geometry.dz, 0.75f);
        ASSERT_TRUE(back.header.voxelToWorld.has_value());
        expectMatrixNear(*back.header.voxelToWorld, row.voxelToWorld, 1e-5f);
        // The qform alone must say the same.
        nifti_image* image = nifti_image_read(folder.path(row.name).c_str(), 0);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->sform_code, niftiWorldAlignedAnatomy);
        EXPECT_EQ(image->qform_code, niftiWorldAlignedAnatomy);
        Matrix4 qform{};
        for (int e = 0; e < 16; ++e) {
            qform[e] = image->qto_xyz.m[e / 4][e % 4];
        }
        expectMatrixNear(qform, row.voxelToWorld, 1e-4f);
        nifti_image_free(image);
    }
    EXPECT_EQ(readFileBytes(folder.path("right.nii.gz"))[0], 0x1f);  // gzip magic
    EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"left.nii", "right.nii.gz"}));
}

TEST(WriteNiftiVolume, StoresAnIntensityScaleAsTheSlopeThatUndoesIt)
{
    ScratchFolder folder;
    const dim grid{2, 1, 1, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    writeNiftiVolume(folder.path("scaled.nii"), {32767, 16384}, grid, identity4(), niftiWorldScanner, 32767.0 / 2, 0);
    nifti_image* image = nifti_image_read(folder.path("scaled.nii").c_str(), 0);
    ASSERT_NE(image, nullptr);
    EXPECT_FLOAT_EQ(image->scl_slope, static_cast<float>(2.0 / 32767));
    EXPECT_EQ(image->scl_inter, 0.0f);
    nifti_image_free(image);
}

TEST(WriteNiftiCopyWithNewWorld, KeepsTypeVolumesAndValuesAndChangesOnlyTheWorld)
{
    ScratchFolder folder;
    NiftiFixture fixture;
    fixture.datatype = DT_FLOAT32;
    fixture.nx = 2;
    fixture.ny = 1;
    fixture.nz = 1;
    fixture.nt = 2;
    fixture.values = {0.25, -3.5, 7.0, 1e6};
    fixture.sclSlope = 2.0f;
    writeNiftiFixture(folder.path("in.hdr"), fixture);  // a NIfTI pair in, a single file out
    const Matrix4 world = turnedAboutZ(-35.0f, 1, 1, 1, 5, 6, 7);
    writeNiftiCopyWithNewWorld(folder.path("in.img"), folder.path("out.nii.gz"), world, niftiWorldAlignedAnatomy, 0);
    nifti_image* image = nifti_image_read(folder.path("out.nii.gz").c_str(), 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->datatype, DT_FLOAT32);
    EXPECT_EQ(image->nt, 2);
    EXPECT_EQ(image->scl_slope, 2.0f);
    const float* values = static_cast<const float*>(image->data);
    EXPECT_EQ(std::vector<float>(values, values + 4), (std::vector<float>{0.25f, -3.5f, 7.0f, 1e6f}));
    EXPECT_EQ(image->sform_code, niftiWorldAlignedAnatomy);
    nifti_image_free(image);
    expectMatrixNear(*readNiftiHeaderGeometry(folder.path("out.nii.gz")).voxelToWorld, world, 1e-5f);
}

TEST(WriteNiftiVolume, AFolderThatCannotBeWrittenLeavesNothingAndSaysSo)
{
    ScratchFolder folder;
    const std::string name = folder.path("absent/out.nii");
    const dim grid{1, 1, 1, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    try {
        writeNiftiVolume(name, {1}, grid, identity4(), niftiWorldScanner, 1.0, 0);
        FAIL() << "no Failure";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), ("\nError: could not write to " + name + ", aborting ...\n").c_str());
        EXPECT_EQ(failure.status(), exitFailure);
    }
    EXPECT_TRUE(folder.fileNames().empty());
}

}  // namespace
