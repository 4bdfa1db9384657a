#pragma once

#include <cstddef>

// sum[l] += double(line[l]) * weight for l < lines: one tap of the anti-aliasing kernel added to lines
// resampled side by side, several lines at a time with the best instruction set the processor has.
// Each sum gets the same double as the scalar loop gives.
void addWeightedLine(const short* line, std::size_t lines, double weight, double* sum);
void addWeightedLine(const float* line, std::size_t lines, double weight, double* sum);
