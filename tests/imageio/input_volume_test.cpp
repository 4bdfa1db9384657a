/*
 * Checks readInputVolume on ANALYZE pairs written to a scratch folder. Whatever the stored type,
 * the voxels must come out as shorts, together with the grid, the name and the orientation code
 * the caller gave. Where the ANALYZE reader would print a message and return nothing, this
 * function must throw a Failure carrying that message followed by its own line, and print nothing.
 */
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
    // Both files have the fixed stem "v", so a second call in the same folder replaces the first
    // pair. Six values are needed to fill the grid, and the name is returned without extension.
    writeFileBytes(folder.path("v.hdr"), headerBytes({3, 2, 1, 0.5f, 1.0f, 2.5f, type}, false));
    writeFileBytes(folder.path("v.img"), imageBytes(values, false));
    return folder.path("v");
}

// Compares the whole message, so the order of the reader's text and the general line after it is
// checked as well.
void expectFailure(const std::string& name, const std::string& message)
{
    try {
        readInputVolume(name, "RAS");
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
    // Both ends of the 16-bit range are included, so any rescaling or clipping would alter a
    // value.
    const std::vector<short> values{-32768, -1, 0, 1, 255, 32767};
    const std::string name = writeVolume(folder, 4, values);
    const InputVolume volume = readInputVolume(name, "PIL");
    EXPECT_EQ(volume.voxels, values);
    EXPECT_EQ(volume.name, name);
    EXPECT_EQ(volume.orientationCode, "PIL");
    EXPECT_EQ(volume.grid.nx, 3);
    EXPECT_EQ(volume.grid.ny, 2);
    EXPECT_EQ(volume.grid.nz, 1);
    EXPECT_EQ(volume.grid.dx, 0.5f);
    EXPECT_EQ(volume.grid.dy, 1.0f);
    EXPECT_EQ(volume.grid.dz, 2.5f);
    // An ANALYZE pair states no world frame, and its values are not rescaled.
    EXPECT_FALSE(volume.isNifti);
    EXPECT_FALSE(volume.voxelToWorld.has_value());
    EXPECT_EQ(volume.intensityScale, 1.0);
    EXPECT_EQ(volume.warnings, "");
}

TEST(ReadInputVolume, EightBitVoxelsAreWidenedWithoutTurningNegative)
{
    ScratchFolder folder;
    // Read as signed bytes, 128, 254 and 255 would become -128, -2 and -1.
    const std::string name = writeVolume(folder, 2, std::vector<unsigned char>{0, 1, 127, 128, 254, 255});
    EXPECT_EQ(readInputVolume(name, "RAS").voxels, (std::vector<short>{0, 1, 127, 128, 254, 255}));
}

TEST(ReadInputVolume, FloatVoxelsOfWholeValuesAreKeptExactly)
{
    // Floats go through the 16-bit rule of imageio/nifti_intensity.h; fractions are tested with it.
    ScratchFolder folder;
    const std::string name = writeVolume(folder, 16, std::vector<float>{0, 1, 2, 3, 4, -5});
    EXPECT_EQ(readInputVolume(name, "RAS").voxels, (std::vector<short>{0, 1, 2, 3, 4, -5}));
}

TEST(ReadInputVolume, AnUnreadableVolumeFailsWithTheReadersMessageAndPrintsNothing)
{
    ScratchFolder folder;
    // Standard output is captured around each failing call because the reader's text must travel
    // inside the Failure and not be printed as well.
    testing::internal::CaptureStdout();
    expectFailure(folder.path("absent"), "\nError: cannot read " + folder.path("absent.hdr") +
                                             "\n\n\nError: I could not read the input image.\n\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // A type the ANALYZE reader does not take: its own refusal comes first.
    writeFileBytes(folder.path("int32.hdr"), headerBytes({3, 2, 1, 1.0f, 1.0f, 1.0f, 8}, false));
    // Six voxels of four bytes make 24, so the image is complete and only the type is refused.
    writeFileBytes(folder.path("int32.img"), std::vector<unsigned char>(24, 0));
    testing::internal::CaptureStdout();
    expectFailure(folder.path("int32"),
                  "\nSorry, but this program cannot handle this data type! Aborting ...\n\n"
                  "\nError: I could not read the input image.\n\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // An image file shorter than its voxels: the reader has no message of its own.
    writeFileBytes(folder.path("short.hdr"), headerBytes({3, 2, 1, 1.0f, 1.0f, 1.0f, 4}, false));
    // Six 16-bit voxels need 12 bytes; 11 is the nearest shortage and cuts the last voxel in half.
    writeFileBytes(folder.path("short.img"), std::vector<unsigned char>(11, 0));
    testing::internal::CaptureStdout();
    expectFailure(folder.path("short.hdr"), "\nError: I could not read the input image.\n\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
