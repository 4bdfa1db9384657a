/*
 * Calls write_analyze_image with 16-bit voxels and checks the files it leaves behind. Results are
 * examined as raw bytes, through read_analyze_hdr for single header fields, and through
 * read_analyze_image for the round trip. Failed writes must throw a Failure naming the file
 * concerned. The folder listing then shows whether the pair is complete or no part of it remains.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analyze_fixture.h"
#include "common/failure.h"
#include "imageio/analyze.h"

namespace {

// The expected image content is the memory of the shorts unchanged, since the writer is held to
// host byte order.
std::vector<unsigned char> hostBytes(const std::vector<short>& values)
{
    std::vector<unsigned char> bytes(values.size() * sizeof(short));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Only a pointer to the voxels is passed on, so the writer relies on the grid for their number. A
// grid larger than the vector may be given only where the writer must refuse before it reads a
// voxel.
std::string writeFailureText(const std::string& name, const std::vector<short>& voxels, int nx, int ny, int nz,
                             float dx = 1.0f, float dy = 1.0f, float dz = 1.0f)
{
    try {
        write_analyze_image(name, voxels.data(), nx, ny, nz, dx, dy, dz, 0);
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.status(), exitFailure);
        return failure.what();
    }
    return "no Failure thrown";
}

}  // namespace

TEST(WriteAnalyzeImage, WritesTheVoxelsAndEveryHeaderByte)
{
    ScratchFolder folder;
    // The extremes 300 and -7 lie inside the list, so taking the first or last voxel for the
    // header's maximum and minimum would show.
    const std::vector<short> voxels{3, -7, 300, 0, 12, -2};
    write_analyze_image(folder.path("a"), voxels.data(), 2, 3, 1, 0.5f, 1.25f, 3.0f, 0);
    EXPECT_EQ(readFileBytes(folder.path("a.img")), hostBytes(voxels));
    const std::vector<unsigned char> expected = expectedWrittenHeader(2, 3, 1, 0.5f, 1.25f, 3.0f, 300, -7);
    const std::vector<unsigned char> header = readFileBytes(folder.path("a.hdr"));
    // A header of another length ends the test here, before the loop indexes into it.
    ASSERT_EQ(header.size(), 348u);
    for (std::size_t offset = 0; offset < expected.size(); ++offset) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(header[offset], expected[offset]);
    }
    // No temporary file is left beside the pair.
    EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"a.hdr", "a.img"}));
}

TEST(WriteAnalyzeImage, ExtremesOfTheFullRangeGoToGlmaxAndGlmin)
{
    ScratchFolder folder;
    const std::vector<short> voxels{0, 32767, -32768, 5};
    write_analyze_image(folder.path("a"), voxels.data(), 1, 2, 2, 1.0f, 1.0f, 1.0f, 0);
    dsr header;
    read_analyze_hdr(header, folder.path("a.hdr"));
    EXPECT_EQ(header.dime.glmax, 32767);
    EXPECT_EQ(header.dime.glmin, -32768);
}

TEST(WriteAnalyzeImage, ReadsBackExactly)
{
    ScratchFolder folder;
    std::vector<short> voxels(4 * 3 * 2);
    for (std::size_t v = 0; v < voxels.size(); ++v) {
        // The arithmetic is done in int and runs from -30000 in steps of 2731. Voxel 22 is 30082;
        // voxel 23 would be 32813, above the 16-bit maximum, and the cast wraps it to -32723,
        // still unlike all the others.
        voxels[v] = static_cast<short>(static_cast<int>(v) * 2731 - 30000);
    }
    // The pair is written under its image name and read under its header name. 1.2f and 3.3f have
    // no exact binary form, but compare equal below because the header keeps the same float.
    write_analyze_image(folder.path("b.img"), voxels.data(), 4, 3, 2, 0.9375f, 1.2f, 3.3f, 0);
    dim geometry;
    int type = 0;
    const auto raw = read_analyze_image(folder.path("b.hdr"), geometry, type, 0);
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(type, analyzeTypeSigned16);
    EXPECT_EQ(geometry.nx, 4);
    EXPECT_EQ(geometry.ny, 3);
    EXPECT_EQ(geometry.nz, 2);
    EXPECT_EQ(geometry.dx, 0.9375f);
    EXPECT_EQ(geometry.dy, 1.2f);
    EXPECT_EQ(geometry.dz, 3.3f);
    EXPECT_EQ(voxelsAsShort(*raw, type, voxelCount(geometry), "b.hdr"), voxels);
}

TEST(WriteAnalyzeImage, ReplacesAnExistingLongerPairWhole)
{
    ScratchFolder folder;
    // The old image takes 200 bytes and the new one 4, so bytes left over from the first write
    // would show in the comparison.
    const std::vector<short> old(100, 9);
    write_analyze_image(folder.path("a"), old.data(), 10, 10, 1, 1.0f, 1.0f, 1.0f, 0);
    const std::vector<short> voxels{1, 2};
    write_analyze_image(folder.path("a"), voxels.data(), 2, 1, 1, 1.0f, 1.0f, 1.0f, 0);
    EXPECT_EQ(readFileBytes(folder.path("a.img")), hostBytes(voxels));
    EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"a.hdr", "a.img"}));
}

TEST(WriteAnalyzeImage, PrintsTheImageNameWhenVerbose)
{
    ScratchFolder folder;
    const std::vector<short> voxels{1};
    testing::internal::CaptureStdout();
    write_analyze_image(folder.path("a.hdr"), voxels.data(), 1, 1, 1, 1.0f, 1.0f, 1.0f, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nWriting " + folder.path("a.img") + " ...\n");
}

TEST(WriteAnalyzeImage, MissingFolderFailsNamingTheImageAndLeavesNoFile)
{
    ScratchFolder folder;
    const std::vector<short> voxels{1, 2};
    // The message names the image, not the header, which fixes the order: the image is written
    // first.
    EXPECT_EQ(writeFailureText(folder.path("missing/a"), voxels, 2, 1, 1),
              "\nError: could not write " + folder.path("missing/a.img") + ", aborting ...\n");
    EXPECT_TRUE(folder.fileNames().empty());
}

TEST(WriteAnalyzeImage, HeaderThatCannotTakeItsNameTakesTheImageAwayToo)
{
    ScratchFolder folder;
    // A non-empty folder where the header belongs: its temporary is written but cannot be renamed.
    std::filesystem::create_directories(folder.path("a.hdr/occupied"));
    const std::vector<short> voxels{1, 2};
    EXPECT_EQ(writeFailureText(folder.path("a"), voxels, 2, 1, 1),
              "\nError: could not write " + folder.path("a.hdr") + ", aborting ...\n");
    // The image was already done when the header failed. Only the blocking folder may remain, as
    // an image without its header could not be read.
    EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"a.hdr"}));
}

TEST(WriteAnalyzeImage, RefusesGridsTheHeaderCannotHoldBeforeCreatingAnyFile)
{
    ScratchFolder folder;
    const std::vector<short> voxels(4, 0);
    const std::string header = folder.path("a.hdr");
    // 32768 is one above the largest short and would turn into -32768 in a 16-bit field. The
    // message must show the size as given, so the check comes before any narrowing.
    EXPECT_EQ(writeFailureText(folder.path("a"), voxels, 32768, 1, 1),
              "\nError: the matrix size 32768 x 1 x 1 of " + header +
                  " is impossible: each size must be from 1 to 32767 and their product at most 2147483647.\n\n");
    EXPECT_EQ(writeFailureText(folder.path("a"), voxels, 0, 4, 1),
              "\nError: the matrix size 0 x 4 x 1 of " + header +
                  " is impossible: each size must be from 1 to 32767 and their product at most 2147483647.\n\n");
    EXPECT_EQ(writeFailureText(folder.path("a"), voxels, 2, 2, 1, 1.0f, 0.0f, 1.0f),
              "\nError: the voxel size 1 x 0 x 1 (mm) of " + header +
                  " is impossible: each size must be positive and finite.\n\n");
    EXPECT_TRUE(folder.fileNames().empty());
}
