/*
 * Turns a found plane and its three landmarks into the final AC-PC transformation, with checks
 * placed between the steps that move the frame. Each step works on the matrix and points the
 * previous one left in the estimate, so the order matters.
 */
#include "landmarks/finish_from_landmarks.h"

#include "common/failure.h"
#include "landmarks/acpc_transform.h"

namespace {

// Throws when the AC and PC give no direction; secondAxis is handed on to acpcLineHasDirection.
void requireAcpcDirection(const VolumeEstimate& estimate, int secondAxis, const std::string& volumeName,
                          const LandmarkProvenance& provenance)
{
    if (!acpcLineHasDirection(estimate.ac, estimate.pc, secondAxis)) {
        throw Failure("\nError: the AC and PC " + provenance.landmarks + " " + volumeName +
                          " coincide in the mid-sagittal plane, so the AC-PC line has no direction.\n\n",
                      exitFailure);
    }
}

void requireFinite(const Matrix4& matrix, const std::string& volumeName, const LandmarkProvenance& provenance)
{
    if (!allFinite(matrix.data(), 16)) {
        throw Failure("\nError: the transformation found for " + volumeName + provenance.transformation +
                          " is not finite; no transformation is written.\n\n",
                      exitFailure);
    }
}

}  // namespace

void finishFromLandmarks(VolumeEstimate& estimate, const std::string& volumeName, const LandmarkProvenance& provenance)
{
    // Comes before the levelling, which works from these same landmarks, and is repeated with axis
    // 1 once the frame and points have moved.
    requireAcpcDirection(estimate, 2, volumeName, provenance);
    levelAcrossMidSagittalPlane(estimate.tmspLevelled, estimate.ac, estimate.pc, estimate.rp);
    centreOnMidSagittalPlane(estimate.tmspLevelled, estimate.ac, estimate.pc, estimate.rp);
    requireAcpcDirection(estimate, 1, volumeName, provenance);
    // ACPCtransform reads this matrix, so a value that is not finite is stopped here before it can
    // spread into acpc.
    requireFinite(estimate.tmspLevelled, volumeName, provenance);
    ACPCtransform(estimate.acpc.data(), estimate.tmspLevelled.data(), estimate.ac.data(), estimate.pc.data());
    requireFinite(estimate.acpc, volumeName, provenance);
}
