// LoadLibraryA / GetProcAddress / FreeLibrary over dlopen / dlsym / dlclose.
#pragma once
#include <string>

using HMODULE = void*;
using FARPROC = void*;

// Opens a shared object (RTLD_NOW | RTLD_LOCAL); null on failure. A path
// (a name with a '/') is checked first with CheckSharedObject.
HMODULE LoadLibraryA(const char* path);
// Looks a symbol up. A stdcall decoration ("_Name@N") is dropped first, so
// "_StrategyInfo@4" asks for "StrategyInfo".
FARPROC GetProcAddress(HMODULE module, const char* name);
// Closes the module; true on success.
bool FreeLibrary(HMODULE module);

namespace wincompat {
// The undecorated name that GetProcAddress asks for.
std::string UndecorateStdcall(const std::string& name);
// Like LoadLibraryA, with RTLD_NODELETE: FreeLibrary releases the handle but
// the code stays mapped for the life of the process, so objects and function
// pointers the library made stay valid after it was freed.
HMODULE LoadLibraryKeep(const char* path);
// The last dynamic-loading error text of this thread (empty if none).
std::string LastDynLibError();
// Whether the file is an ELF shared object of this machine whose program
// headers, and the file ranges they describe, lie inside the file (a
// truncated library would fault when touched after mapping). False with the
// reason in `why` ("is cut short: a segment ends at byte ...").
bool CheckSharedObject(const char* path, std::string* why);
}  // namespace wincompat
