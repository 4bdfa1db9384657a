#pragma once

#include <optional>
#include <string>
#include <string_view>

// What --version says of every program: the project's version as the build was configured (`git describe`
// of the sources) and, for a program that reads a landmark model, the model a run would read with the
// SHA-256 of its bytes, so that a result can be traced to both.

// The SHA-256 of a file's bytes as 64 lower-case hexadecimal digits; nothing when it cannot be read.
std::optional<std::string> fileSha256(const std::string& path);

// "PROGRAM VERSION\n".
std::string versionText(std::string_view program);

// versionText, then the model a run would read: `namedModel` when -m named one, else the default
// (common/default_model.h: VELHOME's, else the install's); "model PATH (SHA-256 HEX)\n", "model PATH (cannot be
// read)\n", or, with no model named and no default, "model: none (no -m, and VELHOME is not set)\n".
std::string versionTextWithModel(std::string_view program, const std::string& namedModel);
