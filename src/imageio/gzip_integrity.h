#pragma once

#include <optional>
#include <string>

// What is wrong with a gzip file, found by decompressing all of it: deflate data that cannot be
// decoded, a member whose CRC or length trailer does not match its content, data cut off inside a
// member, or bytes after the last member that begin no other member. Nothing for a sound file of one
// member or several, followed or not by zero bytes of padding (as gzip itself accepts), and for a file
// that does not begin as a gzip file (zlib's reader takes it as it is). The text completes "its
// compressed data is damaged: ...".
//
// zlib's stream reader, through which the NIfTI library reads, checks a member's trailer only once it
// is asked for bytes past the member's end, and passes over whatever follows the last member; reading
// a volume's bytes alone can therefore take corrupt voxels for sound ones.
std::optional<std::string> gzipDamage(const std::string& path);
