#include "wincompat/DynLib.h"

#include <dlfcn.h>

#include <cctype>

namespace wincompat {
namespace {
thread_local std::string t_lastError;
void Remember() {
  const char* e = dlerror();
  t_lastError = e ? e : "";
}
}  // namespace

std::string UndecorateStdcall(const std::string& name) {
  if (name.size() < 3 || name[0] != '_') return name;
  auto at = name.rfind('@');
  if (at == std::string::npos || at + 1 >= name.size() || at < 2) return name;
  for (std::size_t i = at + 1; i < name.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return name;
  return name.substr(1, at - 1);
}

std::string LastDynLibError() { return t_lastError; }

HMODULE LoadLibraryKeep(const char* path) {
  if (!path || !*path) return nullptr;
  dlerror();
  void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!h) Remember();
  return h;
}

}  // namespace wincompat

HMODULE LoadLibraryA(const char* path) {
  if (!path || !*path) return nullptr;
  dlerror();
  void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!h) wincompat::Remember();
  return h;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) return nullptr;
  dlerror();
  void* p = dlsym(module, wincompat::UndecorateStdcall(name).c_str());
  if (!p) wincompat::Remember();
  return p;
}

bool FreeLibrary(HMODULE module) {
  if (!module) return false;
  if (dlclose(module) != 0) {
    wincompat::Remember();
    return false;
  }
  return true;
}
