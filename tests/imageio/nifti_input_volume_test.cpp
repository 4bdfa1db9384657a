// The run's one way in for a volume: NIfTI files and ANALYZE pairs, including ANALYZE floats.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <nifti1_io.h>

#include "analyze_fixture.h"
#include "imageio/input_volume.h"
#include "nifti_fixture.h"

namespace {

// The fixture sets neither an sform nor a qform code, so the orientation code passed in is
// expected back unchanged.
TEST(ReadInputVolume, ReadsANiftiFileAsTheRunNeedsIt)
{
    ScratchFolder folder;
    NiftiFixture fixture;
    fixture.datatype = DT_FLOAT32;
    fixture.dx = 0.5f;
    fixture.dy = 2.0f;
    fixture.dz = 3.0f;
    // The largest magnitude is 1 and some values are fractions, so the whole volume is multiplied
    // by 32767: 0.5 gives 16383.5, rounded away from zero to 16384, 0.25 gives 8191.75, so 8192,
    // and -1 gives -32767 rather than -32768.
    fixture.values = {0, 0.5, 1, 0.25, 0, 0, 0, 0, 0, 0, 0, -1};
    writeNiftiFixture(folder.path("float.nii.gz"), fixture);
    const InputVolume volume = readInputVolume(folder.path("float.nii.gz"), "LPI");
    EXPECT_EQ(volume.voxels, (std::vector<short>{0, 16384, 32767, 8192, 0, 0, 0, 0, 0, 0, 0, -32767}));
    const dim& geometry = volume.grid;
    EXPECT_EQ(geometry.nx, 3);
    EXPECT_EQ(geometry.ny, 2);
    EXPECT_EQ(geometry.nz, 2);
    EXPECT_EQ(geometry.nt, 1);
    EXPECT_FLOAT_EQ(geometry.dx, 0.5f);
    EXPECT_FLOAT_EQ(geometry.dy, 2.0f);
    EXPECT_FLOAT_EQ(geometry.dz, 3.0f);
    EXPECT_TRUE(volume.isNifti);
    EXPECT_EQ(volume.orientationCode, "LPI");
    EXPECT_DOUBLE_EQ(volume.intensityScale, 32767.0);
}

TEST(ReadInputVolume, ScalesAnAnalyzeFloatVolumeByTheNiftiRule)
{
    ScratchFolder folder;
    const std::vector<float> values = {0.0f, 0.5f, -1.0f, 0.75f};
    writeFileBytes(folder.path("f.hdr"), headerBytes({4, 1, 1, 1.0f, 1.0f, 1.0f, 16}, false));
    writeFileBytes(folder.path("f.img"), imageBytes(values, false));
    // The name has no extension, so the reader must find f.hdr and f.img from the base name. The
    // largest magnitude is 1, and 0.75 * 32767 = 24575.25 goes down to 24575.
    EXPECT_EQ(readInputVolume(folder.path("f"), "RAS").voxels, (std::vector<short>{0, 16384, -32767, 24575}));
}

}  // namespace
