#include <array>
#include <optional>
#include <vector>

#include "common/failure.h"
#include "landmarks/candidate_score.h"
#include "landmarks/detectors.h"
#include "landmarks/model_file.h"
#include "landmarks/voxel_point.h"

namespace {

struct SlicePosition {
    int i;
    int j;
    float score;
};

// The first position of the candidate range, i outermost and j innermost, whose score is strictly
// greater than every score met before it and than 0; nothing when no score is positive.
std::optional<SlicePosition> firstBest(const std::vector<float>& scores, int nx, int radius)
{
    std::optional<SlicePosition> winner;
    float best = 0.0f;
    for (int i = radius; i <= nx - radius - 1; i++) {
        for (int j = radius; j <= nx - radius - 1; j++) {
            const float score = scores[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx) + i];
            if (score > best) {
                best = score;
                winner = SlicePosition{i, j, score};
            }
        }
    }
    return winner;
}

}  // namespace

std::vector<RpCandidate> detectRP(int count, const LandmarkModel& model, const short* lrVolume, const short* lrMask,
                                  const short* di, const short* dj, const short* dk)
{
    const model_file_hdr& header = model.header;
    const dim grid = lrGrid(header);
    const int radius = header.RPradius;
    const int nx = grid.nx;
    const int kmid = (grid.nz - 1) / 2;
    TemplateMatcher matcher =
        makeTemplateMatcher(lrVolume, grid, di, dj, dk, header.RPsize, header.nrot, model.rpTemplates);

    // Score map of the middle slice, index j*nx + i; positions closer than the radius to an edge, and
    // outside the mask, are no candidates and keep 0.
    const std::size_t sliceVoxels = static_cast<std::size_t>(nx) * static_cast<std::size_t>(grid.ny);
    const short* maskSlice = lrMask + static_cast<std::size_t>(kmid) * sliceVoxels;
    std::vector<std::array<int, 3>> positions;
    for (int i = radius; i <= nx - radius - 1; i++) {
        for (int j = radius; j <= nx - radius - 1; j++) {
            if (maskSlice[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx) + i] != 0) {
                positions.push_back({i, j, kmid});
            }
        }
    }
    std::vector<float> positionScores(positions.size());
    candidateScores(matcher, positions, positionScores);
    std::vector<float> scores(sliceVoxels, 0.0f);
    for (std::size_t n = 0; n < positions.size(); n++) {
        scores[static_cast<std::size_t>(positions[n][1]) * static_cast<std::size_t>(nx) + positions[n][0]] =
            positionScores[n];
    }

    const std::optional<SlicePosition> first = firstBest(scores, nx, radius);
    if (!first) {
        throw Failure(
            "\nError: no reference point found inside the search cylinder; check the orientation code "
            "and the RP radius.\n\n",
            exitFailure);
    }
    std::vector<RpCandidate> candidates;
    const auto take = [&](const SlicePosition& position) {
        RpCandidate& candidate = candidates.emplace_back();
        voxelPointToMillimetres(grid, static_cast<float>(position.i), static_cast<float>(position.j),
                                static_cast<float>(kmid), candidate.point.data());
        candidate.score = position.score;
    };
    take(*first);
    for (std::optional<SlicePosition> last = first; last && static_cast<int>(candidates.size()) < count;) {
        // Suppression square of 2r x 2r voxels: r before the last candidate on each axis, r - 1 after it.
        for (int i = last->i - radius; i <= last->i + radius - 1; i++) {
            for (int j = last->j - radius; j <= last->j + radius - 1; j++) {
                const long long index = static_cast<long long>(j) * nx + i;
                if (index >= 0 && index < static_cast<long long>(sliceVoxels)) {
                    scores[static_cast<std::size_t>(index)] = 0.0f;
                }
            }
        }
        last = firstBest(scores, nx, radius);
        if (last) {
            take(*last);
        } else if (candidates.size() == 1) {
            take(*first);
        }
    }
    return candidates;
}
