#pragma once

#include <string>

// The model a program reads when none is named with -m, chosen in this order:
// - T1acpc.mdl in the folder the environment variable VELHOME names, when it is set, so that a user's own
//   model wins over the one installed;
// - for a program that runs from an install (the folder above its executable's holds share/tessaloid),
//   that install's share/tessaloid/models/T1acpc.mdl, whether or not the file is there, so that reading it
//   fails naming the path; it is found from the executable, so a moved install still finds its own;
// - else none: a Failure (status 1) saying that VELHOME is not set. A program run from the build tree has
//   no install beside it and says so as it always has.
// The install rule of CMakeLists.txt puts the model at that path.
std::string defaultModelFile();

// The same choice from its inputs: `velhome` is VELHOME's value (nullptr when it is not set), `executable`
// the running program's file with its links resolved (empty when it cannot be known).
std::string defaultModelFile(const char* velhome, const std::string& executable);
