#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "common/failure.h"
#include "common/file_in_place.h"
#include "imageio/analyze.h"
#include "resample/histogram.h"

namespace {

// A name in the same folder as the file, so that the final rename never crosses file systems.
std::string temporaryNameFor(const std::string& file) { return file + ".tmp" + std::to_string(getpid()); }

// The message of a failed write, with the system's reason once the file existed (a full disk).
Failure writeFailure(const std::string& file, const WriteOutcome& outcome)
{
    return Failure("\nError: could not write " + file + writeFailureReason(outcome) + ", aborting ...\n", exitFailure);
}

// A name that cannot be taken (a folder holds it) is a file that cannot be opened: the plain message.
WriteOutcome renameFault() { return WriteOutcome{false, false, errno}; }

}  // namespace

void write_analyze_image(const std::string& name, const short* voxels, int nx, int ny, int nz, float dx, float dy,
                         float dz, int verbose)
{
    std::string headerName;
    std::string imageName;
    get_analyze_file_names(name, headerName, imageName);
    if (verbose) {
        std::printf("\nWriting %s ...\n", imageName.c_str());
    }
    // Sizes the header cannot hold, or a grid no reader could use, are refused before any file exists.
    checkMatrixSize(nx, ny, nz, headerName);
    checkVoxelSize(dx, dy, dz, headerName);

    dsr header;
    create_analyze_hdr(header, nx, ny, nz, analyzeTypeSigned16, dx, dy, dz);
    const std::size_t count =
        static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) * static_cast<std::size_t>(nz);
    short smallest = 0;
    short largest = 0;
    minmax(voxels, static_cast<int>(count), smallest, largest);
    header.dime.glmax = largest;
    header.dime.glmin = smallest;

    // Both files are completed under temporary names (image first) before either takes its own name,
    // so a failure never leaves a half-written image or a header without its voxels.
    const std::string imageTemporary = temporaryNameFor(imageName);
    const std::string headerTemporary = temporaryNameFor(headerName);
    const auto removeTemporaries = [&] {
        std::remove(imageTemporary.c_str());
        std::remove(headerTemporary.c_str());
    };
    const WriteOutcome image = writeWholeFile(imageTemporary, voxels, count * sizeof(short));
    if (!image.complete) {
        removeTemporaries();
        throw writeFailure(imageName, image);
    }
    const WriteOutcome headerWrite = writeWholeFile(headerTemporary, &header, sizeof header);
    if (!headerWrite.complete) {
        removeTemporaries();
        throw writeFailure(headerName, headerWrite);
    }
    if (std::rename(imageTemporary.c_str(), imageName.c_str()) != 0) {
        const WriteOutcome fault = renameFault();
        removeTemporaries();
        throw writeFailure(imageName, fault);
    }
    if (std::rename(headerTemporary.c_str(), headerName.c_str()) != 0) {
        const WriteOutcome fault = renameFault();
        // An image without its header is no image: take it away again.
        removeTemporaries();
        std::remove(imageName.c_str());
        throw writeFailure(headerName, fault);
    }
}
