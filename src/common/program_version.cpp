/*
 * Builds the --version text and, where a model is involved, chooses its path and hashes that file
 * through OpenSSL. An unreadable model or a missing default becomes part of the text instead of
 * ending the call.
 */
#include "common/program_version.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "common/default_model.h"
#include "common/failure.h"

#ifndef TESSALOID_VERSION
#define TESSALOID_VERSION "unknown"
#endif

std::optional<std::string> fileSha256(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return std::nullopt;
    }
    std::vector<char> block(1 << 20);
    // The last read usually falls short and fails the stream, yet its bytes still count: a file of
    // 1 MiB + 5 bytes gives one full block, then 5 bytes.
    while (file) {
        file.read(block.data(), static_cast<std::streamsize>(block.size()));
        if (file.gcount() > 0 &&
            EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(file.gcount())) != 1) {
            return std::nullopt;
        }
    }
    // The loop stops on any stream error; only end of file proves that every byte was hashed, so
    // anything else yields no digest.
    if (!file.eof()) {
        return std::nullopt;
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) {
        return std::nullopt;
    }
    std::string hex;
    for (unsigned int n = 0; n < length; n++) {
        // Two digits and the terminator; "%02x" keeps the leading zero, so byte 10 gives "0a".
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[n]);
        hex += pair;
    }
    return hex;
}

std::string versionText(std::string_view program) { return std::string(program) + " " + TESSALOID_VERSION + "\n"; }

std::string versionTextWithModel(std::string_view program, const std::string& namedModel)
{
    std::string model = namedModel;
    if (model.empty()) {
        try {
            model = defaultModelFile();
        } catch (const Failure&) {
            return versionText(program) + "model: none (no -m, and VELHOME is not set)\n";
        }
    }
    const std::optional<std::string> digest = fileSha256(model);
    return versionText(program) + "model " + model + (digest ? " (SHA-256 " + *digest + ")\n" : " (cannot be read)\n");
}
