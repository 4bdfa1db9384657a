/*
 * Reads, decodes and builds the 348-byte header. read_analyze_hdr brings the bytes in exactly as
 * stored, and setDimensions converts the fields it needs on a copy, guided by
 * isHeaderInOppositeByteOrder. create_analyze_hdr works the other way and fills a header in the
 * host's byte order.
 */
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/failure.h"
#include "imageio/analyze.h"

namespace {

constexpr int headerSize = 348;

// A type code without a case gives 0, which create_analyze_hdr then stores as bitpix.
int bitsPerVoxel(int type)
{
    switch (type) {
    case 2:
        return 8;
    case 4:
        return 16;
    case 8:
    case 16:
        return 32;
    default:
        return 0;
    }
}

}  // namespace

// 348 is 0x0000015C; written in the opposite order it reads as 0x5C010000, which is 1543569408.
bool isHeaderInOppositeByteOrder(const dsr& header) { return header.hk.sizeof_hdr != headerSize; }

void read_analyze_hdr(dsr& header, const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        throw Failure("error: cannot open file " + path + " !\n", exitFailure);
    }
    // The header is read as a single item, so a file even one byte short gives 0 and throws.
    if (std::fread(&header, headerSize, 1, file.get()) != 1) {
        throw Failure("error: reading from file " + path + " !\n", exitFailure);
    }
}

void setDimensions(dsr header, int& nx, int& ny, int& nz, float& dx, float& dy, float& dz, short& type, int verbose)
{
    // Only the fields read below are converted; the rest of this copy stays in the file's order.
    if (isHeaderInOppositeByteOrder(header)) {
        swapByteOrder(reinterpret_cast<char*>(&header.dime.datatype), 2);
        // Each 16-bit entry is swapped by itself: a size of 256 that reads as 1 becomes 256 again.
        swapN(reinterpret_cast<char*>(header.dime.dim), sizeof header.dime.dim);
        for (float& spacing : header.dime.pixdim) {
            swapByteOrder(reinterpret_cast<char*>(&spacing), 4);
        }
    }
    type = header.dime.datatype;
    // The sizes start at index 1, as create_analyze_hdr also stores them. They are signed and
    // unchecked here, so a negative size comes out as such.
    nx = header.dime.dim[1];
    ny = header.dime.dim[2];
    nz = header.dime.dim[3];
    dx = header.dime.pixdim[1];
    dy = header.dime.pixdim[2];
    dz = header.dime.pixdim[3];
    if (verbose) {
        std::printf("\n\tMatrix size = %d x %d x %d (voxels)", nx, ny, nz);
        std::printf("\n\tVoxel size = %8.6f x %8.6f x %8.6f (mm3)", dx, dy, dz);
        std::printf("\n\tData type = %d\n", type);
    }
}

void create_analyze_hdr(dsr& header, int nx, int ny, int nz, int type, float dx, float dy, float dz)
{
    // Every byte not set below, the tails of the text fields included, is zero.
    std::memset(&header, 0, sizeof header);
    header.hk.sizeof_hdr = headerSize;
    header.hk.extents = 16384;
    header.hk.regular = 'r';
    header.hk.hkey_un0 = '0';
    header.dime.dim[0] = 4;
    // The casts keep only 16 bits, so the sizes must have passed checkMatrixSize before this call.
    header.dime.dim[1] = static_cast<std::int16_t>(nx);
    header.dime.dim[2] = static_cast<std::int16_t>(ny);
    header.dime.dim[3] = static_cast<std::int16_t>(nz);
    header.dime.dim[4] = 1;
    // Two bytes without a terminator are enough, since the cleared field supplies the zero.
    std::memcpy(header.dime.vox_units, "mm", 2);
    header.dime.datatype = static_cast<std::int16_t>(type);
    header.dime.bitpix = static_cast<std::int16_t>(bitsPerVoxel(type));
    header.dime.pixdim[1] = dx;
    header.dime.pixdim[2] = dy;
    header.dime.pixdim[3] = dz;
    header.dime.funused1 = 1.0f;
    std::memcpy(header.hist.aux_file, "none", 4);
}
