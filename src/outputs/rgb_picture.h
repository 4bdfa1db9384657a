#pragma once

#include <array>
#include <cstddef>
#include <vector>

// An 8-bit RGB picture: pixel (x, y), x to the right and y down from the top-left corner, at
// pixels[3 * (y * width + x)] as red, green, blue.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

using Rgb = std::array<unsigned char, 3>;

// A picture of the size filled with the colour.
RgbPicture filledPicture(int width, int height, Rgb colour);

// Sets pixel (x, y); pixels outside the picture are skipped, so marks near an edge are clipped.
void setPixel(RgbPicture& picture, int x, int y, Rgb colour);

// The colour of pixel (x, y), which must lie inside the picture.
Rgb pixelAt(const RgbPicture& picture, int x, int y);
