#pragma once

#include <string>
#include <vector>

#include "common/dim.h"
#include "landmarks/model_file.h"
#include "landmarks/template_shape.h"

// Small models and volumes for the landmark tests.

// A fresh path in the test's temporary folder.
std::string temporaryModelPath(const std::string& name);

// Template shape of one landmark: radius and height in voxels.
struct Shape {
    int radius;
    int height;
};

// A valid header with the sizes the shapes produce.
model_file_hdr modelHeader(int nxHR, int nzHR, float dxHR, int nxLR, int ntrain, int nrot, Shape rp, Shape ac,
                           Shape pc);

// The bytes of a model file assembled field by field, independently of the library's writer:
// header, then per training volume the RP, AC and PC blocks, then the tail.
std::vector<unsigned char> assembleModelBytes(const model_file_hdr& header, const ModelPatterns& patterns,
                                              const model_file_tail& tail);
std::vector<unsigned char> assembleHeaderBytes(const model_file_hdr& header);
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> readBytes(const std::string& path);

// Patterns whose every value tells where it belongs: landmark*10000 + t*1000 + r*100 + m.
ModelPatterns numberedPatterns(const model_file_hdr& header);

// The pattern of the volume at (i, j, k) through the offsets, mean removed and scaled to unit length,
// formed in double: what a stored pattern of a perfect training volume would hold.
std::vector<float> unitPattern(const std::vector<short>& volume, const dim& grid, int i, int j, int k,
                               const TemplateOffsets& offsets);

// Writes into the volume, around (i, j, k), the values of `source` around (si, sj, sk) at the offsets.
void copyNeighbourhood(std::vector<short>& volume, const dim& grid, int i, int j, int k,
                       const std::vector<short>& source, int si, int sj, int sk, const TemplateOffsets& offsets);

// A volume of deterministic pseudo-random values in [0, 1000).
std::vector<short> noiseVolume(const dim& grid, unsigned seed);

// Index of voxel (i, j, k) of the grid.
std::size_t voxelIndex(const dim& grid, int i, int j, int k);
