/*
 * Gives the Windows library calls on top of dlopen, dlsym and dlclose. A path containing a slash
 * is first checked as an ELF shared object for this machine, so that a truncated or foreign file
 * is refused with a readable reason before the loader maps it. Failures of the check, the loader
 * and the symbol lookup leave their text in a per-thread string, which must be read on the thread
 * that failed.
 */
#include "wincompat/DynLib.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "wincompat/UserFolders.h"

namespace wincompat {
namespace {
thread_local std::string t_lastError;
// dlerror hands out its message once and then forgets it, so the text is copied here at once.
void Remember() {
  const char* e = dlerror();
  t_lastError = e ? e : "";
}
}  // namespace

// Turns "_Open@12" into "Open": the last '@' is at 5, and the 4 characters after the underscore
// are kept. A name without the leading underscore, or with anything but digits after the last '@',
// comes back unchanged.
std::string UndecorateStdcall(const std::string& name) {
  if (name.size() < 3 || name[0] != '_') return name;
  auto at = name.rfind('@');
  if (at == std::string::npos || at + 1 >= name.size() || at < 2) return name;
  for (std::size_t i = at + 1; i < name.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return name;
  return name.substr(1, at - 1);
}

std::string LastDynLibError() { return t_lastError; }

// Reads the headers through one descriptor and stops at the first thing that does not fit. `why`
// may be null and is written only on failure.
bool CheckSharedObject(const char* path, std::string* why) {
  auto fail = [&](const std::string& text) {
    if (why) *why = text;
    return false;
  };
  if (!path || !*path) return fail("没有路径");
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("无法打开：" + ReadErrnoText(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st{};
  if (::fstat(fd, &st) != 0) return fail("无法读取：" + ReadErrnoText(errno));
  if (!S_ISREG(st.st_mode)) return fail("不是普通文件");
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // A short read counts as a failure, so no header is used half filled.
  auto readAt = [&](void* out, std::size_t n, std::uint64_t offset) {
    return ::pread(fd, out, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n);
  };
  Elf64_Ehdr eh{};
  if (size < sizeof eh || !readAt(&eh, sizeof eh, 0) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0)
    return fail("不是 ELF 文件");
  if (eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB)
    return fail("不是 64 位小端 ELF 文件");
  if (eh.e_type != ET_DYN) return fail("不是共享库（ELF 类型 " + std::to_string(eh.e_type) + "）");
#if defined(__x86_64__)
  constexpr unsigned kMachine = EM_X86_64;
#elif defined(__aarch64__)
  constexpr unsigned kMachine = EM_AARCH64;
#endif
  if (eh.e_machine != kMachine) return fail("是为其他机器构建的（ELF 机器 " + std::to_string(eh.e_machine) + "）");
  const std::uint64_t table = static_cast<std::uint64_t>(eh.e_phnum) * sizeof(Elf64_Phdr);
  // The offset is compared with the size first, so the subtraction cannot wrap. With 1000 bytes,
  // an offset of 64 and 2 headers of 56 bytes, 112 fits in the remaining 936.
  if (eh.e_phnum == 0 || eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phoff > size || table > size - eh.e_phoff)
    return fail("不完整或已损坏：程序头超出文件的 " + std::to_string(size) + " 字节");
  std::vector<Elf64_Phdr> ph(eh.e_phnum);
  if (!readAt(ph.data(), table, eh.e_phoff)) return fail("无法读取：程序头");
  // What the loader maps must be there: a mapping past the end of the file
  // faults (SIGBUS) at the first touch.
  for (const Elf64_Phdr& p : ph) {
    if (p.p_filesz == 0) continue;
    // Written as a subtraction because offset plus length could overflow. In a file of 10000
    // bytes, a segment of 8192 at 4096 is refused: only 5904 bytes are left.
    if (p.p_offset > size || p.p_filesz > size - p.p_offset)
      return fail("不完整：一个段结束于第 " + std::to_string(p.p_offset + p.p_filesz) + " 字节，文件只有 " +
                  std::to_string(size) + " 字节");
  }
  return true;
}

namespace {
// The shared-object check before dlopen for a path; a bare name is the
// loader's to search for.
bool Checked(const char* path) {
  // dlopen searches the library path only for a name without a slash, so there is no file to check
  // here yet.
  if (std::strchr(path, '/') == nullptr) return true;
  std::string why;
  if (CheckSharedObject(path, &why)) return true;
  t_lastError = path + std::string(": ") + why;
  return false;
}
}  // namespace

HMODULE LoadLibraryKeep(const char* path) {
  if (!path || !*path) return nullptr;
  if (!Checked(path)) return nullptr;
  dlerror();
  // RTLD_NODELETE keeps the library mapped even after its handle is closed, so code and data
  // pointers into it stay valid; LoadLibraryA leaves it out.
  void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!h) Remember();
  return h;
}

}  // namespace wincompat

HMODULE LoadLibraryA(const char* path) {
  if (!path || !*path) return nullptr;
  if (!wincompat::Checked(path)) return nullptr;
  dlerror();
  void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!h) wincompat::Remember();
  return h;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) return nullptr;
  // Clears an older message, so that what Remember stores belongs to this lookup.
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
