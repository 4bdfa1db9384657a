/*
 * Builds a single .nii file in memory and compresses it in one call. The part before the voxels is
 * laid out first, the voxels are appended to it, and the compressed result is handed to
 * writeWholeFile. Nothing reaches the file before compression has succeeded.
 */
#include "imageio/nifti_deflate.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <libdeflate.h>

namespace {

struct CompressorRelease {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

}  // namespace

std::vector<char> niftiBytesBeforeVoxels(nifti_image& image)
{
    // This has to come first: the offset it sets goes into the header and gives the length of the
    // buffer.
    nifti_set_iname_offset(&image);
    const nifti_1_header header = nifti_convert_nim2nhdr(&image);
    // Zero filled, so the extender's other three bytes and any padding before the voxels need no
    // writing.
    std::vector<char> bytes(static_cast<std::size_t>(image.iname_offset), 0);
    std::memcpy(bytes.data(), &header, sizeof header);
    // The extender: its first byte says whether extensions follow.
    const bool extensions = image.num_ext > 0 && valid_nifti_extensions(&image);
    std::size_t at = sizeof header;
    bytes[at] = extensions ? 1 : 0;
    // The extender takes four bytes, so the first extension starts at 348 + 4 = 352.
    at += 4;
    for (int e = 0; extensions && e < image.num_ext; e++) {
        const nifti1_extension& extension = image.ext_list[e];
        std::memcpy(bytes.data() + at, &extension.esize, 4);
        std::memcpy(bytes.data() + at + 4, &extension.ecode, 4);
        // esize counts its own four bytes and the four of ecode, so an extension of esize 32 has
        // 24 bytes of data and the next one starts 32 bytes on.
        std::memcpy(bytes.data() + at + 8, extension.edata, static_cast<std::size_t>(extension.esize) - 8);
        at += static_cast<std::size_t>(extension.esize);
    }
    return bytes;
}

WriteOutcome writeDeflatedNifti(nifti_image& image, const std::string& file, int level)
{
    std::vector<char> bytes = niftiBytesBeforeVoxels(image);
    const std::size_t prefix = bytes.size();
    // nvox counts the voxels of all volumes, so a 4-D image is written whole.
    const std::size_t voxelBytes = image.nvox * static_cast<std::size_t>(image.nbyper);
    bytes.resize(prefix + voxelBytes);
    std::memcpy(bytes.data() + prefix, image.data, voxelBytes);

    const std::unique_ptr<libdeflate_compressor, CompressorRelease> compressor(libdeflate_alloc_compressor(level));
    if (!compressor) {
        return WriteOutcome{false, false, ENOMEM};
    }
    const std::size_t bound = libdeflate_gzip_compress_bound(compressor.get(), bytes.size());
    // Left uninitialised: only the pages the compressed stream fills are ever touched.
    const std::unique_ptr<char[]> compressed(new char[bound]);
    const std::size_t size =
        libdeflate_gzip_compress(compressor.get(), bytes.data(), bytes.size(), compressed.get(), bound);
    // libdeflate returns 0 instead of a size when the output does not fit.
    if (size == 0) {
        return WriteOutcome{false, false, EIO};
    }
    return writeWholeFile(file, compressed.get(), size);
}
