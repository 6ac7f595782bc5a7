// Where a write of a whole file goes when its path is a symbolic link.
#pragma once
#include <string>

namespace wincompat {

// The most symbolic links a write follows to its file: the system's own
// bound for a path.
constexpr int kMaxWriteLinks = 40;

// The file that a write through `path` replaces: the end of its chain of
// symbolic links (a relative link read from the link's folder), so that the
// links stay and the file they name gets the bytes; `path` itself when it is
// no link. The file need not exist yet (a dangling link names the file the
// write makes), but one that exists is a regular file. False with errno's
// value in *error for a link that cannot be read, a chain longer than the
// bound (a loop: ELOOP), a folder (EISDIR) or anything else that is no
// regular file (EINVAL: a FIFO, a device, a socket), or a path that cannot
// be looked at (EACCES, ENOTDIR, ...).
bool FileToWrite(std::string path, std::string* target, int* error);

}  // namespace wincompat
