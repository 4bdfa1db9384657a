#pragma once

#include <vector>

#include "landmarks/acpc_transform.h"
#include "landmarks/model_file.h"

// Landmark detection by normalised template matching with the model's mean templates. Points are four floats (x, y, z,
// 1) in centred millimetres of the grid searched (LR for the RP, HR for the AC and PC; both share one origin).

// The pattern at (i, j, k) through the template offsets; 0 where an offset falls outside the grid.
void extractArray(const short* image, int nx, int ny, int nz, int i, int j, int k, const short* di, const short* dj,
                  const short* dk, int n, float* pattern);

// An RP candidate: its point and its template score there.
struct RpCandidate {
    LandmarkPoint point{};
    float score = 0.0f;
};

// RP candidates on the middle slice of the LR grid, `count` (2 or more) at most: the best, then each
// the best outside the 2r x 2r suppression squares about those before it. Always two: when nothing
// outside the first square scores above 0, the second is the first; further ones only while something
// scores. Throws Failure (exit 1) when no candidate scores above 0.
std::vector<RpCandidate> detectRP(int count, const LandmarkModel& model, const short* lrVolume, const short* lrMask,
                                  const short* di, const short* dj, const short* dk);

// Best PC / AC inside the search region (voxels equal to 1) of the HR grid; returns its score. With
// no candidate above 0 the score is 0 and the point is the centre of the region: the mean (i, j) of its
// candidates on slice kmid (of all its candidates when kmid has none), or the grid centre when the
// region is empty, on slice kmid.
float detectPC(float* PC, const LandmarkModel& model, const short* hrVolume, const unsigned char* region,
               const short* di, const short* dj, const short* dk);
float detectAC(float* AC, const LandmarkModel& model, const short* hrVolume, const unsigned char* region,
               const short* di, const short* dj, const short* dk);
