#include <unistd.h>

#include "imageio/analyze.h"

namespace {

bool endsWith(const std::string& name, const std::string& suffix)
{
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The name with its last three characters (the extension after the dot) replaced.
std::string withExtension(const std::string& name, const char* extension)
{
    return name.substr(0, name.size() - 3) + extension;
}

}  // namespace

void get_analyze_file_names(const std::string& name, std::string& headerName, std::string& imageName)
{
    // Only the exact lower-case extensions count: brain.HDR is a stem like any other.
    if (endsWith(name, ".hdr")) {
        headerName = name;
        imageName = withExtension(name, "img");
    } else if (endsWith(name, ".img")) {
        headerName = withExtension(name, "hdr");
        imageName = name;
    } else {
        headerName = name + ".hdr";
        imageName = name + ".img";
    }
}

int check_F_R_permission(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0 && access(path.c_str(), R_OK) == 0 ? 1 : 0;
}
