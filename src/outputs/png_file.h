#pragma once

#include <string>

#include "outputs/rgb_picture.h"

// Writes the picture as an 8-bit RGB PNG (encoded by libpng) through a temporary file renamed into
// place. Failure: "\nError: could not write to <path>, aborting ...\n", exit 1.
void writePngFile(const std::string& path, const RgbPicture& picture);
