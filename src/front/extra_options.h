#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "front/run_settings.h"

// The options beyond those of the usage text (the reports and the NIfTI outputs), declared once:
// each one's word, its argument, what it does and how it is read into the run settings. The
// command-line scanner takes its entries from this table, and the full option list ("-help-all") is
// made from it. Each of these options takes one argument.
struct ExtraOption {
    const char* name;      // with its leading '-'
    const char* argument;  // as the option list shows it
    const char* help;      // one line of the option list
    // Reads the argument into the settings; throws Failure (exit 2) naming the option and what it
    // takes when the argument is not one it can take.
    void (*read)(const std::string& argument, RunSettings& settings);
};

// The table, in the order the option list shows it.
const std::vector<ExtraOption>& extraOptions();

// The entry of an option word, or nullptr when it is none of them.
const ExtraOption* findExtraOption(std::string_view name);

// The text that "-help-all" prints after the usage text: a heading, then one line per extra option
// (its word and argument in a column 26 characters wide, then its help), and an empty line.
std::string extraOptionList();
