#include "mfc/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base_internal.h"
#include "mfc/afxfile.h"

namespace {

// A profile file larger than this is not read (nor rewritten): it cannot be
// one of ours, and reading it whole would take unbounded memory.
constexpr off_t kMaxFileBytes = 16 << 20;

enum class Kind { kBlank, kComment, kHeader, kEntry, kOther };

struct Line {
  std::string text;  // without its line end
  std::string eol;   // "\r\n", "\n" or "" (the last line)
  Kind kind = Kind::kOther;
  std::string name;   // section or key, trimmed
  std::string value;  // entries: the value, trimmed
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool SameName(const std::string& a, const char* b) { return CString(a.c_str()).CompareNoCase(b) == 0; }

// The byte index of the first c that is a character of its own, or npos.
std::size_t FindChar(const std::string& s, char c, std::size_t from = 0) {
  const char* b = s.data();
  const char* e = b + s.size();
  for (const char* q = b; q < e;) {
    int k = mfc::GbkCharSize(q, e);
    if (k == 1 && *q == c && static_cast<std::size_t>(q - b) >= from) return static_cast<std::size_t>(q - b);
    q += k;
  }
  return std::string::npos;
}

void Classify(Line& l) {
  std::string t = Trim(l.text);
  l.name.clear();
  l.value.clear();
  if (t.empty()) {
    l.kind = Kind::kBlank;
  } else if (t[0] == ';') {
    l.kind = Kind::kComment;
  } else if (t[0] == '[') {
    std::size_t close = FindChar(t, ']', 1);
    if (close == std::string::npos) {
      l.kind = Kind::kOther;
    } else {
      l.kind = Kind::kHeader;
      l.name = Trim(t.substr(1, close - 1));
    }
  } else {
    std::size_t eq = FindChar(t, '=');
    if (eq == std::string::npos) {
      l.kind = Kind::kOther;
    } else {
      l.kind = Kind::kEntry;
      l.name = Trim(t.substr(0, eq));
      l.value = Trim(t.substr(eq + 1));
    }
  }
}

Line MakeLine(std::string text, const std::string& eol) {
  Line l;
  l.text = std::move(text);
  l.eol = eol;
  Classify(l);
  return l;
}

struct Document {
  std::vector<Line> lines;

  static Document Parse(const std::string& bytes) {
    Document d;
    std::size_t start = 0;
    while (start < bytes.size()) {
      std::size_t nl = bytes.find('\n', start);
      Line l;
      if (nl == std::string::npos) {
        l.text = bytes.substr(start);
        start = bytes.size();
      } else {
        std::size_t end = nl;
        l.eol = "\n";
        if (end > start && bytes[end - 1] == '\r') {
          --end;
          l.eol = "\r\n";
        }
        l.text = bytes.substr(start, end - start);
        start = nl + 1;
      }
      Classify(l);
      d.lines.push_back(std::move(l));
    }
    return d;
  }

  std::string Serialize() const {
    std::string out;
    for (const Line& l : lines) out += l.text + l.eol;
    return out;
  }

  int Size() const { return static_cast<int>(lines.size()); }

  int FindSection(const char* name) const {
    for (int i = 0; i < Size(); ++i)
      if (lines[i].kind == Kind::kHeader && SameName(lines[i].name, name)) return i;
    return -1;
  }
  int SectionEnd(int header) const {
    for (int i = header + 1; i < Size(); ++i)
      if (lines[i].kind == Kind::kHeader) return i;
    return Size();
  }
  int FindKey(int header, const char* key) const {
    for (int i = header + 1, end = SectionEnd(header); i < end; ++i)
      if (lines[i].kind == Kind::kEntry && SameName(lines[i].name, key)) return i;
    return -1;
  }
  int LastEntry(int header) const {
    int last = header;
    for (int i = header + 1, end = SectionEnd(header); i < end; ++i)
      if (lines[i].kind == Kind::kEntry) last = i;
    return last;
  }

  // New lines end as the file's lines do ("\r\n" in a new file); the last
  // line gets its end before anything is added after it.
  std::string Eol() const {
    for (const Line& l : lines)
      if (!l.eol.empty()) return l.eol;
    return "\r\n";
  }
  void EndLastLine(const std::string& eol) {
    if (!lines.empty() && lines.back().eol.empty()) lines.back().eol = eol;
  }
  void Insert(int at, std::string text) {
    std::string eol = Eol();
    EndLastLine(eol);
    lines.insert(lines.begin() + at, MakeLine(std::move(text), eol));
  }
  void AppendSection(const char* name) {
    std::string eol = Eol();
    EndLastLine(eol);
    if (!lines.empty() && lines.back().kind != Kind::kBlank) lines.push_back(MakeLine("", eol));
    lines.push_back(MakeLine(std::string("[") + name + "]", eol));
  }
};

// ---- reading and writing whole files ----
bool ReadFile(const std::string& path, std::string* out, bool* exists) {
  out->clear();
  if (exists) *exists = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;  // a missing file reads as empty
  if (exists) *exists = true;
  struct stat st{};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileBytes;
  if (ok) {
    out->resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < out->size()) {
      ssize_t n = ::read(fd, out->data() + got, out->size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    out->resize(got);
  }
  ::close(fd);
  if (!ok) out->clear();
  return ok;
}

Document Load(const char* file) {
  std::string bytes;
  if (file && *file) ReadFile(mfc::base::NativePath(file), &bytes, nullptr);
  return Document::Parse(bytes);
}

class WriterLock {
 public:
  explicit WriterLock(const std::string& path) {
    fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~WriterLock() {
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_UN);
      ::close(fd_);
    }
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

bool ReplaceFile(const std::string& path, const std::string& bytes) {
  static std::atomic<unsigned> counter{0};
  std::string tmp = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat old{};
  if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

// Reads, changes and replaces the file under the writers' lock. change
// returns false when it refuses; an unchanged document is not rewritten.
BOOL Modify(const char* file, const std::function<bool(Document&)>& change) {
  if (!file || !*file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = mfc::base::NativePath(file);
  WriterLock lock(path);
  if (!lock.held()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  std::string bytes;
  bool exists = false;
  if (!ReadFile(path, &bytes, &exists)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  Document d = Document::Parse(bytes);
  if (!change(d)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string out = d.Serialize();
  if (exists && out == bytes) return TRUE;
  if (!ReplaceFile(path, out)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Names and values that would change the file's structure are refused: a
// line break would start a line of its own, an '=' in a key or a ']' in a
// section name would read back as something else.
bool HasBreak(const char* s) { return s && (std::strchr(s, '\r') || std::strchr(s, '\n')); }
bool SafeSection(const char* s) { return !HasBreak(s) && FindChar(s, ']') == std::string::npos; }
bool SafeKey(const char* s) { return !HasBreak(s) && FindChar(s, '=') == std::string::npos; }

// The longest prefix of s that fits in room bytes without cutting a
// double-byte character.
std::size_t FitLength(const std::string& s, std::size_t room) {
  if (s.size() <= room) return s.size();
  std::size_t n = 0;
  const char* b = s.data();
  const char* e = b + s.size();
  while (n < s.size()) {
    std::size_t k = static_cast<std::size_t>(mfc::GbkCharSize(b + n, e));
    if (n + k > room) break;
    n += k;
  }
  return n;
}

DWORD CopyValue(const std::string& s, LPSTR buf, DWORD nSize) {
  if (!buf || nSize == 0) return 0;
  std::size_t n = FitLength(s, nSize - 1);
  std::memcpy(buf, s.data(), n);
  buf[n] = '\0';
  return static_cast<DWORD>(n);
}

DWORD CopyList(const std::vector<std::string>& items, LPSTR buf, DWORD nSize) {
  if (!buf || nSize == 0) return 0;
  if (nSize == 1) {
    buf[0] = '\0';
    return 0;
  }
  std::size_t pos = 0;
  for (const std::string& item : items) {
    if (pos + item.size() + 2 > nSize) {
      // The last string is cut and the buffer ends in two NULs (when the
      // strings so far fill it, the last of their NULs is the first of them).
      if (pos + 2 > nSize) {
        buf[nSize - 1] = '\0';
        return nSize - 2;
      }
      std::size_t n = FitLength(item, nSize - 2 - pos);
      std::memcpy(buf + pos, item.data(), n);
      std::memset(buf + pos + n, 0, nSize - pos - n);
      return nSize - 2;
    }
    std::memcpy(buf + pos, item.c_str(), item.size() + 1);
    pos += item.size() + 1;
  }
  buf[pos] = '\0';
  if (pos == 0 && nSize > 1) buf[1] = '\0';
  return static_cast<DWORD>(pos);
}

std::string Unquote(const std::string& v) {
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

// The value of a key, false when the section or the key is missing.
bool ReadValue(const char* section, const char* key, const char* file, std::string* value) {
  if (!section || !key || !file) return false;
  Document d = Load(file);
  int h = d.FindSection(section);
  if (h < 0) return false;
  int k = d.FindKey(h, key);
  if (k < 0) return false;
  *value = Unquote(d.lines[k].value);
  return true;
}

}  // namespace

DWORD GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                              DWORD nSize, LPCSTR lpFileName) {
  if (!lpAppName) {
    Document d = Load(lpFileName);
    std::vector<std::string> names;
    for (const Line& l : d.lines)
      if (l.kind == Kind::kHeader) names.push_back(l.name);
    return CopyList(names, lpReturnedString, nSize);
  }
  if (!lpKeyName) {
    Document d = Load(lpFileName);
    std::vector<std::string> keys;
    int h = d.FindSection(lpAppName);
    if (h >= 0)
      for (int i = h + 1, end = d.SectionEnd(h); i < end; ++i)
        if (d.lines[i].kind == Kind::kEntry) keys.push_back(d.lines[i].name);
    return CopyList(keys, lpReturnedString, nSize);
  }
  std::string value;
  if (ReadValue(lpAppName, lpKeyName, lpFileName, &value)) return CopyValue(value, lpReturnedString, nSize);
  std::string def = lpDefault ? lpDefault : "";
  while (!def.empty() && def.back() == ' ') def.pop_back();
  return CopyValue(def, lpReturnedString, nSize);
}

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName) {
  return GetPrivateProfileString(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, lpFileName);
}

UINT GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  std::string value;
  if (!ReadValue(lpAppName, lpKeyName, lpFileName, &value)) return static_cast<UINT>(nDefault);
  std::size_t i = 0;
  while (i < value.size() && IsBlank(value[i])) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  UINT n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) n = n * 10u + static_cast<UINT>(value[i] - '0');
  return negative ? 0u - n : n;
}

UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  return GetPrivateProfileInt(lpAppName, lpKeyName, nDefault, lpFileName);
}

BOOL WritePrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  if (!lpAppName || !SafeSection(lpAppName) || (lpKeyName && !SafeKey(lpKeyName)) || HasBreak(lpString)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Modify(lpFileName, [&](Document& d) {
    int h = d.FindSection(lpAppName);
    if (!lpKeyName) {  // delete the section
      if (h >= 0) d.lines.erase(d.lines.begin() + h, d.lines.begin() + d.SectionEnd(h));
      return true;
    }
    int k = h >= 0 ? d.FindKey(h, lpKeyName) : -1;
    if (!lpString) {  // delete the key
      if (k >= 0) d.lines.erase(d.lines.begin() + k);
      return true;
    }
    if (k >= 0) {
      Line& l = d.lines[k];
      std::string text = l.name + "=" + lpString;
      if (text != l.text) {
        l.text = text;
        Classify(l);
      }
      return true;
    }
    if (h < 0) {
      d.AppendSection(lpAppName);
      h = d.Size() - 1;
    }
    d.Insert(d.LastEntry(h) + 1, std::string(lpKeyName) + "=" + lpString);
    return true;
  });
}

BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  return WritePrivateProfileString(lpAppName, lpKeyName, lpString, lpFileName);
}

DWORD GetPrivateProfileSection(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  std::vector<std::string> entries;
  if (lpAppName && lpFileName) {
    Document d = Load(lpFileName);
    int h = d.FindSection(lpAppName);
    if (h >= 0)
      for (int i = h + 1, end = d.SectionEnd(h); i < end; ++i)
        if (d.lines[i].kind == Kind::kEntry) entries.push_back(d.lines[i].name + "=" + d.lines[i].value);
  }
  return CopyList(entries, lpReturnedString, nSize);
}

DWORD GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  return GetPrivateProfileSection(lpAppName, lpReturnedString, nSize, lpFileName);
}

BOOL WritePrivateProfileSection(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
  if (!lpAppName || !SafeSection(lpAppName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::string> entries;
  if (lpString) {
    for (const char* p = lpString; *p; p += std::strlen(p) + 1) {
      if (HasBreak(p)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      entries.emplace_back(p);
    }
  }
  return Modify(lpFileName, [&](Document& d) {
    int h = d.FindSection(lpAppName);
    if (!lpString) {
      if (h >= 0) d.lines.erase(d.lines.begin() + h, d.lines.begin() + d.SectionEnd(h));
      return true;
    }
    if (h < 0) {
      d.AppendSection(lpAppName);
      h = d.Size() - 1;
    }
    // The new entries take the place of the first old one; comments and
    // other lines of the section stay.
    int at = -1;
    for (int i = d.SectionEnd(h) - 1; i > h; --i) {
      if (d.lines[i].kind == Kind::kEntry) {
        d.lines.erase(d.lines.begin() + i);
        at = i;
      }
    }
    if (at < 0) at = h + 1;
    for (const std::string& e : entries) d.Insert(at++, e);
    return true;
  });
}

BOOL WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
  return WritePrivateProfileSection(lpAppName, lpString, lpFileName);
}

DWORD GetPrivateProfileSectionNames(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName) {
  return GetPrivateProfileString(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
}

DWORD GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName) {
  return GetPrivateProfileSectionNames(lpszReturnBuffer, nSize, lpFileName);
}
