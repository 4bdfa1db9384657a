/*
 * Reslices a volume through an affine transform by pulling: each output voxel is mapped to an
 * input position and sampled there. resliceImage checks the method, folds the input grid into T,
 * then runs walkOutputGrid with the chosen row sampler. The fold changes the caller's T in place,
 * so a second call needs a freshly built matrix. Only the first three rows of T are used.
 */
#include "resample/reslice.h"

#include <cstddef>
#include <string>

#include "common/failure.h"
#include "resample/interpolators.h"
#include "resample/trilinear_points.h"

namespace {

// After the fold, T maps output centred millimetres straight to input voxel indices.
void foldInputGridIntoTransform(float* T, const int n[3], const float d[3])
{
    // Each row yields one input coordinate, so the whole row is divided by that input axis's
    // spacing, and half the grid's extent moves the origin from the centre to voxel 0. With n = 5
    // and d = 2 the centre is 4, so 0 mm becomes voxel 2.
    for (int r = 0; r < 3; r++) {
        float* row = T + 4 * r;
        const double centre = (n[r] - 1) * static_cast<double>(d[r]) * 0.5;
        for (int c = 0; c < 3; c++) row[c] /= d[r];
        row[3] = static_cast<float>(static_cast<double>(row[3]) / d[r] + centre / d[r]);
    }
}

// The samples of one output row at the input voxel positions xs, ys, zs, as sampleTrilinearPoints
// gives them for the trilinear interpolator.
void sampleRowNearest(const float* xs, const float* ys, const float* zs, int count, const short* input, int nx, int ny,
                      int nz, short* out)
{
    for (int n = 0; n < count; n++) {
        out[n] = sampleNearest(xs[n], ys[n], zs[n], input, nx, ny, nz, nx * ny);
    }
}

// The row sampler is a template argument, so each method gets its own copy of the walk. It must
// write exactly count samples to out.
template <void (*sampleRow)(const float*, const float*, const float*, int, const short*, int, int, int, short*)>
void walkOutputGrid(const short* input, int nx, int ny, int nz, int nx2, int ny2, int nz2, float dx2, float dy2,
                    float dz2, const float* T, short* output)
{
    // Half the extent of the output grid, subtracted below so that positions are measured from its
    // centre, as T expects.
    const float cx = static_cast<float>((nx2 - 1) * static_cast<double>(dx2) * 0.5);
    const float cy = static_cast<float>((ny2 - 1) * static_cast<double>(dy2) * 0.5);
    const float cz = static_cast<float>((nz2 - 1) * static_cast<double>(dz2) * 0.5);
    // The input positions of one output row, then its samples in one call.
    std::vector<float> xs(static_cast<std::size_t>(nx2));
    std::vector<float> ys(xs.size());
    std::vector<float> zs(xs.size());
    short* out = output;
    for (int k = 0; k < nz2; k++) {
        const double z = k * static_cast<double>(dz2) - cz;
        // The z and y terms are summed outside the inner loop, leaving one product per coordinate
        // for each voxel. Every stage rounds to float, so regrouping the sums can shift positions
        // slightly and change samples near a rounding boundary.
        const float pz = static_cast<float>(T[2] * z + T[3]);
        const float qz = static_cast<float>(T[6] * z + T[7]);
        const float rz = static_cast<float>(T[10] * z + T[11]);
        // out moves on by one row of nx2 samples, so the output is stored with i fastest, then j,
        // then k.
        for (int j = 0; j < ny2; j++, out += nx2) {
            const double y = j * static_cast<double>(dy2) - cy;
            const float py = static_cast<float>(T[1] * y + pz);
            const float qy = static_cast<float>(T[5] * y + qz);
            const float ry = static_cast<float>(T[9] * y + rz);
            for (int i = 0; i < nx2; i++) {
                const double x = i * static_cast<double>(dx2) - cx;
                xs[static_cast<std::size_t>(i)] = static_cast<float>(T[0] * x + py);
                ys[static_cast<std::size_t>(i)] = static_cast<float>(T[4] * x + qy);
                zs[static_cast<std::size_t>(i)] = static_cast<float>(T[8] * x + ry);
            }
            sampleRow(xs.data(), ys.data(), zs.data(), nx2, input, nx, ny, nz, out);
        }
    }
}

}  // namespace

std::vector<short> resliceImage(const short* input, int nx, int ny, int nz, float dx, float dy, float dz, int nx2,
                                int ny2, int nz2, float dx2, float dy2, float dz2, float* T, int method)
{
    // Checked before anything else, so a refused method leaves T untouched.
    if (method != interpolationTrilinear && method != interpolationNearest) {
        throw Failure("Internal error: interpolation method " + std::to_string(method) +
                          " is neither trilinear (1) nor nearest neighbour (2).\n",
                      exitFailure);
    }
    std::vector<short> output(static_cast<std::size_t>(nx2) * static_cast<std::size_t>(ny2) *
                              static_cast<std::size_t>(nz2));
    const int n[3] = {nx, ny, nz};
    const float d[3] = {dx, dy, dz};
    // Must precede the walk, whose samplers take voxel indices rather than millimetres.
    foldInputGridIntoTransform(T, n, d);
    // The method is chosen once here, not tested per voxel.
    if (method == interpolationTrilinear)
        walkOutputGrid<sampleTrilinearPoints>(input, nx, ny, nz, nx2, ny2, nz2, dx2, dy2, dz2, T, output.data());
    else
        walkOutputGrid<sampleRowNearest>(input, nx, ny, nz, nx2, ny2, nz2, dx2, dy2, dz2, T, output.data());
    return output;
}

std::vector<short> resliceImage(const short* input, const dim& from, const dim& to, float* T, int method)
{
    return resliceImage(input, from.nx, from.ny, from.nz, from.dx, from.dy, from.dz, to.nx, to.ny, to.nz, to.dx, to.dy,
                        to.dz, T, method);
}
