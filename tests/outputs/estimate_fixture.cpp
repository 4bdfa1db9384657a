/*
 * Supplies fixed inputs for output tests: a rigid transform made from angles and shifts, a
 * complete estimate built around such a transform, and a set of views with simple pictures. The
 * estimate computes only its ACPC matrix; its other values are constants or copies of the given
 * transform. The views are the same for every transform, so they are not a rendering of the
 * estimate's landmarks.
 */
#include "estimate_fixture.h"

#include <cmath>
#include <numbers>

#include "landmarks/acpc_transform.h"

Matrix4 rigidTmsp(float degreesX, float degreesY, float degreesZ, float shiftX, float shiftY, float shiftZ)
{
    const float toRadians = std::numbers::pi_v<float> / 180.0f;
    Matrix4 turnX{};
    Matrix4 turnY{};
    Matrix4 turnZ{};
    rotate(turnX.data(), degreesX * toRadians, 1.0f, 0.0f, 0.0f);
    rotate(turnY.data(), degreesY * toRadians, 0.0f, 1.0f, 0.0f);
    rotate(turnZ.data(), degreesZ * toRadians, 0.0f, 0.0f, 1.0f);
    Matrix4 Tmsp = turnX;
    // Each new turn is the left operand, so the order of turns matters: x, then y, then z. The
    // product overwrites its own right operand.
    multi(turnY.data(), 4, 4, Tmsp.data(), 4, 4, Tmsp.data());
    multi(turnZ.data(), 4, 4, Tmsp.data(), 4, 4, Tmsp.data());
    // The shifts go into the last column after the products, so the turns do not rotate them.
    Tmsp[3] = shiftX;
    Tmsp[7] = shiftY;
    Tmsp[11] = shiftZ;
    return Tmsp;
}

VolumeEstimate handMadeEstimate(const Matrix4& Tmsp)
{
    VolumeEstimate estimate;
    estimate.orientationCode = "RAS";
    estimate.geometry = {100, 120, 60, 1, 1.0f, 1.2f, 2.5f, 0.0f};
    estimate.hrGrid = {64, 64, 48, 1, 2.0f, 2.0f, 2.0f, 0.0f};
    estimate.tmspFound = Tmsp;
    estimate.tmspLevelled = Tmsp;
    estimate.ac = {-12.0f, 3.0f, 0.0f, 1.0f};
    estimate.pc = {14.0f, 1.0f, 0.0f, 1.0f};
    estimate.rp = {40.0f, -10.0f, 2.0f, 1.0f};
    estimate.candidates[0].acScore = 0.125f;
    estimate.candidates[0].pcScore = 0.375f;
    estimate.candidates[1].acScore = 0.5f;
    estimate.candidates[1].pcScore = 0.25f;
    estimate.chosen = 1;
    // Has to follow the assignments of tmspLevelled, ac and pc, which it reads.
    ACPCtransform(estimate.acpc.data(), estimate.tmspLevelled.data(), estimate.ac.data(), estimate.pc.data());
    estimate.seconds = {1.5, 2.25, 3.0, 0.125};
    estimate.views = handMadeViews();
    return estimate;
}

namespace {

std::vector<unsigned char> disc(const dim& grid, int ci, int cj, int radius)
{
    std::vector<unsigned char> mask(static_cast<std::size_t>(grid.nx) * grid.ny, 0);
    for (int j = 0; j < grid.ny; j++) {
        for (int i = 0; i < grid.nx; i++) {
            // The rim counts as inside: with radius 5 around (20, 20), pixel (25, 20) is set and
            // (25, 21), at squared distance 26, is not.
            if ((i - ci) * (i - ci) + (j - cj) * (j - cj) <= radius * radius) {
                mask[static_cast<std::size_t>(j) * grid.nx + i] = 1;
            }
        }
    }
    return mask;
}

}  // namespace

DiagnosticViews handMadeViews()
{
    DiagnosticViews views;
    views.sliceGrid = {64, 48, 1, 1, 2.0f, 2.0f, 2.0f, 0.0f};
    const std::size_t pixels = 64 * 48;
    views.sagittal.resize(pixels);
    for (std::size_t at = 0; at < pixels; at++) {
        // Brightness rises by 10 per column, from 0 to 630, and is equal down a column. The zoom
        // below rises by row instead, from 0 to 240, so swapped axes would show.
        views.sagittal[at] = static_cast<short>((at % 64) * 10);
    }
    views.axial.assign(pixels, 100);
    views.acRegion = disc(views.sliceGrid, 20, 20, 5);
    views.pcRegion = disc(views.sliceGrid, 40, 24, 4);
    views.rpDisc = disc(views.sliceGrid, 32, 24, 12);
    views.sagittalRp = {32, 24};
    views.sagittalPc = {40, 24};
    views.sagittalAc = {20, 20};
    views.axialAc = {32, 17};
    views.axialPc = {32, 31};
    views.zoomGrid = {81, 41, 1, 1, 0.125f, 0.125f, 0.125f, 0.0f};
    views.zoom.resize(81 * 41);
    for (std::size_t at = 0; at < views.zoom.size(); at++) {
        views.zoom[at] = static_cast<short>((at / 81) * 6);
    }
    views.zoomAc = {20, 20};
    views.zoomPc = {60, 20};
    return views;
}
