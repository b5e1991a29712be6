/*
 * Reduces a stat result to a comparable identity. Paths go through stat, which follows symbolic
 * links, and open streams through fstat; both end in FromStat.
 */
#include "tools/common/FileIdentity.h"

#include <sys/stat.h>

namespace qv {
namespace {

FileId FromStat(const struct stat& st) {
    FileId id;
    id.known = true;
    id.regular = S_ISREG(st.st_mode);
    id.character_device = S_ISCHR(st.st_mode);
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    return id;
}

}  // namespace

FileId FileIdOf(const std::string& path) {
    if (path == "-")
        return FileIdOfStream(stdin);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return FileId();
    return FromStat(st);
}

FileId FileIdOfStream(std::FILE* file) {
    struct stat st;
    if (file == nullptr || ::fstat(fileno(file), &st) != 0)
        return FileId();
    return FromStat(st);
}

bool SameFile(const FileId& a, const FileId& b) {
    // An unknown id matches nothing, not even another unknown one. Checking a alone suffices: an
    // equal b is the same device.
    if (!a.known || !b.known || a.character_device)
        return false;
    return a.device == b.device && a.inode == b.inode;
}

}  // namespace qv
