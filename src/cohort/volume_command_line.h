#pragma once

#include <string>

#include "cohort/volume_settings.h"

// The per-volume command's usage text, ending in an empty line.
const std::string& volumeUsageText();

// Reads "tessaloid-acpc VOLUME -o PREFIX [options]" into settings. The model comes from -m or else is the
// default (common/default_model.h: $VELHOME/T1acpc.mdl, else the install's); the orientation code from -orient
// or else the NIfTI header. Throws Failure with the text to print: the usage text with status 0 when asked for
// (or nothing is given), status 2 for a command line the command cannot accept, status 1 when the model cannot
// be named.
VolumeSettings readVolumeCommandLine(int argc, const char* const argv[]);
