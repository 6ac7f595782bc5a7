/*
 * Turns a resource source into C++ text that defines a resource table. CompileFile reads the
 * source, Compile runs a Compiler over its lines, and GenerateSource prints the collected
 * resources as byte arrays with a table pointing at them; temporary files are renamed into place
 * last. The helpers report failure by returning false with a reason in *why, to which Compiler
 * adds the line number. A Compiler carries its duplicate map and icon image counter from statement
 * to statement, so one instance serves one source.
 */
#include "rescomp.h"

#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include "wincompat/Codepage.h"

namespace localpack {
namespace {

// 16 MiB, applied by ReadWhole to the resource source as well as to the files it names; a file of
// exactly this size still passes.
constexpr std::size_t kMaxFile = std::size_t{16} << 20;
// Also the largest number that fits the 16-bit id field SplitIco writes into a group directory.
constexpr unsigned kMaxId = 65535;

std::string LineError(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

const char* KindName(Kind k) {
  switch (k) {
    case Kind::kString: return "string";
    case Kind::kMenu: return "menu";
    case Kind::kDialog: return "dialog";
    case Kind::kIconGroup: return "icon";
    case Kind::kIconImage: return "icon image";
    case Kind::kPng: return "png";
    case Kind::kBitmap: return "bitmap";
  }
  return "?";
}

// Little-endian, put together byte by byte, so neither the alignment of p nor the host's byte
// order matters: 34 12 gives 0x1234. The caller checks the bounds.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
  // The top byte is made unsigned before the shift, because 0x80 or more shifted by 24 does not
  // fit a signed int.
  return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}
void Put16(std::vector<std::uint8_t>* v, unsigned x) {
  v->push_back(static_cast<std::uint8_t>(x & 0xFF));
  v->push_back(static_cast<std::uint8_t>((x >> 8) & 0xFF));
}

// UTF-8 to GBK, refusing what GBK cannot hold.
bool ToGbk(const std::string& utf8, std::string* gbk, std::string* why) {
  // The callers end the stored text with a NUL, so one inside it could not be told from the end.
  if (utf8.find('\0') != std::string::npos) {
    *why = "NUL byte in the text";
    return false;
  }
  // Checked apart from the conversion, so that a failure of iconv below can be reported as a
  // character GBK lacks rather than as broken input.
  if (!wincompat::IsUtf8(utf8)) {
    *why = "the text is not UTF-8";
    return false;
  }
  gbk->clear();
  if (utf8.empty()) return true;
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    *why = "no UTF-8 to GBK converter on this system";
    return false;
  }
  std::string in = utf8;
  char* ip = in.data();
  std::size_t il = in.size();
  // A UTF-8 character takes at least one byte and a GBK character at most two, so twice the input
  // length is enough and iconv cannot fail for lack of room.
  std::string out(in.size() * 2 + 8, '\0');
  char* op = out.data();
  std::size_t ol = out.size();
  const std::size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || il != 0) {
    *why = "the text holds a character that GBK cannot hold";
    return false;
  }
  // ol is the room iconv left unused. Two Chinese characters are 6 bytes of UTF-8: the buffer has
  // 20, 4 are written, ol is 16 and the text shrinks to 4.
  out.resize(out.size() - ol);
  *gbk = std::move(out);
  return true;
}

bool ReadWhole(const std::string& path, std::string* data, std::string* why) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    *why = std::strerror(errno);
    return false;
  }
  std::ostringstream ss;
  char buf[65536];
  std::size_t total = 0;
  // The last, partial block makes read fail but still sets gcount, so both are tested. A file of
  // 100000 bytes arrives as 65536 and then 34464; the next read gets 0 and ends the loop.
  while (f.read(buf, sizeof buf) || f.gcount() > 0) {
    total += static_cast<std::size_t>(f.gcount());
    if (total > kMaxFile) {
      *why = "larger than 16 MiB";
      return false;
    }
    ss.write(buf, f.gcount());
  }
  // Reaching the end of the file also stops the loop, but sets eof and fail; bad marks a real
  // input error.
  if (f.bad()) {
    *why = "read error";
    return false;
  }
  *data = ss.str();
  return true;
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

// The packed DIB of a BMP file: its info header, colours and bits, with
// nothing between them.
bool BmpToDib(const std::string& file, std::vector<std::uint8_t>* dib, std::string* why) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
  // 54 bytes cover the file header and the smallest info header accepted, so the fixed offsets
  // read below lie inside the buffer.
  if (file.size() < 14 + 40 || p[0] != 'B' || p[1] != 'M') {
    *why = "not a BMP file";
    return false;
  }
  const std::uint32_t offBits = U32(p + 10), hs = U32(p + 14);
  const unsigned bpp = U16(p + 14 + 14), used = U32(p + 14 + 32);
  if (hs < 40 || hs > file.size() - 14 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)) {
    *why = "unsupported BMP header";
    return false;
  }
  // A used count of 0 means the full palette for the depth. At 8 bits that is 256 colours, so with
  // a 40-byte header the table ends at 14 + 40 + 1024 = 1078.
  const std::size_t colours = bpp <= 8 ? (used ? used : 1u << bpp) : 0;
  const std::size_t table = 14 + hs + colours * 4;
  if (table > file.size() || offBits < table || offBits >= file.size()) {
    *why = "truncated BMP file";
    return false;
  }
  // Starts at 14 because a packed DIB has no file header; the bits are found right after the
  // colours, not through offBits.
  dib->assign(p + 14, p + table);
  dib->insert(dib->end(), p + offBits, p + file.size());
  return true;
}

// Splits an .ico file into its images and the group directory that names
// them by the ids from *nextImage on.
bool SplitIco(const std::string& file, unsigned* nextImage, std::vector<std::vector<std::uint8_t>>* images,
              std::vector<std::uint8_t>* group, std::string* why) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
  if (file.size() < 6 || U16(p) != 0 || U16(p + 2) != 1 || U16(p + 4) == 0) {
    *why = "not an icon file";
    return false;
  }
  const unsigned count = U16(p + 4);
  if (file.size() < 6 + std::size_t{count} * 16) {
    *why = "truncated icon directory";
    return false;
  }
  group->clear();
  Put16(group, 0);
  Put16(group, 1);
  Put16(group, count);
  for (unsigned i = 0; i < count; ++i) {
    const std::uint8_t* e = p + 6 + std::size_t{i} * 16;
    const std::uint32_t bytes = U32(e + 8), offset = U32(e + 12);
    // The offset is tested first, so that the subtraction cannot wrap; adding offset and bytes
    // instead could overflow 32 bits.
    if (bytes == 0 || offset > file.size() || bytes > file.size() - offset) {
      *why = "icon image " + std::to_string(i + 1) + " lies outside the file";
      return false;
    }
    if (*nextImage > kMaxId) {
      *why = "too many icon images";
      return false;
    }
    images->emplace_back(p + offset, p + offset + bytes);
    group->insert(group->end(), e, e + 12);  // size, colours, planes, depth, bytes
    // The 16-bit image id takes the place of the 32-bit file offset, so a 16-byte directory entry
    // becomes 14 bytes; a group of two images is 6 + 2 * 14 = 34 bytes.
    Put16(group, *nextImage);
    ++*nextImage;
  }
  return true;
}

// A quoted text starting at s[*i] (the opening quote), unescaped.
bool ParseQuoted(const std::string& s, std::size_t* i, std::string* out, std::string* why) {
  // Works on the UTF-8 bytes, before the conversion to GBK: bytes of a multi-byte UTF-8 character
  // are 0x80 or above and never look like a quote or backslash, while the second byte of a GBK
  // character can equal a backslash. *i moves only on success, to just past the closing quote.
  out->clear();
  std::size_t k = *i + 1;
  while (k < s.size()) {
    const char c = s[k];
    if (c == '"') {
      *i = k + 1;
      return true;
    }
    if (c == '\\') {
      // A backslash at the very end has nothing to escape, so it falls through to the unterminated
      // text error.
      if (k + 1 >= s.size()) break;
      const char e = s[k + 1];
      switch (e) {
        case '"': out->push_back('"'); break;
        case '\\': out->push_back('\\'); break;
        case 'n': out->push_back('\n'); break;
        case 't': out->push_back('\t'); break;
        default:
          *why = std::string("unknown escape '\\") + e + "'";
          return false;
      }
      // Steps over the escaped character too, so an escaped quote does not end the text.
      k += 2;
      continue;
    }
    out->push_back(c);
    ++k;
  }
  *why = "unterminated text";
  return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

std::string Join(const std::string& folder, const std::string& name) {
  // An absolute name ignores the folder. CompileFile passes a folder that already ends in a slash;
  // other callers of Compile may leave it off.
  if (folder.empty() || name.empty() || name[0] == '/') return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Parses the source line by line and appends to the Compiled it was lent. After a failure that
// object may hold the resources of earlier statements, which is why Compile gives it a local one.
class Compiler {
 public:
  Compiler(const std::string& folder, Compiled* out) : folder_(folder), out_(out) {}

  bool Run(const std::string& text, std::string* error) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      // Accepts CRLF sources; a CR left in place would spoil the comparison with the template
      // markers and end up in the template text.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      if (end == text.size()) break;
      start = end + 1;
    }
    for (std::size_t n = 0; n < lines.size(); ++n) {
      const int lineNo = static_cast<int>(n) + 1;
      const std::string line = Trim(lines[n]);
      if (line.empty() || line[0] == '#') continue;
      std::size_t i = 0;
      while (i < line.size() && line[i] >= 'a' && line[i] <= 'z') ++i;
      const std::string keyword = line.substr(0, i);
      Kind kind;
      if (keyword == "string") kind = Kind::kString;
      else if (keyword == "menu") kind = Kind::kMenu;
      else if (keyword == "dialog") kind = Kind::kDialog;
      else if (keyword == "icon") kind = Kind::kIconGroup;
      else if (keyword == "png") kind = Kind::kPng;
      else if (keyword == "bitmap") kind = Kind::kBitmap;
      else {
        std::size_t w = 0;
        while (w < line.size() && !IsBlank(line[w])) ++w;
        return Fail(error, lineNo, "unknown type '" + line.substr(0, w) + "'");
      }
      if (i >= line.size() || !IsBlank(line[i])) return Fail(error, lineNo, "a blank and an id must follow '" + keyword + "'");
      while (i < line.size() && IsBlank(line[i])) ++i;
      unsigned long id = 0;
      std::size_t digits = 0;
      while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
        id = id * 10 + static_cast<unsigned long>(line[i] - '0');
        // Tested at each digit, so a long number cannot overflow: id is at most 65535 before a
        // step and 655359 after it.
        if (id > kMaxId) return Fail(error, lineNo, "id out of range 1-65535");
        ++i;
        ++digits;
      }
      if (digits == 0) return Fail(error, lineNo, "'" + keyword + "' needs a number as its id");
      if (id == 0) return Fail(error, lineNo, "id out of range 1-65535");
      // Catches digits with something attached, such as 12abc, which the loop above leaves at the
      // letter.
      if (i < line.size() && !IsBlank(line[i])) return Fail(error, lineNo, "'" + keyword + "' needs a number as its id");
      while (i < line.size() && IsBlank(line[i])) ++i;
      const std::string rest = line.substr(i);
      // Done before the content is looked at, so a duplicate is reported ahead of a bad template
      // or an unreadable file.
      if (!Declare(kind, static_cast<unsigned>(id), lineNo, error)) return false;

      if (kind == Kind::kMenu || kind == Kind::kDialog) {
        if (rest != "<<<") return Fail(error, lineNo, "'" + keyword + "' must end with '<<<' and its template follow");
        std::string body;
        std::size_t m = n + 1;
        for (; m < lines.size(); ++m) {
          if (Trim(lines[m]) == ">>>") break;
          std::string gbk, why;
          // Each template line is converted by itself so that the error can name that line instead
          // of the opening one.
          if (!ToGbk(lines[m], &gbk, &why)) return Fail(error, static_cast<int>(m) + 1, why);
          body += gbk;
          body += '\n';
        }
        if (m >= lines.size()) return Fail(error, lineNo, std::string(KindName(kind)) + " " + std::to_string(id) + " has no closing '>>>'");
        // Trim removes blanks but not line ends, so a template of blank lines needs this second
        // test.
        if (Trim(body).find_first_not_of(" \t\n") == std::string::npos)
          return Fail(error, lineNo, std::string(KindName(kind)) + " " + std::to_string(id) + " is empty");
        Add(kind, static_cast<unsigned>(id), lineNo, Bytes(body + '\0'));
        // Continues after the closing marker: n now stands on it and the loop's own increment
        // steps past.
        n = m;
        continue;
      }

      if (rest.empty() || rest[0] != '"') return Fail(error, lineNo, "'" + keyword + "' needs a quoted " + (kind == Kind::kString ? "text" : "file name"));
      std::size_t q = 0;
      std::string value, why;
      if (!ParseQuoted(rest, &q, &value, &why)) return Fail(error, lineNo, why);
      // Nothing but blanks may follow the closing quote, so a # comment after a statement is an
      // error.
      if (!Trim(rest.substr(q)).empty()) return Fail(error, lineNo, "unexpected text after the quoted " + std::string(kind == Kind::kString ? "text" : "file name"));
      if (kind == Kind::kString) {
        std::string gbk;
        if (!ToGbk(value, &gbk, &why)) return Fail(error, lineNo, why);
        Add(kind, static_cast<unsigned>(id), lineNo, Bytes(gbk + '\0'));
        continue;
      }
      if (value.empty()) return Fail(error, lineNo, "empty file name");
      const std::string path = Join(folder_, value);
      std::string file;
      if (!ReadWhole(path, &file, &why)) return Fail(error, lineNo, "cannot read '" + value + "': " + why);
      // Recorded with the folder joined on, since the dependency file needs a path that works from
      // where the compiler was started.
      out_->files.push_back(path);
      if (kind == Kind::kPng) {
        if (file.size() < 8 || file.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0) return Fail(error, lineNo, "'" + value + "' is not a PNG file");
        Add(kind, static_cast<unsigned>(id), lineNo, Bytes(file));
      } else if (kind == Kind::kBitmap) {
        std::vector<std::uint8_t> dib;
        if (!BmpToDib(file, &dib, &why)) return Fail(error, lineNo, "'" + value + "': " + why);
        Add(kind, static_cast<unsigned>(id), lineNo, std::move(dib));
      } else {
        std::vector<std::vector<std::uint8_t>> images;
        std::vector<std::uint8_t> group;
        // Saved before SplitIco advances the counter. If an earlier icon used images 1 to 3, first
        // is 4 and the images get 4, 5 and so on, the same ids SplitIco wrote into the group.
        const unsigned first = nextImage_;
        if (!SplitIco(file, &nextImage_, &images, &group, &why)) return Fail(error, lineNo, "'" + value + "': " + why);
        for (std::size_t k = 0; k < images.size(); ++k)
          Add(Kind::kIconImage, first + static_cast<unsigned>(k), lineNo, std::move(images[k]));
        Add(kind, static_cast<unsigned>(id), lineNo, std::move(group));
      }
    }
    return true;
  }

 private:
  // Returns false in all cases, so a caller can set the message and leave in one statement; a null
  // error is allowed.
  bool Fail(std::string* error, int line, const std::string& what) {
    if (error) *error = LineError(line, what);
    return false;
  }
  bool Declare(Kind kind, unsigned id, int line, std::string* error) {
    // emplace leaves an existing entry alone, so it->second is still the line of the first
    // declaration. The kind is part of the key: string 101 and menu 101 can live side by side.
    auto [it, fresh] = seen_.emplace(std::make_pair(static_cast<int>(kind), id), line);
    if (!fresh)
      return Fail(error, line, std::string("duplicate ") + KindName(kind) + " " + std::to_string(id) + " (first on line " +
                                   std::to_string(it->second) + ")");
    return true;
  }
  void Add(Kind kind, unsigned id, int line, std::vector<std::uint8_t> data) {
    out_->resources.push_back(Resource{kind, id, line, std::move(data)});
  }

  std::string folder_;
  Compiled* out_;
  std::map<std::pair<int, unsigned>, int> seen_;
  // Shared by the icons of the source, which keeps image ids unique without Declare; no keyword
  // lets a source declare an image itself.
  unsigned nextImage_ = 1;
};

// Writes data to a temporary file beside path and hands its name back in *tmpOut; the renaming is
// left to CompileFile. The same folder keeps the rename within one file system, and the process id
// keeps parallel runs apart.
bool WriteThenRename(const std::string& path, const std::string& data, std::string* tmpOut, std::string* why) {
  const std::string tmp = path + ".tmp." + std::to_string(::getpid());
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    *why = "cannot write '" + tmp + "': " + std::strerror(errno);
    return false;
  }
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // Closed even after a short write. The result counts too, because buffered data may fail to
  // reach the disk only at this point.
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) {
    *why = "cannot write '" + tmp + "'";
    std::remove(tmp.c_str());
    return false;
  }
  *tmpOut = tmp;
  return true;
}

std::string DepEscape(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == ' ' || c == '\\' || c == '#') r.push_back('\\');
    if (c == '$') r.push_back('$');
    r.push_back(c);
  }
  return r;
}

}  // namespace

bool Compile(const std::string& text, const std::string& folder, Compiled* out, std::string* error) {
  // Filled locally and moved out at the end, so *out stays untouched when the source has an error.
  Compiled result;
  Compiler c(folder, &result);
  if (!c.Run(text, error)) return false;
  *out = std::move(result);
  return true;
}

std::string GenerateSource(const Compiled& compiled, const std::string& sourceName) {
  std::ostringstream o;
  o << "// Generated by the resource compiler from " << sourceName << "; edit that file instead.\n"
    << "#include \"mfc/resource.h\"\n\nnamespace {\n";
  static const char* hex = "0123456789abcdef";
  for (std::size_t i = 0; i < compiled.resources.size(); ++i) {
    const Resource& r = compiled.resources[i];
    o << "// " << KindName(r.kind) << " " << r.id << " (line " << r.line << ")\n";
    o << "const unsigned char d" << i << "[] = {";
    // C++ has no zero-length arrays, so empty data is written as a single 0 byte, while the table
    // entry below still records size 0.
    const std::size_t n = r.data.empty() ? 1 : r.data.size();
    for (std::size_t k = 0; k < n; ++k) {
      const unsigned b = r.data.empty() ? 0 : r.data[k];
      if (k % 20 == 0) o << "\n ";
      o << " 0x" << hex[b >> 4] << hex[b & 15] << ',';
    }
    o << "\n};\n";
  }
  if (!compiled.resources.empty()) {
    o << "const ZelvResourceEntry kEntries[] = {\n";
    for (std::size_t i = 0; i < compiled.resources.size(); ++i) {
      const Resource& r = compiled.resources[i];
      unsigned type = 0;
      // The Win32 RT_ numbers. Png has no such number, so its entry carries the type name "PNG"
      // and the 0 goes unused as a type.
      switch (r.kind) {
        case Kind::kString: type = 6; break;
        case Kind::kMenu: type = 4; break;
        case Kind::kDialog: type = 5; break;
        case Kind::kIconGroup: type = 14; break;
        case Kind::kIconImage: type = 3; break;
        case Kind::kBitmap: type = 2; break;
        case Kind::kPng: type = 0; break;
      }
      o << "    {" << (r.kind == Kind::kPng ? "\"PNG\"" : "nullptr") << ", " << type << ", nullptr, " << r.id << ", d" << i
        << ", " << r.data.size() << "},\n";
    }
    o << "};\n";
  }
  // extern "C" gives the table an unmangled name and external linkage, which a const at namespace
  // scope would otherwise lack; default visibility exports it even from a library built with
  // hidden symbols. With no resources kEntries is not written, hence the nullptr.
  o << "}  // namespace\n\n"
    << "extern \"C\" __attribute__((visibility(\"default\"))) const ZelvResourceTable zelv_resources = {\n"
    << "    ZELV_RESOURCE_MAGIC, ZELV_RESOURCE_VERSION, " << compiled.resources.size() << ", "
    << (compiled.resources.empty() ? "nullptr" : "kEntries") << "};\n";
  return o.str();
}

// error must not be null here, unlike in Compile, where Fail tolerates it.
bool CompileFile(const std::string& source, const std::string& output, const std::string& depfile, std::string* error) {
  std::string text, why;
  if (!ReadWhole(source, &text, &why)) {
    *error = source + ": cannot read: " + why;
    return false;
  }
  const std::size_t slash = source.rfind('/');
  // Keeps the slash: "res/app.txt" gives the folder "res/" and, below, the name "app.txt", so the
  // generated header line does not depend on the path used to reach the source.
  const std::string folder = slash == std::string::npos ? "" : source.substr(0, slash + 1);
  Compiled compiled;
  if (!Compile(text, folder, &compiled, &why)) {
    *error = source + ": " + why;
    return false;
  }
  const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
  std::string tmpOut, tmpDep;
  // Both temporary files are complete before either is renamed, so a failed write leaves the
  // earlier outputs in place.
  if (!WriteThenRename(output, GenerateSource(compiled, name), &tmpOut, &why)) {
    *error = why;
    return false;
  }
  if (!depfile.empty()) {
    std::string deps = DepEscape(output) + ":";
    deps += " \\\n  " + DepEscape(source);
    for (const std::string& f : compiled.files) deps += " \\\n  " + DepEscape(f);
    deps += "\n";
    if (!WriteThenRename(depfile, deps, &tmpDep, &why)) {
      // The generated source is already waiting in its temporary file and would be left behind.
      std::remove(tmpOut.c_str());
      *error = why;
      return false;
    }
  }
  // rename replaces an existing output in one step, so a reader sees either the old file or the
  // whole new one.
  if (std::rename(tmpOut.c_str(), output.c_str()) != 0) {
    *error = "cannot write '" + output + "': " + std::strerror(errno);
    std::remove(tmpOut.c_str());
    if (!tmpDep.empty()) std::remove(tmpDep.c_str());
    return false;
  }
  if (!tmpDep.empty() && std::rename(tmpDep.c_str(), depfile.c_str()) != 0) {
    *error = "cannot write '" + depfile + "': " + std::strerror(errno);
    std::remove(tmpDep.c_str());
    return false;
  }
  return true;
}

}  // namespace localpack
