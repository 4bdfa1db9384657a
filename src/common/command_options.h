#pragma once

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Every program reads its command line through one table of its options: what each option is called,
// whether it takes an argument, what its help says, and what it does to the program's settings. The
// table is the only place an option is declared; the scan and the help lines come from it.

// Where the help shows an option: in the usage text, in the longer list of further options (the pair
// tool's "-help-all"), or nowhere (spellings and options kept out of the usage text).
enum class HelpSection { usage, furtherOptions, none };

template <class Settings>
struct CommandOption {
    std::string_view word;      // with its leading '-'
    std::string_view argument;  // the argument as the help names it; empty for an option without one
    // Puts the option into the settings; `argument` is empty for an option without one. May throw a
    // Failure naming the option, e.g. for an argument it cannot take.
    void (*take)(const std::string& argument, Settings& settings);
    std::string_view help = {};  // the help's words after the colon (or the column); may hold "\n    "
    HelpSection section = HelpSection::usage;
    // The help's words before the colon when not the word and its argument: one line for several options.
    std::string_view label = {};
};

// Thrown by an option's `take` for an argument that is not the kind of value it wants (`expected`, e.g.
// "a whole number"); the scan hands it to the program's refusal, which names the option and the argument.
struct UnusableArgument {
    std::string expected;
};

// How a program words its refusals of a command line; each throws a Failure and does not return.
struct OptionRefusals {
    void (*unknown)(const std::string& word);
    void (*missingArgument)(const std::string& word);
    void (*unusableArgument)(const std::string& word, const std::string& argument, const std::string& expected);
};

// The option words a command line gave, in their order (an option given twice is there twice).
struct OptionsGiven {
    std::vector<std::string_view> words;
    bool contains(std::string_view word) const { return std::find(words.begin(), words.end(), word) != words.end(); }
};

// Reads argv[1] to argv[argc - 1] left to right. A word beginning with '-' is an option of the table,
// else refused as unknown; an option that takes an argument takes the next word whatever it is (none
// left: refused). Every other word goes to `otherWord`, in order.
template <class Settings>
OptionsGiven readCommandOptions(int argc, const char* const argv[],
                                std::type_identity_t<std::span<const CommandOption<Settings>>> table,
                                const OptionRefusals& refusals,
                                std::type_identity_t<void (*)(const std::string& word, Settings& settings)> otherWord,
                                Settings& settings)
{
    OptionsGiven given;
    for (int i = 1; i < argc; i++) {
        const std::string word = argv[i];
        if (word.empty() || word[0] != '-') {
            otherWord(word, settings);
            continue;
        }
        const CommandOption<Settings>* option = nullptr;
        for (const CommandOption<Settings>& entry : table) {
            if (entry.word == word) {
                option = &entry;
                break;
            }
        }
        if (option == nullptr) {
            refusals.unknown(word);
            throw std::logic_error("the refusal of an unknown option returned");
        }
        std::string argument;
        if (!option->argument.empty()) {
            if (i + 1 >= argc) {
                refusals.missingArgument(word);
                throw std::logic_error("the refusal of a missing argument returned");
            }
            argument = argv[++i];
        }
        given.words.push_back(option->word);
        try {
            option->take(argument, settings);
        } catch (const UnusableArgument& unusable) {
            refusals.unusableArgument(word, argument, unusable.expected);
            throw std::logic_error("the refusal of an unusable argument returned");
        }
    }
    return given;
}

// The help's lines of one section, each "label: help" (the label being the word and, after a space,
// its argument, unless the option has a label of its own).
template <class Settings>
std::string optionHelpLines(std::span<const CommandOption<Settings>> table, HelpSection section)
{
    std::string text;
    for (const CommandOption<Settings>& option : table) {
        if (option.section != section || option.help.empty()) {
            continue;
        }
        if (option.label.empty()) {
            text.append(option.word);
            if (!option.argument.empty()) {
                text.append(" ").append(option.argument);
            }
        } else {
            text.append(option.label);
        }
        text.append(": ").append(option.help).append("\n");
    }
    return text;
}

// The same lines as a list: the word and its argument in a column `width` characters wide (at least one
// space after them), then the help.
template <class Settings>
std::string optionListLines(std::span<const CommandOption<Settings>> table, HelpSection section, std::size_t width)
{
    std::string text;
    for (const CommandOption<Settings>& option : table) {
        if (option.section != section || option.help.empty()) {
            continue;
        }
        std::string words = std::string(option.word) + " " + std::string(option.argument);
        words.resize(std::max(width, words.size() + 1), ' ');
        text += words + std::string(option.help) + "\n";
    }
    return text;
}

// An option's number: the whole text must be one finite number (no trailing characters, no "inf" or
// "nan"), else UnusableArgument with `expected`.
double finiteNumberArgument(const std::string& text, const std::string& expected);

// The same for a whole number from `lowest` to `highest`.
long wholeNumberArgument(const std::string& text, long lowest, long highest, const std::string& expected);
