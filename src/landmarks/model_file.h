#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/dim.h"
#include "landmarks/plausible_ranges.h"
#include "landmarks/template_shape.h"

// The landmark model file: little-endian 4-byte fields, a 60-byte header, the pattern data
// (for each training volume its RP, AC and PC blocks of nrot patterns each) and a 24-byte tail.

// Header, in file order. Sizes count template offsets; radii and heights are in voxels.
struct model_file_hdr {
    std::int32_t nxHR = 0;  // HR grid columns and rows
    std::int32_t nzHR = 0;  // slices of both grids
    float dxHR = 0.0f;      // HR voxel size in mm along i, j, k; LR slice thickness
    std::int32_t nxLR = 0;  // LR grid columns and rows
    std::int32_t ntrain = 0;
    std::int32_t RPradius = 0;
    std::int32_t RPheight = 0;
    std::int32_t RPsize = 0;
    std::int32_t ACradius = 0;
    std::int32_t ACheight = 0;
    std::int32_t ACsize = 0;
    std::int32_t PCradius = 0;
    std::int32_t PCheight = 0;
    std::int32_t PCsize = 0;
    std::int32_t nrot = 0;
};

// Tail, in file order: millimetres in the in-plane coordinates x (along i) and y (along j) of the
// mid-sagittal plane, on the centred frame shared by the HR and LR grids.
struct model_file_tail {
    float PCoffset[2] = {0.0f, 0.0f};  // from the RP to the centre of the PC search region
    float ACalong = 0.0f;              // initial AC: distance from the RP along the unit vector RP->PC
    float ACacross = 0.0f;             // ... and along that vector turned by -90 degrees
    float RPcenter[2] = {0.0f, 0.0f};  // axis of the RP search cylinder
};

enum class Landmark { RP, AC, PC };

// HR grid (nxHR, nxHR, nzHR; dxHR isotropic) and LR grid (nxLR, nxLR, nzHR; 2dxHR, 2dxHR, dxHR).
dim hrGrid(const model_file_hdr& header);
dim lrGrid(const model_file_hdr& header);

// Template size of a landmark as stored in the header.
int templateSizeOf(const model_file_hdr& header, Landmark landmark);

// The model as the estimation uses it, read once per run and shared by every volume's estimation
// (read-only, so threads may share it): the header and tail, and for each landmark its mean
// templates (nrot * size floats, template r at r*size, each the double-precision mean over the
// training volumes stored as float) and its template offsets.
struct LandmarkModel {
    std::string path;  // as given, for messages and reports
    model_file_hdr header;
    model_file_tail tail;
    std::vector<float> rpTemplates;
    std::vector<float> acTemplates;
    std::vector<float> pcTemplates;
    TemplateOffsets rpOffsets;
    TemplateOffsets acOffsets;
    TemplateOffsets pcOffsets;
    PlausibleRanges ranges;  // from the model's sidecar, or the defaults
};

// Reads the model file once and validates it before using any value: header, length and tail; and its
// ranges (readPlausibleRanges). A
// file that cannot be opened throws Failure("\nI cannot open the model file: <path>.\n\n", 1); an
// invalid model throws Failure naming the file and the field, exit 1.
LandmarkModel readLandmarkModel(const std::string& path);

// The mean templates and the template offsets of one landmark of a model.
const std::vector<float>& meanTemplatesOf(const LandmarkModel& model, Landmark landmark);
const TemplateOffsets& templateOffsetsOf(const LandmarkModel& model, Landmark landmark);

// Every stored pattern of the three landmarks, each ordered training volume, rotation step, offset.
struct ModelPatterns {
    std::vector<float> rp;  // ntrain * nrot * RPsize
    std::vector<float> ac;  // ntrain * nrot * ACsize
    std::vector<float> pc;  // ntrain * nrot * PCsize
};

// The one-view form of a model: a header with ntrain 1 and, as that one view, the mean pattern of each
// landmark and rotation step, computed as the reader computes the mean templates. Detection only ever
// uses those means, so the one-view model gives the same templates, bit for bit, in a file ntrain times
// smaller; the full store is what further training and research need.
struct OneViewModel {
    model_file_hdr header;
    ModelPatterns patterns;
};
OneViewModel oneViewForm(const model_file_hdr& header, const ModelPatterns& patterns);

// Writes a model file in exactly the layout above, through a temporary file renamed into place.
void writeModelFile(const std::string& path, const model_file_hdr& header, const ModelPatterns& patterns,
                    const model_file_tail& tail);
