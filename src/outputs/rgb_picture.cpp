/*
 * Stores a picture as one run of bytes, three to a pixel, row after row. Writing and reading a
 * pixel share one offset calculation, but only writing checks the bounds.
 */
#include "outputs/rgb_picture.h"

namespace {

std::size_t offsetOf(const RgbPicture& picture, int x, int y)
{
    // Widened before multiplying so that large pictures do not overflow int. At width 10, pixel
    // (2, 1) starts at byte 3 * (10 + 2) = 36.
    return 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x));
}

}  // namespace

RgbPicture filledPicture(int width, int height, Rgb colour)
{
    RgbPicture picture{width, height, {}};
    picture.pixels.reserve(3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t pixel = 0; pixel < static_cast<std::size_t>(width) * static_cast<std::size_t>(height); pixel++) {
        picture.pixels.insert(picture.pixels.end(), colour.begin(), colour.end());
    }
    return picture;
}

void setPixel(RgbPicture& picture, int x, int y, Rgb colour)
{
    // Without the check on x, a mark at x = width would land on the first pixel of the next row.
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) {
        return;
    }
    const std::size_t at = offsetOf(picture, x, y);
    picture.pixels[at] = colour[0];
    picture.pixels[at + 1] = colour[1];
    picture.pixels[at + 2] = colour[2];
}

Rgb pixelAt(const RgbPicture& picture, int x, int y)
{
    const std::size_t at = offsetOf(picture, x, y);
    return {picture.pixels[at], picture.pixels[at + 1], picture.pixels[at + 2]};
}
