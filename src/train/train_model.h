#pragma once

#include <vector>

#include "landmarks/model_file.h"
#include "train/augmentation.h"
#include "train/training_settings.h"

// A model before it is written: the header, every stored pattern and the tail.
struct TrainedModel {
    model_file_hdr header;
    ModelPatterns patterns;
    model_file_tail tail;
};

// Refuses settings that cannot make a model the detectors can use (Failure, exit status 2): grids,
// templates and step angles out of range, a search band plus template taller than the grid, an RP
// rule that puts the RP on the PC.
void checkTrainingSettings(const TrainingSettings& settings);

// The header the settings describe, for ntrain training volumes.
model_file_hdr modelHeader(const TrainingSettings& settings, int ntrain);

// Trains on volumes already in memory: each volume, then its augmented copies (when asked for), is
// brought into the mid-sagittal frame and sampled; the tail is averaged over all of them.
TrainedModel trainOnVolumes(const std::vector<TrainingVolume>& volumes, const TrainingSettings& settings);

// The whole job of tessaloid-train: reads the list and its volumes, trains and writes the model file.
void trainModel(const TrainingSettings& settings);
