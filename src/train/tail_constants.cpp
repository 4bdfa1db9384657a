/*
 * Sums the in-plane offsets of PC and AC from RP, and RP itself, in one pass over the framed
 * landmarks, then divides by the entry count, so a volume entered twice weighs double.
 */
#include "train/tail_constants.h"

#include <cmath>

model_file_tail computeTailConstants(const std::vector<FramedLandmarks>& volumes)
{
    double pcOffsetX = 0.0, pcOffsetY = 0.0, along = 0.0, across = 0.0, centreX = 0.0, centreY = 0.0;
    for (const FramedLandmarks& volume : volumes) {
        const double toPcX = volume.pc[0] - volume.rp[0];
        const double toPcY = volume.pc[1] - volume.rp[1];
        const double length = std::hypot(toPcX, toPcY);
        const double ux = toPcX / length;
        const double uy = toPcY / length;
        const double toAcX = volume.ac[0] - volume.rp[0];
        const double toAcY = volume.ac[1] - volume.rp[1];
        pcOffsetX += toPcX;
        pcOffsetY += toPcY;
        along += toAcX * ux + toAcY * uy;
        // Turning u = (ux, uy) by -90 degrees gives (uy, -ux). With u = (1, 0) and AC - RP = (0,
        // -3), along gains 0 and across gains 0 * 0 - (-3) * 1 = 3.
        across += toAcX * uy - toAcY * ux;
        centreX += volume.rp[0];
        centreY += volume.rp[1];
    }
    const double count = static_cast<double>(volumes.size());
    model_file_tail tail;
    tail.PCoffset[0] = static_cast<float>(pcOffsetX / count);
    tail.PCoffset[1] = static_cast<float>(pcOffsetY / count);
    tail.ACalong = static_cast<float>(along / count);
    tail.ACacross = static_cast<float>(across / count);
    tail.RPcenter[0] = static_cast<float>(centreX / count);
    tail.RPcenter[1] = static_cast<float>(centreY / count);
    return tail;
}
