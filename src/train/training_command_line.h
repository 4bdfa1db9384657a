#pragma once

#include <string>

#include "train/training_settings.h"

// The usage text of tessaloid-train, ending in an empty line.
const std::string& trainingUsageText();

// Reads tessaloid-train's command line into settings (defaults for every option not given). Throws
// Failure with the usage text and status 0 when it is asked for or nothing is given, and with a
// message and status 2 for an unknown option, a missing or malformed value or a missing -list or -o.
TrainingSettings readTrainingCommandLine(int argc, const char* const argv[]);
