#include "landmarks/candidate_search.h"

#include <optional>
#include <utility>

#include "landmarks/confidence.h"
#include "landmarks/detectors.h"
#include "landmarks/search_regions.h"

namespace {

// Whether a candidate's AC and PC lie as far apart as an adult's do and score as correct results do,
// by the confidence's own rules, so that a pair kept as plausible is never flagged for them.
bool pairIsPlausible(const LandmarkCandidate& candidate, const PlausibleRanges& ranges)
{
    return candidate.acScore > 0.0f && candidate.pcScore > 0.0f &&
           distanceSupport(distanceMm(candidate.ac, candidate.pc), ranges) >= 0.5 &&
           scoreSupport(candidate.acScore, ranges.acScore) >= 0.5 &&
           scoreSupport(candidate.pcScore, ranges.pcScore) >= 0.5;
}

// The same, and its RP near its place between them: a pair off its RP has a landmark on another
// structure, or an RP that is, and the regions placed from it may have missed the landmarks.
bool isPlausible(const LandmarkCandidate& candidate, const LandmarkModel& model)
{
    return pairIsPlausible(candidate, model.ranges) &&
           rpOffsetSupport(rpOffsetMm(candidate.ac.data(), candidate.pc.data(), candidate.rp.data(), model.tail),
                           model.ranges) >= 0.5;
}

float detectIn(Landmark landmark, LandmarkPoint& point, const std::vector<unsigned char>& region,
               const LandmarkSearch& search)
{
    const TemplateOffsets& shape = templateOffsetsOf(search.model, landmark);
    return (landmark == Landmark::AC ? detectAC : detectPC)(point.data(), search.model, search.hrImage.data(),
                                                            region.data(), shape.di.data(), shape.dj.data(),
                                                            shape.dk.data());
}

// One landmark of `trial` searched again from the other alone, the usual AC-PC distance away along the
// mid-sagittal frame's anterior-posterior axis (PIL axes: x runs posterior, so the AC lies at -x from
// the PC); the region's radius covers the heads' pitch. Returns the region searched.
std::vector<unsigned char> searchFromOther(LandmarkCandidate& trial, Landmark searched, const LandmarkSearch& search)
{
    const PlausibleRanges& ranges = search.model.ranges;
    const float usual = static_cast<float>((ranges.acpcLowMm + ranges.acpcHighMm) / 2.0);
    const bool ac = searched == Landmark::AC;
    const float offset[2] = {ac ? -usual : usual, 0.0f};
    std::vector<unsigned char> region =
        definePCregion(search.hr, (ac ? trial.pc : trial.ac).data(), offset, ac ? search.acRadius : search.pcRadius);
    (ac ? trial.acScore : trial.pcScore) = detectIn(searched, ac ? trial.ac : trial.pc, region, search);
    return region;
}

// A candidate that is not plausible has a landmark on another structure, mostly because its RP placed
// that landmark's region off the landmark. Each is searched again from the other alone: the AC from the
// PC; else the PC from the AC and then the AC from that PC, since an AC found from a wrong RP may lie
// near, but not on, the AC. The first plausible pair replaces the candidate's, with the regions
// searched; its RP stays, but no longer places them, so the confidence does not judge the pair by it.
// Returns which search gave the pair; nothing, changing nothing, when no pair is plausible.
std::optional<CandidatePath> placeFromOneLandmark(LandmarkCandidate& candidate, SearchedRegions& regions,
                                                  const LandmarkSearch& search)
{
    const PlausibleRanges& ranges = search.model.ranges;
    LandmarkCandidate acFromPc = candidate;
    acFromPc.placedFromRp = false;
    std::vector<unsigned char> acFromPcRegion = searchFromOther(acFromPc, Landmark::AC, search);
    if (pairIsPlausible(acFromPc, ranges)) {
        candidate = acFromPc;
        regions.ac = std::move(acFromPcRegion);
        return CandidatePath::acFromPc;
    }
    LandmarkCandidate pcFromAc = candidate;
    pcFromAc.placedFromRp = false;
    std::vector<unsigned char> pcFromAcRegion = searchFromOther(pcFromAc, Landmark::PC, search);
    LandmarkCandidate acAgain = pcFromAc;
    std::vector<unsigned char> acAgainRegion = searchFromOther(acAgain, Landmark::AC, search);
    if (pairIsPlausible(acAgain, ranges)) {
        candidate = acAgain;
        regions = {std::move(acAgainRegion), std::move(pcFromAcRegion)};
        return CandidatePath::pcThenAcFromPc;
    }
    if (pairIsPlausible(pcFromAc, ranges)) {
        candidate = pcFromAc;
        regions.pc = std::move(pcFromAcRegion);
        return CandidatePath::pcFromAc;
    }
    return std::nullopt;
}

}  // namespace

LandmarkCandidate searchFromRp(const RpCandidate& rp, const LandmarkSearch& search, SearchedRegions& regions)
{
    const model_file_tail& tail = search.model.tail;
    LandmarkCandidate candidate;
    candidate.rp = rp.point;
    candidate.rpScore = rp.score;
    regions.pc = definePCregion(search.hr, candidate.rp.data(), tail.PCoffset, search.pcRadius);
    candidate.pcScore = detectIn(Landmark::PC, candidate.pc, regions.pc, search);
    regions.ac = defineACregion(search.hr, candidate.rp.data(), candidate.pc.data(), tail.ACalong, tail.ACacross,
                                search.acRadius);
    candidate.acScore = detectIn(Landmark::AC, candidate.ac, regions.ac, search);
    return candidate;
}

CandidateChoice choosePlausibleCandidate(std::array<LandmarkCandidate, 2>& candidates,
                                         std::array<SearchedRegions, 2>& regions,
                                         const std::vector<RpCandidate>& furtherRps, const LandmarkSearch& search)
{
    const int chosen = chooseRPCandidate(candidates);
    const int other = 1 - chosen;
    if (isPlausible(candidates[chosen], search.model)) {
        return {chosen, true, CandidatePath::chosenCandidate};
    }
    if (isPlausible(candidates[other], search.model)) {
        return {other, true, CandidatePath::otherCandidate};
    }
    for (const int c : {chosen, other}) {
        if (const std::optional<CandidatePath> path = placeFromOneLandmark(candidates[c], regions[c], search)) {
            return {c, true, *path};
        }
    }
    for (const RpCandidate& rp : furtherRps) {
        SearchedRegions furtherRegions;
        LandmarkCandidate further = searchFromRp(rp, search, furtherRegions);
        if (isPlausible(further, search.model) || placeFromOneLandmark(further, furtherRegions, search).has_value()) {
            candidates[chosen] = further;
            regions[chosen] = std::move(furtherRegions);
            return {chosen, true, CandidatePath::furtherRp};
        }
    }
    return {chosen, false, CandidatePath::nonePlausible};
}
