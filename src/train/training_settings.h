#pragma once

#include <cstdint>
#include <string>

// Where the reference point RP sits, relative to the annotated AC and PC, in the mid-sagittal plane:
// RP = AC + along * (PC - AC) + across * w, where w is the unit AC->PC direction turned by -90 degrees
// in the plane (the direction toward superior in PIL space for a level AC-PC line).
struct ReferencePointRule {
    double along = 0.5;   // fraction of the AC->PC vector; 0.5 is the midpoint
    double across = 0.0;  // millimetres along w
};

// Random changes applied to the added copies of each training volume.
struct AugmentationSettings {
    int copies = 0;             // moved copies added per training volume, besides the volume itself
    std::uint64_t seed = 1;     // seed of the one random sequence of the run
    double maxRotation = 10.0;  // degrees; each of the three rotation angles is uniform within +-this
    double maxShift = 10.0;     // millimetres; each shift component is uniform within +-this
    double bias = 0.15;         // smooth multiplicative bias exp(bias * s), s within [-1, 1] over the volume
    double gamma = 0.15;        // intensity gamma exp(uniform within +-this)
    double noise = 0.02;        // Gaussian noise, standard deviation as a fraction of the robust maximum
    // Each volume and copy also goes in mirrored left to right. The brain is nearly symmetric about the
    // mid-sagittal plane, so the mean templates become symmetric across it and score a candidate slice
    // by how symmetric the image is about it, instead of by the training heads' own asymmetries.
    bool mirror = false;
};

// Everything that shapes a model. Grid sizes and template radii and heights are in voxels of the grid
// the landmark is searched on (HR for AC and PC, LR for the RP); angles in degrees.
struct TrainingSettings {
    std::string listPath;      // the training list, or the annotated list a model is checked on
    std::string modelPath;     // the model to write, or to check
    bool checkOnly = false;    // check the model on the list instead of training one
    bool refineCheck = false;  // check the landmarks of -refine (sub-voxel, on the symmetry plane)
    bool oneView = false;      // write the one-view form (the mean patterns) instead of every training view
    bool verbose = false;

    int nxHR = 256;     // HR columns and rows; the LR grid has half as many
    int nzHR = 21;      // slices of both grids: the search band of 7 plus each template's half-height twice
    float dxHR = 1.0f;  // HR voxel size in mm
    int rpRadius = 12;
    int rpHeight = 3;
    int acRadius = 9;
    int acHeight = 7;
    int pcRadius = 9;
    int pcHeight = 7;
    double maxPitch = 30.0;  // rotation steps run from -maxPitch to +maxPitch ...
    double pitchStep = 5.0;  // ... in steps of this size

    ReferencePointRule referencePoint;
    AugmentationSettings augmentation;
};
