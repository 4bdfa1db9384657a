/*
 * Finds the default model file: the VELHOME directory wins when the variable is set, otherwise the
 * install tree around the running executable is tried.
 */
#include "common/default_model.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/failure.h"

std::string defaultModelFile(const char* velhome, const std::string& executable)
{
    if (velhome != nullptr) {
        return std::string(velhome) + "/T1acpc.mdl";
    }
    if (!executable.empty()) {
        // Strips the file name and its directory: /opt/t/bin/tool gives /opt/t.
        const std::filesystem::path prefix = std::filesystem::path(executable).parent_path().parent_path();
        std::error_code error;
        // With the error_code overload, an unreadable path counts as no directory instead of
        // throwing.
        if (std::filesystem::is_directory(prefix / "share" / "tessaloid", error)) {
            return (prefix / "share" / "tessaloid" / "models" / "T1acpc.mdl").string();
        }
    }
    throw Failure("\nThe VELHOME environment variable is not defined: set it or name the model with -m.\n\n",
                  exitFailure);
}

std::string defaultModelFile()
{
    // The kernel's link names the executable itself, wherever the command was started from and through
    // whatever link on the PATH.
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // An unreadable link becomes an empty path, which skips the install lookup.
    return defaultModelFile(std::getenv("VELHOME"), error ? std::string() : executable.string());
}
