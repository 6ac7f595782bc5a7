/*
 * Forwards the module registry's load, lookup, unload and error calls to wincompat's loader, but
 * takes the program's own handle from dlopen.
 */
#include "dynlib_bridge.h"

#include <dlfcn.h>

#include "wincompat/DynLib.h"

namespace mfc::detail {
void* OpenLibrary(const char* path) { return ::LoadLibraryA(path); }
void* LibrarySymbol(void* lib, const char* name) { return ::GetProcAddress(lib, name); }
void CloseLibrary(void* lib) { ::FreeLibrary(lib); }
void* ProgramImage() { return dlopen(nullptr, RTLD_NOW); }
std::string LibraryError() { return wincompat::LastDynLibError(); }
}  // namespace mfc::detail
