#pragma once

#include "imageio/input_volume.h"
#include "landmarks/acpc_estimation.h"
#include "linalg/grid_frames.h"
#include "outputs/nifti_output_options.h"

// One volume's AC-PC transformation in the forms other tools apply, the AC-PC space being that of the
// resampled aligned image (its grid, origin and RAS world frame given by the settings).

// volume world RAS mm -> AC-PC world RAS mm, the world frame being the one the volume's file states
// (or, for an ANALYZE pair, that of its orientation code centred on the grid).
Affine4 volumeWorldToAcpcWorld(const InputVolume& volume, const VolumeEstimate& estimate,
                               const NiftiOutputSettings& images);

// The FLIRT matrix that takes the volume onto the resampled aligned image:
// "flirt -in VOLUME -ref PREFIX_acpcres.nii.gz -applyxfm -init PREFIX_flirt.mat".
Affine4 volumeToAcpcFlirtMatrix(const InputVolume& volume, const VolumeEstimate& estimate,
                                const NiftiOutputSettings& images);
