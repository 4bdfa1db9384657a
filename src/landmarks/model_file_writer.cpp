/*
 * Builds a whole model file in memory and hands it over in a single write. The header, tail and
 * pattern counts are checked first, since the block copying that follows trusts them. The patterns
 * arrive grouped by landmark but are stored grouped by training volume, so the main loop
 * interleaves the three stores.
 */
#include <vector>

#include "common/failure.h"
#include "common/file_in_place.h"
#include "landmarks/model_file.h"
#include "landmarks/model_file_encoding.h"
#include "landmarks/model_record_codec.h"
#include "landmarks/model_validation.h"

namespace {

// Compares a landmark's store with the count its header implies; appendBlock indexes the store
// without a bounds check and relies on this.
void requirePatternCount(const std::string& path, const char* name, const std::vector<float>& patterns,
                         const model_file_hdr& header, int size)
{
    // The factors are known to be positive from validateModelHeader, so the casts to an unsigned
    // type cannot wrap a negative value.
    const std::size_t expected = static_cast<std::size_t>(header.ntrain) * static_cast<std::size_t>(header.nrot) *
                                 static_cast<std::size_t>(size);
    if (patterns.size() != expected) {
        refuseModel(path, std::string("the ") + name + " patterns hold " + std::to_string(patterns.size()) +
                              " values but ntrain * nrot * " + name + "size is " + std::to_string(expected));
    }
}

// Appends count floats, starting at index first of the store, as 4 bytes each.
void appendBlock(std::vector<unsigned char>& bytes, const std::vector<float>& patterns, std::size_t first,
                 std::size_t count)
{
    const std::size_t start = bytes.size();
    // Growing the buffer once up front makes every address taken in the loop valid, because no
    // later step of the loop reallocates it.
    bytes.resize(start + 4 * count);
    for (std::size_t index = 0; index < count; index++) {
        encodeFloat32(patterns[first + index], &bytes[start + 4 * index]);
    }
}

}  // namespace

void writeModelFile(const std::string& path, const model_file_hdr& header, const ModelPatterns& patterns,
                    const model_file_tail& tail)
{
    // Refuse to write what every reader would refuse to read.
    validateModelHeader(path, header);
    validateModelTail(path, tail);
    requirePatternCount(path, "RP", patterns.rp, header, header.RPsize);
    requirePatternCount(path, "AC", patterns.ac, header, header.ACsize);
    requirePatternCount(path, "PC", patterns.pc, header, header.PCsize);

    std::vector<unsigned char> bytes(modelHeaderBytes);
    encodeModelHeader(header, bytes.data());
    const std::size_t nrot = static_cast<std::size_t>(header.nrot);
    // Each training volume contributes its RP, AC and PC blocks in turn.
    for (std::size_t t = 0; t < static_cast<std::size_t>(header.ntrain); t++) {
        // With nrot 3 and RPsize 5, volume t = 1 takes the 15 values from index 15 on.
        appendBlock(bytes, patterns.rp, t * nrot * header.RPsize, nrot * header.RPsize);
        appendBlock(bytes, patterns.ac, t * nrot * header.ACsize, nrot * header.ACsize);
        appendBlock(bytes, patterns.pc, t * nrot * header.PCsize, nrot * header.PCsize);
    }
    const std::size_t tailStart = bytes.size();
    bytes.resize(tailStart + modelTailBytes);
    // The address is taken after the resize, which may have moved the buffer.
    encodeModelTail(tail, &bytes[tailStart]);

    // A reader never sees a half-written model: the file appears under its name only when complete.
    const WriteOutcome outcome = writeBytesInPlace(path, bytes.data(), bytes.size());
    if (!outcome.complete) {
        throw Failure("\nCould not write the model file " + path + writeFailureReason(outcome) + ".\n\n", exitFailure);
    }
}
