#include "landmarks/bundle_centre.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "landmarks/subvoxel_peak.h"
#include "linalg/affine.h"
#include "linalg/grid_frames.h"

namespace {

// Fine enough that the sub-pixel peak of a blob a few millimetres across is read to a few hundredths.
constexpr double pixelMm = 0.25;
// The bundles run from side to side: averaging a millimetre either side of the plane keeps them and
// halves the noise.
constexpr std::array<double, 5> acrossPlaneMm = {-1.0, -0.5, 0.0, 0.5, 1.0};
// A blob filter answers most to a disc of radius sigma * sqrt(2): the AC's cross-section is 3-5 mm
// across, the PC's about 2 mm.
constexpr double acScaleMm = 1.2;
constexpr double pcScaleMm = 0.9;
// The filter's kernels are cut at this many scales.
constexpr double kernelReachScales = 4.0;
// The least response of a cross-section, over the spread of the intensities about it (5th to 95th
// percentile). Right adult scans gave 0.12-0.49; children under a year, whose bundles are not yet
// myelinated, go down to 0.05.
constexpr double leastContrast = 0.06;

double scaleOf(Landmark landmark) { return landmark == Landmark::AC ? acScaleMm : pcScaleMm; }

// The volume at a continuous voxel position, trilinear, 0 outside the grid. In double, not through the
// resampler's sampleTrilinear, which rounds each sample to a short: on an 8-bit scan that step is a
// sizeable share of a bundle's contrast, and the peak is read to a few hundredths of a millimetre.
double trilinear(const InputVolume& volume, const Point3& voxel)
{
    const dim& grid = volume.grid;
    const std::array<int, 3> sizes = {grid.nx, grid.ny, grid.nz};
    std::array<int, 3> low{};
    std::array<double, 3> fraction{};
    for (std::size_t axis = 0; axis < 3; axis++) {
        const double floor = std::floor(voxel[axis]);
        if (!(floor >= -1.0 && floor < sizes[axis])) {
            return 0.0;
        }
        low[axis] = static_cast<int>(floor);
        fraction[axis] = voxel[axis] - floor;
    }
    double sum = 0.0;
    for (int corner = 0; corner < 8; corner++) {
        std::array<int, 3> at{};
        double weight = 1.0;
        for (std::size_t axis = 0; axis < 3; axis++) {
            const int up = (corner >> axis) & 1;
            at[axis] = low[axis] + up;
            weight *= up ? fraction[axis] : 1.0 - fraction[axis];
        }
        if (weight == 0.0 || at[0] < 0 || at[1] < 0 || at[2] < 0 || at[0] >= grid.nx || at[1] >= grid.ny ||
            at[2] >= grid.nz) {
            continue;
        }
        const std::size_t index = (static_cast<std::size_t>(at[2]) * grid.ny + at[1]) * grid.nx + at[0];
        sum += weight * volume.voxels[index];
    }
    return sum;
}

// A square of the plane about a point: `side` pixels along x and along y of the mid-sagittal frame,
// values[j * side + i] at (x + (i - half) * pixelMm, y + (j - half) * pixelMm).
struct PlanePatch {
    int half = 0;
    int side = 0;
    std::vector<double> values;
};

PlanePatch planePatch(const InputVolume& volume, const Matrix4& tmsp, const float* point, int half)
{
    const Affine4 planeToVoxel =
        composeAffine(inverseAffine(voxelToCentredMm(volume.grid)), inverseAffine(widen(tmsp)));
    PlanePatch patch{half, 2 * half + 1, {}};
    patch.values.resize(static_cast<std::size_t>(patch.side) * patch.side);
    for (int j = 0; j < patch.side; j++) {
        for (int i = 0; i < patch.side; i++) {
            double sum = 0.0;
            for (const double across : acrossPlaneMm) {
                const Point3 onPlane = {point[0] + (i - half) * pixelMm, point[1] + (j - half) * pixelMm, across};
                sum += trilinear(volume, applyAffine(planeToVoxel, onPlane));
            }
            patch.values[static_cast<std::size_t>(j) * patch.side + i] = sum / acrossPlaneMm.size();
        }
    }
    return patch;
}

// The taps of a Gaussian (scale in pixels) and of its second derivative, from -radius to radius. The
// second derivative's taps are made to sum to 0, so that an even patch gives no response.
struct GaussianTaps {
    std::vector<double> value;
    std::vector<double> second;
};

GaussianTaps gaussianTaps(double scalePixels, int radius)
{
    GaussianTaps taps;
    double total = 0.0;
    for (int x = -radius; x <= radius; x++) {
        const double weight = std::exp(-0.5 * x * x / (scalePixels * scalePixels));
        taps.value.push_back(weight);
        taps.second.push_back(weight * (x * x / (scalePixels * scalePixels) - 1.0) / (scalePixels * scalePixels));
        total += weight;
    }
    double secondMean = 0.0;
    for (std::size_t n = 0; n < taps.value.size(); n++) {
        taps.value[n] /= total;
        taps.second[n] /= total;
        secondMean += taps.second[n] / static_cast<double>(taps.second.size());
    }
    for (double& tap : taps.second) {
        tap -= secondMean;
    }
    return taps;
}

// The scale-normalised blob response -scale² (Ixx + Iyy) of the smoothed patch: high at the centre of a
// bright disc of about the scale's size. Pixels the kernels do not fit into are left at -infinity.
std::vector<double> blobResponse(const PlanePatch& patch, double scaleMm)
{
    const double scalePixels = scaleMm / pixelMm;
    const int radius = static_cast<int>(std::ceil(kernelReachScales * scalePixels));
    const GaussianTaps taps = gaussianTaps(scalePixels, radius);
    const int side = patch.side;
    const auto at = [side](int i, int j) { return static_cast<std::size_t>(j) * side + i; };
    std::vector<double> smoothedAlongX(patch.values.size(), 0.0);
    std::vector<double> curvedAlongX(patch.values.size(), 0.0);
    for (int j = 0; j < side; j++) {
        for (int i = radius; i < side - radius; i++) {
            for (int t = -radius; t <= radius; t++) {
                const double value = patch.values[at(i + t, j)];
                smoothedAlongX[at(i, j)] += taps.value[t + radius] * value;
                curvedAlongX[at(i, j)] += taps.second[t + radius] * value;
            }
        }
    }
    std::vector<double> response(patch.values.size(), -INFINITY);
    for (int j = radius; j < side - radius; j++) {
        for (int i = radius; i < side - radius; i++) {
            double laplacian = 0.0;
            for (int t = -radius; t <= radius; t++) {
                laplacian += taps.value[t + radius] * curvedAlongX[at(i, j + t)] +
                             taps.second[t + radius] * smoothedAlongX[at(i, j + t)];
            }
            response[at(i, j)] = -scalePixels * scalePixels * laplacian;
        }
    }
    return response;
}

struct Peak {
    int i = 0;
    int j = 0;
};

// The highest strict local maximum of the response within `reach` pixels of the patch's centre.
std::optional<Peak> strongestPeakWithin(const std::vector<double>& response, int side, int half, int reach)
{
    const auto value = [&](int i, int j) { return response[static_cast<std::size_t>(j) * side + i]; };
    std::optional<Peak> best;
    for (int j = half - reach; j <= half + reach; j++) {
        for (int i = half - reach; i <= half + reach; i++) {
            if ((i - half) * (i - half) + (j - half) * (j - half) > reach * reach) {
                continue;
            }
            bool isMaximum = std::isfinite(value(i, j));
            for (int dj = -1; dj <= 1 && isMaximum; dj++) {
                for (int di = -1; di <= 1; di++) {
                    if ((di != 0 || dj != 0) && !(value(i + di, j + dj) < value(i, j))) {
                        isMaximum = false;
                        break;
                    }
                }
            }
            if (isMaximum && (!best || value(i, j) > value(best->i, best->j))) {
                best = Peak{i, j};
            }
        }
    }
    return best;
}

// The spread of the patch's intensities, 5th to 95th percentile.
double intensitySpread(std::vector<double> values)
{
    const auto percentile = [&values](double share) {
        const auto nth = values.begin() + static_cast<std::ptrdiff_t>(share * (values.size() - 1));
        std::nth_element(values.begin(), nth, values.end());
        return *nth;
    };
    const double low = percentile(0.05);
    return percentile(0.95) - low;
}

}  // namespace

BundleCentring centreOnBundle(float* point, Landmark landmark, const InputVolume& volume, const Matrix4& tmsp)
{
    const dim& grid = volume.grid;
    if (std::max({grid.dx, grid.dy, grid.dz}) > coarsestVoxelForCentringMm) {
        return {CentringOutcome::voxelsTooCoarse, 0.0};
    }
    const double scaleMm = scaleOf(landmark);
    const int reach = static_cast<int>(std::lround(bundleReachMm / pixelMm));
    // Room for the kernels about every pixel within reach, and for its neighbours.
    const int half = reach + 1 + static_cast<int>(std::ceil(kernelReachScales * scaleMm / pixelMm));
    const PlanePatch patch = planePatch(volume, tmsp, point, half);
    const std::vector<double> response = blobResponse(patch, scaleMm);
    const std::optional<Peak> peak = strongestPeakWithin(response, patch.side, half, reach);
    const double spread = intensitySpread(patch.values);
    const auto value = [&](int i, int j) { return response[static_cast<std::size_t>(j) * patch.side + i]; };
    if (!peak || !(spread > 0.0) || value(peak->i, peak->j) < leastContrast * spread) {
        return {CentringOutcome::noClearBundle, 0.0};
    }
    const int i = peak->i;
    const int j = peak->j;
    const double alongX = i - half + parabolaPeakOffset(value(i - 1, j), value(i, j), value(i + 1, j));
    const double alongY = j - half + parabolaPeakOffset(value(i, j - 1), value(i, j), value(i, j + 1));
    point[0] = static_cast<float>(point[0] + alongX * pixelMm);
    point[1] = static_cast<float>(point[1] + alongY * pixelMm);
    return {CentringOutcome::centred, std::hypot(alongX, alongY) * pixelMm};
}

std::string keptBecause(const BundleCentring& centring)
{
    char text[160];
    switch (centring.outcome) {
    case CentringOutcome::voxelsTooCoarse:
        std::snprintf(text, sizeof text, "voxels coarser than %.1f mm do not show its cross-section",
                      coarsestVoxelForCentringMm);
        return text;
    case CentringOutcome::keptForThePair:
        return "the other volume's voxels do not show the cross-sections, and a pair's landmarks are placed alike";
    case CentringOutcome::noClearBundle:
        std::snprintf(text, sizeof text, "no bright cross-section stands out within %.0f mm of the template's match",
                      bundleReachMm);
        return text;
    case CentringOutcome::centred:
        break;
    }
    return "";
}
