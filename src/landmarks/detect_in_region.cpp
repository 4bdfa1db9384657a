#include <array>
#include <vector>

#include "landmarks/candidate_score.h"
#include "landmarks/detectors.h"
#include "landmarks/model_file.h"
#include "landmarks/voxel_point.h"

namespace {

// The search of detectPC and detectAC on the HR grid. Candidates are the region voxels equal to 1;
// the winner is the first of the highest positive score in the order i outermost, j, k innermost.
float detectInRegion(float* point, const LandmarkModel& model, Landmark landmark, const short* hrVolume,
                     const unsigned char* region, const short* di, const short* dj, const short* dk)
{
    const model_file_hdr& header = model.header;
    const dim grid = hrGrid(header);
    const int kmid = (grid.nz - 1) / 2;
    TemplateMatcher matcher = makeTemplateMatcher(hrVolume, grid, di, dj, dk, templateSizeOf(header, landmark),
                                                  header.nrot, meanTemplatesOf(model, landmark));

    // The candidates in memory order, scored together.
    std::vector<std::array<int, 3>> positions;
    // Sums of the candidates' columns, for the centre of the region when nothing scores above 0.
    double sumI = 0.0, sumJ = 0.0, sumMidI = 0.0, sumMidJ = 0.0;
    long long midCandidates = 0;
    const unsigned char* voxel = region;
    for (int k = 0; k < grid.nz; k++) {
        for (int j = 0; j < grid.ny; j++) {
            for (int i = 0; i < grid.nx; i++, voxel++) {
                if (*voxel != 1) {
                    continue;
                }
                positions.push_back({i, j, k});
                sumI += i;
                sumJ += j;
                if (k == kmid) {
                    midCandidates++;
                    sumMidI += i;
                    sumMidJ += j;
                }
            }
        }
    }
    const long long candidates = static_cast<long long>(positions.size());
    std::vector<float> scores(positions.size());
    candidateScores(matcher, positions, scores);

    // Among equal scores the smaller (i, j, k) is kept, which picks the same winner as the first-wins
    // scan of the candidates in i, j, k order.
    float best = 0.0f;
    std::array<int, 3> winner{};
    for (std::size_t n = 0; n < positions.size(); n++) {
        if (scores[n] > best || (scores[n] == best && best > 0.0f && positions[n] < winner)) {
            best = scores[n];
            winner = positions[n];
        }
    }

    if (best > 0.0f) {
        voxelPointToMillimetres(grid, static_cast<float>(winner[0]), static_cast<float>(winner[1]),
                                static_cast<float>(winner[2]), point);
    } else if (midCandidates > 0) {
        voxelPointToMillimetres(grid, static_cast<float>(sumMidI / midCandidates),
                                static_cast<float>(sumMidJ / midCandidates), static_cast<float>(kmid), point);
    } else if (candidates > 0) {
        voxelPointToMillimetres(grid, static_cast<float>(sumI / candidates), static_cast<float>(sumJ / candidates),
                                static_cast<float>(kmid), point);
    } else {
        voxelPointToMillimetres(grid, (grid.nx - 1) / 2.0f, (grid.ny - 1) / 2.0f, static_cast<float>(kmid), point);
    }
    return best;
}

}  // namespace

float detectPC(float* PC, const LandmarkModel& model, const short* hrVolume, const unsigned char* region,
               const short* di, const short* dj, const short* dk)
{
    return detectInRegion(PC, model, Landmark::PC, hrVolume, region, di, dj, dk);
}

float detectAC(float* AC, const LandmarkModel& model, const short* hrVolume, const unsigned char* region,
               const short* di, const short* dj, const short* dk)
{
    return detectInRegion(AC, model, Landmark::AC, hrVolume, region, di, dj, dk);
}
