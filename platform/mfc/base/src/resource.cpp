#include "mfc/resource.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base_internal.h"
#include "dynlib_bridge.h"
#include "mfc/afxfile.h"
#include "mfc/afxstr.h"
#include "wincompat/Sys.h"

namespace {

// Resource handles carry the module id and the entry index; the tag bits keep
// them apart from each other and from other handle kinds.
constexpr std::uint64_t kInfoTag = 1ull << 60;
constexpr std::uint64_t kDataTag = 1ull << 61;
constexpr int kEntryBits = 24;
constexpr std::uint64_t kEntryMask = (1ull << kEntryBits) - 1;
constexpr int kModuleShift = 16;  // HINSTANCE = id << 16

struct Entry {
  const void* data = nullptr;
  DWORD size = 0;
  std::shared_ptr<std::vector<char>> owned;  // bytes registered from code
};

struct Module {
  std::uint64_t id = 0;
  std::string name;  // as given to LoadLibrary / CreateResourceModule
  std::string path;  // the file opened (empty for a module made in code)
  void* lib = nullptr;
  int refs = 1;
  std::vector<Entry> entries;
  std::unordered_map<std::string, std::size_t> index;  // key -> entry
  // Bytes replaced by a later AddResource stay alive with the module, since
  // a caller may still hold their pointer.
  std::vector<std::shared_ptr<std::vector<char>>> retired;
};

std::string Lower(const char* s) {
  std::string r(s ? s : "");
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// "#123" names a number, as in Windows.
bool NumberName(const char* s, unsigned* out) {
  if (!s || s[0] != '#' || !s[1]) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(s + 1, &end, 10);
  if (*end || v > 0xFFFF) return false;
  *out = static_cast<unsigned>(v);
  return true;
}

std::string KeyPart(const char* text, unsigned number) {
  unsigned n = 0;
  if (text && NumberName(text, &n)) return "#" + std::to_string(n);
  if (text) return Lower(text);
  return "#" + std::to_string(number);
}

// A lookup key from a type and a name that may each be MAKEINTRESOURCE values.
std::string KeyOf(LPCSTR type, LPCSTR name) {
  auto part = [](LPCSTR v) {
    if (IS_INTRESOURCE(v)) return KeyPart(nullptr, static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(v)));
    return KeyPart(v, 0);
  };
  return part(type) + '\x01' + part(name);
}

class Registry {
 public:
  static Registry& Get() {
    static Registry* r = new Registry;  // lives to the end of the process
    return *r;
  }

  std::mutex mu;
  std::vector<std::unique_ptr<Module>> modules;  // load order; the program first
  std::uint64_t nextId = 1;
  HINSTANCE resourceHandle = nullptr;  // null: the program's module
  void* self = nullptr;                // the program's image, for its symbols

  Module* Program() { return modules.front().get(); }

  Module* Find(HINSTANCE h) {
    auto v = reinterpret_cast<std::uint64_t>(h);
    if (!v || (v & ((1ull << kModuleShift) - 1))) return nullptr;
    std::uint64_t id = v >> kModuleShift;
    for (auto& m : modules)
      if (m->id == id) return m.get();
    return nullptr;
  }

  static HINSTANCE Handle(const Module* m) {
    return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(m->id << kModuleShift));
  }

  Module* Add(std::string name, std::string path, void* lib) {
    auto m = std::make_unique<Module>();
    m->id = nextId++;
    m->name = std::move(name);
    m->path = std::move(path);
    m->lib = lib;
    modules.push_back(std::move(m));
    return modules.back().get();
  }

  void Put(Module* m, const std::string& key, Entry e) {
    auto it = m->index.find(key);
    if (it != m->index.end()) {
      Entry& old = m->entries[it->second];
      if (old.owned) m->retired.push_back(old.owned);
      old = std::move(e);
      return;
    }
    m->index.emplace(key, m->entries.size());
    m->entries.push_back(std::move(e));
  }

  // Enters the entries of an exported table; a table that is not one of ours
  // (wrong magic or version, absurd count, missing data) gives nothing.
  void TakeTable(Module* m, const ZelvResourceTable* t) {
    if (!t || t->magic != ZELV_RESOURCE_MAGIC || t->version != ZELV_RESOURCE_VERSION) return;
    if (!t->entries || t->count > kEntryMask) return;
    for (unsigned i = 0; i < t->count; ++i) {
      const ZelvResourceEntry& e = t->entries[i];
      if (e.size && !e.data) continue;
      Entry entry;
      entry.data = e.data;
      entry.size = e.size;
      Put(m, KeyPart(e.type_name, e.type_id) + '\x01' + KeyPart(e.name, e.id), std::move(entry));
    }
  }

  // The search order: the current resource module, the program's, the rest.
  std::vector<Module*> SearchOrder() {
    std::vector<Module*> order;
    if (Module* cur = Find(resourceHandle)) order.push_back(cur);
    for (auto& m : modules)
      if (order.empty() || m.get() != order.front()) order.push_back(m.get());
    return order;
  }

  const Entry* Lookup(Module* m, const std::string& key, std::size_t* index) {
    auto it = m->index.find(key);
    if (it == m->index.end()) return nullptr;
    if (index) *index = it->second;
    return &m->entries[it->second];
  }

  // The module and entry of a resource handle (info or data kind).
  const Entry* Decode(std::uint64_t v, std::uint64_t tag) {
    if (!(v & tag)) return nullptr;
    v &= ~tag;
    std::uint64_t idx = v & kEntryMask;
    std::uint64_t id = v >> kEntryBits;
    if (!idx) return nullptr;
    for (auto& m : modules)
      if (m->id == id) return idx <= m->entries.size() ? &m->entries[idx - 1] : nullptr;
    return nullptr;
  }

  static std::uint64_t Encode(const Module* m, std::size_t index, std::uint64_t tag) {
    return tag | (m->id << kEntryBits) | (static_cast<std::uint64_t>(index) + 1);
  }

  // Drops one reference; at the last one the module leaves the registry and
  // its library (to be closed by the caller, outside the lock) is returned.
  void* Release(Module* m) {
    if (--m->refs > 0) return nullptr;
    if (resourceHandle == Handle(m)) resourceHandle = nullptr;
    void* lib = m->lib;
    for (auto it = modules.begin(); it != modules.end(); ++it)
      if (it->get() == m) {
        modules.erase(it);
        break;
      }
    return lib;
  }

 private:
  Registry() {
    self = mfc::detail::ProgramImage();
    Module* p = Add("", mfc::base::ProgramPath(), nullptr);
    p->refs = 1 << 30;  // never unloaded
    if (self)
      TakeTable(p, static_cast<const ZelvResourceTable*>(mfc::detail::LibrarySymbol(self, ZELV_RESOURCE_TABLE_SYMBOL)));
  }
};

// "X.dll" -> "X.so", "X" -> "X.so" (Windows adds ".dll" to a name without
// an extension); backslashes become slashes.
std::string SharedObjectName(const char* name) {
  std::string n = mfc::base::NativePath(name);
  if (n.size() > 4 && Lower(n.c_str() + n.size() - 4) == ".dll") {
    n.replace(n.size() - 4, 4, ".so");
  } else {
    auto slash = n.rfind('/');
    if (n.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) n += ".so";
  }
  return n;
}

const char* NameOnly(const std::string& path) {
  auto slash = path.rfind('/');
  return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

// ---------------------------------------------------------------- lookups
HRSRC FindResource(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  if (!lpName || !lpType) return nullptr;
  Registry& r = Registry::Get();
  std::lock_guard<std::mutex> lock(r.mu);
  std::string key = KeyOf(lpType, lpName);
  std::vector<Module*> where;
  if (hModule) {
    if (Module* m = r.Find(hModule)) where.push_back(m);
  } else {
    where.push_back(r.Program());
  }
  for (Module* m : where) {
    std::size_t idx = 0;
    if (r.Lookup(m, key, &idx)) return reinterpret_cast<HRSRC>(Registry::Encode(m, idx, kInfoTag));
  }
  return nullptr;
}

HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) { return FindResource(hModule, lpName, lpType); }

HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo) {
  (void)hModule;
  Registry& r = Registry::Get();
  std::lock_guard<std::mutex> lock(r.mu);
  auto v = reinterpret_cast<std::uint64_t>(hResInfo);
  if (!r.Decode(v, kInfoTag)) return nullptr;
  return reinterpret_cast<HGLOBAL>((v & ~kInfoTag) | kDataTag);
}

LPVOID LockResource(HGLOBAL hResData) {
  Registry& r = Registry::Get();
  std::lock_guard<std::mutex> lock(r.mu);
  const Entry* e = r.Decode(reinterpret_cast<std::uint64_t>(hResData), kDataTag);
  return e ? const_cast<void*>(e->data) : nullptr;
}

DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  (void)hModule;
  Registry& r = Registry::Get();
  std::lock_guard<std::mutex> lock(r.mu);
  const Entry* e = r.Decode(reinterpret_cast<std::uint64_t>(hResInfo), kInfoTag);
  return e ? e->size : 0;
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

namespace mfc {

bool FindResourceBytes(HINSTANCE module, LPCTSTR type, LPCTSTR name, const void** data, DWORD* size) {
  if (!type || !name) return false;
  Registry& r = Registry::Get();
  std::lock_guard<std::mutex> lock(r.mu);
  std::string key = KeyOf(type, name);
  std::vector<Module*> where;
  if (module) {
    if (Module* m = r.Find(module)) where.push_back(m);
  } else {
    where = r.SearchOrder();
  }
  for (Module* m : where) {
    if (const Entry* e = r.Lookup(m, key, nullptr)) {
      if (data) *data = e->data;
      if (size) *size = e->size;
      return true;
    }
  }
  return false;
}

bool FindStringResource(HINSTANCE module, UINT id, std::string* text) {
  const void* data = nullptr;
  DWORD size = 0;
  if (!FindResourceBytes(module, RT_STRING, MAKEINTRESOURCE(id), &data, &size)) return false;
  const char* p = static_cast<const char*>(data);
  std::size_t n = size ? strnlen(p, size) : 0;
  if (text) text->assign(p ? p : "", n);
  return true;
}

HINSTANCE CreateResourceModule(LPCTSTR name) {
  Registry& r = Registry::Get();
  std::lock_guard<std::mutex> lock(r.mu);
  return Registry::Handle(r.Add(name ? name : "", "", nullptr));
}

BOOL AddResource(HINSTANCE module, LPCTSTR type, LPCTSTR name, const void* data, DWORD size) {
  if (!type || !name || (size && !data)) return FALSE;
  Registry& r = Registry::Get();
  std::lock_guard<std::mutex> lock(r.mu);
  Module* m = r.Find(module);
  if (!m) return FALSE;
  Entry e;
  e.owned = std::make_shared<std::vector<char>>(static_cast<const char*>(data), static_cast<const char*>(data) + size);
  // One spare NUL, so text resources can be read as C strings.
  e.owned->push_back('\0');
  e.data = e.owned->data();
  e.size = size;
  r.Put(m, KeyOf(type, name), std::move(e));
  return TRUE;
}

BOOL AddStringResource(HINSTANCE module, UINT id, LPCTSTR text) {
  if (!text) return FALSE;
  return AddResource(module, RT_STRING, MAKEINTRESOURCE(id), text, static_cast<DWORD>(std::strlen(text)));
}

void DestroyResourceModule(HINSTANCE module) {
  Registry& r = Registry::Get();
  bool loaded = false;
  {
    std::lock_guard<std::mutex> lock(r.mu);
    Module* m = r.Find(module);
    if (!m || m == r.Program()) return;
    loaded = m->lib != nullptr;
    if (!loaded) {
      m->refs = 1;
      r.Release(m);
    }
  }
  if (loaded) FreeLibrary(module);
}

}  // namespace mfc

int LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax <= 0) return 0;
  std::string text;
  if (!mfc::FindStringResource(hInstance ? hInstance : AfxGetInstanceHandle(), uID, &text)) {
    lpBuffer[0] = '\0';
    return 0;
  }
  std::size_t n = text.size();
  std::size_t room = static_cast<std::size_t>(cchBufferMax) - 1;
  if (n > room) {
    // Cut before a character that would not fit whole.
    n = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p + n < end) {
      std::size_t k = static_cast<std::size_t>(mfc::GbkCharSize(p + n, end));
      if (n + k > room) break;
      n += k;
    }
  }
  std::memcpy(lpBuffer, text.data(), n);
  lpBuffer[n] = '\0';
  return static_cast<int>(n);
}

int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  return LoadString(hInstance, uID, lpBuffer, cchBufferMax);
}

// ---------------------------------------------------------------- modules
HINSTANCE LoadLibrary(LPCSTR lpLibFileName) {
  if (!lpLibFileName || !*lpLibFileName) return nullptr;
  std::string file = SharedObjectName(lpLibFileName);
  std::string path = file;
  if (file.find('/') == std::string::npos) {
    // The program's folder comes first; when it is unknown the name is not
    // looked for anywhere else (the working folder must not supply it).
    std::string dir;
    if (!wincompat::FindProgramDir(&dir, nullptr)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return nullptr;
    }
    std::string local = dir + file;
    if (::access(local.c_str(), F_OK) == 0) path = local;
  }
  void* lib = mfc::detail::OpenLibrary(path.c_str());
  if (!lib) return nullptr;
  Registry& r = Registry::Get();
  std::lock_guard<std::mutex> lock(r.mu);
  for (auto& m : r.modules) {
    if (m->lib == lib) {
      // The loader counted this open too; one close per FreeLibrary.
      ++m->refs;
      return Registry::Handle(m.get());
    }
  }
  Module* m = r.Add(lpLibFileName, path, lib);
  r.TakeTable(m, static_cast<const ZelvResourceTable*>(mfc::detail::LibrarySymbol(lib, ZELV_RESOURCE_TABLE_SYMBOL)));
  return Registry::Handle(m);
}

HINSTANCE AfxLoadLibrary(LPCSTR lpLibFileName) { return LoadLibrary(lpLibFileName); }

BOOL FreeLibrary(HINSTANCE hLibModule) {
  Registry& r = Registry::Get();
  void* lib = nullptr;
  {
    std::lock_guard<std::mutex> lock(r.mu);
    Module* m = r.Find(hLibModule);
    if (!m || m == r.Program() || !m->lib) return FALSE;
    // Every LoadLibrary opened the file once, so every FreeLibrary closes it
    // once; the last one also takes the module out of the registry.
    lib = m->lib;
    r.Release(m);
  }
  mfc::detail::CloseLibrary(lib);
  return TRUE;
}

BOOL AfxFreeLibrary(HINSTANCE hLibModule) { return FreeLibrary(hLibModule); }

FARPROC GetProcAddress(HINSTANCE hModule, LPCSTR lpProcName) {
  if (!lpProcName) return nullptr;
  Registry& r = Registry::Get();
  void* lib = nullptr;
  {
    std::lock_guard<std::mutex> lock(r.mu);
    Module* m = r.Find(hModule);
    if (!m) return nullptr;
    lib = m == r.Program() ? r.self : m->lib;
  }
  return lib ? mfc::detail::LibrarySymbol(lib, lpProcName) : nullptr;
}

HMODULE GetModuleHandle(LPCSTR lpModuleName) {
  Registry& r = Registry::Get();
  std::lock_guard<std::mutex> lock(r.mu);
  if (!lpModuleName) return Registry::Handle(r.Program());
  std::string wanted = Lower(lpModuleName);
  std::string wantedSo = Lower(SharedObjectName(lpModuleName).c_str());
  for (auto& m : r.modules) {
    if (m.get() == r.Program()) continue;
    if (Lower(m->name.c_str()) == wanted || Lower(m->path.c_str()) == wantedSo ||
        (!m->path.empty() && Lower(NameOnly(m->path)) == wantedSo))
      return Registry::Handle(m.get());
  }
  return nullptr;
}

HMODULE GetModuleHandleA(LPCSTR lpModuleName) { return GetModuleHandle(lpModuleName); }

// ---------------------------------------------------------------- the framework's handles
HINSTANCE AfxGetInstanceHandle() {
  Registry& r = Registry::Get();
  std::lock_guard<std::mutex> lock(r.mu);
  return Registry::Handle(r.Program());
}

HINSTANCE AfxGetResourceHandle() {
  Registry& r = Registry::Get();
  std::lock_guard<std::mutex> lock(r.mu);
  return r.resourceHandle ? r.resourceHandle : Registry::Handle(r.Program());
}

void AfxSetResourceHandle(HINSTANCE hInstResource) {
  Registry& r = Registry::Get();
  std::lock_guard<std::mutex> lock(r.mu);
  r.resourceHandle = hInstResource;
}

HINSTANCE AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType) {
  Registry& r = Registry::Get();
  std::lock_guard<std::mutex> lock(r.mu);
  if (lpszName && lpszType) {
    std::string key = KeyOf(lpszType, lpszName);
    for (Module* m : r.SearchOrder())
      if (r.Lookup(m, key, nullptr)) return Registry::Handle(m);
  }
  return r.resourceHandle ? r.resourceHandle : Registry::Handle(r.Program());
}

namespace mfc::base {
std::string ModulePath(HMODULE module) {
  Registry& r = Registry::Get();
  std::lock_guard<std::mutex> lock(r.mu);
  Module* m = module ? r.Find(module) : r.Program();
  if (!m) return {};
  return m->path;
}
}  // namespace mfc::base
