// Damaged and foreign volumes given to the tool: each is refused with its message and a non-zero
// status before any output file exists. The target is read first, so each case breaks the target.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bad_input_run.h"

namespace {

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// The last message of a failed read: it follows the reader's own message where there is one, and
// stands alone for a short image.
const std::string couldNotRead = "\nError: I could not read the input image.\n\n";

// Sizes are written as the tool prints them, in the order columns, rows, slices; couldNotRead does
// not follow this message.
std::string impossibleMatrix(const std::string& sizes)
{
    return "\nError: the matrix size " + sizes +
           " of @target.hdr is impossible: each size must be from 1 to 32767 and their product at most "
           "2147483647.\n\n";
}

std::string impossibleVoxel(const std::string& sizes)
{
    return "\nError: the voxel size " + sizes +
           " (mm) of @target.hdr is impossible: each size must be positive "
           "and finite.\n\n";
}

// Fixes the image at 16000 bytes, since craftedImage would leave it empty for sizes it cannot
// fill. The rows then fail on the sizes in the header, except 32767 x 32767 x 2 = 2147352578
// voxels, which is within the limit and fails on the image.
CraftedVolume withSize(std::int16_t nx, std::int16_t ny, std::int16_t nz, bool bigEndian = false)
{
    CraftedVolume volume;
    volume.size = {nx, ny, nz};
    volume.bigEndian = bigEndian;
    volume.imageBytes = 2 * 20 * 20 * 20;  // a normal image file whatever the header claims
    return volume;
}

// The grid stays 20 x 20 x 20 with a full image, so the spacing is the one thing wrong.
CraftedVolume withSpacing(float dx, float dy, float dz)
{
    CraftedVolume volume;
    volume.spacing = {dx, dy, dz};
    return volume;
}

// bytesPerVoxel gives 4 for the codes passed here, so each image holds 8000 * 4 = 32000 bytes
// whatever the code.
CraftedVolume withType(std::int16_t type, bool bigEndian = false)
{
    CraftedVolume volume;
    volume.type = type;
    volume.bigEndian = bigEndian;
    return volume;
}

// std::nullopt keeps the full 16000-byte image, while 0 asks for an empty one.
CraftedVolume truncated(std::size_t headerBytes, std::optional<std::size_t> imageBytes)
{
    CraftedVolume volume;
    volume.headerBytes = headerBytes;
    volume.imageBytes = imageBytes;
    return volume;
}

}  // namespace

// The expected text also shows which check refused the row: a short header ends with the read
// error alone, impossible sizes with a message naming the header, and a short image or an
// unsupported type with couldNotRead.
TEST(BadInputVolume, DamagedHeadersAndImagesAreRefusedBeforeAnyOutput)
{
    struct Case {
        const char* what;
        CraftedVolume volume;
        std::string printed;
    };
    const Case cases[] = {
        {"empty header", truncated(0, std::nullopt), "error: reading from file @target.hdr !\n"},
        {"header cut at 100 bytes", truncated(100, std::nullopt), "error: reading from file @target.hdr !\n"},
        {"header one byte short", truncated(347, std::nullopt), "error: reading from file @target.hdr !\n"},
        {"empty image", truncated(348, 0), couldNotRead},
        {"image one voxel short", truncated(348, 2 * 20 * 20 * 20 - 2), couldNotRead},
        {"image one byte short", truncated(348, 2 * 20 * 20 * 20 - 1), couldNotRead},
        {"zero columns", withSize(0, 20, 20), impossibleMatrix("0 x 20 x 20")},
        {"zero slices", withSize(20, 20, 0), impossibleMatrix("20 x 20 x 0")},
        {"negative rows", withSize(20, -20, 20), impossibleMatrix("20 x -20 x 20")},
        {"all negative, big-endian", withSize(-1, -1, -1, true), impossibleMatrix("-1 x -1 x -1")},
        {"product past 2^31", withSize(32767, 32767, 3), impossibleMatrix("32767 x 32767 x 3")},
        {"product past 2^31, big-endian", withSize(32767, 32767, 32767, true),
         impossibleMatrix("32767 x 32767 x 32767")},
        // 2^31 - 2^17 voxels fit the count: the short image is what refuses them, before 4 GB are asked for.
        {"huge matrix with a small image", withSize(32767, 32767, 2), couldNotRead},
        {"zero voxel size", withSpacing(1.0f, 0.0f, 1.0f), impossibleVoxel("1 x 0 x 1")},
        {"negative voxel size", withSpacing(-1.0f, 1.0f, 1.0f), impossibleVoxel("-1 x 1 x 1")},
        {"NaN voxel size", withSpacing(1.0f, 1.0f, notANumber), impossibleVoxel("1 x 1 x nan")},
        {"infinite voxel size", withSpacing(infinity, 1.0f, 1.0f), impossibleVoxel("inf x 1 x 1")},
        {"signed 32-bit voxels", withType(8),
         "\nSorry, but this program cannot handle this data type! Aborting ...\n\n" + couldNotRead},
        {"type 0", withType(0),
         "\nSorry, but this program cannot handle this data type! Aborting ...\n\n" + couldNotRead},
        {"type 1024, big-endian", withType(1024, true),
         "\nSorry, but this program cannot handle this data type! Aborting ...\n\n" + couldNotRead},
        {"64-bit float voxels", withType(64),
         "\nSorry, but this program cannot handle this data type! Aborting ...\n\n" + couldNotRead},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        BadInputRun run;
        // Overwrites both files of the valid target the constructor wrote, before expectRefused
        // lists the folder; the subject stays valid.
        writeCraftedVolume(run.target(), row.volume);
        run.expectRefused(row.printed, 1);
    }
}

// The same run is used twice: first the image is missing, then both files. The second message
// names the .hdr, so the header is the file reported first.
TEST(BadInputVolume, MissingFilesOfThePairAreNamed)
{
    BadInputRun run;
    std::filesystem::remove(run.target() + ".img");
    run.expectRefused("\nError: cannot read @target.img\n\n" + couldNotRead, 1);
    std::filesystem::remove(run.target() + ".hdr");
    run.expectRefused("\nError: cannot read @target.hdr\n\n" + couldNotRead, 1);
}

// Header and image are well formed here, with 8000 voxels of 0 or of 700, so the refusal rests on
// the voxel values alone.
TEST(BadInputVolume, TargetsWithoutAHeadAreRefused)
{
    for (const VolumeContent content : {VolumeContent::blank, VolumeContent::constant}) {
        SCOPED_TRACE(content == VolumeContent::blank ? "blank" : "one value");
        BadInputRun run;
        CraftedVolume volume;
        volume.content = content;
        writeCraftedVolume(run.target(), volume);
        run.expectRefused("\nError: no head found in the volume: it is blank or of constant intensity.\n\n", 1);
    }
}
