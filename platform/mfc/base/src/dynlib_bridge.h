// Shared-object loading for the module registry, over wincompat's loader.
// Kept apart because wincompat's loader header declares its own HMODULE.
#pragma once
#include <string>

namespace mfc::detail {
void* OpenLibrary(const char* path);           // null on failure
void* LibrarySymbol(void* lib, const char* name);  // "_Name@N" asks for "Name"
void CloseLibrary(void* lib);
void* ProgramImage();                           // the program and what it links
std::string LibraryError();
}  // namespace mfc::detail
