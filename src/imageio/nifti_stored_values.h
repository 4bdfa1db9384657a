#pragma once

#include <cstddef>
#include <vector>

#include <nifti1_io.h>

// A NIfTI volume's stored values as the pipeline takes them.

// The stored values of one 3-D volume as real numbers, for a type with one real value per voxel.
void storedValues(int datatype, const void* data, std::size_t count, std::vector<double>& values);

// The format's rule: a slope of 0 (or not finite) means the stored values are the real values.
void applyIntensityScaling(const nifti_image& image, std::vector<double>& values);

// 8- and 16-bit integers that no scaling changes are the voxels as the rule of realValuesAsShort keeps
// them (whole numbers in range, scale 1), taken without the real values' eight bytes per voxel.
bool storedValuesAreTheVoxels(const nifti_image& image);

// Such values widened to 16 bits.
std::vector<short> storedAsShort(int datatype, const void* data, std::size_t count);
