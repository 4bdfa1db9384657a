#pragma once

#include "front/run_settings.h"

// The run after the command line has been checked: both volumes, the composition and the output
// file. Returns the exit status of a completed run; failures throw Failure.
int run(RunSettings& settings);
