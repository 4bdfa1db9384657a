#include "msp/simplex_search.h"

#include <cmath>

#include "msp/plane_search.h"

namespace {

constexpr int maximumRounds = 4999;
// 10^-6 itself, not its float: the float rtol 9.99999997e-7, just below 10^-6, must stop the search.
constexpr double fractionalTolerance = 1.0e-6;

void sumVertices(SimplexSearch& search)
{
    for (int j = 0; j < 3; j++) {
        search.vertexSum[j] = search.vertex[0][j] + search.vertex[1][j] + search.vertex[2][j] + search.vertex[3][j];
    }
}

}  // namespace

void prepareSimplexSearch(SimplexSearch& search)
{
    search.sources = gatherReflectionSources(search.gimage.data(), search.gdim);
}

float planeObjective(const SimplexSearch& search, const PlaneVector& v)
{
    // Gathered sources describe gimage only while they point at its voxels with its grid.
    const ReflectionSources& sources = search.sources;
    const bool gathered = sources.volume == search.gimage.data() && sources.geometry.nx == search.gdim.nx &&
                          sources.geometry.ny == search.gdim.ny && sources.geometry.nz == search.gdim.nz &&
                          sources.geometry.dx == search.gdim.dx && sources.geometry.dy == search.gdim.dy &&
                          sources.geometry.dz == search.gdim.dz && search.gimage.data() != nullptr;
    if (gathered) {
        return -reflection_cross_correlation2(sources, v[0], v[1], v[2]);
    }
    return -reflection_cross_correlation2(search.gimage.data(), search.gdim, v[0], v[1], v[2]);
}

SimplexRanking rankVertices(const std::array<float, 4>& value)
{
    // Highest and next highest; of equal highest values the one met first stays highest.
    SimplexRanking rank{};
    if (value[0] > value[1]) {
        rank.ihi = 0;
        rank.inhi = 1;
    } else {
        rank.ihi = 1;
        rank.inhi = 0;
    }
    for (int i = 0; i < 4; i++) {
        if (value[i] > value[rank.ihi]) {
            rank.inhi = rank.ihi;
            rank.ihi = i;
        } else if (value[i] > value[rank.inhi] && i != rank.ihi) {
            rank.inhi = i;
        }
    }
    rank.ilo = value[0] > value[1] ? 1 : 0;
    if (value[rank.ilo] > value[2]) {
        rank.ilo = 2;
    }
    if (value[rank.ilo] > value[3]) {
        rank.ilo = 3;
    }
    return rank;
}

int dsm(SimplexSearch& search)
{
    std::array<float, 4>& value = search.value;
    sumVertices(search);
    int ilo = 0;
    for (search.rounds = 0; search.rounds < maximumRounds; search.rounds++) {
        const auto [ihi, inhi, lowest] = rankVertices(value);
        ilo = lowest;

        // When the highest and lowest values are both 0 the relative spread is undefined (0/0): the
        // test fails and the search goes on.
        const float magnitude = std::fabs(value[ihi]) + std::fabs(value[ilo]);
        if (magnitude != 0.0f) {
            const float rtol = 2.0f * std::fabs(value[ihi] - value[ilo]) / magnitude;
            if (rtol < fractionalTolerance) {
                return ilo;
            }
        }

        const float y = reflectVertex(search, ihi, -1.0f);
        if (y <= value[ilo]) {
            reflectVertex(search, ihi, 2.0f);  // expansion: its value is kept only if it is lower
        } else if (y >= value[inhi]) {
            const float ysave = value[ihi];
            if (reflectVertex(search, ihi, 0.5f) >= ysave) {
                // Contraction failed too: shrink every vertex halfway towards the lowest.
                for (int i = 0; i < 4; i++) {
                    if (i == ilo) {
                        continue;
                    }
                    for (int j = 0; j < 3; j++) {
                        search.vertex[i][j] = (search.vertex[i][j] + search.vertex[ilo][j]) * 0.5f;
                    }
                    value[i] = planeObjective(search, search.vertex[i]);
                }
                sumVertices(search);
            }
        }
    }
    return ilo;
}

float reflectVertex(SimplexSearch& search, int h, float f)
{
    const float f1 = (1.0f - f) / 3.0f;
    const float f2 = f1 - f;
    for (int j = 0; j < 3; j++) {
        search.VertexNew[j] = search.vertexSum[j] * f1 - search.vertex[h][j] * f2;
    }
    const float y = planeObjective(search, search.VertexNew);
    if (y < search.value[h]) {
        search.value[h] = y;
        for (int j = 0; j < 3; j++) {
            search.vertexSum[j] += search.VertexNew[j] - search.vertex[h][j];
            search.vertex[h][j] = search.VertexNew[j];
        }
    }
    return y;
}
