#pragma once

#include <string>

#include "front/run_settings.h"

namespace commandline {

// One entry of the option table: the option's word with its leading '-', whether the next word of
// the command line is its argument (1) or not (0), and the code getoption returns for it. The table
// ends with an entry whose code is 0.
struct option {
    const char* name;
    int has_arg;
    int val;
};

// The options of the usage text, "-D", the radii, "-h", "-help" and "-help-all" ('H', the usage text
// and the list of the extra options of front/extra_options.h, which the command line is scanned for
// too, after these).
extern const option options[];

// Scanner state: the position in argv where the next scan begins (start a new scan with 0), the
// argument of the option returned last, and the message for the word getoption refused last.
extern int optind;
extern const char* optarg;
extern std::string optmessage;

// The code of the next option word from optind on; words not beginning with '-' are passed over.
// Returns '?' (63), with optmessage set, for a word not in the table or an option whose argument is
// missing, and -1 when no option is left. An option's argument is the next word whatever it is.
int getoption(int argc, const char* const argv[], const option* table);

}  // namespace commandline

// The usage text as printed, ending in an empty line.
const std::string& usageText();

// Reads the command line into run settings, prints the verbose lines, checks that every required
// option is present and that both orientation codes are legal, and forms the model name from VELHOME
// when none is given. Throws Failure with the text to print: the usage text with status 0 when it is
// asked for (or nothing is given; "-help-all" adds the extra options' list), status 2 for a command
// line the tool cannot accept, status 1 when the model cannot be named.
RunSettings readCommandLine(int argc, const char* const argv[]);
