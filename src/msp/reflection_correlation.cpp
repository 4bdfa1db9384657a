#include <cmath>
#include <cstddef>
#include <vector>

#include "msp/plane_search.h"
#include "msp/reflection_sources.h"
#include "resample/trilinear_points.h"

namespace {

// The first n of first ... last - 1 at which a predicate that is false and then true (either part
// possibly empty) holds; last when it never does.
template <class Predicate>
int firstWhere(int first, int last, Predicate holds)
{
    while (first < last) {
        const int middle = first + (last - first) / 2;
        if (holds(middle)) {
            last = middle;
        } else {
            first = middle + 1;
        }
    }
    return first;
}

// A correlation over fewer pairs than this fraction of the volume's non-zero voxels counts as 0: a
// plane grazing the head, or outside it, can match a handful of voxels perfectly and must not win.
constexpr int smallestPairShareDivisor = 20;  // 5 %

}  // namespace

ReflectionSources gatherReflectionSources(const short* volume, const dim& geometry)
{
    ReflectionSources sources;
    sources.volume = volume;
    sources.geometry = geometry;
    const short* voxel = volume;
    for (int k = 0; k < geometry.nz; k++) {
        for (int j = 0; j < geometry.ny; j++) {
            const int first = static_cast<int>(sources.columns.size());
            for (int i = 0; i < geometry.nx; i++, voxel++) {
                if (*voxel != 0) {
                    sources.columns.push_back(i);
                    sources.values.push_back(*voxel);
                }
            }
            const int last = static_cast<int>(sources.columns.size());
            if (last > first) {
                sources.rows.push_back({j, k, first, last});
            }
        }
    }
    return sources;
}

float reflection_cross_correlation(const ReflectionSources& sources, float alpha, float beta, float gamma, float d)
{
    const dim& geometry = sources.geometry;
    const short* volume = sources.volume;
    const int nx = geometry.nx, ny = geometry.ny, nz = geometry.nz;
    const float dx = geometry.dx, dy = geometry.dy, dz = geometry.dz;

    // Sums are floats rounded after every addition, as the measure has always been computed.
    float Sf = 0.0f, Sff = 0.0f, Sg = 0.0f, Sgg = 0.0f, Sfg = 0.0f;
    int N = 0;

    const float xc = (nx - 1) * 0.5f, yc = (ny - 1) * 0.5f, zc = (nz - 1) * 0.5f;
    const float alphaDx = alpha * dx, betaDy = beta * dy, gammaDz = gamma * dz;

    // One row's mirror points and their samples.
    std::vector<float> mirrorX(static_cast<std::size_t>(nx));
    std::vector<float> mirrorY(mirrorX.size());
    std::vector<float> mirrorZ(mirrorX.size());
    std::vector<short> mirror(mirrorX.size());
    const int* columns = sources.columns.data();
    const short* values = sources.values.data();
    for (const ReflectionSources::Row& row : sources.rows) {
        const int j = row.j, k = row.k;
        const float sz = (k - zc) * gammaDz;  // millimetres along the normal, slice part
        const float sy = (j - yc) * betaDy;
        // Signed distance along the normal in centred millimetres, summed left to right.
        const auto distance = [&](int i) { return ((i - xc) * alphaDx + sy) + sz; };
        // Only voxels strictly on the positive side of the plane are sources. Along a row the rounded
        // distance never decreases as i grows when alphaDx >= 0 and never increases when it is
        // negative, so the sources of the row are one unbroken run of its non-zero voxels: find its
        // ends by bisection instead of testing every voxel (a NaN distance leaves the run empty).
        int begin = row.first, end = row.last;
        if (alphaDx >= 0.0f) {
            begin = firstWhere(row.first, row.last, [&](int n) { return distance(columns[n]) > d; });
        } else {
            end = firstWhere(row.first, row.last, [&](int n) { return !(distance(columns[n]) > d); });
        }
        // The mirror point of every source of the run, then their samples in one call.
        const int run = end - begin;
        for (int n = 0; n < run; n++) {
            const int i = columns[begin + n];
            const float t2 = 2.0f * (d - distance(i));  // twice the (negative) distance to the plane
            mirrorX[static_cast<std::size_t>(n)] = i + alpha * t2 / dx;
            mirrorY[static_cast<std::size_t>(n)] = j + beta * t2 / dy;
            mirrorZ[static_cast<std::size_t>(n)] = k + gamma * t2 / dz;
        }
        sampleTrilinearPoints(mirrorX.data(), mirrorY.data(), mirrorZ.data(), run, volume, nx, ny, nz, mirror.data());
        for (int n = 0; n < run; n++) {
            const int f = values[begin + n];
            const int g = mirror[static_cast<std::size_t>(n)];
            if (g == 0) {
                continue;  // the mirror point is outside the volume or in zeroed background
            }
            Sfg += static_cast<float>(f * g);
            Sgg += static_cast<float>(g * g);
            Sg += static_cast<float>(g);
            Sff += static_cast<float>(f * f);
            Sf += static_cast<float>(f);
            N++;
        }
    }
    if (N == 0 || static_cast<std::size_t>(N) * smallestPairShareDivisor < sources.values.size()) {
        return 0.0f;
    }
    const float count = static_cast<float>(N);
    const float Q = (Sff - Sf * Sf / count) * (Sgg - Sg * Sg / count);
    // A product of variances that rounding leaves at or below 0 means one side is constant: no
    // defined correlation (and no square root of a negative number).
    if (!(Q > 0.0f)) {
        return 0.0f;
    }
    const float covariance = Sfg - Sf * Sg / count;
    return covariance / std::sqrt(Q);
}

float reflection_cross_correlation(const short* volume, const dim& geometry, float alpha, float beta, float gamma,
                                   float d)
{
    return reflection_cross_correlation(gatherReflectionSources(volume, geometry), alpha, beta, gamma, d);
}

float reflection_cross_correlation2(const ReflectionSources& sources, float a, float b, float c)
{
    const float m = std::sqrt(a * a + b * b + c * c);
    if (!(m > 0.0f)) {
        return 0.0f;  // the zero vector names no plane
    }
    return reflection_cross_correlation(sources, a / m, b / m, c / m, 1.0f / m);
}

float reflection_cross_correlation2(const short* volume, const dim& geometry, float a, float b, float c)
{
    return reflection_cross_correlation2(gatherReflectionSources(volume, geometry), a, b, c);
}
