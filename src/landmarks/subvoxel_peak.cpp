/*
 * Refines a landmark within the middle slice, using the point as both input and output. The point
 * is rounded to its voxel, the template score is taken there and at the four in-plane neighbours,
 * and a parabola along each axis supplies the fractional shift. The incoming z is never read.
 */
#include "landmarks/subvoxel_peak.h"

#include <algorithm>
#include <cmath>

#include "landmarks/candidate_score.h"
#include "landmarks/voxel_point.h"

double parabolaPeakOffset(double below, double at, double above)
{
    const double curvature = below - 2.0 * at + above;
    // Written as a negated comparison so that a NaN curvature also returns 0 instead of reaching
    // the division.
    if (!(curvature < 0.0)) {
        return 0.0;
    }
    // Scores 1, 4, 3 give curvature -4 and offset 0.5 * (1 - 3) / -4 = 0.25, toward the higher
    // neighbour.
    const double offset = 0.5 * (below - above) / curvature;
    return std::clamp(offset, -0.5, 0.5);
}

void refineOnPlane(float* point, const LandmarkModel& model, Landmark landmark, const short* hrVolume)
{
    const model_file_hdr& header = model.header;
    const dim grid = hrGrid(header);
    const TemplateOffsets& offsets = templateOffsetsOf(model, landmark);
    TemplateMatcher matcher =
        makeTemplateMatcher(hrVolume, grid, offsets.di.data(), offsets.dj.data(), offsets.dk.data(),
                            templateSizeOf(header, landmark), header.nrot, meanTemplatesOf(model, landmark));
    const int kmid = (grid.nz - 1) / 2;
    const int i = static_cast<int>(std::lround(point[0] / grid.dx + (grid.nx - 1) / 2.0));
    const int j = static_cast<int>(std::lround(point[1] / grid.dy + (grid.ny - 1) / 2.0));
    const auto score = [&](int at, int along) -> double { return candidateScore(matcher, at, along, kmid); };

    // The centre score is shared by both parabolas, so five evaluations serve the two axes.
    const double at = score(i, j);
    const double offsetI = parabolaPeakOffset(score(i - 1, j), at, score(i + 1, j));
    const double offsetJ = parabolaPeakOffset(score(i, j - 1), at, score(i, j + 1));
    voxelPointToMillimetres(grid, static_cast<float>(i + offsetI), static_cast<float>(j + offsetJ),
                            static_cast<float>(kmid), point);
}
