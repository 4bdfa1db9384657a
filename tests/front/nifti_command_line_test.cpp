// The orientation code of a NIfTI input comes from its header when the command line gives none.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/failure.h"
#include "front/command_line.h"
#include "imageio/analyze.h"
#include "imageio/nifti_writer.h"

namespace {

// Gives each test its own folder with three small volumes: a NIfTI file with a transform, one
// without, and an ANALYZE image. They differ in whether an orientation code can be read from the
// header.
class NiftiCommandLine : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, hence a writable string that becomes the
        // real folder name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "tessaloid-niftiline-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        const dim grid{3, 2, 2, 1, 1.0f, 1.0f, 1.0f, 0.0f};
        // One value for each voxel of the 3 x 2 x 2 grid.
        const std::vector<short> voxels(12, 1);
        // Voxel axes toward P, S, R: i = -y, j = +z, k = +x in RAS.
        const Matrix4 psr = {0, 0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
        // Voxels, grid and matrix are the same as for bare.nii and only the world code differs, so
        // a derived PSR can come only from a transform marked as present.
        writeNiftiVolume(path("psr.nii.gz"), voxels, grid, psr, niftiWorldScanner, 1.0, 0, 0);
        writeNiftiVolume(path("bare.nii"), voxels, grid, psr, 0, 1.0, 0, 0);  // neither sform nor qform
        // Written under a name without extension; the tests refer to it both as old.hdr and as
        // old.
        write_analyze_image(path("old"), voxels.data(), 3, 2, 2, 1.0f, 1.0f, 1.0f, 0);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    // The settings, or the Failure's text and status, and what was printed.
    struct Outcome {
        RunSettings settings;
        std::string failure;
        int status = -1;
        std::string printed;
    };
    Outcome read(std::vector<std::string> words)
    {
        // Has to come before the pointers are collected, because inserting moves the strings they
        // would point to. The vector is taken by value for this reason, and the caller's words
        // stay as they were.
        words.insert(words.begin(), "tessaloid");
        std::vector<const char*> argv;
        for (const std::string& word : words) {
            argv.push_back(word.c_str());
        }
        Outcome outcome;
        testing::internal::CaptureStdout();
        try {
            outcome.settings = readCommandLine(static_cast<int>(argv.size()), argv.data());
        } catch (const Failure& failure) {
            outcome.failure = failure.what();
            outcome.status = failure.status();
        }
        std::fflush(stdout);
        outcome.printed = testing::internal::GetCapturedStdout();
        return outcome;
    }

private:
    std::string folder_;
};

struct DerivationCase {
    const char* what;
    std::vector<std::string> codeWords;  // orientation options added to the command line
    const char* target;
    const char* subject;
    const char* targetCode;  // expected; empty: refused
    const char* subjectCode;
    // Also selects the checks: an empty text means the line must be accepted and the codes
    // compared, any other text means it must fail with exactly this message.
    const char* refusal;
};

TEST_F(NiftiCommandLine, DerivesMissingCodesFromNiftiHeadersOnly)
{
    // A typed code wins and keeps its small letters, while the other volume is still derived. An
    // ANALYZE subject or a NIfTI target without a transform ends in the same message as an option
    // left out.
    const std::vector<DerivationCase> cases = {
        {"both from headers", {}, "psr.nii.gz", "psr.nii.gz", "PSR", "PSR", ""},
        {"the command line wins", {"-trgorient", "las"}, "psr.nii.gz", "psr.nii.gz", "las", "PSR", ""},
        {"ANALYZE needs its code",
         {"-trgorient", "RAS"},
         "psr.nii.gz",
         "old.hdr",
         "",
         "",
         "\nPlease specify orientation of the subject volume using the -suborient argument.\n\n"},
        {"no transform in the header",
         {"-suborient", "PIL"},
         "bare.nii",
         "psr.nii.gz",
         "",
         "",
         "\nPlease specify orientation of the target volume using the -trgorient argument.\n\n"},
    };
    for (const DerivationCase& row : cases) {
        SCOPED_TRACE(row.what);
        // Naming a model keeps VELHOME out of the test, as this fixture does not set it.
        std::vector<std::string> words = {"-m",   "model",          "-o",   "out.txt",
                                          "-trg", path(row.target), "-sub", path(row.subject)};
        words.insert(words.end(), row.codeWords.begin(), row.codeWords.end());
        const Outcome outcome = read(words);
        if (row.refusal[0] != '\0') {
            EXPECT_EQ(outcome.failure, row.refusal);
            EXPECT_EQ(outcome.status, exitUsage);
        } else {
            EXPECT_EQ(outcome.failure, "");
            EXPECT_EQ(outcome.settings.targetOrientation, row.targetCode);
            EXPECT_EQ(outcome.settings.subjectOrientation, row.subjectCode);
        }
    }
}

TEST_F(NiftiCommandLine, VerboseShowsTheDerivedCode)
{
    // The target's code is left out and must be derived before the verbose lines are printed,
    // while the ANALYZE subject needs its LPI typed.
    const Outcome outcome = read(
        {"-v", "-m", "model", "-o", "out.txt", "-trg", path("psr.nii.gz"), "-sub", path("old"), "-suborient", "LPI"});
    EXPECT_EQ(outcome.failure, "");
    // Searched for as a part of the output, because the lines before it hold the scratch folder's
    // changing name.
    EXPECT_NE(outcome.printed.find("Target volume orientation: PSR\nSubject volume orientation: LPI\n"),
              std::string::npos)
        << outcome.printed;
}

TEST_F(NiftiCommandLine, TheNewOptionsReachTheSettingsAndTheUsageTextStaysAsItWas)
{
    // Both codes are left out here as well, so acceptance also relies on deriving them from
    // psr.nii.gz.
    const Outcome outcome =
        read({"-m", "model", "-o", "out.txt", "-trg", path("psr.nii.gz"), "-sub", path("psr.nii.gz"), "-oworld",
              "w.txt", "-subacpc", "s.nii.gz", "-acpcorigin", "mid", "-interp", "nearest"});
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.settings.nifti.worldMatrix, "w.txt");
    EXPECT_EQ(outcome.settings.nifti.subjectAcpcHeader, "s.nii.gz");
    // The word mid on the command line stands for this value.
    EXPECT_EQ(outcome.settings.nifti.origin, AcpcOrigin::midpoint);
    EXPECT_EQ(outcome.settings.nifti.interpolation, interpolationNearest);
    // The usage text must stay free of these options.
    EXPECT_EQ(usageText().find("NIfTI"), std::string::npos);
    EXPECT_EQ(usageText().find("-oworld"), std::string::npos);
}

}  // namespace
