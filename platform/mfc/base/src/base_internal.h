// Helpers shared by the base library's sources.
#pragma once
#include <string>
#include <string_view>

#include "mfc/wintypes.h"

namespace mfc::base {
// The running program's file (/proc/self/exe).
std::string ProgramPath();
// A Windows-style path as this system's: every '\\' that is a character of
// its own (not the trail byte of a GBK character) becomes '/'.
std::string NativePath(const char* path);
// The file of a module (the program's for null); empty for a bad handle or a
// module made in code.
std::string ModulePath(HMODULE module);
// The Win32 error (ERROR_*) for an errno, as the file calls report them.
DWORD ErrorOfErrno(int err);
// Writes a whole file at a native path through mfc::FileReplacement (the
// one writer of whole files). False with the errno in *error.
bool ReplaceFileBytes(const std::string& path, std::string_view bytes, int* error);
}  // namespace mfc::base
