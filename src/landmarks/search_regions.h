#pragma once

#include <vector>

#include "common/dim.h"

// Initial AC: `along` mm from the RP toward the PC and `across` mm along that direction turned by -90.
void initialAC(float RPx, float RPy, float PCx, float PCy, float& ACx, float& ACy, float along, float across);

// Search regions on the HR grid (1 = candidate): upright cylinders seven slices thick about kmid.
std::vector<unsigned char> definePCregion(const dim& grid, const float* RP, const float* offset, double radius);
std::vector<unsigned char> defineACregion(const dim& grid, const float* RP, const float* PC, float along, float across,
                                          double radius);
