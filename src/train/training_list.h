#pragma once

#include <array>
#include <string>
#include <vector>

// One annotated training volume of a training list.
struct TrainingEntry {
    std::string volumePath;       // ANALYZE pair, resolved against the list's folder when relative
    std::string orientationCode;  // three letters, upper case, as the tool takes them
    std::array<double, 3> ac{};   // AC as continuous voxel indices (i, j, k) of the volume
    std::array<double, 3> pc{};   // PC as continuous voxel indices (i, j, k) of the volume
    int line = 0;                 // line of the list it came from, for messages
};

// Reads a training list: one volume a line, eight tab-separated fields (volume path, orientation
// code, AC i j k, PC i j k); blank lines and lines whose first non-blank character is '#' are skipped.
// A file that cannot be read, a malformed line (reported with its line number) or a list without any
// volume throws Failure with exit status 1.
std::vector<TrainingEntry> readTrainingList(const std::string& listPath);

// The same from text already in memory; `listPath` names the list in messages and anchors relative paths.
std::vector<TrainingEntry> parseTrainingList(const std::string& text, const std::string& listPath);
