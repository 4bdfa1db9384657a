/*
 * Varies training volumes at random, in position and in brightness. A drawn rigid matrix is handed
 * to movedCopy, which resamples the voxels through its inverse and carries the landmarks through
 * the matrix itself, so the two stay aligned. changeIntensities rewrites voxels in place and
 * leaves geometry and landmarks alone. The random functions share the caller's generator, so
 * adding, removing or reordering a draw shifts the values that later draws receive.
 */
#include "train/augmentation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "resample/histogram.h"
#include "resample/reslice.h"

Matrix4 randomRigidMotion(SeededRandom& random, double maxRotation, double maxShift)
{
    const double degrees = std::numbers::pi / 180.0;
    Matrix4 motion = identity4();
    const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const auto& axis : axes) {
        Matrix4 turn{};
        rotate(turn.data(), static_cast<float>(random.uniform(-maxRotation, maxRotation) * degrees), axis[0], axis[1],
               axis[2]);
        // The new turn multiplies from the left, so it acts after the turns already in motion;
        // swapping the factors would reverse the axis order.
        multi(turn.data(), 4, 4, motion.data(), 4, 4, motion.data());
    }
    // The shift is written into the last column after the turns are complete, so it is not itself
    // rotated and stays within maxShift along each axis.
    for (int row = 0; row < 3; row++) {
        motion[row * 4 + 3] = static_cast<float>(random.uniform(-maxShift, maxShift));
    }
    return motion;
}

TrainingVolume movedCopy(const TrainingVolume& volume, const Matrix4& motion)
{
    // The copy's value at q is the volume's value at motion^-1 q; the reslicer takes exactly that map.
    Matrix4 copyToVolume = inv4(motion.data());
    TrainingVolume moved;
    // The call overwrites rows 0 to 2 of copyToVolume, so that matrix is no longer the plain
    // inverse afterwards.
    moved.voxels = resliceImage(volume.voxels.data(), volume.geometry, volume.geometry, copyToVolume.data(),
                                interpolationTrilinear);
    moved.geometry = volume.geometry;
    moved.orientationCode = volume.orientationCode;
    moved.ac = applyAffine(widen(motion), volume.ac);
    moved.pc = applyAffine(widen(motion), volume.pc);
    return moved;
}

void changeIntensities(TrainingVolume& volume, const AugmentationSettings& settings, SeededRandom& random)
{
    const dim& grid = volume.geometry;
    int low = 0;
    int high = 0;
    setLowHigh(volume.voxels.data(), static_cast<int>(volume.voxels.size()), low, high);
    // At least 1, so the division by top below is defined even for an all-zero volume.
    const double top = std::max(high, 1);

    // The bias field is exp(bias * s) with s a mix of the linear and product terms of the
    // coordinates scaled to -1 ... 1 over the grid; dividing by six keeps s within -1 ... 1.
    double mix[6];
    for (double& weight : mix) {
        weight = random.uniform(-1.0, 1.0);
    }
    // Drawn in the exponent so that brightening and darkening are balanced: a setting of 0.2 gives
    // powers from about 0.82 to 1.22.
    const double gamma = std::exp(random.uniform(-settings.gamma, settings.gamma));
    const double noiseLevel = settings.noise * top;

    // For five voxels, indices 0, 2 and 4 give -1, 0 and 1; an axis with one voxel gives 0, which
    // avoids dividing by zero.
    const auto scaled = [](int index, int count) { return count > 1 ? 2.0 * index / (count - 1) - 1.0 : 0.0; };
    std::size_t index = 0;
    for (int k = 0; k < grid.nz; k++) {
        const double w = scaled(k, grid.nz);
        for (int j = 0; j < grid.ny; j++) {
            const double v = scaled(j, grid.ny);
            for (int i = 0; i < grid.nx; i++, index++) {
                const double u = scaled(i, grid.nx);
                double value = volume.voxels[index];
                if (value > 0.0) {
                    const double s =
                        (mix[0] * u + mix[1] * v + mix[2] * w + mix[3] * u * v + mix[4] * v * w + mix[5] * u * w) / 6.0;
                    value = top * std::pow(value / top, gamma) * std::exp(settings.bias * s);
                }
                value += noiseLevel * random.normal();
                // Clamping comes before rounding so the cast fits a short: 32767.0 + 0.5 truncates
                // to 32767.
                value = std::clamp(value, 0.0, 32767.0);
                volume.voxels[index] = static_cast<short>(value + 0.5);
            }
        }
    }
}
