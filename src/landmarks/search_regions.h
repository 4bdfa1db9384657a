#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/dim.h"

// Template offsets of a landmark: three parallel lists, offset m = (di[m], dj[m], dk[m]) voxels.
struct TemplateOffsets {
    std::vector<short> di;
    std::vector<short> dj;
    std::vector<short> dk;
};

// Number of offsets the shape (radius, height) produces: disc pairs times 2*((height-1)/2) + 1.
int templateShapeSize(int radius, int height);
// The same count without 32-bit overflow, for checking a model's stored sizes (0 for negative inputs).
std::int64_t templateShapeCount(int radius, int height);

// Fills caller-sized lists: a disc of the radius in (i, j) on 2*((height-1)/2) + 1 slices, in the
// order a (outermost), b, c (innermost).
void defineTemplate(int radius, int height, short* di, short* dj, short* dk);
TemplateOffsets defineTemplate(int radius, int height);

// Head mask (1 above the Otsu threshold, else 0) of n voxels; nothing for a histogram without mass.
std::optional<std::vector<short>> thresholdImageOtsu(const short* image, int n, int& count);

// Clears, in place, every mask voxel outside the cylinder of the radius about centre (x, y in mm)
// and returns the disc (nx*ny bytes of the grid, 1 strictly inside).
std::vector<unsigned char> expandMask(short* mask, const dim& grid, const float* centre, double radius);

// Initial AC: `along` mm from the RP toward the PC and `across` mm along that direction turned by -90.
void initialAC(float RPx, float RPy, float PCx, float PCy, float& ACx, float& ACy, float along, float across);

// Search regions on the HR grid (1 = candidate): upright cylinders seven slices thick about kmid.
std::vector<unsigned char> definePCregion(const dim& grid, const float* RP, const float* offset, double radius);
std::vector<unsigned char> defineACregion(const dim& grid, const float* RP, const float* PC, float along, float across,
                                          double radius);
