#include "mfc/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "base_internal.h"
#include "mfc/afxfile.h"
#include "wincompat/Sys.h"
#include "wincompat/WriteTarget.h"

namespace {

// A profile file larger than this is not read (nor rewritten): it cannot be
// one of ours, and reading it whole would take unbounded memory.
constexpr off_t kMaxFileBytes = 16 << 20;

// A call is one pass over the file's bytes: no structure is built per line,
// so the time and memory of a call are a small multiple of the file's size
// (the bytes read, and for a write the bytes written).
enum class Kind { kBlank, kComment, kHeader, kEntry, kOther };

struct Line {
  std::size_t begin = 0;    // its first byte
  std::size_t textEnd = 0;  // the end of its text (before "\r\n" or "\n")
  std::size_t end = 0;      // after its line end ("" for an unended last line)
  Kind kind = Kind::kOther;
  std::string_view name;   // section or key, trimmed
  std::string_view value;  // entries: the value, trimmed
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Names compare as CString::CompareNoCase compares them (a name read from
// the file ends at a NUL, as a C string would), and a name asked for is
// trimmed as one read from the file is.
bool SameName(std::string_view a, std::string_view b) {
  std::size_t nul = a.find('\0');
  if (nul != std::string_view::npos) a = a.substr(0, nul);
  b = Trim(b);
  const char* p = a.data();
  const char* pe = p + a.size();
  const char* q = b.data();
  const char* qe = q + b.size();
  auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  while (p < pe && q < qe) {
    int kp = mfc::GbkCharSize(p, pe), kq = mfc::GbkCharSize(q, qe);
    if (kp != kq) return false;
    if (kp == 1 ? fold(*p) != fold(*q) : (p[0] != q[0] || p[1] != q[1])) return false;
    p += kp;
    q += kq;
  }
  return p == pe && q == qe;
}

// The byte index of the first c that is a character of its own, or npos.
std::size_t FindChar(std::string_view s, char c, std::size_t from = 0) {
  // A byte below 0x40 is never part of a double-byte character.
  if (static_cast<unsigned char>(c) < 0x40) return s.find(c, from);
  const char* b = s.data();
  const char* e = b + s.size();
  for (const char* q = b; q < e;) {
    int k = mfc::GbkCharSize(q, e);
    if (k == 1 && *q == c && static_cast<std::size_t>(q - b) >= from) return static_cast<std::size_t>(q - b);
    q += k;
  }
  return std::string_view::npos;
}

void Classify(std::string_view text, Line* l) {
  l->name = {};
  l->value = {};
  // Blank lines and comments are told by their first character that is no
  // space; only the others are trimmed.
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  if (first == text.size()) {
    l->kind = Kind::kBlank;
    return;
  }
  if (text[first] == ';') {
    l->kind = Kind::kComment;
    return;
  }
  std::string_view t = Trim(text.substr(first));
  if (t[0] == '[') {
    std::size_t close = FindChar(t, ']', 1);
    if (close == std::string_view::npos) {
      l->kind = Kind::kOther;
    } else {
      l->kind = Kind::kHeader;
      l->name = Trim(t.substr(1, close - 1));
    }
  } else {
    std::size_t eq = FindChar(t, '=');
    if (eq == std::string_view::npos) {
      l->kind = Kind::kOther;
    } else {
      l->kind = Kind::kEntry;
      l->name = Trim(t.substr(0, eq));
      l->value = Trim(t.substr(eq + 1));
    }
  }
}

// The first '\n' from p on, or e. Most lines are short: their first bytes
// are looked at before memchr is called for the rest.
const char* LineEnd(const char* p, const char* e) {
  const char* quick = e - p > 16 ? p + 16 : e;
  const char* nl = p;
  while (nl < quick && *nl != '\n') ++nl;
  if (nl == quick && quick < e) {
    const void* found = std::memchr(quick, '\n', static_cast<std::size_t>(e - quick));
    nl = found ? static_cast<const char*>(found) : e;
  }
  return nl;
}

// The lines of a file's bytes in order, from a byte that starts a line.
class Lines {
 public:
  explicit Lines(std::string_view bytes, std::size_t from = 0) : bytes_(bytes), pos_(from) {}
  bool Next(Line* l) {
    if (pos_ >= bytes_.size()) return false;
    const char* b = bytes_.data();
    const char* e = b + bytes_.size();
    const char* nl = LineEnd(b + pos_, e);
    l->begin = pos_;
    if (nl == e) {
      l->textEnd = l->end = bytes_.size();
    } else {
      const std::size_t at = static_cast<std::size_t>(nl - b);
      l->end = at + 1;
      l->textEnd = at > pos_ && b[at - 1] == '\r' ? at - 1 : at;
    }
    pos_ = l->end;
    Classify(bytes_.substr(l->begin, l->textEnd - l->begin), l);
    return true;
  }
  // Passes over the lines that cannot be a header (their first character
  // that is no space is not '['); false at the end.
  bool SkipToHeader() {
    const char* b = bytes_.data();
    const char* e = b + bytes_.size();
    while (pos_ < bytes_.size()) {
      if (b[pos_] == '\n') {  // an empty line
        ++pos_;
        continue;
      }
      if (b[pos_] == '\r' && pos_ + 1 < bytes_.size() && b[pos_ + 1] == '\n') {
        pos_ += 2;
        continue;
      }
      const char* p = b + pos_;
      while (p < e && IsBlank(*p)) ++p;
      if (p < e && *p == '[') return true;
      const char* nl = LineEnd(p, e);
      pos_ = nl == e ? bytes_.size() : static_cast<std::size_t>(nl - b) + 1;
    }
    return false;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_;
};

// The first section of a name: its header and where it ends.
struct Section {
  bool found = false;
  Line header;
  std::size_t end = 0;  // the next header's first byte, or the file's end
};

// Finds the section and calls each(line) for every line inside it (after
// the header, up to the next header); each returns false to stop early, in
// which case the section's end is not known.
template <class Each>
Section WalkSection(std::string_view bytes, std::string_view name, Each&& each) {
  Section s;
  Lines lines(bytes);
  Line l;
  while (!s.found && lines.SkipToHeader() && lines.Next(&l)) s.found = l.kind == Kind::kHeader && SameName(l.name, name);
  if (!s.found) return s;
  s.header = l;
  s.end = bytes.size();
  while (lines.Next(&l)) {
    if (l.kind == Kind::kHeader) {
      s.end = l.begin;
      break;
    }
    if (!each(l)) break;
  }
  return s;
}

// The line end that new lines take: the first line's ("\r\n" in a file
// without one).
std::string_view FileEol(std::string_view bytes) {
  std::size_t nl = bytes.find('\n');
  if (nl == std::string_view::npos) return "\r\n";
  return nl > 0 && bytes[nl - 1] == '\r' ? "\r\n" : "\n";
}

// Whether the last line has no line end (it gets one before anything is
// added after it).
bool Unended(std::string_view bytes) { return !bytes.empty() && bytes.back() != '\n'; }

// The kind of the file's last line.
Kind LastLineKind(std::string_view bytes) {
  std::size_t start = bytes.size() >= 2 ? bytes.rfind('\n', bytes.size() - 2) : std::string_view::npos;
  start = start == std::string_view::npos ? 0 : start + 1;
  Line l;
  Lines(bytes, start).Next(&l);
  return l.kind;
}

// The file with a new section at its end: a blank line before it unless
// the last line is blank.
void AppendSection(std::string_view bytes, std::string_view name, std::string_view eol, std::string* out) {
  out->assign(bytes);
  if (Unended(bytes)) out->append(eol);
  if (!bytes.empty() && LastLineKind(bytes) != Kind::kBlank) out->append(eol);
  out->append("[").append(name).append("]").append(eol);
}

// ---- reading and writing whole files ----
// A path that is not a regular file (a FIFO, a device, a folder) is refused
// without waiting: it is opened without blocking and checked before a byte
// is read. A missing file, or one that cannot be read, reads as empty.
std::string Load(const char* file) {
  std::string bytes;
  int error = 0;
  if (file && *file) wincompat::ReadRegularFile(mfc::base::NativePath(file), kMaxFileBytes, &bytes, &error);
  return bytes;
}

// The lock file is never reached through a symbolic link: a link planted
// there (dangling or not) fails the write, and what it points at is neither
// made nor opened.
class WriterLock {
 public:
  explicit WriterLock(const std::string& path) {
    fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        error_ = errno;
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
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

// Reads the file, makes its new bytes and replaces it, under the writers'
// lock. change(bytes, out) returns false when it refuses; an unchanged file
// is not rewritten.
using Change = std::function<bool(std::string_view, std::string*)>;
BOOL Modify(const char* file, const Change& change) {
  if (!file || !*file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The file a write through links goes to, and its lock: the lock is
  // taken once the file is known to be a regular one or none, so a path
  // that holds anything else is refused without one.
  std::string path;
  if (int error = 0; !wincompat::FileToWrite(mfc::base::NativePath(file), &path, &error)) {
    SetLastError(mfc::base::ErrorOfErrno(error));
    return FALSE;
  }
  WriterLock lock(path);
  if (!lock.held()) {
    SetLastError(lock.error() == ENOENT || lock.error() == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::string bytes;
  int error = 0;
  const wincompat::FileRead read = wincompat::ReadRegularFile(path, kMaxFileBytes, &bytes, &error);
  const bool exists = read != wincompat::FileRead::kFailed || error != ENOENT;
  if (read == wincompat::FileRead::kTooLarge) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return FALSE;
  }
  if (read == wincompat::FileRead::kNotRegular) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (read == wincompat::FileRead::kFailed && exists) {
    SetLastError(mfc::base::ErrorOfErrno(error));
    return FALSE;
  }
  std::string out;
  out.reserve(bytes.size() + 1024);  // the new bytes in one block
  if (!change(bytes, &out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (exists && out == bytes) return TRUE;
  // A file the readers would not read is never made: every setting in it
  // would be lost.
  if (out.size() > static_cast<std::size_t>(kMaxFileBytes)) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return FALSE;
  }
  if (!mfc::base::ReplaceFileBytes(path, out, &error)) {
    SetLastError(mfc::base::ErrorOfErrno(error));
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// The file without the first section of that name.
void DeleteSection(std::string_view bytes, std::string_view name, std::string* out) {
  Section s = WalkSection(bytes, name, [](const Line&) { return true; });
  out->assign(bytes.substr(0, s.found ? s.header.begin : bytes.size()));
  if (s.found) out->append(bytes.substr(s.end));
}

// Names are written as the reader sees them, without the blanks around them;
// a name that would not read back as itself is refused, and so is any text
// with a line break (it would start a line of its own).
bool HasBreak(const char* s) { return s && (std::strchr(s, '\r') || std::strchr(s, '\n')); }

// Whether the name's last byte is a double-byte lead standing alone: in the
// file the byte after it would become its trail byte.
bool EndsInLoneLead(std::string_view s) {
  const char* b = s.data();
  const char* e = b + s.size();
  for (const char* q = b; q < e;) {
    int k = mfc::GbkCharSize(q, e);
    if (k == 1 && q + 1 == e) return mfc::IsGbkLead(static_cast<unsigned char>(*q));
    q += k;
  }
  return false;
}

// A section's header "[name]" reads back as that name unless the name holds
// a ']' of its own (the header would end there) or ends in a lone lead byte
// (it would take the closing ']' as its trail byte and the line would be no
// header).
bool SectionName(const char* s, std::string_view* name) {
  if (!s || HasBreak(s)) return false;
  *name = Trim(s);
  return FindChar(*name, ']') == std::string_view::npos && !EndsInLoneLead(*name);
}

// An entry "key=value" reads back as that key unless the key holds an '='
// (the key would end there) or starts with ';' (a comment) or '[' (a header,
// or a line that is none: a key "[B]" would hide the real section B).
bool IsKey(std::string_view key) {
  return key.find('=') == std::string_view::npos && (key.empty() || (key[0] != ';' && key[0] != '['));
}

bool KeyName(const char* s, std::string_view* name) {
  if (!s || HasBreak(s)) return false;
  *name = Trim(s);
  return IsKey(*name);
}

// A section list's string reads back as an entry when it has an '=' after a
// key that reads back; any other line would stay beside the new entries on
// every later write.
bool IsEntry(const char* s) {
  if (HasBreak(s)) return false;
  std::string_view e(s);
  std::size_t eq = e.find('=');
  return eq != std::string_view::npos && IsKey(Trim(e.substr(0, eq)));
}

// The longest prefix of s that fits in room bytes without cutting a
// double-byte character.
std::size_t FitLength(std::string_view s, std::size_t room) {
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

DWORD CopyValue(std::string_view s, LPSTR buf, DWORD nSize) {
  if (!buf || nSize == 0) return 0;
  std::size_t n = FitLength(s, nSize - 1);
  if (n) std::memcpy(buf, s.data(), n);  // an empty view may have no data
  buf[n] = '\0';
  return static_cast<DWORD>(n);
}

// A list of strings written into the caller's buffer as they come: a run of
// NUL-ended strings and one more NUL. When one does not fit it is cut, the
// buffer ends in two NULs (when the strings so far fill it, the last of their
// NULs is the first of them) and the rest is not wanted.
class ListOut {
 public:
  ListOut(LPSTR buf, DWORD size) : buf_(buf), size_(size) {
    if (!buf_ || size_ == 0) {
      full_ = true;
    } else if (size_ == 1) {
      buf_[0] = '\0';
      full_ = true;
    }
  }
  // False once the buffer is full.
  bool Add(std::string_view item) {
    if (full_) return false;
    if (pos_ + item.size() + 2 > size_) {
      full_ = true;
      result_ = size_ - 2;
      if (pos_ + 2 > size_) {
        buf_[size_ - 1] = '\0';
        return false;
      }
      std::size_t n = FitLength(item, size_ - 2 - pos_);
      if (n) std::memcpy(buf_ + pos_, item.data(), n);
      std::memset(buf_ + pos_ + n, 0, size_ - pos_ - n);
      return false;
    }
    if (!item.empty()) std::memcpy(buf_ + pos_, item.data(), item.size());
    buf_[pos_ + item.size()] = '\0';
    pos_ += item.size() + 1;
    return true;
  }
  DWORD Finish() {
    if (full_) return static_cast<DWORD>(result_);
    buf_[pos_] = '\0';
    if (pos_ == 0) buf_[1] = '\0';
    return static_cast<DWORD>(pos_);
  }
  // An empty list (what a failed read answers).
  static DWORD Empty(LPSTR buf, DWORD size) { return ListOut(buf, size).Finish(); }

 private:
  LPSTR buf_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::size_t result_ = 0;
  bool full_ = false;
};

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

// The value of a key, false when the section or the key is missing.
bool ReadValue(const char* section, const char* key, const char* file, std::string* value) {
  if (!section || !key || !file) return false;
  std::string bytes = Load(file);
  bool found = false;
  WalkSection(bytes, section, [&](const Line& l) {
    if (l.kind != Kind::kEntry || !SameName(l.name, key)) return true;
    value->assign(Unquote(l.value));
    found = true;
    return false;
  });
  return found;
}

// The default without its trailing spaces, cut like a value.
DWORD CopyDefault(LPCSTR def, LPSTR buf, DWORD nSize) {
  std::string_view d = def ? std::string_view(def) : std::string_view();
  while (!d.empty() && d.back() == ' ') d.remove_suffix(1);
  return CopyValue(d, buf, nSize);
}

}  // namespace

// No exception leaves these calls: a failure (memory for the file's bytes)
// answers as a missing file does for a read, and FALSE with
// ERROR_NOT_ENOUGH_MEMORY for a write.

DWORD GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                              DWORD nSize, LPCSTR lpFileName) {
  try {
    if (!lpAppName) {
      std::string bytes = Load(lpFileName);
      ListOut list(lpReturnedString, nSize);
      Lines lines(bytes);
      Line l;
      while (lines.SkipToHeader() && lines.Next(&l))
        if (l.kind == Kind::kHeader && !list.Add(l.name)) break;
      return list.Finish();
    }
    if (!lpKeyName) {
      std::string bytes = Load(lpFileName);
      ListOut list(lpReturnedString, nSize);
      WalkSection(bytes, lpAppName, [&](const Line& l) { return l.kind != Kind::kEntry || list.Add(l.name); });
      return list.Finish();
    }
    std::string value;
    if (ReadValue(lpAppName, lpKeyName, lpFileName, &value)) return CopyValue(value, lpReturnedString, nSize);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    if (!lpAppName || !lpKeyName) return ListOut::Empty(lpReturnedString, nSize);
  }
  return CopyDefault(lpDefault, lpReturnedString, nSize);
}

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName) {
  return GetPrivateProfileString(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, lpFileName);
}

UINT GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  std::string value;
  try {
    if (!ReadValue(lpAppName, lpKeyName, lpFileName, &value)) return static_cast<UINT>(nDefault);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return static_cast<UINT>(nDefault);
  }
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
  std::string_view section, keyName;
  if (!SectionName(lpAppName, &section) || (lpKeyName && !KeyName(lpKeyName, &keyName)) || HasBreak(lpString)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    return Modify(lpFileName, [&](std::string_view bytes, std::string* out) {
      if (!lpKeyName) {  // delete the section
        DeleteSection(bytes, section, out);
        return true;
      }
      Line key;
      bool found = false;
      std::size_t afterLastEntry = 0;
      Section s = WalkSection(bytes, section, [&](const Line& l) {
        if (l.kind != Kind::kEntry) return true;
        afterLastEntry = l.end;
        if (SameName(l.name, keyName)) {
          key = l;
          found = true;
        }
        return !found;  // the first of equal keys
      });
      if (!lpString) {  // delete the key
        out->assign(bytes.substr(0, found ? key.begin : bytes.size()));
        if (found) out->append(bytes.substr(key.end));
        return true;
      }
      if (found) {  // the value changes in place; the line keeps its end
        std::string text = std::string(key.name) + "=" + lpString;
        out->assign(bytes.substr(0, key.begin));
        out->append(text);
        out->append(bytes.substr(key.textEnd));
        return true;
      }
      const std::string_view eol = FileEol(bytes);
      const std::string line = std::string(keyName) + "=" + lpString;
      if (!s.found) {
        AppendSection(bytes, section, eol, out);
        out->append(line).append(eol);
        return true;
      }
      // After the section's last entry (or its header); the file's last
      // line gets its end first.
      const std::size_t at = afterLastEntry ? afterLastEntry : s.header.end;
      const std::string_view fix = Unended(bytes) ? eol : std::string_view();
      out->assign(bytes.substr(0, at));
      if (at == bytes.size()) out->append(fix);
      out->append(line).append(eol);
      out->append(bytes.substr(at));
      if (at != bytes.size()) out->append(fix);
      return true;
    });
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  return WritePrivateProfileString(lpAppName, lpKeyName, lpString, lpFileName);
}

DWORD GetPrivateProfileSection(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  try {
    ListOut list(lpReturnedString, nSize);
    if (lpAppName && lpFileName) {
      std::string bytes = Load(lpFileName);
      std::string entry;
      WalkSection(bytes, lpAppName, [&](const Line& l) {
        if (l.kind != Kind::kEntry) return true;
        entry.assign(l.name).append("=").append(l.value);
        return list.Add(entry);
      });
    }
    return list.Finish();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return ListOut::Empty(lpReturnedString, nSize);
  }
}

DWORD GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  return GetPrivateProfileSection(lpAppName, lpReturnedString, nSize, lpFileName);
}

BOOL WritePrivateProfileSection(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
  std::string_view section;
  if (!SectionName(lpAppName, &section)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (lpString) {
    for (const char* p = lpString; *p; p += std::strlen(p) + 1) {
      if (!IsEntry(p)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
    }
  }
  try {
    return Modify(lpFileName, [&](std::string_view bytes, std::string* out) {
      if (!lpString) {
        DeleteSection(bytes, section, out);
        return true;
      }
      const std::string_view eol = FileEol(bytes);
      auto putEntries = [&] {
        for (const char* p = lpString; *p; p += std::strlen(p) + 1) out->append(p).append(eol);
      };
      std::size_t firstEntry = std::string_view::npos;
      Section s = WalkSection(bytes, section, [&](const Line& l) {
        if (l.kind == Kind::kEntry && firstEntry == std::string_view::npos) firstEntry = l.begin;
        return true;
      });
      if (!s.found) {
        AppendSection(bytes, section, eol, out);
        putEntries();
        return true;
      }
      // The new entries take the place of the first old one; comments and
      // other lines of the section stay. The file's last line gets its end
      // before anything follows it, unless it is an entry that goes.
      const bool any = *lpString != '\0';
      const std::size_t at = firstEntry != std::string_view::npos ? firstEntry : s.header.end;
      out->assign(bytes.substr(0, at));
      if (any && at == bytes.size() && Unended(bytes)) out->append(eol);
      putEntries();
      bool lastGoes = false;
      Lines rest(bytes.substr(0, s.end), at);
      Line l;
      while (rest.Next(&l)) {
        const bool entry = l.kind == Kind::kEntry;
        if (!entry) out->append(bytes.substr(l.begin, l.end - l.begin));
        lastGoes = entry && l.end == bytes.size();
      }
      out->append(bytes.substr(s.end));
      if (any && at != bytes.size() && Unended(bytes) && !lastGoes) out->append(eol);
      return true;
    });
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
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
