/*
 * Collects one volume's unmarked sagittal, axial and zoomed slices with the masks and landmark
 * pixels that go on them, so that marks can be drawn later from the result alone.
 */
#include "landmarks/diagnostic_views.h"

#include "landmarks/diagnostic_slices.h"

DiagnosticViews diagnosticViews(const unsigned char* acRegion, const unsigned char* pcRegion,
                                const unsigned char* rpDisc, const float* ac, const float* pc, const float* rp,
                                const dim& hrGrid, const dim& volumeGrid, const short* volume, const float* Tmsp)
{
    DiagnosticViews views;
    views.sliceGrid = diagnosticSliceGrid(hrGrid);
    views.sagittal = sagittalSlice(hrGrid, volumeGrid, volume, Tmsp);
    views.axial = axialSlice(ac, pc, hrGrid, volumeGrid, volume, Tmsp);
    // The regions' middle slice, as the "-D" sagittal image outlines them.
    const std::size_t sliceSize = static_cast<std::size_t>(hrGrid.nx) * static_cast<std::size_t>(hrGrid.ny);
    // For an even nz this is the lower of the two middle slices: nz = 10 gives k = 4, so the copy
    // starts at 4 * nx * ny.
    const std::size_t middleSlice = static_cast<std::size_t>((hrGrid.nz - 1) / 2) * sliceSize;
    views.acRegion.assign(acRegion + middleSlice, acRegion + middleSlice + sliceSize);
    views.pcRegion.assign(pcRegion + middleSlice, pcRegion + middleSlice + sliceSize);
    // Unlike the two regions, the disc is read from its first element, so it must hold a single nx
    // x ny slice.
    views.rpDisc.assign(rpDisc, rpDisc + sliceSize);
    // The sagittal slice shares the landmarks' levelled frame, so these points need no transform,
    // unlike the axial and zoomed ones.
    views.sagittalRp = landmarkPixel(views.sliceGrid, rp);
    views.sagittalPc = landmarkPixel(views.sliceGrid, pc);
    views.sagittalAc = landmarkPixel(views.sliceGrid, ac);
    const std::array<std::array<int, 2>, 2> axialPixels = axialLandmarkPixels(ac, pc, views.sliceGrid);
    views.axialAc = axialPixels[0];
    views.axialPc = axialPixels[1];
    views.zoomGrid = acpcZoomGrid(ac, pc);
    // The slice and its pixels each rebuild the zoom grid from ac and pc, so all three calls need
    // the same points to agree.
    views.zoom = acpcZoomSlice(ac, pc, volumeGrid, volume, Tmsp);
    const std::array<std::array<int, 2>, 2> zoomPixels = acpcZoomLandmarkPixels(ac, pc);
    views.zoomAc = zoomPixels[0];
    views.zoomPc = zoomPixels[1];
    return views;
}
