#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyze_fixture.h"
#include "common/failure.h"
#include "imageio/input_volume.h"

namespace {

// Writes a 3 x 2 x 1 pair of the given type and values, little-endian.
template <class Value>
std::string writeVolume(const ScratchFolder& folder, short type, const std::vector<Value>& values)
{
    writeFileBytes(folder.path("v.hdr"), headerBytes({3, 2, 1, 0.5f, 1.0f, 2.5f, type}, false));
    writeFileBytes(folder.path("v.img"), imageBytes(values, false));
    return folder.path("v");
}

void expectFailure(const std::string& name, const std::string& message)
{
    try {
        dim geometry;
        readInputVolume(name, geometry, 0);
        ADD_FAILURE() << "no Failure for " << name;
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), message);
        EXPECT_EQ(failure.status(), 1);
    }
}

}  // namespace

TEST(ReadInputVolume, SixteenBitVoxelsAsStoredWithTheirGeometry)
{
    ScratchFolder folder;
    const std::vector<short> values{-32768, -1, 0, 1, 255, 32767};
    const std::string name = writeVolume(folder, 4, values);
    dim geometry;
    geometry.nt = 7;
    EXPECT_EQ(readInputVolume(name, geometry, 0), values);
    EXPECT_EQ(geometry.nx, 3);
    EXPECT_EQ(geometry.ny, 2);
    EXPECT_EQ(geometry.nz, 1);
    EXPECT_EQ(geometry.dx, 0.5f);
    EXPECT_EQ(geometry.dy, 1.0f);
    EXPECT_EQ(geometry.dz, 2.5f);
    EXPECT_EQ(geometry.nt, 7);
}

TEST(ReadInputVolume, EightBitVoxelsAreWidenedWithoutTurningNegative)
{
    ScratchFolder folder;
    const std::string name = writeVolume(folder, 2, std::vector<unsigned char>{0, 1, 127, 128, 254, 255});
    dim geometry;
    EXPECT_EQ(readInputVolume(name, geometry, 0), (std::vector<short>{0, 1, 127, 128, 254, 255}));
}

TEST(ReadInputVolume, FloatVoxelsOfWholeValuesAreKeptExactly)
{
    // Floats go through the 16-bit rule of imageio/nifti_intensity.h; fractions are tested with it.
    ScratchFolder folder;
    const std::string name = writeVolume(folder, 16, std::vector<float>{0, 1, 2, 3, 4, -5});
    dim geometry;
    EXPECT_EQ(readInputVolume(name, geometry, 0), (std::vector<short>{0, 1, 2, 3, 4, -5}));
}

TEST(ReadInputVolume, AnUnreadableVolumeEndsTheRunAfterTheReadersMessage)
{
    ScratchFolder folder;
    testing::internal::CaptureStdout();
    expectFailure(folder.path("absent"), "\nError: I could not read the input image.\n\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nError: cannot read " + folder.path("absent.hdr") + "\n\n");

    // An image file shorter than its voxels: the reader has no message of its own.
    writeFileBytes(folder.path("short.hdr"), headerBytes({3, 2, 1, 1.0f, 1.0f, 1.0f, 4}, false));
    writeFileBytes(folder.path("short.img"), std::vector<unsigned char>(11, 0));
    testing::internal::CaptureStdout();
    expectFailure(folder.path("short.hdr"), "\nError: I could not read the input image.\n\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
