#include "landmarks/candidate_search.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "model_fixture.h"

namespace {

// An HR grid of 48 x 48 x 7 voxels of 1 mm (centred x = i - 23.5, y = j - 23.5, the middle slice at z = 0)
// of constant intensity, where no template scores, but for the AC's and the PC's own patterns planted 27 mm
// apart on the same row: each scores 1 at its voxel and the constant background 0, so that which pair a
// search finds depends on its regions alone.
constexpr Shape rpShape{2, 1};
constexpr Shape landmarkShape{1, 3};
constexpr int slice = 3;
constexpr int row = 24;      // y = 0.5
constexpr int acColumn = 7;  // x = -16.5
constexpr int pcColumn = 34;  // x = 10.5

model_file_hdr searchHeader() { return modelHeader(48, 7, 1.0f, 24, 1, 1, rpShape, landmarkShape, landmarkShape); }

LandmarkPoint at(float x, float y) { return {x, y, 0.0f, 1.0f}; }

const LandmarkPoint plantedAc = at(-16.5f, 0.5f);
const LandmarkPoint plantedPc = at(10.5f, 0.5f);

// The RP midway between the planted AC and PC, whose tail places the PC 13.5 mm behind it and the AC as
// far in front.
const LandmarkPoint middleRp = at(-3.0f, 0.5f);

struct SearchWorld {
    LandmarkModel model;
    std::vector<short> hrImage;
};

SearchWorld searchWorld()
{
    const model_file_hdr header = searchHeader();
    const dim hr = hrGrid(header);
    const std::vector<short> noise = noiseVolume(hr, 11);
    const TemplateOffsets offsets = defineTemplate(landmarkShape.radius, landmarkShape.height);
    const std::vector<float> acPattern = unitPattern(noise, hr, 10, 10, slice, offsets);
    const std::vector<float> pcPattern = unitPattern(noise, hr, 30, 30, slice, offsets);
    model_file_tail tail;
    tail.PCoffset[0] = 13.5f;
    tail.ACalong = -13.5f;
    const std::string path = temporaryModelPath("candidate_search.mdl");
    writeModelFile(path, header,
                   ModelPatterns{std::vector<float>(static_cast<std::size_t>(header.RPsize), 0.0f), acPattern,
                                 pcPattern},
                   tail);
    SearchWorld world{readLandmarkModel(path), std::vector<short>(voxelCount(hr), 500)};
    copyNeighbourhood(world.hrImage, hr, acColumn, row, slice, noise, 10, 10, slice, offsets);
    copyNeighbourhood(world.hrImage, hr, pcColumn, row, slice, noise, 30, 30, slice, offsets);
    // Plausible: 19-29 mm apart, each score 0.9 or more; the RP's offset is not what these cases test.
    PlausibleRanges& ranges = world.model.ranges;
    ranges.acpcLowMm = 20.0;
    ranges.acpcHighMm = 28.0;
    ranges.acpcMarginMm = 1.0;
    ranges.acScore = ReviewLevels{0.9, 0.99};
    ranges.pcScore = ReviewLevels{0.9, 0.99};
    ranges.rpOffsetMm = UpperReviewLevels{100.0, 200.0};
    return world;
}

LandmarkCandidate candidate(const LandmarkPoint& ac, float acScore, const LandmarkPoint& pc, float pcScore)
{
    LandmarkCandidate made;
    made.rp = middleRp;
    made.ac = ac;
    made.pc = pc;
    made.acScore = acScore;
    made.pcScore = pcScore;
    return made;
}

// Landmarks far from both planted patterns, on rows where no search from them reaches either.
const LandmarkCandidate lost = candidate(at(-10.5f, 12.5f), 0.5f, at(5.5f, -15.5f), 0.5f);

void expectPoint(const LandmarkPoint& point, const LandmarkPoint& expected, const char* what)
{
    for (int axis = 0; axis < 4; axis++) {
        EXPECT_FLOAT_EQ(point[axis], expected[axis]) << what << ", axis " << axis;
    }
}

struct BranchCase {
    const char* what;
    std::array<LandmarkCandidate, 2> candidates;
    std::vector<RpCandidate> furtherRps;
    double acRadius;
    double pcRadius;
    CandidateChoice expected;
    LandmarkPoint ac;  // the kept candidate's landmarks afterwards
    LandmarkPoint pc;
    bool placedFromRp;
};

}  // namespace

// Each way of keeping a candidate, taken by a pair of candidates made for it, and seen to be taken: the
// path, the candidate kept, and the landmarks its searches found.
TEST(ChoosePlausibleCandidate, EachBranchIsTakenByTheCandidatesThatNeedIt)
{
    const SearchWorld world = searchWorld();
    const LandmarkPoint wrongPc = at(12.5f, -20.5f);  // 35.8 mm from the AC: implausible
    const std::vector<BranchCase> cases = {
        {"the higher-scoring candidate as found",
         {candidate(plantedAc, 1.0f, plantedPc, 1.0f), lost},
         {},
         3.0,
         3.0,
         {0, true, CandidatePath::chosenCandidate},
         plantedAc,
         plantedPc,
         true},
        {"the other candidate as found, the higher-scoring one's pair 14 mm apart",
         {candidate(at(-3.5f, 0.5f), 1.0f, plantedPc, 1.0f), candidate(plantedAc, 0.95f, plantedPc, 0.95f)},
         {},
         3.0,
         3.0,
         {1, true, CandidatePath::otherCandidate},
         plantedAc,
         plantedPc,
         true},
        {"the AC searched again from the PC",
         {candidate(at(-3.5f, 0.5f), 1.0f, plantedPc, 1.0f), lost},
         {},
         3.0,
         3.0,
         {0, true, CandidatePath::acFromPc},
         plantedAc,
         plantedPc,
         false},
        // No AC lies the usual 24 mm in front of the wrong PC; the PC found from the AC 2 mm off its own, and
        // the AC from that PC, make the pair.
        {"the PC searched again from the AC, then the AC from that PC",
         {candidate(at(-14.5f, 0.5f), 1.0f, at(-5.5f, 15.5f), 1.0f), lost},
         {},
         3.0,
         3.0,
         {0, true, CandidatePath::pcThenAcFromPc},
         plantedAc,
         plantedPc,
         false},
        // The planted AC lies 27 mm in front of the PC, 3 mm beyond the AC region's radius of 2 about the usual
        // place: searched from the PC it is missed, but the PC is found from it.
        {"the PC searched again from the AC",
         {candidate(plantedAc, 1.0f, wrongPc, 1.0f), lost},
         {},
         2.0,
         3.0,
         {0, true, CandidatePath::pcFromAc},
         plantedAc,
         plantedPc,
         false},
        {"a further RP candidate",
         {lost, lost},
         {{at(0.5f, -15.5f), 1.0f}, {middleRp, 1.0f}},
         3.0,
         3.0,
         {1, true, CandidatePath::furtherRp},
         plantedAc,
         plantedPc,
         true},
        {"nothing plausible",
         {lost, lost},
         {{at(0.5f, -15.5f), 1.0f}},
         3.0,
         3.0,
         {1, false, CandidatePath::nonePlausible},
         lost.ac,
         lost.pc,
         true},
    };
    for (const BranchCase& branch : cases) {
        SCOPED_TRACE(branch.what);
        std::array<LandmarkCandidate, 2> candidates = branch.candidates;
        std::array<SearchedRegions, 2> regions;
        const LandmarkSearch search{world.model, hrGrid(world.model.header), world.hrImage, branch.acRadius,
                                    branch.pcRadius};
        const CandidateChoice choice = choosePlausibleCandidate(candidates, regions, branch.furtherRps, search);
        EXPECT_EQ(choice.path, branch.expected.path);
        EXPECT_EQ(choice.index, branch.expected.index);
        EXPECT_EQ(choice.plausible, branch.expected.plausible);
        const LandmarkCandidate& kept = candidates[static_cast<std::size_t>(choice.index)];
        expectPoint(kept.ac, branch.ac, "AC");
        expectPoint(kept.pc, branch.pc, "PC");
        EXPECT_EQ(kept.placedFromRp, branch.placedFromRp);
    }
}
