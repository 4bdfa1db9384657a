#pragma once

#include <vector>

#include "common/dim.h"
#include "linalg/matrix.h"
#include "train/landmark_frame.h"
#include "train/seeded_random.h"
#include "train/training_settings.h"

// One training volume as the trainer uses it: voxels, geometry, orientation code and landmarks.
struct TrainingVolume {
    std::vector<short> voxels;
    dim geometry;
    std::string orientationCode;
    Point3 ac{};  // the volume's centred mm
    Point3 pc{};  // the volume's centred mm
};

// A random rigid motion of the volume's centred mm (a point of the volume -> the same anatomy in the
// moved copy): turns about the grid centre by angles uniform within +-maxRotation degrees about i,
// then j, then k, then a shift uniform within +-maxShift mm along each axis.
Matrix4 randomRigidMotion(SeededRandom& random, double maxRotation, double maxShift);

// The volume moved by `motion` onto its own grid (trilinear; 0 where the copy shows nothing of it),
// with the landmarks carried along.
TrainingVolume movedCopy(const TrainingVolume& volume, const Matrix4& motion);

// Changes intensities in place as a different scanner might: a smooth multiplicative bias field, a
// gamma curve and additive Gaussian noise, with strengths from the settings and draws from `random`.
// Values stay within 0 ... 32767; voxels at or below 0 (background) are left alone except for noise.
void changeIntensities(TrainingVolume& volume, const AugmentationSettings& settings, SeededRandom& random);
