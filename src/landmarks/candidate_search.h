#pragma once

#include <array>
#include <vector>

#include "common/dim.h"
#include "landmarks/acpc_estimation.h"
#include "landmarks/detectors.h"
#include "landmarks/model_file.h"

// The AC and PC searched from RP candidates, and the choice among the candidates of one whose
// landmarks are plausible by the model's ranges (landmarks/plausible_ranges.h).

// The regions (HR grid, voxels equal to 1) in which a candidate's AC and PC were searched.
struct SearchedRegions {
    std::vector<unsigned char> ac;
    std::vector<unsigned char> pc;
};

// What every search reads: the model, its HR grid, the volume resampled onto that grid, the AC and PC
// search radii (mm).
struct LandmarkSearch {
    const LandmarkModel& model;
    dim hr;
    const std::vector<short>& hrImage;
    double acRadius = 0.0;
    double pcRadius = 0.0;
};

// The PC searched in the region the model's PC offset places from the RP, then the AC in the region
// placed from the RP and that PC.
LandmarkCandidate searchFromRp(const RpCandidate& rp, const LandmarkSearch& search, SearchedRegions& regions);

// The candidate to keep, 0 or 1, whether its pair is plausible, and which way it was found.
struct CandidateChoice {
    int index = 0;
    bool plausible = false;
    CandidatePath path = CandidatePath::nonePlausible;
};

// The candidate to keep, after making it plausible where it can. The candidate with
// the higher score sum (chooseRPCandidate) when plausible; else the other when it is; else the first
// of them whose AC and PC, each searched again from the other alone, make a plausible pair; else,
// searched from each further RP candidate in turn (`furtherRps`), the first plausible one, which
// replaces the chosen candidate in its slot. With nothing plausible the first choice stands, and the
// confidence says so. Candidates and regions replaced are the ones of the index returned.
CandidateChoice choosePlausibleCandidate(std::array<LandmarkCandidate, 2>& candidates,
                                         std::array<SearchedRegions, 2>& regions,
                                         const std::vector<RpCandidate>& furtherRps, const LandmarkSearch& search);
