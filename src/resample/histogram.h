#pragma once

#include <vector>

// Intensity tools on flat arrays of n >= 1 signed 16-bit voxel values.

// Smallest and largest value.
void minmax(const short* data, int n, short& min, short& max);

// Robust range: drops at most trunc(n * 0.0005) voxels at each end.
void setLowHigh(const short* data, int n, int& low, int& high);

// nbins counts of the values clamped to [low, high]; binwidth = ceil((high - low)/(nbins - 1)), at
// least 1. Allocation failure propagates as std::bad_alloc.
std::vector<double> findHistogram(const short* data, int n, int nbins, int low, int high, int& binwidth);

// Otsu threshold bin of a histogram (ties to the later bin), or -1 for a histogram without mass.
// Overwrites the histogram with probabilities (unless it returns -1).
int otsu(double* histogram, int nbins);
