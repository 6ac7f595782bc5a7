// Small Windows-shaped helpers: program folder, folders, text measuring,
// case-insensitive compare, thread-safe local time.
#pragma once
#include <cstdarg>
#include <ctime>
#include <string>

namespace wincompat {

// The folder of the running program (from /proc/self/exe), ending in '/'.
std::string ProgramDir();

// Creates a folder and its missing parents; true when it exists afterwards.
bool CreateDirectories(const std::string& path);

// Creates a folder and its missing parents and checks that files can be made
// in it. False with the folder and the reason in `why` ("the folder /p/log
// cannot be created: Permission denied", "... cannot be written: Read-only
// file system") when not.
bool EnsureWritableFolder(const std::string& path, std::string* why);

// The length that vsnprintf would write (the _vscprintf shape); -1 on error.
int vscprintf(const char* format, va_list args);

// _stricmp / _strnicmp.
int stricmp(const char* a, const char* b);
int strnicmp(const char* a, const char* b, std::size_t n);

// Local time of `t` into `out` (localtime_r); false when it cannot convert.
bool LocalTime(std::time_t t, std::tm* out);

}  // namespace wincompat
