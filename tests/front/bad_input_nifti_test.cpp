// Damaged NIfTI-1 files given as the target: refused with a message naming the file and a non-zero
// status, under the same limits as an ANALYZE header, and before memory is asked for the voxels a
// header announces but its file does not hold.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <limits>

#include "bad_input_run.h"

namespace {

const std::string cannotRead = "\nError: cannot read @target.nii\n\n\nError: I could not read the input image.\n\n";

// The message for a file that cannot be read for a reason the reader names.
std::string cannotReadBecause(const std::string& reason)
{
    return "\nError: cannot read @target.nii: " + reason + ".\n\n\nError: I could not read the input image.\n\n";
}

std::string impossibleVoxel(const std::string& sizes)
{
    return cannotReadBecause("its voxel size " + sizes + " (mm) is impossible: each size must be positive and finite");
}

std::string truncatedTo(const std::string& held, const std::string& needed)
{
    return cannotReadBecause("the file is truncated, it holds " + held + " of the " + needed +
                             " bytes of voxel data its header announces");
}

CraftedVolume withSize(std::int16_t nx, std::int16_t ny, std::int16_t nz, std::size_t imageBytes)
{
    CraftedVolume volume;
    volume.size = {nx, ny, nz};
    volume.imageBytes = imageBytes;
    return volume;
}

CraftedVolume withSpacing(float dx, float dy, float dz)
{
    CraftedVolume volume;
    volume.spacing = {dx, dy, dz};
    return volume;
}

CraftedVolume withHeaderBytes(std::size_t headerBytes)
{
    CraftedVolume volume;
    volume.headerBytes = headerBytes;
    volume.imageBytes = 0;
    return volume;
}

}  // namespace

TEST(BadInputNifti, DamagedFilesAreRefusedBeforeAnyOutput)
{
    struct Case {
        const char* what;
        CraftedVolume volume;
        std::string printed;
    };
    const Case cases[] = {
        // 2^31 - 2^17 voxels of 2 bytes announced by a file of a few kilobytes.
        {"huge matrix in a small file", withSize(32767, 32767, 2, 8000), truncatedTo("8000", "4294705156")},
        {"image one byte short", withSize(20, 20, 20, 2 * 20 * 20 * 20 - 1), truncatedTo("15999", "16000")},
        {"header cut at 200 bytes", withHeaderBytes(200),
         cannotReadBecause("it holds 200 bytes, fewer than the 348 of a NIfTI header")},
        {"product past 2^31", withSize(32767, 32767, 3, 8000),
         "\nError: the matrix size 32767 x 32767 x 3 of @target.nii is impossible: each size must be from 1 to "
         "32767 and their product at most 2147483647.\n\n"},
        // The library would take these spacings as 1 mm.
        {"zero voxel size", withSpacing(1.0f, 0.0f, 1.0f), impossibleVoxel("1 x 0 x 1")},
        {"NaN voxel size", withSpacing(1.0f, 1.0f, std::numeric_limits<float>::quiet_NaN()),
         impossibleVoxel("1 x 1 x nan")},
        {"infinite voxel size", withSpacing(1.0f, std::numeric_limits<float>::infinity(), 1.0f),
         impossibleVoxel("1 x inf x 1")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        BadInputRun run;
        writeCraftedNifti(run.path("target.nii"), row.volume);
        std::vector<std::string> arguments = run.arguments();
        arguments[3] = run.path("target.nii");
        run.expectRefused(arguments, row.printed, 1);
    }
}

TEST(BadInputNifti, FifoIsNotOpened)
{
    BadInputRun run;
    ASSERT_EQ(mkfifo(run.path("target.nii").c_str(), 0600), 0);
    std::vector<std::string> arguments = run.arguments();
    arguments[3] = run.path("target.nii");
    run.expectRefused(arguments, cannotRead, 1);
}

TEST(BadInputNifti, GridOfSizeZeroIsRefusedWhenTheOrientationComesFromTheHeader)
{
    // A dim[0] of 0 with sizes of 0: the library still counts one voxel, and taking the orientation code
    // from the header once divided by the grid's zero voxel count.
    BadInputRun run;
    CraftedVolume volume;
    volume.size = {20, 0, 0};
    volume.imageBytes = 2;
    writeCraftedNifti(run.path("target.nii"), volume);
    const std::string text = readFileText(run.path("target.nii"));
    std::vector<unsigned char> bytes(text.begin(), text.end());
    bytes[40] = 0;  // dim[0], little-endian
    bytes[41] = 0;
    writeFileBytes(run.path("target.nii"), bytes);
    run.expectRefused({"-m", run.model(), "-trg", run.path("target.nii"), "-sub", run.subject(), "-suborient", "PIL",
                       "-o", run.output()},
                      "\nError: cannot read @target.nii: its header gives 0 dimensions (dim[0]), not 1 to 7.\n\n", 1);
}
