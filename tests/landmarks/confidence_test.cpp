/*
 * Checks how the measures of a result become a confidence from 0 to 1 with reasons for review, and
 * how the ranges behind that judgement are read. Most of it is one table: a row takes the typical
 * result, changes what it tests and states the value and reasons that judgeResult must give.
 * Ranges flow one way: sidecar text is parsed on top of the defaults of PlausibleRanges, and
 * judgeResult then holds the measures against them. The RP offset is the one measure worked out
 * here, from the model's tail.
 */
#include "landmarks/confidence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/failure.h"
#include "model_fixture.h"

namespace {

// A model's ranges as the sidecar of the default model states them, in round numbers.
PlausibleRanges modelRanges()
{
    // The AC-PC distance keeps the struct's defaults, and the table relies on them: its reasons
    // quote 23 to 32 mm.
    PlausibleRanges ranges;
    // Between the two numbers a score maps linearly onto 0.5 to 1, and below the first it falls on
    // at the same slope until 0. For the AC, 4000 gives 0.5 + 0.5 * 2000 / 4000 = 0.75 and 1000
    // gives 0.5 - 0.5 * 1000 / 4000 = 0.375.
    ranges.acScore = ReviewLevels{2000.0, 6000.0};
    ranges.pcScore = ReviewLevels{7000.0, 9000.0};
    ranges.rpScore = ReviewLevels{2000.0, 3000.0};
    ranges.planeCorrelation = ReviewLevels{0.95, 0.98};
    // Larger is worse for this measure, so the typical level comes first: 4 mm gives 1 and 8 mm
    // gives 0.5.
    ranges.rpOffsetMm = UpperReviewLevels{4.0, 8.0};
    return ranges;
}

// A result as correct ones are: every measure at its typical level, both candidates in one place.
MeasuredResult typicalResult()
{
    MeasuredResult result;
    result.acpcDistanceMm = 27.0;
    result.acScore = 6500.0;
    result.pcScore = 9100.0;
    result.rpScore = 3100.0;
    result.robustPlaneCorrelation = 0.95;
    result.rpOffsetMm = 2.0;
    result.candidatesApartMm = 0.0;
    result.chosenScoreSum = 15600.0;
    result.otherScoreSum = 15600.0;
    // In order: the area above the line and the area of the whole section in mm², then how far
    // ahead of the midpoint and how high above the line the centre lies, as fractions of the
    // brain's size. Here 17000 of 31000 is 55 %, far from the twentieth that counts as too little.
    result.brainAboveLine = BrainAboveLine{17000.0, 31000.0, -0.05, 0.34};
    return result;
}

}  // namespace

TEST(Confidence, EachMeasureWeighsInAndTheWeakestDecides)
{
    struct Case {
        const char* what;
        void (*change)(MeasuredResult&);
        double value;
        // Whole texts in the order reported, so a change of wording, rounding or order fails.
        // Empty where the value is 0.5 or more, even if it is below 1.
        std::vector<std::string> reasons;
    };
    // The distance rows show a range with a margin of 2 mm: 32 is still inside and gives 1, 33 is
    // half a margin out and gives 0.75, 21 is a full margin out and gives 0.5, and 13.2, at 9.8 mm
    // out, stops at 0. Voxel lengths fall by the same 0.5 over 1 mm from 3 mm on. An optional
    // measure that is reset does not lower the value.
    const std::vector<Case> cases = {
        {"typical", [](MeasuredResult&) {}, 1.0, {}},
        {"distance at the range's edge", [](MeasuredResult& r) { r.acpcDistanceMm = 32.0; }, 1.0, {}},
        {"distance half the margin out", [](MeasuredResult& r) { r.acpcDistanceMm = 33.0; }, 0.75, {}},
        {"distance a margin out", [](MeasuredResult& r) { r.acpcDistanceMm = 21.0; }, 0.5, {}},
        {"distance far out",
         [](MeasuredResult& r) { r.acpcDistanceMm = 13.2; },
         0.0,
         {"AC-PC distance 13.2 mm is outside 23\u201332 mm"}},
        {"AC score halfway to its edge", [](MeasuredResult& r) { r.acScore = 4000.0; }, 0.75, {}},
        {"AC score below its edge",
         [](MeasuredResult& r) { r.acScore = 1000.0; },
         0.375,
         {"AC score 1000 is below what correct results reach (2000 or more)"}},
        {"PC score far below",
         [](MeasuredResult& r) { r.pcScore = 3000.0; },
         0.0,
         {"PC score 3000 is below what correct results reach (7000 or more)"}},
        {"RP score halfway to its edge", [](MeasuredResult& r) { r.rpScore = 2500.0; }, 0.75, {}},
        {"RP score below its edge",
         [](MeasuredResult& r) { r.rpScore = 1500.0; },
         0.25,
         {"RP score 1500 is below what correct results reach (2000 or more)"}},
        {"plane correlation halfway to its edge",
         [](MeasuredResult& r) { r.robustPlaneCorrelation = 0.89; },
         0.75,
         {}},
        {"plane correlation at the edge of right results",
         [](MeasuredResult& r) { r.robustPlaneCorrelation = 0.84; },
         0.5,
         {}},
        {"plane correlation low",
         [](MeasuredResult& r) { r.robustPlaneCorrelation = 0.79; },
         0.25,
         {"the head is unusually asymmetric about the mid-sagittal plane found (correlation 0.79, correct results "
          "0.84 or more)"}},
        {"RP offset at its typical level", [](MeasuredResult& r) { r.rpOffsetMm = 4.0; }, 1.0, {}},
        {"RP offset at its review level", [](MeasuredResult& r) { r.rpOffsetMm = 8.0; }, 0.5, {}},
        {"RP far off the AC-PC line",
         [](MeasuredResult& r) { r.rpOffsetMm = 20.7; },
         0.0,
         {"the reference point lies 20.7 mm off its usual place between the AC and PC (correct results 8 mm or "
          "less)"}},
        {"RP far off a pair it did not place", [](MeasuredResult& r) { r.rpOffsetMm.reset(); }, 1.0, {}},
        {"candidates apart, clear lead",
         [](MeasuredResult& r) {
             // Far enough apart for the lead to matter, but 15600 against 12000 is a lead of 23 %,
             // which leaves the value at 1.
             r.candidatesApartMm = 12.0;
             r.otherScoreSum = 12000.0;
         },
         1.0,
         {}},
        {"candidates apart, nearly alike",
         [](MeasuredResult& r) {
             // The same distance with a lead of only 100 in 15600, 0.64 %, printed as 0.6 %.
             // Candidates 2.5 mm apart with no lead at all still give 1, so it takes both to lower
             // the value.
             r.candidatesApartMm = 12.0;
             r.otherScoreSum = 15500.0;
         },
         0.415064,
         {"the two reference point candidates place the AC and PC 12 mm apart and score nearly alike (lead 0.6 %)"}},
        {"candidates together, alike", [](MeasuredResult& r) { r.candidatesApartMm = 2.5; }, 1.0, {}},
        {"brain above the line centred halfway to the edge behind",
         [](MeasuredResult& r) { r.brainAboveLine->centreAhead = -0.16; },
         0.75,
         {}},
        {"brain above the line centred halfway to the edge in front",
         [](MeasuredResult& r) { r.brainAboveLine->centreAhead = 0.055; },
         0.75,
         {}},
        {"brain above the line centred far behind",
         [](MeasuredResult& r) { r.brainAboveLine->centreAhead = -0.52; },
         0.0,
         {"the brain above the AC-PC line is centred 52 % of its size behind the AC-PC midpoint (correct results "
          "19 % behind to 9 % in front)"}},
        {"brain above the line centred far in front",
         [](MeasuredResult& r) { r.brainAboveLine->centreAhead = 0.25; },
         0.0,
         {"the brain above the AC-PC line is centred 25 % of its size in front of the AC-PC midpoint (correct "
          "results 19 % behind to 9 % in front)"}},
        {"brain above the line high above it",
         [](MeasuredResult& r) { r.brainAboveLine->centreHeight = 0.50; },
         0.0,
         {"the brain above the AC-PC line is centred 50 % of its size above it (correct results 24\u201342 %)"}},
        {"little brain above the line",
         [](MeasuredResult& r) {
             *r.brainAboveLine = BrainAboveLine{329.0, 7026.0, 0.73, 0.19};
         },
         0.0,
         {"the AC and PC lie near the top of the brain: only 329 mm\u00b2 of its mid-sagittal section lies above "
          "their line"}},
        {"a twentieth of the brain above the line, though over 500 mm\u00b2",
         [](MeasuredResult& r) {
             *r.brainAboveLine = BrainAboveLine{1500.0, 31000.0, -0.05, 0.34};
         },
         0.0,
         {"the AC and PC lie near the top of the brain: only 1500 mm\u00b2 of its mid-sagittal section lies above "
          "their line"}},
        {"a brain cut at the top is not judged", [](MeasuredResult& r) { r.brainAboveLine.reset(); }, 1.0, {}},
        {"3 mm slices", [](MeasuredResult& r) { r.largestVoxelMm = 3.0; }, 1.0, {}},
        {"3.5 mm slices", [](MeasuredResult& r) { r.largestVoxelMm = 3.5; }, 0.75, {}},
        {"5 mm slices",
         [](MeasuredResult& r) { r.largestVoxelMm = 5.0; },
         0.0,
         {"its voxels are 5.0 mm long along one axis, too coarse for landmarks a few millimetres across (3 mm or "
          "less is usual)"}},
        {"no cross-section of the PC seen",
         [](MeasuredResult& r) { r.pcCrossSectionUnclear = true; },
         0.4,
         {"no bright cross-section of the PC stands out within 3 mm of where its template matched, so it may not "
          "lie on its commissure"}},
        {"neither cross-section seen",
         [](MeasuredResult& r) { r.acCrossSectionUnclear = r.pcCrossSectionUnclear = true; },
         0.4,
         {"no bright cross-section of the AC stands out within 3 mm of where its template matched, so it may not "
          "lie on its commissure",
          "no bright cross-section of the PC stands out within 3 mm of where its template matched, so it may not "
          "lie on its commissure"}},
        {"head found turned as it faces backwards in its header",
         [](MeasuredResult& r) { r.headerFacesBackwards = true; },
         0.4,
         {"the head faces backwards in its header's frame: its landmarks were found with it turned half a turn "
          "about the vertical, which is right when the header swapped left and right as well as front and back "
          "(LPS axes stored as RAS), and mirrors the AC-PC frame left to right when it swapped front and back "
          "alone; check the header's orientation"}},
        {"two faults, two reasons",
         [](MeasuredResult& r) {
             // 41 mm is 9 mm beyond the range and gives 0, while the AC score gives 0.5 - 0.5 *
             // 1500 / 4000 = 0.3125. The lower decides, yet both reasons appear, the distance
             // first.
             r.acpcDistanceMm = 41.0;
             r.acScore = 500.0;
         },
         0.0,
         {"AC-PC distance 41.0 mm is outside 23\u201332 mm",
          "AC score 500 is below what correct results reach (2000 or more)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each row, so that a change such as a reset optional cannot leak into the
        // next.
        MeasuredResult result = typicalResult();
        c.change(result);
        const Confidence confidence = judgeResult(result, modelRanges());
        EXPECT_NEAR(confidence.value, c.value, 1e-6);
        // Exactly 0.5 must not ask for review. This comparison has no tolerance, so a rounding
        // error that put a row at its review level just under 0.5 would fail here.
        EXPECT_EQ(confidence.needsReview, c.value < 0.5);
        EXPECT_EQ(confidence.reasons, c.reasons);
    }
}

// Default ranges hold no levels for the three scores, so even 1 and 0 leave the confidence at 1.
// The distance has default limits and is judged all the same.
TEST(Confidence, WithoutAModelsRangesTheScoresAreNotJudged)
{
    MeasuredResult result = typicalResult();
    result.acScore = 1.0;
    result.pcScore = 1.0;
    result.rpScore = 0.0;
    EXPECT_EQ(judgeResult(result, PlausibleRanges{}).value, 1.0);
    result.acpcDistanceMm = 50.0;
    EXPECT_TRUE(judgeResult(result, PlausibleRanges{}).needsReview);
}

// The RP's usual place is a fraction of the way from AC to PC: the length before it over both
// lengths, here 10 / (10 + 30) = 0.25. On this pair, 40 mm apart, that is 10 mm past the AC, at x
// = -10.
TEST(Confidence, TheRpOffsetIsMeasuredFromTheModelsDivisionOfTheAcpcSegment)
{
    model_file_tail tail;
    tail.ACalong = -10.0f;  // the AC 10 mm before the RP, the PC 30 mm after it: the RP at a quarter
    // The length of the two components counts: the root of 18² + 24² is 30.
    tail.PCoffset[0] = 18.0f;
    tail.PCoffset[1] = 24.0f;
    const float ac[3] = {-20.0f, 0.0f, 0.0f};
    const float pc[3] = {20.0f, 0.0f, 0.0f};
    const float onItsPlace[3] = {-10.0f, 0.0f, 0.0f};
    const float off[3] = {-10.0f, 3.0f, 4.0f};
    EXPECT_EQ(rpOffsetMm(ac, pc, onItsPlace, tail), 0.0);
    EXPECT_EQ(rpOffsetMm(ac, pc, off, tail), 5.0);
    // A model without offsets places the RP in the middle.
    const float middle[3] = {0.0f, 6.0f, 0.0f};
    EXPECT_EQ(rpOffsetMm(ac, pc, middle, model_file_tail{}), 6.0);
}

TEST(PlausibleRanges, SidecarLinesSetTheirMeasuresAndOthersKeepTheDefaults)
{
    const PlausibleRanges ranges = parsePlausibleRanges(
        "# ranges\n\nacpcDistanceMm 22.6 32 2.5\n  pcScore 7483 9076\nrpOffsetMm 3.5 9\nrpScore 2231 3108\n",
        "m.mdl.ranges");
    EXPECT_EQ(ranges.acpcLowMm, 22.6);
    EXPECT_EQ(ranges.acpcHighMm, 32.0);
    EXPECT_EQ(ranges.acpcMarginMm, 2.5);
    // Unset rather than zero, which is how judgeResult can tell a score that it has no levels for.
    EXPECT_FALSE(ranges.acScore.has_value());
    ASSERT_TRUE(ranges.pcScore.has_value());
    EXPECT_EQ(ranges.pcScore->reviewBelow, 7483.0);
    EXPECT_EQ(ranges.pcScore->typical, 9076.0);
    EXPECT_EQ(ranges.planeCorrelation.reviewBelow, PlausibleRanges{}.planeCorrelation.reviewBelow);
    // Pairs are written in rising order, so the first number is the typical level here but the
    // review level for the scores.
    EXPECT_EQ(ranges.rpOffsetMm.typical, 3.5);
    EXPECT_EQ(ranges.rpOffsetMm.reviewAbove, 9.0);
    ASSERT_TRUE(ranges.rpScore.has_value());
    EXPECT_EQ(ranges.rpScore->reviewBelow, 2231.0);
    EXPECT_EQ(ranges.rpScore->typical, 3108.0);
}

// An unusable line fails the whole text. Skipping it would leave a default silently in force for a
// misspelt measure.
TEST(PlausibleRanges, RefusesWhatItCannotUseNamingTheFileAndLine)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"acScore 10\n", "line 1: expected 2 numbers"},
        {"# c\nacScore 10 x\n", "line 2: \"x\" is not a number"},
        {"pcScore 9 8\n", "line 1: the review level must lie below the typical one"},
        {"acpcDistanceMm 30 20 1\n", "line 1: expected 0 < LOW < HIGH and a margin of 0 or more"},
        {"rpSize 1 2\n", "line 1: unknown measure \"rpSize\""},
        {"planeCorrelation nan 1\n", "line 1: \"nan\" is not a number"},
        {"rpOffsetMm 9 3\n", "line 1: expected 0 <= TYPICAL < REVIEW_ABOVE"},
    };
    for (const auto& [text, message] : cases) {
        try {
            parsePlausibleRanges(text, "m.mdl.ranges");
            ADD_FAILURE() << "accepted " << text;
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), "\nError: the model's ranges m.mdl.ranges, " + message + ".\n\n");
            EXPECT_EQ(failure.status(), exitFailure);
        }
    }
}

// The sidecar is optional: with none, the defaults hold. Something at that path which cannot be
// read as a file is a Failure, so it is not mistaken for a missing sidecar.
TEST(PlausibleRanges, ReadBesideTheModelWhenThere)
{
    const std::string model = temporaryModelPath("ranged.mdl");
    std::filesystem::remove_all(model + ".ranges");
    EXPECT_FALSE(readPlausibleRanges(model).acScore.has_value());
    // The stream is a temporary that is destroyed at the end of the statement, so the text is
    // flushed and the file closed before the next line reads it.
    std::ofstream(model + ".ranges") << "acScore 1 2\n";
    EXPECT_EQ(readPlausibleRanges(model).acScore->typical, 2.0);
    std::filesystem::remove(model + ".ranges");
    std::filesystem::create_directory(model + ".ranges");
    EXPECT_THROW(readPlausibleRanges(model), Failure);
    std::filesystem::remove_all(model + ".ranges");
}
