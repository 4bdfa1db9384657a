#include "imageio/nifti_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include <nifti1_io.h>

#include "common/failure.h"
#include "imageio/analyze.h"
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

Failure cannotRead(const std::string& name, const std::string& after = "")
{
    return Failure("\nError: cannot read " + name + "\n\n" + after, exitFailure);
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

// The header of a NIfTI file, or nothing. Only a regular file is opened: a FIFO would block the open.
nifti_image* readHeaderOf(const std::string& fileName)
{
    return check_F_R_permission(fileName) ? nifti_image_read(fileName.c_str(), 0) : nullptr;
}

// The library allocates the whole first volume before it reads a byte of it, so a header announcing far
// more voxels than its file holds is refused from the header and the file's length alone. The length
// of a compressed file says nothing of what it holds.
bool firstVolumeFitsInFile(const nifti_image& image)
{
    if (image.iname == nullptr) {
        return false;
    }
    if (nifti_is_gzfile(image.iname)) {
        return true;
    }
    struct stat status;
    const std::uintmax_t voxels = static_cast<std::uintmax_t>(image.nx) * static_cast<std::uintmax_t>(image.ny) *
                                  static_cast<std::uintmax_t>(image.nz);
    const std::uintmax_t needed = static_cast<std::uintmax_t>(std::max(image.iname_offset, 0)) +
                                  voxels * static_cast<std::uintmax_t>(image.nbyper);
    return stat(image.iname, &status) == 0 && static_cast<std::uintmax_t>(status.st_size) >= needed;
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

// The stored values of one 3-D volume as real numbers, or false for a type without one real value
// per voxel.
bool storedValues(int datatype, const void* data, std::size_t count, std::vector<double>& values)
{
    values.resize(count);
    switch (datatype) {
    case DT_UINT8:
        appendRealValues<std::uint8_t>(data, count, values);
        return true;
    case DT_INT8:
        appendRealValues<std::int8_t>(data, count, values);
        return true;
    case DT_INT16:
        appendRealValues<std::int16_t>(data, count, values);
        return true;
    case DT_UINT16:
        appendRealValues<std::uint16_t>(data, count, values);
        return true;
    case DT_INT32:
        appendRealValues<std::int32_t>(data, count, values);
        return true;
    case DT_UINT32:
        appendRealValues<std::uint32_t>(data, count, values);
        return true;
    case DT_INT64:
        appendRealValues<std::int64_t>(data, count, values);
        return true;
    case DT_UINT64:
        appendRealValues<std::uint64_t>(data, count, values);
        return true;
    case DT_FLOAT32:
        appendRealValues<float>(data, count, values);
        return true;
    case DT_FLOAT64:
        appendRealValues<double>(data, count, values);
        return true;
    default:
        return false;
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

}  // namespace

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
    const NiftiImagePointer image(readHeaderOf(fileName));
    if (!image || image->nvox == 0) {
        throw cannotRead(fileName);
    }
    // The library may count voxels beyond a grid with a size of 0 (a dim[0] of 0, for one).
    checkMatrixSize(image->nx, image->ny, image->nz, fileName);
    return geometryOf(*image);
}

NiftiVolume readNiftiVolume(const std::string& name)
{
    const std::string fileName = niftiFileName(name);
    const std::string couldNotRead = "\nError: I could not read the input image.\n\n";
    nifti_brick_list bricks{};
    const int firstVolume[1] = {0};
    // The header first: reading bricks alone would report the one volume read, not the volumes there are.
    const NiftiImagePointer image(readHeaderOf(fileName));
    if (image) {
        // The limits of an ANALYZE header, before anything is allocated (the library itself refuses
        // spacings that are not positive).
        checkMatrixSize(image->nx, image->ny, image->nz, fileName);
    }
    if (!image || image->nvox == 0 || !firstVolumeFitsInFile(*image)) {
        throw cannotRead(fileName, couldNotRead);
    }
    errno = 0;
    if (nifti_image_load_bricks(image.get(), 1, firstVolume, &bricks) < 0 || bricks.nbricks != 1) {
        nifti_free_NBL(&bricks);
        // The library answers a failed allocation of the voxels as any unreadable file: tell them apart,
        // so that a run short of memory says so.
        if (errno == ENOMEM) {
            throw std::bad_alloc();
        }
        throw cannotRead(fileName, couldNotRead);
    }
    NiftiVolume volume;
    volume.header = geometryOf(*image);
    const dim& grid = volume.header.geometry;
    if (grid.nt > 1) {
        volume.warnings =
            "\nWarning: " + fileName + " holds " + std::to_string(grid.nt) + " volumes; only the first is used.\n";
    }

    std::vector<double> values;
    const bool hasRealValues = storedValues(image->datatype, bricks.bricks[0], voxelCount(grid), values);
    nifti_free_NBL(&bricks);
    if (!hasRealValues) {
        throw Failure("\nError: " + fileName + " holds NIfTI data type " + std::to_string(image->datatype) + " (" +
                          nifti_datatype_to_string(image->datatype) +
                          "), which has no single real value per voxel; it cannot be processed.\n\n",
                      exitFailure);
    }
    applyIntensityScaling(*image, values);
    ShortIntensities intensities = realValuesAsShort(values);
    volume.voxels = std::move(intensities.voxels);
    volume.intensityScale = intensities.scale;
    return volume;
}
