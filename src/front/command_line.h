#pragma once

#include <span>
#include <string>

#include "common/command_options.h"
#include "front/run_settings.h"

// The pair tool's options, in one table: those of the usage text, the spellings and flags it does not
// list ("-mdl", the radii, "-D", "-refine", "-strict", "-h", "-help", "-help-all") and the further
// options of the reports and the NIfTI outputs, which "-help-all" lists.
std::span<const CommandOption<RunSettings>> pairToolOptions();

// The usage text as printed, ending in an empty line.
const std::string& usageText();

// The text that "-help-all" prints after the usage text: a heading, then one line per further option
// (its word and argument in a column 26 characters wide, then its help), and an empty line.
std::string extraOptionList();

// Reads the command line into run settings, prints the verbose lines, checks that every required
// option is present and that both orientation codes are legal, and takes the default model
// (common/default_model.h: VELHOME's, else the install's) when none is given. Words that are not options or their
// arguments are passed over; an option's argument is the next word whatever it is. Throws Failure with the text to
// print: the usage text with status 0 when it is asked for (or nothing is given; "-help-all" adds the further options'
// list), status 2 for a command line the tool cannot accept, status 1 when the model cannot be named.
RunSettings readCommandLine(int argc, const char* const argv[]);
