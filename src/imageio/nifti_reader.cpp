#include "imageio/nifti_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nifti1_io.h>

#include "common/failure.h"
#include "imageio/analyze.h"
#include "imageio/gzip_integrity.h"
#include "imageio/gzip_whole_file.h"
#include "imageio/nifti_header_bytes.h"
#include "imageio/nifti_image_pointer.h"
#include "imageio/nifti_intensity.h"
#include "imageio/nifti_stored_values.h"

namespace {

bool isSingleNiftiFileName(const std::string& name) { return name.ends_with(".nii") || name.ends_with(".nii.gz"); }

}  // namespace

std::string niftiFileName(const std::string& name)
{
    if (isSingleNiftiFileName(name)) {
        return name;
    }
    std::string headerName;
    std::string imageName;
    get_analyze_file_names(name, headerName, imageName);
    return headerName;
}

namespace {

// What follows the reader's own message when a volume cannot be read.
const std::string couldNotRead = "\nError: I could not read the input image.\n\n";

// "\nError: cannot read <name>\n\n", with ": <reason>." after the name when the reader can name one,
// then `after`.
Failure cannotRead(const std::string& name, const std::string& after, const std::string& reason = "")
{
    return Failure("\nError: cannot read " + name + (reason.empty() ? "" : ": " + reason + ".") + "\n\n" + after,
                   exitFailure);
}

Matrix4 asMatrix4(const mat44& m)
{
    Matrix4 result{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            result[static_cast<std::size_t>(row * 4 + column)] = m.m[row][column];
        }
    }
    return result;
}

std::optional<Matrix4> headerVoxelToWorld(const nifti_image& image)
{
    std::optional<Matrix4> chosen;
    if (image.sform_code > 0) {
        chosen = asMatrix4(image.sto_xyz);
    } else if (image.qform_code > 0) {
        chosen = asMatrix4(image.qto_xyz);
    }
    if (chosen) {
        const Matrix4& m = *chosen;
        const float rotationPart[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
        const float determinant = det3(rotationPart);
        if (!(std::isfinite(determinant) && determinant != 0.0f)) {
            chosen.reset();
        }
    }
    return chosen;
}

// A file's first 348 bytes (fewer when it is shorter), read through the library's stream, which
// decompresses a .gz; nothing, with errno set, when it cannot be opened.
std::optional<std::vector<char>> headerBytesOfFile(const std::string& name)
{
    std::vector<char> header(niftiHeaderBytes);
    znzFile file = znzopen(name.c_str(), "rb", nifti_is_gzfile(name.c_str()));
    if (znz_isnull(file)) {
        return std::nullopt;
    }
    const std::size_t got = znzread(header.data(), 1, header.size(), file);
    znzclose(file);
    header.resize(got > header.size() ? 0 : got);  // zlib's -1, damaged data: nothing usable
    return header;
}

// What is wrong with a file's header, told from its first bytes before the library reads it.
std::optional<std::string> headerProblemOfFile(const std::string& name)
{
    const std::optional<std::vector<char>> header = headerBytesOfFile(name);
    if (!header) {
        return std::strerror(errno);
    }
    return headerProblem(reinterpret_cast<const unsigned char*>(header->data()), header->size());
}

// A compressed file whose data is damaged is refused before anything is read from it: its stream
// would give wrong bytes, or stop short, without saying why.
void requireSoundCompression(const std::string& fileName, const std::string& after)
{
    if (nifti_is_gzfile(fileName.c_str())) {
        if (const std::optional<std::string> damage = gzipDamage(fileName)) {
            throw cannotRead(fileName, after, "its compressed data is damaged: " + *damage);
        }
    }
}

// The header of a NIfTI file. Only a regular file is opened: a FIFO would block the open. Failure, with
// `after` behind the message, when it cannot be read.
NiftiImagePointer readHeaderOf(const std::string& fileName, const std::string& after)
{
    if (!check_F_R_permission(fileName)) {
        throw cannotRead(fileName, after);
    }
    requireSoundCompression(fileName, after);
    if (const std::optional<std::string> problem = headerProblemOfFile(fileName)) {
        throw cannotRead(fileName, after, *problem);
    }
    NiftiImagePointer image(nifti_image_read(fileName.c_str(), 0));
    if (!image || image->nvox == 0) {
        throw cannotRead(fileName, after);
    }
    // The limits of an ANALYZE header, before anything is allocated.
    checkMatrixSize(image->nx, image->ny, image->nz, fileName);
    return image;
}

// The data types with one real value per voxel, which the reader turns into intensities.
bool hasOneRealValue(int datatype)
{
    switch (datatype) {
    case DT_UINT8:
    case DT_INT8:
    case DT_INT16:
    case DT_UINT16:
    case DT_INT32:
    case DT_UINT32:
    case DT_INT64:
    case DT_UINT64:
    case DT_FLOAT32:
    case DT_FLOAT64:
        return true;
    default:
        return false;
    }
}

// The bytes of the first volume as the header announces them.
std::uintmax_t firstVolumeBytes(const nifti_image& image)
{
    return static_cast<std::uintmax_t>(image.nx) * static_cast<std::uintmax_t>(image.ny) *
           static_cast<std::uintmax_t>(image.nz) * static_cast<std::uintmax_t>(image.nbyper);
}

Failure truncated(const std::string& name, std::uintmax_t held, std::uintmax_t needed)
{
    return cannotRead(name, couldNotRead,
                      "the file is truncated, it holds " + std::to_string(held) + " of the " + std::to_string(needed) +
                          " bytes of voxel data its header announces");
}

// A header announcing more voxels than an uncompressed file holds is refused from the header and the
// file's length alone, before anything is allocated. The length of a compressed file says nothing of
// what it holds: readFirstVolume finds out.
void requireFirstVolumeInFile(const nifti_image& image, const std::string& name)
{
    if (image.iname == nullptr) {
        throw cannotRead(name, couldNotRead);
    }
    if (nifti_is_gzfile(image.iname)) {
        return;
    }
    struct stat status;
    if (stat(image.iname, &status) != 0) {
        throw cannotRead(image.iname, couldNotRead, std::strerror(errno));
    }
    const std::uintmax_t offset = static_cast<std::uintmax_t>(std::max(image.iname_offset, 0));
    const std::uintmax_t size = static_cast<std::uintmax_t>(status.st_size);
    const std::uintmax_t needed = firstVolumeBytes(image);
    if (size < offset + needed) {
        throw truncated(image.iname, size > offset ? size - offset : 0, needed);
    }
}

void swapIntoMachineOrder(const nifti_image& image, std::vector<char>& bytes)
{
    if (image.byteorder != nifti_short_order() && image.swapsize > 1) {
        nifti_swap_Nbytes(bytes.size() / static_cast<std::size_t>(image.swapsize), image.swapsize, bytes.data());
    }
}

// The first volume's bytes, read here rather than by the library so that a short file is told with its
// counts instead of the library's warnings, in the machine's byte order.
std::vector<char> readFirstVolume(const nifti_image& image)
{
    const std::uintmax_t needed = firstVolumeBytes(image);
    const std::size_t offset = static_cast<std::size_t>(std::max(image.iname_offset, 0));
    // A compressed 3-D file, the common case, is decompressed in one pass, several times faster than
    // through the stream below, which reads any other file and tells what is wrong with a damaged one.
    if (nifti_is_gzfile(image.iname) && image.nvox * static_cast<std::size_t>(image.nbyper) == needed) {
        std::optional<std::vector<char>> whole = gunzipWholeFile(image.iname, offset + needed);
        if (whole) {
            whole->erase(whole->begin(), whole->begin() + static_cast<std::ptrdiff_t>(offset));
            swapIntoMachineOrder(image, *whole);
            return std::move(*whole);
        }
    }
    if (image.fname == nullptr || std::strcmp(image.fname, image.iname) != 0) {
        requireSoundCompression(image.iname, couldNotRead);  // the header's file has been checked already
    }
    std::vector<char> bytes(static_cast<std::size_t>(needed));
    znzFile file = znzopen(image.iname, "rb", nifti_is_gzfile(image.iname));
    if (znz_isnull(file)) {
        throw cannotRead(image.iname, couldNotRead, std::strerror(errno));
    }
    std::size_t held = 0;
    if (znzseek(file, std::max(image.iname_offset, 0), SEEK_SET) >= 0) {
        // In blocks: gzip's reads take an unsigned count.
        constexpr std::size_t block = std::size_t{1} << 26;
        while (held < bytes.size()) {
            const std::size_t wanted = std::min(block, bytes.size() - held);
            const std::size_t got = znzread(bytes.data() + held, 1, wanted, file);
            if (got == static_cast<std::size_t>(-1)) {  // zlib's -1: damaged data
                znzclose(file);
                throw cannotRead(image.iname, couldNotRead, "its compressed data is damaged");
            }
            held += got;
            if (got < wanted) {
                break;
            }
        }
    }
    znzclose(file);
    if (held < bytes.size()) {
        throw truncated(image.iname, held, needed);
    }
    swapIntoMachineOrder(image, bytes);
    return bytes;
}

// The library's image of a header taken from its bytes, when nothing about it is left for the two-step
// reading below to judge: no problem (headerProblem), a grid of at least one voxel along each axis, a
// data type the library knows (any other it refuses in its own words, which -v would then show twice),
// voxels, and a grid within the format's limits. Null otherwise.
NiftiImagePointer imageOfSoundHeader(const std::vector<char>& header, const std::string& fileName)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
    if (headerProblem(bytes, header.size()) || !headerGridIsPositive(bytes) ||
        !nifti_datatype_is_valid(headerDatatype(bytes), 1)) {
        return nullptr;
    }
    NiftiImagePointer image = imageOfHeaderBytes(header, fileName);
    if (!image || image->nvox == 0) {
        return nullptr;
    }
    try {
        checkMatrixSize(image->nx, image->ny, image->nz, fileName);
    } catch (const Failure&) {
        return nullptr;
    }
    return image;
}

// Where the first volume of the file whose header these bytes begin ends: the voxels' offset plus
// their bytes. Nothing for a header the two-step reading below must judge: one imageOfSoundHeader
// leaves to it, voxels that start inside the header, or a data type without a real value.
std::optional<std::size_t> firstVolumeEnd(const std::vector<char>& header, const std::string& fileName)
{
    const NiftiImagePointer image = imageOfSoundHeader(header, fileName);
    if (!image || !hasOneRealValue(image->datatype) || image->iname_offset < static_cast<int>(niftiHeaderBytes)) {
        return std::nullopt;
    }
    const std::uintmax_t end = static_cast<std::uintmax_t>(image->iname_offset) + firstVolumeBytes(*image);
    if (end > std::numeric_limits<std::size_t>::max() / 2) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(end);
}

// A compressed single file of exactly one volume, decompressed whole. Its header is inflated from the
// file's first block and its length checked against the gzip trailer before the rest is read, so that
// a file of several volumes, members or a damaged one costs no more than that block.
std::optional<std::vector<char>> wholeCompressedVolume(std::ifstream& in, const std::string& fileName)
{
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 18) {  // shorter than a gzip header and trailer
        return std::nullopt;
    }
    std::vector<char> compressed(static_cast<std::size_t>(std::min<std::streamoff>(size, 1 << 16)));
    in.seekg(0);
    if (!in.read(compressed.data(), static_cast<std::streamsize>(compressed.size()))) {
        return std::nullopt;
    }
    const std::optional<std::size_t> end = firstVolumeEnd(gunzipFirstBytes(compressed, niftiHeaderBytes), fileName);
    char trailer[4];
    in.seekg(size - 4);
    if (!end || !in.read(trailer, 4) || gzipTrailerLength(trailer) != static_cast<std::uint32_t>(*end)) {
        return std::nullopt;
    }
    const std::size_t block = compressed.size();
    compressed.resize(static_cast<std::size_t>(size));
    in.seekg(static_cast<std::streamoff>(block));
    if (!in.read(compressed.data() + block, static_cast<std::streamsize>(compressed.size() - block))) {
        return std::nullopt;
    }
    return gunzipWhole(compressed, *end);
}

// A single file's bytes from its start to the end of its first volume, through one open: a compressed
// file decompressed whole when it holds exactly one volume, a plain one read as far as that volume's
// end. Nothing for anything else (a pair, a compressed file of several volumes or members, a damaged
// or short file, a header firstVolumeEnd leaves to the two-step reading, which tells what is wrong).
std::optional<std::vector<char>> firstVolumeFileBytes(const std::string& fileName)
{
    if (!isSingleNiftiFileName(fileName) || !check_F_R_permission(fileName)) {
        return std::nullopt;
    }
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    if (nifti_is_gzfile(fileName.c_str())) {
        return wholeCompressedVolume(in, fileName);
    }
    std::vector<char> bytes(niftiHeaderBytes);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        return std::nullopt;
    }
    const std::optional<std::size_t> end = firstVolumeEnd(bytes, fileName);
    if (!end) {
        return std::nullopt;
    }
    // A file shorter than its header announces is told from its length, before anything is allocated.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uintmax_t>(size) < *end) {
        return std::nullopt;
    }
    in.seekg(static_cast<std::streamoff>(niftiHeaderBytes));
    bytes.resize(*end);
    if (!in.read(bytes.data() + niftiHeaderBytes, static_cast<std::streamsize>(*end - niftiHeaderBytes))) {
        return std::nullopt;
    }
    return bytes;
}

NiftiHeaderGeometry geometryOf(const nifti_image& image)
{
    NiftiHeaderGeometry header;
    header.geometry.nx = image.nx;
    header.geometry.ny = image.ny;
    header.geometry.nz = image.nz;
    header.geometry.nt = static_cast<int>(image.nvox / voxelCount(header.geometry));
    // Voxel spacing is a length; the sign of pixdim belongs to the (ignored) ANALYZE convention.
    header.geometry.dx = std::fabs(image.dx);
    header.geometry.dy = std::fabs(image.dy);
    header.geometry.dz = std::fabs(image.dz);
    header.geometry.dt = image.dt;
    header.voxelToWorld = headerVoxelToWorld(image);
    return header;
}

}  // namespace

void showImageLibraryMessages(bool shown) { nifti_set_debug_level(shown ? 1 : 0); }

bool isNiftiVolumeName(const std::string& name)
{
    if (isSingleNiftiFileName(name)) {
        return true;
    }
    const std::string headerName = niftiFileName(name);
    // 2 is the library's answer for a NIfTI pair; 0 is ANALYZE, -1 an unreadable file.
    return check_F_R_permission(headerName) == 1 && is_nifti_file(headerName.c_str()) == 2;
}

NiftiHeaderGeometry readNiftiHeaderGeometry(const std::string& name)
{
    const std::string fileName = niftiFileName(name);
    if (isSingleNiftiFileName(fileName) && check_F_R_permission(fileName)) {
        // One open for the header alone; anything the library must judge goes the two-step way.
        if (const std::optional<std::vector<char>> header = headerBytesOfFile(fileName)) {
            if (const NiftiImagePointer image = imageOfSoundHeader(*header, fileName)) {
                return geometryOf(*image);
            }
        }
    }
    return geometryOf(*readHeaderOf(fileName, ""));
}

NiftiVolume readNiftiVolume(const std::string& name)
{
    const std::string fileName = niftiFileName(name);
    // A single file is read through one open; any other file, or one that is not as expected, in two
    // steps: the header first, which gives the grid and the number of volumes there are, then the voxels.
    std::optional<std::vector<char>> bytes = firstVolumeFileBytes(fileName);
    const NiftiImagePointer image = bytes ? imageOfHeaderBytes(*bytes, fileName) : readHeaderOf(fileName, couldNotRead);
    if (!hasOneRealValue(image->datatype)) {
        throw Failure("\nError: " + fileName + " holds NIfTI data type " + std::to_string(image->datatype) + " (" +
                          nifti_datatype_to_string(image->datatype) +
                          "), which has no single real value per voxel; it cannot be processed.\n\n",
                      exitFailure);
    }
    NiftiVolume volume;
    std::vector<char> firstVolume;
    if (bytes) {
        const auto voxelsStart = bytes->begin() + std::max(image->iname_offset, 0);
        volume.bytesBeforeVoxels.assign(bytes->begin(), voxelsStart);
        bytes->erase(bytes->begin(), voxelsStart);
        firstVolume = std::move(*bytes);
        swapIntoMachineOrder(*image, firstVolume);
    } else {
        requireFirstVolumeInFile(*image, fileName);
        firstVolume = readFirstVolume(*image);
    }
    volume.header = geometryOf(*image);
    const dim& grid = volume.header.geometry;
    if (grid.nt > 1) {
        volume.warnings =
            "\nWarning: " + fileName + " holds " + std::to_string(grid.nt) + " volumes; only the first is used.\n";
    }

    if (storedValuesAreTheVoxels(*image)) {
        volume.voxels = storedAsShort(image->datatype, firstVolume.data(), voxelCount(grid));
        volume.voxelsAsStored =
            image->datatype == DT_INT16 && grid.nt <= 1 && image->byteorder == nifti_short_order();
        return volume;
    }
    std::vector<double> values;
    storedValues(image->datatype, firstVolume.data(), voxelCount(grid), values);
    applyIntensityScaling(*image, values);
    ShortIntensities intensities = realValuesAsShort(values);
    volume.voxels = std::move(intensities.voxels);
    volume.intensityScale = intensities.scale;
    return volume;
}
