#include "cohort/landmark_correction.h"

#include <vector>

#include "common/failure.h"
#include "imageio/input_volume.h"
#include "imageio/nifti_world_frame.h"
#include "landmarks/acpc_transform.h"
#include "landmarks/diagnostic_views.h"

namespace {

// World RAS mm -> the mid-sagittal mm of the plane found (volume centred mm through Tmsp).
LandmarkPoint midSagittalPoint(const Point3& ras, const Affine4& worldToVoxel, const VolumeEstimate& estimate)
{
    const Point3 voxel = applyAffine(worldToVoxel, ras);
    const Point3 centred = applyAffine(voxelToCentredMm(estimate.geometry), voxel);
    const Point3 point = applyAffine(widen(estimate.tmspFound), centred);
    return {static_cast<float>(point[0]), static_cast<float>(point[1]), static_cast<float>(point[2]), 1.0f};
}

void requireDirection(const VolumeEstimate& estimate, int secondAxis, const std::string& volumeName)
{
    if (!acpcLineHasDirection(estimate.ac, estimate.pc, secondAxis)) {
        throw Failure("\nError: the AC and PC given for " + volumeName +
                          " coincide in the mid-sagittal plane, so the AC-PC line has no direction.\n\n",
                      exitFailure);
    }
}

}  // namespace

void correctLandmarks(VolumeEstimate& estimate, const GivenLandmarks& given, const InputVolume& volume)
{
    const std::string& volumeName = volume.name;
    const VolumeWorldFrame world = volumeWorldFrame(volume);
    const Affine4 worldToVoxel = inverseAffine(widen(world.voxelToWorld));
    estimate.tmspLevelled = estimate.tmspFound;
    estimate.ac = midSagittalPoint(given.ac, worldToVoxel, estimate);
    estimate.pc = midSagittalPoint(given.pc, worldToVoxel, estimate);
    estimate.rp = given.rp ? midSagittalPoint(*given.rp, worldToVoxel, estimate)
                           : estimate.candidates[static_cast<std::size_t>(estimate.chosen)].rp;
    requireDirection(estimate, 2, volumeName);
    levelAcrossMidSagittalPlane(estimate.tmspLevelled, estimate.ac, estimate.pc, estimate.rp);
    centreOnMidSagittalPlane(estimate.tmspLevelled, estimate.ac, estimate.pc, estimate.rp);
    requireDirection(estimate, 1, volumeName);
    ACPCtransform(estimate.acpc.data(), estimate.tmspLevelled.data(), estimate.ac.data(), estimate.pc.data());
    if (!allFinite(estimate.tmspLevelled.data(), 16) || !allFinite(estimate.acpc.data(), 16)) {
        throw Failure("\nError: the transformation found for " + volumeName +
                          " from the given AC and PC is not finite; no transformation is written.\n\n",
                      exitFailure);
    }

    // A person placed these landmarks: that is the review the detection's confidence asked for.
    estimate.confidence = Confidence{};

    const dim& hr = estimate.hrGrid;
    const std::vector<unsigned char> noRegion(static_cast<std::size_t>(hr.nx) * hr.ny * hr.nz, 0);
    estimate.views =
        diagnosticViews(noRegion.data(), noRegion.data(), noRegion.data(), estimate.ac.data(), estimate.pc.data(),
                        estimate.rp.data(), hr, volume.grid, volume.voxels.data(), estimate.tmspLevelled.data());
}
