#include "outputs/png_file.h"

#include <png.h>

#include "common/failure.h"
#include "common/file_in_place.h"

namespace {

[[noreturn]] void refuse(const std::string& path)
{
    throw Failure("\nError: could not write to " + path + ", aborting ...\n", exitFailure);
}

}  // namespace

void writePngFile(const std::string& path, const RgbPicture& picture)
{
    // libpng's simplified interface encodes into memory without its setjmp error handling.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    // Encoded once, into room for the largest file such a picture can give.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        refuse(path);
    }
    bytes.resize(size);
    writeFileInPlace(path, bytes);
}
