#include <sys/stat.h>
#include <unistd.h>

#include "imageio/analyze.h"

namespace {

// The name with its last three characters (the extension after the dot) replaced.
std::string withExtension(const std::string& name, const char* extension)
{
    return name.substr(0, name.size() - 3) + extension;
}

}  // namespace

void get_analyze_file_names(const std::string& name, std::string& headerName, std::string& imageName)
{
    // Only the exact lower-case extensions count: brain.HDR is a stem like any other.
    if (name.ends_with(".hdr")) {
        headerName = name;
        imageName = withExtension(name, "img");
    } else if (name.ends_with(".img")) {
        headerName = withExtension(name, "hdr");
        imageName = name;
    } else {
        headerName = name + ".hdr";
        imageName = name + ".img";
    }
}

int check_F_R_permission(const std::string& path)
{
    // Only a regular file counts: opening a FIFO would wait for a writer that may never come, and a
    // directory opens but cannot be read.
    struct stat status;
    const bool regular = stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    return regular && access(path.c_str(), R_OK) == 0 ? 1 : 0;
}
