// Small Windows-shaped helpers: program folder, folders, text measuring,
// case-insensitive compare, thread-safe local time.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <ctime>
#include <stdexcept>
#include <string>

namespace wincompat {

// The program's folder could not be found (ProgramDir).
class ProgramDirUnknown : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The folder of the running program (from /proc/self/exe), ending in '/'.
// When the link cannot be read the folder is unknown and this throws
// ProgramDirUnknown, whose text names the reason: nothing falls back to the
// working folder, which would then supply the program's modules and files.
// Programs check FindProgramDir when they start and stop with its reason.
std::string ProgramDir();

// The same without throwing: false, with the reason in `why` (UTF-8
// Chinese: "程序所在文件夹未知：/proc/self/exe 无法读取：文件或文件夹不存在"),
// when the folder is unknown. Either pointer may be null.
bool FindProgramDir(std::string* dir, std::string* why);

// For tests: the link read in place of /proc/self/exe (empty: that one
// again), to see what happens when the program's folder is unknown.
void SetProgramLinkForTesting(const std::string& link);

// Creates a folder and its missing parents; true when it exists afterwards,
// else false with errno saying why (ENOTDIR: a file stands on the path).
bool CreateDirectories(const std::string& path);

// Creates a folder and its missing parents and checks that files can be made
// in it. False with the folder and the reason in `why` (UTF-8 Chinese, as
// MakeUserFolder's: "文件夹 /p/log 无法创建：路径上有同名的文件",
// "... 无法写入：文件系统只读") when not.
bool EnsureWritableFolder(const std::string& path, std::string* why);

// How a whole-file read ended (ReadRegularFile).
enum class FileRead { kRead, kFailed, kNotRegular, kTooLarge };

// The whole of the file at `path` into `bytes`, for a reader of a file that
// a user or another program may have put there. A path that is no regular
// file (a FIFO, a device, a folder, a socket) is refused without waiting for
// it: it is opened without blocking and checked before a byte is read, and
// a device or socket that cannot be opened at all is refused as well. The
// read never waits either: a file that would have it wait for what comes
// (a procfs stream such as /proc/kmsg) is no regular file. A file of more
// than `cap` bytes is refused before it takes the memory, however it grows
// while it is read. kFailed leaves errno's value in `error` (ENOENT for a
// missing file); `bytes` is empty unless the read succeeded.
FileRead ReadRegularFile(const std::string& path, std::size_t cap, std::string* bytes, int* error);

// The length that vsnprintf would write (the _vscprintf shape); -1 on error.
int vscprintf(const char* format, va_list args);

// _stricmp / _strnicmp.
int stricmp(const char* a, const char* b);
int strnicmp(const char* a, const char* b, std::size_t n);

// Local time of `t` into `out` (localtime_r); false when it cannot convert.
bool LocalTime(std::time_t t, std::tm* out);

}  // namespace wincompat
