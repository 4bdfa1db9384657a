#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/failure.h"
#include "landmarks/model_file.h"
#include "landmarks/model_file_encoding.h"
#include "landmarks/model_record_codec.h"
#include "landmarks/model_validation.h"

namespace {

// Only a regular file can be a model, and the test comes before the open: opening a FIFO waits for a
// writer that may never come, and a directory opens but reports a meaningless length.
bool isRegularFile(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

std::int64_t fileLength(std::ifstream& stream)
{
    stream.seekg(0, std::ios::end);
    const std::int64_t length = static_cast<std::int64_t>(stream.tellg());
    stream.seekg(0, std::ios::beg);
    return length;
}

// Reads the header of an open model and checks it against the file's length; the stream is left at
// the first pattern value.
model_file_hdr readValidHeader(std::ifstream& stream, const std::string& path)
{
    const std::int64_t length = fileLength(stream);
    if (length < modelHeaderBytes + modelTailBytes) {
        refuseModel(path, "the file is " + std::to_string(length) + " bytes long but a model needs at least " +
                              std::to_string(modelHeaderBytes + modelTailBytes) + " bytes");
    }
    unsigned char bytes[modelHeaderBytes];
    if (!stream.read(reinterpret_cast<char*>(bytes), modelHeaderBytes)) {
        refuseModel(path, "the file ends inside the header");
    }
    const model_file_hdr header = decodeModelHeader(bytes);
    validateModelHeader(path, header);
    validateModelLength(path, header, length);
    return header;
}

// Reads the tail at the stream's position and checks it.
model_file_tail readValidTail(std::ifstream& stream, const std::string& path)
{
    unsigned char bytes[modelTailBytes];
    if (!stream.read(reinterpret_cast<char*>(bytes), modelTailBytes)) {
        refuseModel(path, "the file ends before the tail");
    }
    const model_file_tail tail = decodeModelTail(bytes);
    validateModelTail(path, tail);
    return tail;
}

// Byte length of one landmark's block of one training volume: nrot patterns of its size.
std::int64_t blockBytes(const model_file_hdr& header, Landmark landmark)
{
    return std::int64_t{4} * header.nrot * templateSizeOf(header, landmark);
}

// The mean templates of one landmark (nrot * size floats, template r at r*size), each the
// double-precision mean over the training volumes stored as float, read from an open model whose
// header is validated; the stream may be anywhere. Summing each training volume's block as it is read gives the same
// double sums, in the same order, as storing every pattern first.
std::vector<float> readMeanTemplates(std::ifstream& stream, const std::string& path, const model_file_hdr& header,
                                     Landmark landmark)
{
    stream.seekg(modelHeaderBytes, std::ios::beg);
    std::int64_t bytesBefore = 0;
    std::int64_t bytesAfter = 0;
    for (const Landmark other : {Landmark::RP, Landmark::AC, Landmark::PC}) {
        if (other < landmark) {
            bytesBefore += blockBytes(header, other);
        } else if (other > landmark) {
            bytesAfter += blockBytes(header, other);
        }
    }
    const std::size_t count =
        static_cast<std::size_t>(header.nrot) * static_cast<std::size_t>(templateSizeOf(header, landmark));
    std::vector<unsigned char> block(4 * count);
    std::vector<double> sums(count, 0.0);
    for (int t = 0; t < header.ntrain; t++) {
        stream.seekg(bytesBefore, std::ios::cur);
        if (!stream.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()))) {
            refuseModel(path, "the file ends inside the pattern data");
        }
        for (std::size_t index = 0; index < count; index++) {
            sums[index] += decodeFloat32(&block[4 * index]);
        }
        if (bytesAfter > 0) {
            stream.seekg(bytesAfter, std::ios::cur);
        }
    }
    std::vector<float> means(count, 0.0f);
    for (std::size_t index = 0; index < count; index++) {
        means[index] = static_cast<float>(sums[index] / header.ntrain);
    }
    return means;
}

}  // namespace

LandmarkModel readLandmarkModel(const std::string& path)
{
    std::ifstream stream;
    if (isRegularFile(path)) {
        stream.open(path, std::ios::binary);
    }
    if (!stream.is_open()) {
        throw Failure("\nI cannot open the model file: " + path + ".\n\n", exitFailure);
    }
    LandmarkModel model;
    model.path = path;
    model.header = readValidHeader(stream, path);
    stream.seekg(modelHeaderBytes + modelPatternBytes(model.header), std::ios::beg);
    model.tail = readValidTail(stream, path);
    model.rpTemplates = readMeanTemplates(stream, path, model.header, Landmark::RP);
    model.acTemplates = readMeanTemplates(stream, path, model.header, Landmark::AC);
    model.pcTemplates = readMeanTemplates(stream, path, model.header, Landmark::PC);
    model.rpOffsets = defineTemplate(model.header.RPradius, model.header.RPheight);
    model.acOffsets = defineTemplate(model.header.ACradius, model.header.ACheight);
    model.pcOffsets = defineTemplate(model.header.PCradius, model.header.PCheight);
    model.ranges = readPlausibleRanges(path);
    return model;
}

const std::vector<float>& meanTemplatesOf(const LandmarkModel& model, Landmark landmark)
{
    switch (landmark) {
    case Landmark::RP:
        return model.rpTemplates;
    case Landmark::AC:
        return model.acTemplates;
    default:
        return model.pcTemplates;
    }
}

const TemplateOffsets& templateOffsetsOf(const LandmarkModel& model, Landmark landmark)
{
    switch (landmark) {
    case Landmark::RP:
        return model.rpOffsets;
    case Landmark::AC:
        return model.acOffsets;
    default:
        return model.pcOffsets;
    }
}
