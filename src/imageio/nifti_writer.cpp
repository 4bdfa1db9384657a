#include "imageio/nifti_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <unistd.h>

#include <nifti1_io.h>

#include "common/failure.h"
#include "common/file_in_place.h"
#include "imageio/nifti_deflate.h"
#include "imageio/nifti_header_bytes.h"
#include "imageio/nifti_image_pointer.h"
#include "imageio/nifti_reader.h"

namespace {

Failure cannotWrite(const std::string& name, const WriteOutcome& outcome = {})
{
    return Failure("\nError: could not write to " + name + writeFailureReason(outcome) + ", aborting ...\n",
                   exitFailure);
}

// The temporary name keeps the extension, from which the library decides on compression.
std::string temporaryName(const std::string& name)
{
    const std::string extension = name.ends_with(".nii.gz") ? ".nii.gz" : ".nii";
    return name.substr(0, name.size() - extension.size()) + ".tmp" + std::to_string(getpid()) + extension;
}

void setWorldTransform(nifti_image& image, const Matrix4& voxelToWorld, int worldCode)
{
    mat44 m{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            m.m[row][column] = voxelToWorld[static_cast<std::size_t>(row * 4 + column)];
        }
    }
    image.sto_xyz = m;
    image.sto_ijk = nifti_mat44_inverse(m);
    image.sform_code = worldCode;
    // The qform holds the rotation part as a quaternion, with qfac = -1 for a left-handed voxel grid.
    float dx = 0.0f;
    float dy = 0.0f;
    float dz = 0.0f;
    nifti_mat44_to_quatern(m, &image.quatern_b, &image.quatern_c, &image.quatern_d, &image.qoffset_x, &image.qoffset_y,
                           &image.qoffset_z, &dx, &dy, &dz, &image.qfac);
    // Voxel sizes are the lengths of the columns; pixdim must agree with them.
    image.dx = image.pixdim[1] = dx;
    image.dy = image.pixdim[2] = dy;
    image.dz = image.pixdim[3] = dz;
    image.qto_xyz = nifti_quatern_to_mat44(image.quatern_b, image.quatern_c, image.quatern_d, image.qoffset_x,
                                           image.qoffset_y, image.qoffset_z, image.dx, image.dy, image.dz, image.qfac);
    image.qto_ijk = nifti_mat44_inverse(image.qto_xyz);
    image.qform_code = worldCode;
}

// The library's own one-call writer reports no failure: a full disk would leave a short file that its
// reader still accepts, the missing voxels read as 0. The same steps are taken one by one here (header,
// then voxels, then closing, which flushes the compressed stream), and each step's result is checked.
// The voxels are written here rather than by the library, which prints its own complaint about a short
// write on standard error whatever its message level.
WriteOutcome writeWithLibrary(nifti_image& image, const std::string& file)
{
    if (nifti_set_filenames(&image, file.c_str(), 0, 1) != 0) {
        return WriteOutcome{false, false, EINVAL};
    }
    errno = 0;
    // Option 2: the header is written and the file left open at the first voxel.
    znzFile stream = nifti_image_write_hdr_img2(&image, 2, "wb", nullptr, nullptr);
    if (znz_isnull(stream)) {
        const int error = errno != 0 ? errno : EIO;
        const bool created = access(file.c_str(), F_OK) == 0;
        return WriteOutcome{false, created, error};
    }
    WriteOutcome outcome{false, true, 0};
    const char* voxels = static_cast<const char*>(image.data);
    std::size_t left = image.nvox * static_cast<std::size_t>(image.nbyper);
    // In blocks: gzip's writes take an unsigned count.
    constexpr std::size_t block = std::size_t{1} << 26;
    while (left > 0) {
        const std::size_t wanted = std::min(block, left);
        errno = 0;
        if (znzwrite(voxels, 1, wanted, stream) != wanted) {
            outcome.error = errno != 0 ? errno : EIO;
            break;
        }
        voxels += wanted;
        left -= wanted;
    }
    errno = 0;
    if (znzclose(stream) != 0 && outcome.error == 0) {
        outcome.error = errno != 0 ? errno : EIO;
    }
    outcome.complete = outcome.error == 0;
    return outcome;
}

void writeInPlace(nifti_image& image, const std::string& name, int deflateLevel, int verbose)
{
    const std::string temporary = temporaryName(name);
    image.nifti_type = NIFTI_FTYPE_NIFTI1_1;
    // The library writes voxels in the file's byte order: an image held in the other order is left to it.
    const bool deflated = deflateLevel > 0 && name.ends_with(".nii.gz") && image.byteorder == nifti_short_order();
    WriteOutcome outcome =
        deflated ? writeDeflatedNifti(image, temporary, deflateLevel) : writeWithLibrary(image, temporary);
    // A name that cannot be taken (a folder holds it) is a file that cannot be opened: the plain message.
    if (outcome.complete && std::rename(temporary.c_str(), name.c_str()) != 0) {
        outcome = WriteOutcome{false, false, errno};
    }
    if (!outcome.complete) {
        std::remove(temporary.c_str());
        // The library's compressed stream allocates as it writes: no memory is a run short of memory.
        if (outcome.error == ENOMEM) {
            throw std::bad_alloc();
        }
        throw cannotWrite(name, outcome);
    }
    if (verbose) {
        std::printf("\nWriting %s ...\n", name.c_str());
    }
}

}  // namespace

bool isNiftiOutputName(const std::string& name) { return name.ends_with(".nii") || name.ends_with(".nii.gz"); }

void writeNiftiVolume(const std::string& name, const std::vector<short>& voxels, const dim& grid,
                      const Matrix4& voxelToWorld, int worldCode, double intensityScale, int deflateLevel, int verbose)
{
    const int dims[8] = {3, grid.nx, grid.ny, grid.nz, 1, 1, 1, 1};
    errno = 0;
    const NiftiImagePointer image(nifti_make_new_nim(dims, DT_INT16, 1));
    if (!image && errno == ENOMEM) {
        throw std::bad_alloc();
    }
    if (!image) {
        throw cannotWrite(name);
    }
    std::memcpy(image->data, voxels.data(), voxelCount(grid) * sizeof(short));
    image->dx = image->pixdim[1] = grid.dx;
    image->dy = image->pixdim[2] = grid.dy;
    image->dz = image->pixdim[3] = grid.dz;
    image->xyz_units = NIFTI_UNITS_MM;
    if (intensityScale != 1.0) {
        image->scl_slope = static_cast<float>(1.0 / intensityScale);
        image->scl_inter = 0.0f;
    }
    setWorldTransform(*image, voxelToWorld, worldCode);
    writeInPlace(*image, name, deflateLevel, verbose);
}

void writeNiftiCopyWithNewWorld(const std::string& input, const std::string& output, const Matrix4& voxelToWorld,
                                int worldCode, int deflateLevel, int verbose, const std::vector<short>* storedVoxels,
                                const std::vector<char>* bytesBeforeVoxels)
{
    errno = 0;
    // With the voxels in hand, only the header is needed: taken from the bytes the reader kept when it
    // has them and they hold no extensions (which the library reads from the file), else read again.
    const bool headerInHand = storedVoxels != nullptr && bytesBeforeVoxels != nullptr &&
                              bytesBeforeVoxels->size() >= niftiHeaderBytes && !announcesExtensions(*bytesBeforeVoxels);
    const NiftiImagePointer image(
        headerInHand ? imageOfHeaderBytes(*bytesBeforeVoxels, niftiFileName(input)).release()
                     : nifti_image_read(niftiFileName(input).c_str(), storedVoxels == nullptr ? 1 : 0));
    if (!image && errno == ENOMEM) {
        throw std::bad_alloc();
    }
    if (!image) {
        throw Failure("\nError: cannot read " + input + "\n\n", exitFailure);
    }
    if (storedVoxels != nullptr) {
        if (image->datatype != DT_INT16 || image->nvox != storedVoxels->size()) {
            throw Failure("\nError: cannot read " + input + "\n\n", exitFailure);
        }
        const std::size_t bytes = storedVoxels->size() * sizeof(short);
        image->data = std::malloc(bytes);  // the library frees it with the image
        if (image->data == nullptr) {
            throw std::bad_alloc();
        }
        std::memcpy(image->data, storedVoxels->data(), bytes);
    }
    setWorldTransform(*image, voxelToWorld, worldCode);
    writeInPlace(*image, output, deflateLevel, verbose);
}
