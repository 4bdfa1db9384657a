/*
 * Checks the SHA-256 digest of a file and the version text that quotes it. The digests are tried
 * first on known bytes; the version test then writes a model file holding "abc" and expects the
 * digest already listed for those bytes. Paths that do not exist check the unreadable case of both
 * functions.
 */
#include "common/program_version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Opening truncates, so the rows that share the name "digest" each replace the previous bytes.
// Binary mode matters because the digest covers the exact bytes.
std::string fileHolding(const std::string& name, const std::string& bytes)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / ("tessaloid_version_" + name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

TEST(FileSha256, DigestsOfKnownBytes)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* digest;
    };
    const Case cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Past the first block read: the digest runs over every block.
        {"a mebibyte and three bytes", std::string(1 << 20, 'a') + "abc",
         "4e40ea6aac7cd20a55f6e0f18a26b83f2b9ea361b0b6c893e0f69f42e7b11da8"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(fileSha256(fileHolding("digest", row.bytes)), std::optional<std::string>(row.digest));
    }
    // An unreadable file gives no value, which differs from the empty file above: that one has a
    // digest.
    EXPECT_EQ(fileSha256("/nonexistent/tessaloid.mdl"), std::nullopt);
}

TEST(VersionText, NamesTheProgramAndTheModelItWouldRead)
{
    const std::string version = versionText("tessaloid-acpc");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It also ensures that the text is not empty before back() is called.
    ASSERT_EQ(version.rfind("tessaloid-acpc ", 0), 0u) << version;
    // The model line is appended directly, so the version text has to end its own line.
    ASSERT_EQ(version.back(), '\n');
    const std::string model = fileHolding("model.mdl", "abc");
    EXPECT_EQ(
        versionTextWithModel("tessaloid-acpc", model),
        version + "model " + model + " (SHA-256 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad)\n");
    EXPECT_EQ(versionTextWithModel("tessaloid-acpc", "/nonexistent/tessaloid.mdl"),
              version + "model /nonexistent/tessaloid.mdl (cannot be read)\n");
}

}  // namespace
