#pragma once

#include <string>

#include "cohort/acpc_result.h"

// The pair tool's transformation file text for two volumes' results: the same 19 lines, byte for
// byte, that the pair tool writes for the same two volumes named as in the results.
std::string composedTransformationText(const AcpcResult& target, const AcpcResult& subject);

// "tessaloid-compose -trg TARGET_acpc.txt -sub SUBJECT_acpc.txt -o OUTPUT [-v]": reads the command line,
// the two results, and writes the transformation file in place. Returns the exit status; failures
// throw Failure (status 2 for a command line it cannot accept, with the usage text).
int runComposition(int argc, const char* const argv[]);
