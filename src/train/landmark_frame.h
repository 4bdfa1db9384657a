#pragma once

#include <array>
#include <string>

#include "common/dim.h"
#include "linalg/affine.h"
#include "linalg/matrix.h"
#include "linalg/point3.h"
#include "train/training_settings.h"

// The annotated landmarks of one training volume carried into the frame the detectors search in: the
// mid-sagittal frame of Tmsp (PIL axes, mid-sagittal plane z = 0, origin the plane's point nearest the
// volume's grid centre), which is the centred millimetre frame of the HR and LR grids.
struct FramedLandmarks {
    Matrix4 Tmsp{};  // volume centred mm -> mid-sagittal frame mm
    Point3 ac{};     // mid-sagittal frame mm
    Point3 pc{};     // mid-sagittal frame mm
    Point3 rp{};     // mid-sagittal frame mm, placed by the reference point rule
};

// The RP of the rule from AC and PC (all in mid-sagittal frame mm; z follows the AC->PC line).
Point3 referencePoint(const Point3& ac, const Point3& pc, const ReferencePointRule& rule);

// Angle in radians, in the sagittal (x, y) plane, of the AC->PC direction: turning the frame by minus
// this angle about z levels the AC-PC line onto +x.
double acpcPitch(const Point3& ac, const Point3& pc);

// computeTmsp on the volume, then the landmarks (given in the volume's centred mm) carried through it.
FramedLandmarks frameLandmarks(const short* volume, const dim& geometry, const std::string& orientationCode,
                               const Point3& acVolumeMm, const Point3& pcVolumeMm, const ReferencePointRule& rule);
