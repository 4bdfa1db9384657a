/*
 * Strict number parsing for option arguments: text that is not wholly an acceptable number throws
 * UnusableArgument, which the option scan turns into a refusal.
 */
#include "common/command_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

double finiteNumberArgument(const std::string& text, const std::string& expected)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value)) {
        throw UnusableArgument{expected};
    }
    return value;
}

long wholeNumberArgument(const std::string& text, long lowest, long highest, const std::string& expected)
{
    char* end = nullptr;
    // strtol signals overflow through errno but never clears it, so a stale value would reject
    // good input.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < lowest || value > highest) {
        throw UnusableArgument{expected};
    }
    return value;
}
