#pragma once

#include <string>

// The model a program reads when none is named with -m: T1acpc.mdl in the folder the environment
// variable VELHOME names. Throws a Failure (status 1) saying so when VELHOME is not set.
std::string defaultModelFile();
