#include "common/file_in_place.h"

#include <unistd.h>
#include <cstdio>
#include <fstream>

#include "common/failure.h"

bool writeBytesInPlace(const std::string& path, const void* bytes, std::size_t size, bool announce)
{
    // Same folder as the file, so that the rename never crosses file systems.
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    bool complete = false;
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (file) {
            if (announce) {
                std::printf("\nWriting %s ...\n", path.c_str());
            }
            file.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
            // A full disk may only show when the buffer is flushed.
            file.close();
            complete = !file.fail();
        }
    }
    if (!complete || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

void writeFileInPlace(const std::string& path, const std::string& bytes, bool announce)
{
    if (!writeBytesInPlace(path, bytes.data(), bytes.size(), announce)) {
        throw Failure("\nError: could not write to " + path + ", aborting ...\n", exitFailure);
    }
}
