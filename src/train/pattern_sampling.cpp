#include "train/pattern_sampling.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "landmarks/detectors.h"
#include "resample/resize.h"
#include "resample/reslice.h"

namespace {

// The small grid a landmark's patterns are taken from, and the voxel the landmark is placed on.
struct SamplingGrid {
    dim resliced;      // the volume is resliced onto this grid (HR voxel size) ...
    dim searched;      // ... and, for the RP, resized onto this one (LR); else equal to `resliced`
    int i = 0, j = 0;  // voxel of `searched` that receives the landmark, on its middle slice
    double cx = 0.0;   // that voxel's centred mm on both grids (they share one centre); z is 0
    double cy = 0.0;
};

dim gridOf(int n, int nz, float inPlane, float across)
{
    dim grid;
    grid.nx = n;
    grid.ny = n;
    grid.nz = nz;
    grid.nt = 1;
    grid.dx = inPlane;
    grid.dy = inPlane;
    grid.dz = across;
    grid.dt = 1.0f;
    return grid;
}

int templateSlices(int height) { return 2 * ((height - 1) / 2) + 1; }

// AC and PC: only the template's own neighbourhood is needed, since trilinear reslicing gives each
// voxel from its position alone. RP: the whole in-plane LR grid, so that the resizer's smoothing sees
// the same surroundings as on the search grid; the landmark goes on the LR voxel nearest its place.
SamplingGrid samplingGridFor(const model_file_hdr& header, Landmark which, const Point3& landmark)
{
    SamplingGrid sampling;
    if (which != Landmark::RP) {
        const int radius = which == Landmark::AC ? header.ACradius : header.PCradius;
        const int height = which == Landmark::AC ? header.ACheight : header.PCheight;
        sampling.resliced = gridOf(2 * radius + 1, templateSlices(height), header.dxHR, header.dxHR);
        sampling.searched = sampling.resliced;
        sampling.i = radius;
        sampling.j = radius;
        return sampling;
    }
    const int slices = templateSlices(header.RPheight);
    sampling.resliced = gridOf(header.nxHR, slices, header.dxHR, header.dxHR);
    sampling.searched = gridOf(header.nxLR, slices, 2.0f * header.dxHR, header.dxHR);
    const double lrSpacing = 2.0 * header.dxHR;
    const double centreIndex = (header.nxLR - 1) / 2.0;
    const auto nearestIndex = [&](double mm) {
        const int index = static_cast<int>(std::lround(mm / lrSpacing + centreIndex));
        return std::clamp(index, header.RPradius, header.nxLR - header.RPradius - 1);
    };
    sampling.i = nearestIndex(landmark[0]);
    sampling.j = nearestIndex(landmark[1]);
    sampling.cx = (sampling.i - centreIndex) * lrSpacing;
    sampling.cy = (sampling.j - centreIndex) * lrSpacing;
    return sampling;
}

// Sampling grid centred mm -> mid-sagittal frame mm: the grid voxel (cx, cy, 0) goes to the landmark,
// and the grid is turned about it by `angle` radians about z; mirrored, the grid's z runs the other way.
Matrix4 gridToFrame(const SamplingGrid& sampling, const Point3& landmark, double angle, bool mirrored)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    Matrix4 M = identity4();
    M[0] = static_cast<float>(c);
    M[1] = static_cast<float>(-s);
    M[4] = static_cast<float>(s);
    M[5] = static_cast<float>(c);
    M[10] = mirrored ? -1.0f : 1.0f;
    M[3] = static_cast<float>(landmark[0] - (c * sampling.cx - s * sampling.cy));
    M[7] = static_cast<float>(landmark[1] - (s * sampling.cx + c * sampling.cy));
    M[11] = static_cast<float>(landmark[2]);
    return M;
}

}  // namespace

std::vector<double> pitchSteps(double maxPitch, double step)
{
    const long half = std::lround(maxPitch / step);
    std::vector<double> steps;
    for (long r = -half; r <= half; r++) {
        steps.push_back(static_cast<double>(r) * step);
    }
    return steps;
}

std::vector<float> sampleLandmarkPatterns(const short* volume, const dim& geometry, const Matrix4& Tmsp,
                                          const Point3& landmark, double pitch, const std::vector<double>& stepDegrees,
                                          const model_file_hdr& header, Landmark which, const TemplateOffsets& offsets,
                                          bool mirrored)
{
    const SamplingGrid sampling = samplingGridFor(header, which, landmark);
    const int size = static_cast<int>(offsets.di.size());
    const int middleSlice = sampling.searched.nz / 2;
    const Matrix4 frameToVolume = inv4(Tmsp.data());
    std::vector<float> patterns(stepDegrees.size() * static_cast<std::size_t>(size));
    for (std::size_t r = 0; r < stepDegrees.size(); r++) {
        // Level the volume (turn by -pitch), then give it the step's pitch: in all a turn of the
        // frame about the landmark by pitch - step, seen from the sampling grid.
        const double stepRadians = stepDegrees[r] * std::numbers::pi / 180.0;
        const Matrix4 toFrame = gridToFrame(sampling, landmark, pitch - stepRadians, mirrored);
        Matrix4 gridToVolume{};
        multi(frameToVolume.data(), 4, 4, toFrame.data(), 4, 4, gridToVolume.data());
        std::vector<short> image =
            resliceImage(volume, geometry, sampling.resliced, gridToVolume.data(), interpolationTrilinear);
        if (which == Landmark::RP) {
            image = resizeXYZ(image.data(), sampling.resliced, sampling.searched);
        }
        extractArray(image.data(), sampling.searched.nx, sampling.searched.ny, sampling.searched.nz, sampling.i,
                     sampling.j, middleSlice, offsets.di.data(), offsets.dj.data(), offsets.dk.data(), size,
                     patterns.data() + r * size);
    }
    return patterns;
}
