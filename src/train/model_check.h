#pragma once

#include <string>
#include <vector>

#include "landmarks/acpc_estimation.h"
#include "train/training_list.h"

// How well a model finds the annotated landmarks of one volume: distances (mm) in the volume's own
// centred mm between the found and the annotated AC and PC, and the angle (degrees) between the found
// and the annotated AC->PC directions.
struct LandmarkCheck {
    double acError = 0.0;
    double pcError = 0.0;
    double acpcAngle = 0.0;
};

// Runs the tool's per-volume estimation with the model (default search radii) on every listed volume;
// `options.refine` checks the landmarks of -refine.
std::vector<LandmarkCheck> checkModel(const std::vector<TrainingEntry>& entries, const std::string& modelPath,
                                      const EstimationOptions& options = {});

// checkModel on a list file; prints one line a volume and the medians and maxima on standard output.
void checkModelOnList(const std::string& listPath, const std::string& modelPath, const EstimationOptions& options);
