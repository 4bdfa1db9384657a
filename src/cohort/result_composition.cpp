#include "cohort/result_composition.h"

#include <cstring>

#include "common/failure.h"
#include "front/transformation_file.h"

namespace {

const std::string usage =
    "\n"
    "Usage: tessaloid-compose [-v] -trg <target result> -sub <subject result> -o <output transformation filename>\n"
    "\n"
    "Composes two results of tessaloid-acpc into the rigid subject-to-target transformation file.\n"
    "\n";

struct CompositionSettings {
    std::string target;
    std::string subject;
    std::string output;
    bool verbose = false;
};

CompositionSettings readCompositionCommandLine(int argc, const char* const argv[])
{
    if (argc <= 1) {
        throw Failure(usage, exitSuccess);
    }
    CompositionSettings settings;
    for (int i = 1; i < argc; i++) {
        const std::string word = argv[i];
        std::string* value = word == "-trg"   ? &settings.target
                             : word == "-sub" ? &settings.subject
                             : word == "-o"   ? &settings.output
                                              : nullptr;
        if (word == "-v") {
            settings.verbose = true;
        } else if (word == "-h" || word == "-help") {
            throw Failure(usage, exitSuccess);
        } else if (value == nullptr) {
            throw Failure("\nArgument " + word + " not recognized.\n" + usage, exitUsage);
        } else if (i + 1 >= argc) {
            throw Failure("\nOption " + word + " requires an argument.\n" + usage, exitUsage);
        } else {
            *value = argv[++i];
        }
    }
    if (settings.target.empty() || settings.subject.empty() || settings.output.empty()) {
        throw Failure(
            "\nPlease give the target result (-trg), the subject result (-sub) and the output (-o).\n" + usage,
            exitUsage);
    }
    return settings;
}

}  // namespace

std::string composedTransformationText(const AcpcResult& target, const AcpcResult& subject)
{
    RunTransformations transformations;
    transformations.target = target.acpc;
    transformations.subject = subject.acpc;
    transformations.subjectToTarget = composeSubjectToTarget(target.acpc, subject.acpc);
    return transformationFileText(target.volume, subject.volume, transformations);
}

int runComposition(int argc, const char* const argv[])
{
    const CompositionSettings settings = readCompositionCommandLine(argc, argv);
    const AcpcResult target = readAcpcResult(settings.target);
    const AcpcResult subject = readAcpcResult(settings.subject);
    writeTransformationFile(settings.output, composedTransformationText(target, subject), settings.verbose ? 1 : 0);
    return exitSuccess;
}
