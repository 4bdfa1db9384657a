#include "cohort/landmark_correction.h"

#include <vector>

#include "common/failure.h"
#include "imageio/input_volume.h"
#include "imageio/nifti_world_frame.h"
#include "landmarks/diagnostic_views.h"
#include "landmarks/finish_from_landmarks.h"
#include "linalg/grid_frames.h"

namespace {

// World RAS mm -> the mid-sagittal mm of the plane found (volume centred mm through Tmsp).
LandmarkPoint midSagittalPoint(const Point3& ras, const Affine4& worldToVoxel, const VolumeEstimate& estimate)
{
    const Point3 voxel = applyAffine(worldToVoxel, ras);
    const Point3 centred = centredMmOfVoxel(estimate.geometry, voxel);
    const Point3 point = applyAffine(widen(estimate.tmspFound), centred);
    return {static_cast<float>(point[0]), static_cast<float>(point[1]), static_cast<float>(point[2]), 1.0f};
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
    // The given AC and PC are the person's, not the detected ones that the centring moved.
    estimate.acCentring.reset();
    estimate.pcCentring.reset();
    finishFromLandmarks(estimate, volumeName, {"given for", " from the given AC and PC"});

    // A person placed these landmarks: that is the review the detection's confidence asked for.
    estimate.confidence = Confidence{};

    const dim& hr = estimate.hrGrid;
    const std::vector<unsigned char> noRegion(static_cast<std::size_t>(hr.nx) * hr.ny * hr.nz, 0);
    estimate.views =
        diagnosticViews(noRegion.data(), noRegion.data(), noRegion.data(), estimate.ac.data(), estimate.pc.data(),
                        estimate.rp.data(), hr, volume.grid, volume.voxels.data(), estimate.tmspLevelled.data());
}
