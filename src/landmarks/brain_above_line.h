#pragma once

#include <array>
#include <optional>
#include <vector>

#include "imageio/input_volume.h"
#include "linalg/matrix.h"

// Where the AC-PC line lies in the brain, as a reviewer looks at a mid-sagittal view: the brain above
// the line is a dome centred a little behind the AC-PC midpoint, as high above it as a third of the
// dome's size. A pair of landmarks on another structure (the cortex or white matter near the top of the
// brain, a landmark in the thalamus and another under the splenium) puts its frame elsewhere in the
// brain, and the dome above its line is small, or centred far in front or behind, or low. Measured on
// the part above the line only, so that a brain whose lower part was cut away (a mask that stops at the
// cerebrum) is measured as a whole one, and divided by the square root of the dome's area, so that a
// child's brain is measured as an adult's.
struct BrainAboveLine {
    double areaMm2 = 0.0;       // the mid-sagittal brain above the AC-PC line
    double wholeAreaMm2 = 0.0;  // the mid-sagittal brain, above and below it
    double centreAhead = 0.0;   // its centroid's distance in front of the AC-PC midpoint, over sqrt(areaMm2)
    double centreHeight = 0.0;  // its centroid's height above the AC-PC line, over sqrt(areaMm2)
};

// Less of the brain than this above an AC-PC line (mm^2) puts the line near the top of the brain.
inline constexpr double smallestBrainAboveMm2 = 500.0;

// The brain above the AC-PC line of `acpc` (volume centred mm -> AC-PC mm, origin at the AC-PC
// midpoint) on the mid-sagittal plane: 1 mm pixels within 150 mm in front and behind and 130 mm above
// and below the midpoint, each the mean of four samples across the plane (1 mm apart); brain where it
// is brighter than a quarter of the median of the head mask's voxels (which keeps the grey matter of a
// brain without skull, where Otsu's threshold alone cuts into it), closed over small gaps, its largest
// connected part with its holes filled. Nothing when that part above the line meets the edge of the
// window or of the volume along much of its outline: the head or brain is cut at the top, and where
// its centre lies is unknown.
std::optional<BrainAboveLine> brainAboveLine(const InputVolume& volume, const Matrix4& acpc,
                                             const std::vector<short>& headMask);

// Where, in the mid-sagittal frame `planeFrame` (volume centred mm -> mm with x posterior, y inferior and
// the plane at z = 0), an AC-PC line level in that frame would have its midpoint for the brain to lie
// about it as it lies about right results': the point (x, y) that the centre of the brain above the
// level line through it lies a twentieth of the dome's size behind and a third above. Found by moving
// the point towards that place a number of times; nothing when it does not settle there, or the dome
// cannot be measured.
std::optional<std::array<float, 2>> levelAcpcMidpointFromBrain(const InputVolume& volume, const Matrix4& planeFrame,
                                                             const std::vector<short>& headMask);
