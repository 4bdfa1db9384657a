#include "imageio/nifti_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nifti1_io.h>

#include "common/failure.h"
#include "imageio/analyze.h"
#include "imageio/gzip_whole_file.h"
#include "imageio/nifti_intensity.h"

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

struct NiftiImageRelease {
    void operator()(nifti_image* image) const { nifti_image_free(image); }
};
using NiftiImagePointer = std::unique_ptr<nifti_image, NiftiImageRelease>;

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

// The header field of type Field at the byte offset, in the host's byte order.
template <class Field>
Field headerField(const unsigned char* header, std::size_t offset, bool swapped)
{
    Field value;
    std::memcpy(&value, header + offset, sizeof value);
    if (swapped) {
        swapByteOrder(reinterpret_cast<char*>(&value), static_cast<int>(sizeof value));
    }
    return value;
}

// What is wrong with a file's header, told from its first bytes, before the library reads it (and
// prints its own complaints): too short, not a NIfTI-1 or ANALYZE 7.5 header, or a dimension count out
// of range. Nothing when none of these is the case.
std::optional<std::string> headerProblem(const std::string& name)
{
    unsigned char header[348] = {};
    znzFile file = znzopen(name.c_str(), "rb", nifti_is_gzfile(name.c_str()));
    if (znz_isnull(file)) {
        return std::strerror(errno);
    }
    const std::size_t held = znzread(header, 1, sizeof header, file);
    znzclose(file);
    if (held < sizeof header) {
        return "it holds " + std::to_string(held) + " bytes, fewer than the 348 of a NIfTI header";
    }
    // A header written in the other byte order has its size field read as something else than 348.
    const bool swapped = headerField<std::int32_t>(header, 0, false) != 348;
    if (swapped && headerField<std::int32_t>(header, 0, true) != 348) {
        return std::string("it is not a NIfTI-1 or ANALYZE 7.5 file (its header size field is not 348)");
    }
    const int dimensions = headerField<std::int16_t>(header, 40, swapped);
    if (dimensions < 1 || dimensions > 7) {
        return "its header gives " + std::to_string(dimensions) + " dimensions (dim[0]), not 1 to 7";
    }
    // The library would take a spacing of 0, or one that is not finite, as 1 mm: a head of the wrong size.
    const float spacing[3] = {headerField<float>(header, 80, swapped), headerField<float>(header, 84, swapped),
                              headerField<float>(header, 88, swapped)};
    if (!std::all_of(spacing, spacing + 3, [](float size) { return std::isfinite(size) && size != 0.0f; })) {
        char sizes[96];
        std::snprintf(sizes, sizeof sizes, "%g x %g x %g", std::fabs(spacing[0]), std::fabs(spacing[1]),
                      std::fabs(spacing[2]));
        return "its voxel size " + std::string(sizes) + " (mm) is impossible: each size must be positive and finite";
    }
    return std::nullopt;
}

// The header of a NIfTI file. Only a regular file is opened: a FIFO would block the open. Failure, with
// `after` behind the message, when it cannot be read.
NiftiImagePointer readHeaderOf(const std::string& fileName, const std::string& after)
{
    if (!check_F_R_permission(fileName)) {
        throw cannotRead(fileName, after);
    }
    if (const std::optional<std::string> problem = headerProblem(fileName)) {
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

template <class Stored>
void appendRealValues(const void* data, std::size_t count, std::vector<double>& values)
{
    const auto* stored = static_cast<const Stored*>(data);
    for (std::size_t v = 0; v < count; ++v) {
        values[v] = static_cast<double>(stored[v]);
    }
}

// The stored values of one 3-D volume as real numbers, for a type with one real value per voxel
// (hasOneRealValue).
void storedValues(int datatype, const void* data, std::size_t count, std::vector<double>& values)
{
    values.resize(count);
    switch (datatype) {
    case DT_UINT8:
        appendRealValues<std::uint8_t>(data, count, values);
        return;
    case DT_INT8:
        appendRealValues<std::int8_t>(data, count, values);
        return;
    case DT_INT16:
        appendRealValues<std::int16_t>(data, count, values);
        return;
    case DT_UINT16:
        appendRealValues<std::uint16_t>(data, count, values);
        return;
    case DT_INT32:
        appendRealValues<std::int32_t>(data, count, values);
        return;
    case DT_UINT32:
        appendRealValues<std::uint32_t>(data, count, values);
        return;
    case DT_INT64:
        appendRealValues<std::int64_t>(data, count, values);
        return;
    case DT_UINT64:
        appendRealValues<std::uint64_t>(data, count, values);
        return;
    case DT_FLOAT32:
        appendRealValues<float>(data, count, values);
        return;
    case DT_FLOAT64:
        appendRealValues<double>(data, count, values);
        return;
    default:
        return;
    }
}

// The format's rule: a slope of 0 (or not finite) means the stored values are the real values.
void applyIntensityScaling(const nifti_image& image, std::vector<double>& values)
{
    const double slope = image.scl_slope;
    if (slope == 0.0 || !std::isfinite(slope)) {
        return;
    }
    const double intercept = std::isfinite(image.scl_inter) ? image.scl_inter : 0.0;
    for (double& value : values) {
        value = slope * value + intercept;
    }
}

// 8- and 16-bit integers that no scaling changes are the voxels as the rule of realValuesAsShort keeps
// them (whole numbers in range, scale 1), taken here without the real values' eight bytes per voxel.
bool storedValuesAreTheVoxels(const nifti_image& image)
{
    const bool narrow = image.datatype == DT_INT16 || image.datatype == DT_UINT8 || image.datatype == DT_INT8;
    const double slope = image.scl_slope;
    const bool unscaled = slope == 0.0 || !std::isfinite(slope) ||
                          (slope == 1.0 && (image.scl_inter == 0.0 || !std::isfinite(image.scl_inter)));
    return narrow && unscaled;
}

template <class Stored>
std::vector<short> widened(const void* data, std::size_t count)
{
    const auto* stored = static_cast<const Stored*>(data);
    return std::vector<short>(stored, stored + count);
}

std::vector<short> storedAsShort(int datatype, const void* data, std::size_t count)
{
    switch (datatype) {
    case DT_UINT8:
        return widened<std::uint8_t>(data, count);
    case DT_INT8:
        return widened<std::int8_t>(data, count);
    default:
        return widened<std::int16_t>(data, count);
    }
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
    return geometryOf(*readHeaderOf(fileName, ""));
}

NiftiVolume readNiftiVolume(const std::string& name)
{
    const std::string fileName = niftiFileName(name);
    // The header first: it gives the grid and the number of volumes there are.
    const NiftiImagePointer image = readHeaderOf(fileName, couldNotRead);
    if (!hasOneRealValue(image->datatype)) {
        throw Failure("\nError: " + fileName + " holds NIfTI data type " + std::to_string(image->datatype) + " (" +
                          nifti_datatype_to_string(image->datatype) +
                          "), which has no single real value per voxel; it cannot be processed.\n\n",
                      exitFailure);
    }
    requireFirstVolumeInFile(*image, fileName);
    const std::vector<char> firstVolume = readFirstVolume(*image);
    NiftiVolume volume;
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
