#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "outputs/rgb_picture.h"

// A built-in 5 x 7 pixel font for the labels of the QC picture: capitals, digits, space and
// . - _ / : ( ) , + = ?. Small letters are drawn as capitals and any other character as '?'.

inline constexpr int glyphWidth = 5;
inline constexpr int glyphHeight = 7;
inline constexpr int glyphAdvance = glyphWidth + 1;  // one blank column between characters

// The seven rows of a character, top first; bit 4 is the leftmost pixel.
std::array<std::uint8_t, glyphHeight> glyphRows(char character);

// Draws the text with its top-left corner at (x, y), each font pixel a scale x scale block.
void drawText(RgbPicture& picture, int x, int y, const std::string& text, int scale, Rgb colour);

// Width in picture pixels of the text drawn at the scale (its last blank column not counted).
int textWidth(const std::string& text, int scale);
