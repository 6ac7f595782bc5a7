// The resource registry: modules (HINSTANCE), each holding resources keyed by
// type and name (an id or a text), read with FindResource / LoadResource /
// LockResource / SizeofResource and LoadString.
//
// Modules
// - The program's own module (AfxGetInstanceHandle) exists from the first
//   call; it holds what code registers into it and, when the program exports
//   a resource table (below, with -rdynamic), that table.
// - LoadLibrary("X.dll") opens X.so: a name without a folder is looked for in
//   the program's folder first, then on the loader's search path (when the
//   program's folder is unknown it is not loaded: null, ERROR_PATH_NOT_FOUND);
//   a name with a folder ('/' or '\\') is that path. A ".dll" ending (any case) becomes
//   ".so" and a name without an extension gets ".so"; other names are opened
//   as given. Loading the same file again gives
//   the same handle with one more reference; FreeLibrary drops one and the
//   last one unloads. A module that exports a resource table hands its
//   resources over with it; one that does not is an ordinary code library.
//   No system library gets a special answer ("User32.DLL" does not load).
// - Handles are ids: a freed, invented or null module handle finds nothing.
//
// Lookups
// - AfxFindResourceHandle (and every lookup given a null module) searches
//   the current resource module (AfxGetResourceHandle, the program's module
//   until AfxSetResourceHandle changes it), then the program's module, then
//   the other modules in load order.
// - RT_STRING resources are kept per string id (not in Windows' blocks of
//   16): FindResource(h, MAKEINTRESOURCE(id), RT_STRING) finds string id.
//   Their bytes are the GBK text, with or without a final NUL.
// - The bytes of the other types are what Windows keeps for them: RT_BITMAP a
//   packed DIB (BITMAPINFOHEADER, colours, bits), RT_ICON/RT_CURSOR one image
//   each with RT_GROUP_ICON/RT_GROUP_CURSOR directories, RT_MENU and
//   RT_DIALOG templates; custom types are named ("PNG"). The drawing and
//   window layers decode them; this registry only keeps bytes.
//
// The exported table
// A resource library exports one constant object by the C name
// `zelv_resources` of type ZelvResourceTable (see below); every entry's data
// stays in the library, so the library must stay loaded while its resources
// are in use, as on Windows.
//
//     extern "C" __attribute__((visibility("default")))
//     const ZelvResourceTable zelv_resources = {
//         ZELV_RESOURCE_MAGIC, ZELV_RESOURCE_VERSION, 2, kEntries};
//     // kEntries: {nullptr, 6, nullptr, 101, "\xD6\xD0\xCE\xC4", 4},  string 101
//     //           {"PNG", 0, nullptr, 200, kPng, sizeof kPng}         PNG 200
#pragma once
#include <string>

#include "mfc/wintypes.h"

extern "C" {
// One resource: its type is type_name when that is not null, else the
// number type_id (RT_*); its name is name when not null, else the number id.
// Names and type names are compared without case.
struct ZelvResourceEntry {
  const char* type_name;
  unsigned type_id;
  const char* name;
  unsigned id;
  const void* data;
  unsigned size;
};
struct ZelvResourceTable {
  unsigned magic;    // ZELV_RESOURCE_MAGIC
  unsigned version;  // ZELV_RESOURCE_VERSION
  unsigned count;
  const ZelvResourceEntry* entries;
};
}
constexpr unsigned ZELV_RESOURCE_MAGIC = 0x5345525Au;  // "ZRES"
constexpr unsigned ZELV_RESOURCE_VERSION = 1;
#define ZELV_RESOURCE_TABLE_SYMBOL "zelv_resources"

typedef void* FARPROC;

#ifndef RT_CURSOR
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_MESSAGETABLE MAKEINTRESOURCE(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)
#define RT_HTML MAKEINTRESOURCE(23)
#define RT_MANIFEST MAKEINTRESOURCE(24)
#endif

// ---- Win32 ----
HRSRC FindResource(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
BOOL FreeResource(HGLOBAL hResData);
// Copies string uID into the buffer, cut to cchBufferMax - 1 bytes (never
// inside a double-byte character) and NUL-ended; returns the bytes copied,
// 0 when there is no such string or no buffer.
int LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);
int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);

HINSTANCE LoadLibrary(LPCSTR lpLibFileName);
HINSTANCE AfxLoadLibrary(LPCSTR lpLibFileName);
BOOL FreeLibrary(HINSTANCE hLibModule);
BOOL AfxFreeLibrary(HINSTANCE hLibModule);
// A symbol of a loaded module ("_Name@N" asks for "Name"); null for the
// program's module made in code or a bad handle.
FARPROC GetProcAddress(HINSTANCE hModule, LPCSTR lpProcName);
// The module of that file name (as given to LoadLibrary, or its path) if
// loaded, the program's module for null; no reference is added.
HMODULE GetModuleHandle(LPCSTR lpModuleName);
HMODULE GetModuleHandleA(LPCSTR lpModuleName);

// ---- the framework ----
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
// The first module in the search order that holds the resource, or the
// current resource module when none does.
HINSTANCE AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType);

// ---- for code and tests ----
namespace mfc {
// A module whose resources are registered from code; its name is what
// GetModuleHandle knows it by.
HINSTANCE CreateResourceModule(LPCTSTR name);
// Adds (or replaces) a resource; the bytes are copied. type and name may be
// MAKEINTRESOURCE values. FALSE for a bad module.
BOOL AddResource(HINSTANCE module, LPCTSTR type, LPCTSTR name, const void* data, DWORD size);
BOOL AddStringResource(HINSTANCE module, UINT id, LPCTSTR text);
// Frees a module made in code (or drops a loaded one's last reference).
void DestroyResourceModule(HINSTANCE module);
// The text of string id: from module, or (null) along the search order.
bool FindStringResource(HINSTANCE module, UINT id, std::string* text);
// The bytes of a resource: along the search order for a null module.
bool FindResourceBytes(HINSTANCE module, LPCTSTR type, LPCTSTR name, const void** data, DWORD* size);
}  // namespace mfc
