#pragma once

#include <array>
#include <vector>

#include "common/dim.h"

// The diagnostic slices of one volume before any mark, with what the "-D" images mark on them, so
// that other pictures can draw the marks in colour: the same slices, masks and pixels as saveACPCimages;
// and the zoomed slice around the AC and PC that the QC picture alone shows
// (landmarks/diagnostic_slices.h).
struct DiagnosticViews {
    dim sliceGrid;                // both slices: nxHR x nxHR x 1 pixels of dxHR mm
    std::vector<short> sagittal;  // levelled mid-sagittal plane; pixel i to posterior, j to inferior
    std::vector<short> axial;     // axial plane through the AC-PC line; pixel i to left, j to posterior
    std::vector<unsigned char>
        acRegion;  // middle slice of the chosen AC search region on the sagittal pixels, 1 inside
    std::vector<unsigned char> pcRegion;  // ... of the chosen PC search region
    std::vector<unsigned char> rpDisc;    // the RP search disc on the sagittal pixels
    std::array<int, 2> sagittalRp{};      // pixel (i, j) of each landmark in the sagittal slice
    std::array<int, 2> sagittalPc{};
    std::array<int, 2> sagittalAc{};
    std::array<int, 2> axialAc{};  // pixel (i, j) of the AC and PC in the axial slice
    std::array<int, 2> axialPc{};
    dim zoomGrid;                 // the zoomed slice's (acpcZoomGrid): its centred mm are AC-PC mm
    std::vector<short> zoom;      // AC-PC plane around the AC and PC; pixel i to posterior, j to inferior
    std::array<int, 2> zoomAc{};  // pixel (i, j) of the AC and PC in the zoomed slice
    std::array<int, 2> zoomPc{};
};

// Arguments as for saveACPCimages: regions on the HR grid, the RP disc one HR slice, ac, pc and rp in
// levelled mid-sagittal mm, Tmsp (volume centred mm -> levelled mid-sagittal mm) after levelling.
DiagnosticViews diagnosticViews(const unsigned char* acRegion, const unsigned char* pcRegion,
                                const unsigned char* rpDisc, const float* ac, const float* pc, const float* rp,
                                const dim& hrGrid, const dim& volumeGrid, const short* volume, const float* Tmsp);
