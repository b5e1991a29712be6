// Which file a path or an open stream is, by device and inode: an output
// that is the input itself would destroy it, whatever names the two have.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace qv {

struct FileId {
    bool known = false;
    bool regular = false;  // a regular file (not a pipe, FIFO or device)
    bool character_device = false;
    uint64_t device = 0;
    uint64_t inode = 0;
};

// The file at `path` ("-": standard input), or an unknown id when there is
// none.
FileId FileIdOf(const std::string& path);
FileId FileIdOfStream(std::FILE* file);
// Both known and the same file. FIFOs count too (writing into the FIFO being
// read is as wrong as overwriting the file being read); a character device
// such as /dev/null or a terminal may be both input and output.
bool SameFile(const FileId& a, const FileId& b);

}  // namespace qv
