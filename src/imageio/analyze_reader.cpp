/*
 * Loads an image pair into raw voxel bytes in the host's byte order. read_analyze_image resolves
 * the two names, decodes and checks the header, and lets the type code decide how many bytes
 * read_image must deliver and how they are swapped. An unreadable file or an unhandled type is
 * refused with an empty result, while a bad header throws.
 */
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "imageio/analyze.h"

std::optional<std::vector<unsigned char>> read_image(const std::string& path, std::size_t byteCount)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        return std::nullopt;
    }
    // A header may announce up to 2^31 voxels of 4 bytes: a file too short to hold them is refused
    // before the memory is asked for, not after it has been zeroed.
    struct stat status;
    // The size is taken from the open file itself. A longer file is accepted and its remaining
    // bytes are left unread.
    if (fstat(fileno(file.get()), &status) != 0 || static_cast<std::uintmax_t>(status.st_size) < byteCount) {
        return std::nullopt;
    }
    std::vector<unsigned char> bytes(byteCount);
    if (std::fread(bytes.data(), 1, byteCount, file.get()) != byteCount) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::vector<unsigned char>> read_analyze_image(const std::string& name, dim& geometry, int& type,
                                                             int verbose, std::string* refusal)
{
    // Either collects the message for the caller or prints it at once, never both.
    const auto refuse = [refusal](const std::string& message) {
        if (refusal != nullptr) {
            *refusal += message;
        } else {
            std::fputs(message.c_str(), stdout);
        }
    };
    std::string headerName;
    std::string imageName;
    get_analyze_file_names(name, headerName, imageName);
    // Both files are tested before either is opened, so a missing image is reported without the
    // header being decoded.
    for (const std::string* file : {&headerName, &imageName}) {
        if (!check_F_R_permission(*file)) {
            refuse("\nError: cannot read " + *file + "\n\n");
            return std::nullopt;
        }
    }
    if (verbose) {
        std::printf("\nReading:");
        std::printf("\n\t%s", headerName.c_str());
        std::printf("\n\t%s", imageName.c_str());
    }

    dsr header;
    read_analyze_hdr(header, headerName);
    int nx = 0;
    int ny = 0;
    int nz = 0;
    float dx = 0.0f;
    float dy = 0.0f;
    float dz = 0.0f;
    short typeCode = 0;
    // Takes the header by value, so this copy keeps the file's byte order and can still be tested
    // for it below.
    setDimensions(header, nx, ny, nz, dx, dy, dz, typeCode, verbose);
    // Has to come before the voxel count: it guarantees positive sizes and at most 2147483647
    // voxels, so even four bytes for each come to no more than 8589934588.
    checkMatrixSize(nx, ny, nz, headerName);
    checkVoxelSize(dx, dy, dz, headerName);
    // Set before the type is judged, so geometry and type are already changed when an unhandled
    // type is refused.
    geometry.nx = nx;
    geometry.ny = ny;
    geometry.nz = nz;
    geometry.dx = dx;
    geometry.dy = dy;
    geometry.dz = dz;
    type = typeCode;

    const std::size_t count = voxelCount(geometry);
    const bool opposite = isHeaderInOppositeByteOrder(header);
    std::optional<std::vector<unsigned char>> voxels;
    switch (type) {
    case analyzeTypeFloat32:
        // A 256 x 256 x 128 grid has 8388608 voxels and needs 33554432 bytes here.
        voxels = read_image(imageName, 4 * count);
        if (voxels && opposite) {
            // Each value is reversed on its own; one reversal over the whole buffer would also
            // turn the voxel order round.
            for (std::size_t v = 0; v < count; ++v) {
                swapByteOrder(reinterpret_cast<char*>(voxels->data() + 4 * v), 4);
            }
        }
        break;
    case analyzeTypeSigned16:
        voxels = read_image(imageName, 2 * count);
        if (voxels && opposite) {
            // One pair at a time: the byte count of a whole volume may exceed an int.
            for (std::size_t v = 0; v < count; ++v) {
                swapN(reinterpret_cast<char*>(voxels->data() + 2 * v), 2);
            }
        }
        break;
    case analyzeTypeUnsigned8:
        // Single bytes have no order, so opposite plays no part.
        voxels = read_image(imageName, count);
        break;
    default:
        refuse("\nSorry, but this program cannot handle this data type! Aborting ...\n\n");
        return std::nullopt;
    }
    return voxels;
}
