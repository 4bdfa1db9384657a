#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "common/failure.h"
#include "imageio/analyze.h"
#include "resample/histogram.h"

namespace {

// A name in the same folder as the file, so that the final rename never crosses file systems.
std::string temporaryNameFor(const std::string& file) { return file + ".tmp" + std::to_string(getpid()); }

// Creates (or truncates) the file and writes all bytes; false if any step fails.
bool writeWholeFile(const std::string& path, const void* data, std::size_t byteCount)
{
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return false;
    }
    const char* next = static_cast<const char*>(data);
    std::size_t left = byteCount;
    bool complete = true;
    while (left > 0) {
        const ssize_t written = write(descriptor, next, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            complete = false;
            break;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    // A full disk may only show when the file is closed.
    return close(descriptor) == 0 && complete;
}

Failure writeFailure(const std::string& file)
{
    return Failure("\nError: could not write " + file + ", aborting ...\n", exitFailure);
}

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
    if (!writeWholeFile(imageTemporary, voxels, count * sizeof(short))) {
        removeTemporaries();
        throw writeFailure(imageName);
    }
    if (!writeWholeFile(headerTemporary, &header, sizeof header)) {
        removeTemporaries();
        throw writeFailure(headerName);
    }
    if (std::rename(imageTemporary.c_str(), imageName.c_str()) != 0) {
        removeTemporaries();
        throw writeFailure(imageName);
    }
    if (std::rename(headerTemporary.c_str(), headerName.c_str()) != 0) {
        // An image without its header is no image: take it away again.
        removeTemporaries();
        std::remove(imageName.c_str());
        throw writeFailure(headerName);
    }
}
