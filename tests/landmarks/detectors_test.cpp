/*
 * Checks the searches that place the RP, AC and PC by matching a model's templates against the
 * voxels of a volume. The volumes are synthetic (noise, constants, ramps or a single spike), and
 * the templates are cut from known neighbourhoods, so that the right voxel and its score are known
 * beforehand. The first tests cover the steps beneath the detectors, extracting a neighbourhood
 * and scoring it. The later ones cover what the detectors add: which voxels are candidates, how
 * ties are settled and what is reported when nothing matches. Their models go through a file,
 * written first and read back for the call.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "../support/each_simd_target.h"
#include "common/failure.h"
#include "landmarks/candidate_score.h"
#include "landmarks/detectors.h"
#include "linalg/vector.h"
#include "model_fixture.h"

namespace {

// HR grid 16 x 16 x 7 of 1.5 mm (kmid 3, centred x = 1.5 * (i - 7.5)); LR grid 24 x 24 x 7.
// RP template: radius 2, one slice (13 offsets); AC and PC: radius 1, three slices (15 offsets).
constexpr Shape rpShape{2, 1};
// The AC and PC templates have the same shape, so mixing up their blocks would not show as a wrong
// size. It takes a different pattern in each to tell them apart.
constexpr Shape acShape{1, 3};
constexpr Shape pcShape{1, 3};

// Grids and shapes are the same whatever nrot is, which is why hr() and lr() can take theirs from
// a header with one rotation.
model_file_hdr detectorHeader(int nrot) { return modelHeader(16, 7, 1.5f, 24, 1, nrot, rpShape, acShape, pcShape); }

// One training volume: each landmark's rotation steps as given, zeros where none is given.
std::vector<float> rotationSteps(const std::vector<std::vector<float>>& steps, int nrot, int size)
{
    // Rotations lie one after another, size values each. Those not given stay zero and score 0, so
    // they cannot beat a positive match. There must be no more steps than nrot, or the copy would
    // run past the end.
    std::vector<float> values(static_cast<std::size_t>(nrot * size), 0.0f);
    for (std::size_t r = 0; r < steps.size(); r++) {
        EXPECT_EQ(steps[r].size(), static_cast<std::size_t>(size));
        std::copy(steps[r].begin(), steps[r].end(), values.begin() + static_cast<std::ptrdiff_t>(r * size));
    }
    return values;
}

// A landmark passed as an empty list gets an all-zero template, so a test fills in only the
// landmarks it searches for.
std::string writeDetectorModel(const std::string& name, int nrot, const std::vector<std::vector<float>>& rp,
                               const std::vector<std::vector<float>>& ac, const std::vector<std::vector<float>>& pc)
{
    const model_file_hdr header = detectorHeader(nrot);
    const std::string path = temporaryModelPath(name);
    writeModelFile(path, header,
                   ModelPatterns{rotationSteps(rp, nrot, header.RPsize), rotationSteps(ac, nrot, header.ACsize),
                                 rotationSteps(pc, nrot, header.PCsize)},
                   model_file_tail{});
    return path;
}

dim hr() { return hrGrid(detectorHeader(1)); }

dim lr() { return lrGrid(detectorHeader(1)); }

// Every voxel of the HR grid a candidate.
std::vector<unsigned char> wholeRegion() { return std::vector<unsigned char>(voxelCount(hr()), 1); }

// The point of voxel (i, j, k) in centred millimetres.
std::array<float, 4> pointOf(const dim& grid, float i, float j, float k)
{
    // The middle of the grid is 0 and falls between two voxels when the count is even: on 16
    // voxels of 1.5 mm, i = 9 gives (9 - 7.5) * 1.5 = 2.25 mm. The indices are floats so that a
    // mean of several voxels can be asked for too.
    return {(i - (grid.nx - 1) / 2.0f) * grid.dx, (j - (grid.ny - 1) / 2.0f) * grid.dy,
            (k - (grid.nz - 1) / 2.0f) * grid.dz, 1.0f};
}

void expectPoint(const float* point, const std::array<float, 4>& expected)
{
    for (int axis = 0; axis < 4; axis++) {
        EXPECT_FLOAT_EQ(point[axis], expected[static_cast<std::size_t>(axis)]) << "axis " << axis;
    }
}

// The score as the plain sequence of steps: extract, remove the mean, normalise, best positive dot.
float straightforwardScore(const std::vector<short>& volume, const dim& grid, int i, int j, int k,
                           const TemplateOffsets& offsets, const std::vector<float>& meanTemplates, int nrot)
{
    const int size = static_cast<int>(offsets.di.size());
    std::vector<float> pattern(offsets.di.size());
    extractArray(volume.data(), grid.nx, grid.ny, grid.nz, i, j, k, offsets.di.data(), offsets.dj.data(),
                 offsets.dk.data(), size, pattern.data());
    // The mean goes first and the length after it. The dot product with a template of zero mean
    // and unit length is then a correlation, independent of the volume's brightness and contrast.
    removeVectorMean(pattern.data(), size);
    normalizeVector(pattern.data(), size);
    // Starting at 0 rather than at the first product makes 0 the score of a neighbourhood that
    // correlates negatively with each rotation.
    float best = 0.0f;
    for (int r = 0; r < nrot; r++) {
        const float product = dot(pattern.data(), meanTemplates.data() + r * size, size);
        if (product > best) {
            best = product;
        }
    }
    return best;
}

// A scaled unit pattern scores its factor where the pattern itself would score 1, which gives
// templates of a known lower or negative score.
std::vector<float> scaled(const std::vector<float>& pattern, float factor)
{
    std::vector<float> result(pattern);
    for (float& value : result) {
        value *= factor;
    }
    return result;
}

}  // namespace

// Voxel (i, j, k) holds i + 3j + 6k, so each value tells which voxel was read. From (1, 0, 0) the
// offset (1, 1, 1) reaches (2, 1, 1), which holds 2 + 3 + 6 = 11.
TEST(ExtractArray, OffsetsOutsideTheGridGiveZero)
{
    // 3 x 2 x 2 volume holding its own index.
    const std::vector<short> image{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // The fourth offset steps to i = 3, just past the row, where a missing check on i would read
    // the 3 that starts the next row. The sixth and eighth step before the first row and the first
    // slice. The second stays inside and reads voxel 0, whose value is 0.
    const short di[] = {0, -1, 1, 2, 0, 0, 0, 0, 1};
    const short dj[] = {0, 0, 0, 0, 1, -1, 0, 0, 1};
    const short dk[] = {0, 0, 0, 0, 0, 0, 1, -1, 1};
    float pattern[9];
    extractArray(image.data(), 3, 2, 2, 1, 0, 0, di, dj, dk, 9, pattern);
    const float expected[9] = {1, 0, 2, 0, 4, 0, 7, 0, 11};
    for (int m = 0; m < 9; m++) {
        EXPECT_EQ(pattern[m], expected[m]) << "offset " << m;
    }
}

// The score is the largest product over the rotations and never below 0. Only the neighbourhood is
// normalised, not the template, so half a unit pattern gives 0.5 and not 1.
TEST(CandidateScore, BestPositiveProductOverRotationSteps)
{
    const dim grid = hr();
    const std::vector<short> volume = noiseVolume(grid, 7);
    const TemplateOffsets offsets = defineTemplate(pcShape.radius, pcShape.height);
    const std::vector<float> planted = unitPattern(volume, grid, 8, 8, 3, offsets);
    const std::vector<float> other = unitPattern(volume, grid, 4, 11, 3, offsets);
    std::vector<short> constant(voxelCount(grid), 321);
    // The constant neighbourhood, and the one at i = -5 that a template of radius 1 reads entirely
    // outside the grid, are all zeros once the mean is removed. They must score 0 and not carry
    // the result of a division by a zero length.
    const struct {
        const char* name;
        const std::vector<short>* volume;
        std::vector<std::vector<float>> steps;
        int i, j, k;
        float expected;
    } rows[] = {
        {"the pattern itself", &volume, {planted}, 8, 8, 3, 1.0f},
        {"best of the steps", &volume, {other, planted, scaled(planted, 0.5f)}, 8, 8, 3, 1.0f},
        {"half the pattern", &volume, {scaled(planted, 0.5f)}, 8, 8, 3, 0.5f},
        {"only negative correlations", &volume, {scaled(planted, -1.0f), scaled(planted, -0.25f)}, 8, 8, 3, 0.0f},
        {"constant neighbourhood", &constant, {planted, scaled(planted, -1.0f)}, 8, 8, 3, 0.0f},
        {"entirely outside the grid", &volume, {planted, scaled(planted, -1.0f)}, -5, 8, 3, 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int nrot = static_cast<int>(row.steps.size());
        const std::vector<float> means = rotationSteps(row.steps, nrot, static_cast<int>(offsets.di.size()));
        TemplateMatcher matcher =
            makeTemplateMatcher(row.volume->data(), grid, offsets.di.data(), offsets.dj.data(), offsets.dk.data(),
                                static_cast<int>(offsets.di.size()), nrot, means);
        EXPECT_NEAR(candidateScore(matcher, row.i, row.j, row.k), row.expected, 1e-6);
    }
}

// Every voxel, the template sticking out of the grid at the edges, scored one at a time and all
// together (in pairs, an odd count leaving one alone) under every instruction set: with 2 rotations,
// and with 18 real patterns as rotations, so that the second block of rotations is partly empty.
TEST(CandidateScore, EqualsTheStraightforwardStepsEverywhereIncludingTheEdges)
{
    const dim grid = hr();
    const std::vector<short> volume = noiseVolume(grid, 11);
    // Radius 2 on three slices makes 3 * 13 = 39 offsets, reaching two voxels past the edge in i
    // and j and one in k.
    const TemplateOffsets offsets = defineTemplate(2, 3);
    const int size = static_cast<int>(offsets.di.size());
    for (const int nrot : {2, 18}) {
        SCOPED_TRACE(testing::Message() << nrot << " rotations");
        std::vector<std::vector<float>> steps;
        for (int r = 0; r < nrot; r++) {
            // The remainders keep the centres inside the grid, i from 3 to 13, j from 4 to 10 and
            // k from 1 to 5, and no two of the 18 centres are the same.
            steps.push_back(unitPattern(volume, grid, 3 + r % 11, 4 + r % 7, 1 + r % 5, offsets));
        }
        const std::vector<float> means = rotationSteps(steps, nrot, size);
        std::vector<std::array<int, 3>> candidates;
        std::vector<float> expected;
        for (int k = 0; k < grid.nz; k++) {
            for (int j = 0; j < grid.ny; j++) {
                for (int i = 0; i < grid.nx; i++) {
                    candidates.push_back({i, j, k});
                    // Worked out once, before the loop over instruction sets, so that they are all
                    // held to the same numbers.
                    expected.push_back(straightforwardScore(volume, grid, i, j, k, offsets, means, nrot));
                }
            }
        }
        // 16 * 16 * 7 = 1792 voxels less one leaves 1791.
        candidates.pop_back();  // an odd count
        expected.pop_back();
        forEachSimdTarget([&] {
            TemplateMatcher matcher = makeTemplateMatcher(volume.data(), grid, offsets.di.data(), offsets.dj.data(),
                                                          offsets.dk.data(), size, nrot, means);
            // A score is never negative, so a -1 still there afterwards shows a candidate that was
            // not scored.
            std::vector<float> scores(candidates.size(), -1.0f);
            candidateScores(matcher, candidates, scores);
            for (std::size_t n = 0; n < candidates.size(); n++) {
                const auto [i, j, k] = candidates[n];
                // Equality to the last bit, not within a tolerance: ties between candidates are
                // settled on equal scores, so a score that varied with the instruction set, or
                // with how candidates were paired, could change the winner.
                ASSERT_EQ(scores[n], expected[n]) << i << " " << j << " " << k;
                ASSERT_EQ(candidateScore(matcher, i, j, k), expected[n]) << i << " " << j << " " << k;
            }
        });
    }
}

TEST(DetectPC, FindsThePlantedPatternAtItsVoxelWithScoreOne)
{
    const dim grid = hr();
    std::vector<short> volume = noiseVolume(grid, 1);
    const TemplateOffsets offsets = defineTemplate(pcShape.radius, pcShape.height);
    // The noise around (8, 8, 3) of another volume replaces that around (9, 6, 3). The template is
    // cut from the volume after this copy, so it matches the planted voxels exactly.
    copyNeighbourhood(volume, grid, 9, 6, 3, noiseVolume(grid, 2), 8, 8, 3, offsets);
    // The planted pattern is the second rotation and the first is unrelated noise, so a detector
    // that looked at the first alone would miss it.
    const std::string path = writeDetectorModel(
        "planted.mdl", 2, {}, {},
        {unitPattern(noiseVolume(grid, 99), grid, 3, 12, 2, offsets), unitPattern(volume, grid, 9, 6, 3, offsets)});
    float PC[4] = {};
    const float score = detectPC(PC, readLandmarkModel(path), volume.data(), wholeRegion().data(), offsets.di.data(),
                                 offsets.dj.data(), offsets.dk.data());
    EXPECT_NEAR(score, 1.0f, 1e-6);
    expectPoint(PC, pointOf(grid, 9, 6, 3));
    // Plain numbers, (9 - 7.5) * 1.5 and (6 - 7.5) * 1.5, so that a mistake shared by pointOf and
    // the detector would still show.
    EXPECT_EQ(PC[0], 2.25f);
    EXPECT_EQ(PC[1], -2.25f);
}

TEST(DetectACandPC, EachReadsItsOwnBlockOfTheModel)
{
    const dim grid = hr();
    std::vector<short> volume = noiseVolume(grid, 3);
    const TemplateOffsets offsets = defineTemplate(acShape.radius, acShape.height);
    const std::vector<short> source = noiseVolume(grid, 4);
    // The two places are 6 voxels apart in i and 5 in j, so with radius 1 neither copy overwrites
    // the other.
    copyNeighbourhood(volume, grid, 5, 10, 3, source, 8, 8, 3, offsets);
    copyNeighbourhood(volume, grid, 11, 5, 3, source, 4, 4, 3, offsets);
    const std::vector<float> acPattern = unitPattern(volume, grid, 5, 10, 3, offsets);
    const std::vector<float> pcPattern = unitPattern(volume, grid, 11, 5, 3, offsets);
    // Each detector finds its own pattern only if it reads its own block.
    const std::string path = writeDetectorModel("blocks.mdl", 1, {}, {acPattern}, {pcPattern});
    const std::vector<unsigned char> region = wholeRegion();
    // Both patterns lie in the region that both detectors search. Reading the other's block would
    // therefore also score 1, but at the other's voxel, and it is the points below that show it.
    float AC[4] = {};
    float PC[4] = {};
    const float acScore = detectAC(AC, readLandmarkModel(path), volume.data(), region.data(), offsets.di.data(),
                                   offsets.dj.data(), offsets.dk.data());
    const float pcScore = detectPC(PC, readLandmarkModel(path), volume.data(), region.data(), offsets.di.data(),
                                   offsets.dj.data(), offsets.dk.data());
    EXPECT_NEAR(acScore, 1.0f, 1e-6);
    EXPECT_NEAR(pcScore, 1.0f, 1e-6);
    expectPoint(AC, pointOf(grid, 5, 10, 3));
    expectPoint(PC, pointOf(grid, 11, 5, 3));
}

// Ties go to the smallest i, then j, then k, whereas memory runs with i fastest and k slowest. A
// scan in memory order that kept the first best score would choose wrongly in the first two rows.
TEST(DetectPC, EqualScoresGoToTheFirstCandidateInIJKOrder)
{
    const struct {
        std::array<int, 3> first, second, winner;
    } rows[] = {
        {{9, 6, 3}, {5, 10, 3}, {5, 10, 3}},  // smaller i wins though its row comes later in memory
        {{6, 9, 2}, {6, 4, 4}, {6, 4, 4}},    // equal i: smaller j wins though its slice comes later
        {{6, 6, 5}, {6, 6, 1}, {6, 6, 1}},    // equal i and j: smaller k
    };
    const dim grid = hr();
    const TemplateOffsets offsets = defineTemplate(pcShape.radius, pcShape.height);
    const std::vector<short> source = noiseVolume(grid, 5);
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.first[0] << " " << row.first[1] << " " << row.first[2]);
        std::vector<short> volume = noiseVolume(grid, 6);
        // Both copies hold the same values, so their scores are equal to the bit. The
        // neighbourhoods must not overlap, or the second copy would alter the first and break the
        // tie: (6, 9, 2) and (6, 4, 4) share slice 3 but cover rows 8 to 10 and 3 to 5.
        copyNeighbourhood(volume, grid, row.first[0], row.first[1], row.first[2], source, 8, 8, 3, offsets);
        copyNeighbourhood(volume, grid, row.second[0], row.second[1], row.second[2], source, 8, 8, 3, offsets);
        const std::string path =
            writeDetectorModel("ties.mdl", 1, {}, {}, {unitPattern(source, grid, 8, 8, 3, offsets)});
        float PC[4] = {};
        detectPC(PC, readLandmarkModel(path), volume.data(), wholeRegion().data(), offsets.di.data(), offsets.dj.data(),
                 offsets.dk.data());
        expectPoint(PC, pointOf(grid, static_cast<float>(row.winner[0]), static_cast<float>(row.winner[1]),
                                static_cast<float>(row.winner[2])));
    }
}

// Three equal scores met in memory order as lexically largest, smallest, then middle: the winner must
// stay the smallest (i, j, k), not give way to a later tie that is smaller only than an earlier one.
TEST(DetectAC, AmongThreeEqualScoresTheSmallestIJKWins)
{
    // The slices 1, 2 and 5 set the memory order. The last, (6, 7, 5), precedes (9, 2, 1) but not
    // (4, 12, 2), so it must be compared with the present winner and not with the first tie met.
    const std::array<std::array<int, 3>, 3> plantedInMemoryOrder = {{{9, 2, 1}, {4, 12, 2}, {6, 7, 5}}};
    const dim grid = hr();
    const TemplateOffsets offsets = defineTemplate(acShape.radius, acShape.height);
    const std::vector<short> source = noiseVolume(grid, 5);
    std::vector<short> volume = noiseVolume(grid, 6);
    for (const auto& at : plantedInMemoryOrder) {
        copyNeighbourhood(volume, grid, at[0], at[1], at[2], source, 8, 8, 3, offsets);
    }
    const std::string path =
        writeDetectorModel("three_ties.mdl", 1, {}, {unitPattern(source, grid, 8, 8, 3, offsets)}, {});
    float AC[4] = {};
    const float score = detectAC(AC, readLandmarkModel(path), volume.data(), wholeRegion().data(), offsets.di.data(),
                                 offsets.dj.data(), offsets.dk.data());
    EXPECT_NEAR(score, 1.0f, 1e-6);
    expectPoint(AC, pointOf(grid, 4, 12, 2));
}

// The region is not a plain zero or non-zero mask: 2 and 255 leave a voxel out just as 0 does.
TEST(DetectPC, OnlyRegionVoxelsEqualToOneAreCandidates)
{
    const dim grid = hr();
    std::vector<short> volume = noiseVolume(grid, 8);
    const TemplateOffsets offsets = defineTemplate(pcShape.radius, pcShape.height);
    copyNeighbourhood(volume, grid, 7, 9, 3, noiseVolume(grid, 9), 8, 8, 3, offsets);
    const std::string path = writeDetectorModel("region.mdl", 1, {}, {}, {unitPattern(volume, grid, 7, 9, 3, offsets)});
    for (const unsigned char value : {0, 2, 255}) {
        SCOPED_TRACE(static_cast<int>(value));
        std::vector<unsigned char> region = wholeRegion();
        // Takes out the one voxel that would score 1, while the rest of the grid stays open to the
        // search.
        region[voxelIndex(grid, 7, 9, 3)] = value;
        float PC[4] = {};
        const float score = detectPC(PC, readLandmarkModel(path), volume.data(), region.data(), offsets.di.data(),
                                     offsets.dj.data(), offsets.dk.data());
        // Some other noise voxel still correlates a little, so the score is above 0 but well short
        // of the perfect match.
        EXPECT_GT(score, 0.0f);
        EXPECT_LT(score, 0.99f);
        EXPECT_FALSE(PC[0] == pointOf(grid, 7, 9, 3)[0] && PC[1] == pointOf(grid, 7, 9, 3)[1] && PC[2] == 0.0f);
    }
}

// A score of 0 tells that nothing matched. The point is filled in even so, from the region alone,
// and always on the middle slice.
TEST(DetectAC, WithoutAPositiveScoreReportsZeroAtTheCentreOfTheRegion)
{
    const dim grid = hr();
    const TemplateOffsets offsets = defineTemplate(acShape.radius, acShape.height);
    const std::vector<short> noise = noiseVolume(grid, 10);
    const std::vector<short> constant(voxelCount(grid), 500);
    const std::string path = writeDetectorModel("centre.mdl", 1, {}, {unitPattern(noise, grid, 8, 8, 3, offsets)}, {});
    // Columns (4, 5), (6, 5), (5, 9) on slices 2 ... 4, and (12, 12) on slice 5 only.
    std::vector<unsigned char> columns(voxelCount(grid), 0);
    // On slice 3 the candidates average i = (4 + 6 + 5) / 3 = 5 and j = (5 + 5 + 9) / 3 = 19 / 3.
    // The voxel on slice 5 must not count: over all ten candidates i would be 57 / 10 = 5.7.
    for (int k = 2; k <= 4; k++) {
        columns[voxelIndex(grid, 4, 5, k)] = 1;
        columns[voxelIndex(grid, 6, 5, k)] = 1;
        columns[voxelIndex(grid, 5, 9, k)] = 1;
    }
    columns[voxelIndex(grid, 12, 12, 5)] = 1;
    std::vector<unsigned char> offMiddle(voxelCount(grid), 0);
    // Neither voxel is on slice 3, so both count: i = (2 + 4) / 2 = 3 and j = (3 + 8) / 2 = 5.5.
    offMiddle[voxelIndex(grid, 2, 3, 1)] = 1;
    offMiddle[voxelIndex(grid, 4, 8, 6)] = 1;
    const std::vector<unsigned char> empty(voxelCount(grid), 0);
    const struct {
        const char* name;
        const std::vector<short>* volume;
        const std::vector<unsigned char>* region;
        float i, j;
    } rows[] = {
        {"constant volume: mean of the middle slice's candidates", &constant, &columns, 5.0f,
         static_cast<float>(19.0 / 3.0)},
        {"no candidate on the middle slice: mean of all", &constant, &offMiddle, 3.0f, 5.5f},
        {"empty region: the grid centre", &noise, &empty, 7.5f, 7.5f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        float AC[4] = {};
        const float score = detectAC(AC, readLandmarkModel(path), row.volume->data(), row.region->data(),
                                     offsets.di.data(), offsets.dj.data(), offsets.dk.data());
        EXPECT_EQ(score, 0.0f);
        // The slice is 3 in each row, even for candidates on slices 1 and 6, whose mean would be
        // 3.5. The empty region gives index 7.5, the middle of 16 voxels, which is 0 mm.
        expectPoint(AC, pointOf(grid, row.i, row.j, 3));
    }
}

namespace {

// A linear ramp: after its mean is removed every neighbourhood is the same, so every RP candidate whose
// template lies inside the grid scores exactly the same.
std::vector<short> rampVolume(const dim& grid)
{
    std::vector<short> volume(voxelCount(grid));
    for (int k = 0; k < grid.nz; k++) {
        for (int j = 0; j < grid.ny; j++) {
            for (int i = 0; i < grid.nx; i++) {
                // Moving the neighbourhood adds the same amount to each of its voxels, and
                // removing the mean takes that away. The largest value, 100 + 69 + 115 + 42 = 326
                // on the LR grid, fits a short easily.
                volume[voxelIndex(grid, i, j, k)] = static_cast<short>(100 + 3 * i + 5 * j + 7 * k);
            }
        }
    }
    return volume;
}

std::vector<short> maskAt(const dim& grid, const std::vector<std::array<int, 2>>& positions)
{
    std::vector<short> mask(voxelCount(grid), 0);
    for (const auto& position : positions) {
        // Slice 3 is the middle one of seven, the slice that the RP search looks at.
        mask[voxelIndex(grid, position[0], position[1], 3)] = 1;
    }
    return mask;
}

// The path of a written model and the offsets its RP template was cut with. They belong together:
// the detector applies the model's values in the order of these offsets.
struct RPSearch {
    std::string path;
    TemplateOffsets offsets;
};

RPSearch rampModel(const std::vector<short>& ramp)
{
    const TemplateOffsets offsets = defineTemplate(rpShape.radius, rpShape.height);
    return {writeDetectorModel("ramp.mdl", 1, {unitPattern(ramp, lr(), 11, 11, 3, offsets)}, {}, {}), offsets};
}

}  // namespace

// The square runs from r before the first candidate to r - 1 after it, so steps of -2 and 1 are
// suppressed while -3 and 2 are not. With its only rival suppressed, the first candidate is
// returned again as the second.
TEST(DetectRP, SecondCandidateLiesOutsideTheAsymmetricSuppressionSquare)
{
    // The first candidate is (11, 11); r = 2, so the square covers i and j from 9 to 12. The other
    // candidate q scores a little less: one voxel on the far edge of its disc, outside the first
    // candidate's disc, is raised (by little enough to keep its correlation positive).
    const dim grid = lr();
    const struct {
        int di, dj;
        bool suppressed;
    } rows[] = {
        {-3, 0, false}, {-2, 0, true}, {1, 0, true}, {2, 0, false},
        {0, -3, false}, {0, -2, true}, {0, 1, true}, {0, 2, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "q at (" << row.di << ", " << row.dj << ")");
        std::vector<short> volume = rampVolume(grid);
        // This has to come before the voxel is raised below, so that the template is that of the
        // plain ramp and (11, 11) keeps the top score.
        const RPSearch search = rampModel(volume);
        const int qi = 11 + row.di;
        const int qj = 11 + row.dj;
        const int reach = rpShape.radius;
        // The comparisons supply the sign of the step, which puts the raised voxel r beyond q on
        // the side away from (11, 11). For di = 2, q is at i = 13 and the voxel at 15, while the
        // first candidate's disc ends at 13.
        volume[voxelIndex(grid, qi + (row.di > 0) * reach - (row.di < 0) * reach,
                          qj + (row.dj > 0) * reach - (row.dj < 0) * reach, 3)] += 10;
        const std::vector<short> mask = maskAt(grid, {{11, 11}, {qi, qj}});
        const std::vector<RpCandidate> found =
            detectRP(2, readLandmarkModel(search.path), volume.data(), mask.data(), search.offsets.di.data(),
                     search.offsets.dj.data(), search.offsets.dk.data());
        expectPoint(found[0].point.data(), pointOf(grid, 11, 11, 3));
        if (row.suppressed) {
            expectPoint(found[1].point.data(), pointOf(grid, 11, 11, 3));
        } else {
            expectPoint(found[1].point.data(), pointOf(grid, static_cast<float>(qi), static_cast<float>(qj), 3));
        }
    }
    // (11, 11) on the LR grid of 3 mm voxels is 1.5 mm before the centre on both axes.
    EXPECT_EQ(pointOf(grid, 11, 11, 3)[0], -1.5f);
}

// The positions in a row lie outside each other's suppression squares, so the one that loses the
// tie must still come back as the second candidate.
TEST(DetectRP, EqualScoresGoToSmallerIThenSmallerJ)
{
    const dim grid = lr();
    const std::vector<short> volume = rampVolume(grid);
    const RPSearch search = rampModel(volume);
    const struct {
        std::array<int, 2> a, b, first;
    } rows[] = {
        {{7, 4}, {5, 12}, {5, 12}},
        {{9, 14}, {9, 6}, {9, 6}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.a[0] << " " << row.a[1]);
        const std::vector<short> mask = maskAt(grid, {row.a, row.b});
        const std::vector<RpCandidate> found =
            detectRP(2, readLandmarkModel(search.path), volume.data(), mask.data(), search.offsets.di.data(),
                     search.offsets.dj.data(), search.offsets.dk.data());
        const std::array<int, 2> second = row.first == row.a ? row.b : row.a;
        expectPoint(found[0].point.data(),
                    pointOf(grid, static_cast<float>(row.first[0]), static_cast<float>(row.first[1]), 3));
        expectPoint(found[1].point.data(),
                    pointOf(grid, static_cast<float>(second[0]), static_cast<float>(second[1]), 3));
    }
}

TEST(DetectRP, FurtherCandidatesEachLieOutsideTheSquaresOfThoseBefore)
{
    const dim grid = lr();
    const std::vector<short> volume = rampVolume(grid);
    const RPSearch search = rampModel(volume);
    // Alike scores, so the order is the scan's: (5, 13) lies in the square of (5, 12), and nothing is
    // left after (9, 14), so four asked for give three.
    const std::vector<short> mask = maskAt(grid, {{9, 14}, {5, 13}, {7, 4}, {5, 12}});
    // The square of (5, 12) covers i from 3 to 6 and j from 10 to 13, and so holds (5, 13). The
    // other two lie outside it, and (9, 14) also lies outside the square of (7, 4), i from 5 to 8
    // and j from 2 to 5.
    const std::vector<std::array<int, 2>> expected = {{5, 12}, {7, 4}, {9, 14}};
    for (const int count : {2, 4}) {
        SCOPED_TRACE(count);
        const std::vector<RpCandidate> found =
            detectRP(count, readLandmarkModel(search.path), volume.data(), mask.data(), search.offsets.di.data(),
                     search.offsets.dj.data(), search.offsets.dk.data());
        // The list ends when no position is left and is not padded up to the four asked for.
        ASSERT_EQ(found.size(), std::min<std::size_t>(static_cast<std::size_t>(count), expected.size()));
        for (std::size_t c = 0; c < found.size(); c++) {
            expectPoint(found[c].point.data(),
                        pointOf(grid, static_cast<float>(expected[c][0]), static_cast<float>(expected[c][1]), 3));
        }
    }
}

// With radius 2 on 24 voxels the allowed positions run from 2 to 21 on both axes, so the rows test
// 1 against 2 and 22 against 21, besides two corners.
TEST(DetectRP, PositionsCloserThanTheRadiusToAnEdgeAreNoCandidates)
{
    // A single bright voxel on a zero background: the template parts outside the grid read 0 like the
    // background, so the spike scores the same at the edge as inside.
    const dim grid = lr();
    const TemplateOffsets offsets = defineTemplate(rpShape.radius, rpShape.height);
    // The ramp would not do here: the zeros read outside the grid would change its pattern near an
    // edge, and a low score could then hide a missing check on the position.
    std::vector<short> reference(voxelCount(grid), 0);
    reference[voxelIndex(grid, 11, 11, 3)] = 100;
    const std::vector<float> means = unitPattern(reference, grid, 11, 11, 3, offsets);
    const std::string path = writeDetectorModel("spike.mdl", 1, {means}, {}, {});
    const struct {
        int i, j;
        bool candidate;
    } rows[] = {
        {1, 10, false}, {22, 10, false}, {10, 1, false}, {10, 22, false}, {0, 0, false}, {23, 23, false},
        {2, 10, true},  {21, 10, true},  {10, 2, true},  {10, 21, true},  {2, 21, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.i << " " << row.j);
        std::vector<short> volume(voxelCount(grid), 0);
        volume[voxelIndex(grid, row.i, row.j, 3)] = 100;
        // The position would score 1: only its place can keep it out.
        TemplateMatcher matcher = makeTemplateMatcher(volume.data(), grid, offsets.di.data(), offsets.dj.data(),
                                                      offsets.dk.data(), static_cast<int>(offsets.di.size()), 1, means);
        ASSERT_NEAR(candidateScore(matcher, row.i, row.j, 3), 1.0f, 1e-6);
        const std::vector<short> mask = maskAt(grid, {{row.i, row.j}});
        const auto detect = [&] {
            return detectRP(2, readLandmarkModel(path), volume.data(), mask.data(), offsets.di.data(),
                            offsets.dj.data(), offsets.dk.data());
        };
        if (row.candidate) {
            const std::vector<RpCandidate> found = detect();
            // One voxel is allowed by the mask, so there is no real second candidate and the first
            // fills both places.
            ASSERT_EQ(found.size(), 2u);
            expectPoint(found[0].point.data(), pointOf(grid, static_cast<float>(row.i), static_cast<float>(row.j), 3));
            expectPoint(found[1].point.data(), pointOf(grid, static_cast<float>(row.i), static_cast<float>(row.j), 3));
        } else {
            EXPECT_THROW(detect(), Failure);
        }
    }
}

// Three ways to be left without a positive score: no position allowed, none that matches, and none
// on the slice searched. The AC and PC searches fall back to a centre with score 0, but this one
// throws.
TEST(DetectRP, NoPositiveCandidateIsAFailure)
{
    const dim grid = lr();
    const std::vector<short> volume = rampVolume(grid);
    const RPSearch search = rampModel(volume);
    // Positions whose template would reach outside the grid are no candidates, so each
    // neighbourhood scored here is constant, becomes zero without its mean and scores 0, which is
    // not enough.
    const std::vector<short> constant(voxelCount(grid), 40);
    const struct {
        const char* name;
        const std::vector<short>* volume;
        std::vector<short> mask;
    } rows[] = {
        {"empty mask", &volume, std::vector<short>(voxelCount(grid), 0)},
        {"constant volume", &constant, std::vector<short>(voxelCount(grid), 1)},
        {"mask off the middle slice", &volume,
         [&] {
             std::vector<short> mask(voxelCount(grid), 1);
             // Clears from the first voxel of slice 3 up to the first of slice 4, one whole slice.
             // The other six stay set, so a search that strayed from the middle slice would find a
             // match and not throw.
             std::fill(mask.begin() + static_cast<std::ptrdiff_t>(voxelIndex(grid, 0, 0, 3)),
                       mask.begin() + static_cast<std::ptrdiff_t>(voxelIndex(grid, 0, 0, 4)), 0);
             return mask;
         }()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            detectRP(2, readLandmarkModel(search.path), row.volume->data(), row.mask.data(), search.offsets.di.data(),
                     search.offsets.dj.data(), search.offsets.dk.data());
            ADD_FAILURE() << "no Failure thrown";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(),
                         "\nError: no reference point found inside the search cylinder; check the "
                         "orientation code and the RP radius.\n\n");
            EXPECT_EQ(failure.status(), 1);
        }
    }
}
