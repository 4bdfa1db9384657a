#pragma once

#include <string>

#include "common/dim.h"
#include "linalg/grid_frames.h"
#include "linalg/matrix.h"

// The subject-to-target transformation in the world frames of the two volumes, and the three text
// forms other tools read. Worked in double from the run's single-precision matrices.

// subject world RAS mm -> target world RAS mm, from subjectToTarget (subject centred mm -> target
// centred mm) and each volume's centred mm -> world RAS mm.
Affine4 worldSubjectToTarget(const Matrix4& subjectToTarget, const Matrix4& subjectCentredToWorld,
                             const Matrix4& targetCentredToWorld);

// Four lines of four numbers ("%.8f" separated by single spaces): the matrix as numpy.loadtxt reads it.
std::string worldMatrixText(const Affine4& worldSubjectToTarget);

// An ITK text transform file ("#Insight Transform File V1.0", AffineTransform_double_3_3) for
// registering the subject to the target as ITK and ANTs apply it: it maps target LPS mm to subject
// LPS mm (the direction a resampler pulls in), so "antsApplyTransforms -i subject -r target -t FILE"
// reslices the subject onto the target. Centre (FixedParameters) 0, 0, 0.
std::string itkTransformText(const Affine4& worldSubjectToTarget);

// voxel (i, j, k, 1) -> FSL's scaled-voxel mm: (i dx, j dy, k dz), with i mirrored ((nx - 1 - i) dx)
// when the voxel -> world matrix has a positive determinant, as FSL does for such files.
Affine4 fslScaledMmFromVoxel(const dim& grid, bool mirrorX);

// True when FSL mirrors i for this volume: its header has a world transform with a positive
// determinant. Files without one FSL takes as radiological, unmirrored.
bool fslMirrorsX(const Matrix4& voxelToWorld, bool fromHeader);

// The FLIRT matrix: subject FSL mm -> target FSL mm, as "flirt -applyxfm -init FILE -in subject
// -ref target" applies it.
Affine4 flirtMatrix(const Matrix4& subjectToTarget, const dim& subjectGrid, bool subjectMirrored, const dim& targetGrid,
                    bool targetMirrored);

// Four lines of four numbers, each followed by two spaces, as FLIRT writes its matrices.
std::string flirtMatrixText(const Affine4& matrix);
