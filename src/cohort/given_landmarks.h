#pragma once

#include <optional>
#include <string>

#include "linalg/point3.h"

// The AC and PC (and the RP, when there) that a person placed on a volume, in world RAS mm: the frame of
// the markups this system writes (the NIfTI header's world, or for an ANALYZE pair the frame of its
// orientation code centred on the grid).
struct GivenLandmarks {
    Point3 ac{};
    Point3 pc{};
    std::optional<Point3> rp;
};

// Reads a 3D Slicer markups file (.mrk.json: the first point list holding points labelled AC and PC) or a
// Slicer fiducial table (.fcsv), either in RAS or in LPS (as Slicer saves by default), labels compared
// without regard to case. Failure (exit 1) naming the file for a file that cannot be read or parsed, an
// unknown coordinate system, or a missing, repeated or non-finite AC or PC.
GivenLandmarks readGivenLandmarks(const std::string& path);
