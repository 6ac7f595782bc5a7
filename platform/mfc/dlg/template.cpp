// The readers of the dialog and menu templates (the format is described in
// mfc/dlgtemplate.h): one lexer over the GBK text, the dialog statement and
// the menu statement.
#include "mfc/dlgtemplate.h"

#include <cstring>
#include <unordered_map>

#include "mfc/afxdlg.h"
#include "mfc/afxstr.h"
#include "mfc/resource.h"

namespace mfc {
namespace {

// TooLarge lets a text of exactly this many bytes through.
constexpr std::size_t kMaxText = 1u << 20;
constexpr std::size_t kMaxString = 4096;
// Caps the controls of one dialog, and the entries of one menu counted over all its levels.
constexpr std::size_t kMaxItems = 4096;
// Bounds the recursion between MenuParser::Item and MenuParser::Block.
constexpr int kMaxMenuDepth = 16;

// The value is wider than 32 bits so that a style using the top bit stays positive while
// IDC_STATIC can still be -1.
struct NameValue {
  const char* name;
  long long value;
};

// Style and id names of the templates, with their Windows values.
const NameValue kNames[] = {
    // window styles
    {"WS_OVERLAPPED", WS_OVERLAPPED}, {"WS_POPUP", WS_POPUP}, {"WS_CHILD", WS_CHILD},
    {"WS_CHILDWINDOW", WS_CHILDWINDOW}, {"WS_MINIMIZE", WS_MINIMIZE}, {"WS_ICONIC", WS_ICONIC},
    {"WS_VISIBLE", WS_VISIBLE}, {"WS_DISABLED", WS_DISABLED}, {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
    {"WS_CLIPCHILDREN", WS_CLIPCHILDREN}, {"WS_MAXIMIZE", WS_MAXIMIZE}, {"WS_CAPTION", WS_CAPTION},
    {"WS_BORDER", WS_BORDER}, {"WS_DLGFRAME", WS_DLGFRAME}, {"WS_VSCROLL", WS_VSCROLL},
    {"WS_HSCROLL", WS_HSCROLL}, {"WS_SYSMENU", WS_SYSMENU}, {"WS_THICKFRAME", WS_THICKFRAME},
    {"WS_SIZEBOX", WS_SIZEBOX}, {"WS_GROUP", WS_GROUP}, {"WS_TABSTOP", WS_TABSTOP},
    {"WS_MINIMIZEBOX", WS_MINIMIZEBOX}, {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX}, {"WS_TILED", WS_TILED},
    {"WS_OVERLAPPEDWINDOW", WS_OVERLAPPEDWINDOW}, {"WS_TILEDWINDOW", WS_TILEDWINDOW},
    {"WS_POPUPWINDOW", WS_POPUPWINDOW},
    // extended window styles
    {"WS_EX_DLGMODALFRAME", WS_EX_DLGMODALFRAME}, {"WS_EX_NOPARENTNOTIFY", WS_EX_NOPARENTNOTIFY},
    {"WS_EX_TOPMOST", WS_EX_TOPMOST}, {"WS_EX_ACCEPTFILES", WS_EX_ACCEPTFILES},
    {"WS_EX_TRANSPARENT", WS_EX_TRANSPARENT}, {"WS_EX_MDICHILD", WS_EX_MDICHILD},
    {"WS_EX_TOOLWINDOW", WS_EX_TOOLWINDOW}, {"WS_EX_WINDOWEDGE", WS_EX_WINDOWEDGE},
    {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE}, {"WS_EX_CONTEXTHELP", WS_EX_CONTEXTHELP},
    {"WS_EX_RIGHT", WS_EX_RIGHT}, {"WS_EX_LEFT", WS_EX_LEFT}, {"WS_EX_RTLREADING", WS_EX_RTLREADING},
    {"WS_EX_LTRREADING", WS_EX_LTRREADING}, {"WS_EX_LEFTSCROLLBAR", WS_EX_LEFTSCROLLBAR},
    {"WS_EX_RIGHTSCROLLBAR", WS_EX_RIGHTSCROLLBAR}, {"WS_EX_CONTROLPARENT", WS_EX_CONTROLPARENT},
    {"WS_EX_STATICEDGE", WS_EX_STATICEDGE}, {"WS_EX_APPWINDOW", WS_EX_APPWINDOW},
    {"WS_EX_LAYERED", WS_EX_LAYERED}, {"WS_EX_NOINHERITLAYOUT", WS_EX_NOINHERITLAYOUT},
    {"WS_EX_LAYOUTRTL", WS_EX_LAYOUTRTL}, {"WS_EX_COMPOSITED", WS_EX_COMPOSITED},
    {"WS_EX_NOACTIVATE", WS_EX_NOACTIVATE}, {"WS_EX_OVERLAPPEDWINDOW", WS_EX_OVERLAPPEDWINDOW},
    {"WS_EX_PALETTEWINDOW", WS_EX_PALETTEWINDOW},
    // dialog styles
    {"DS_ABSALIGN", DS_ABSALIGN}, {"DS_SYSMODAL", DS_SYSMODAL}, {"DS_3DLOOK", DS_3DLOOK},
    {"DS_FIXEDSYS", DS_FIXEDSYS}, {"DS_NOFAILCREATE", DS_NOFAILCREATE}, {"DS_LOCALEDIT", DS_LOCALEDIT},
    {"DS_SETFONT", DS_SETFONT}, {"DS_MODALFRAME", DS_MODALFRAME}, {"DS_NOIDLEMSG", DS_NOIDLEMSG},
    {"DS_SETFOREGROUND", DS_SETFOREGROUND}, {"DS_CONTROL", DS_CONTROL}, {"DS_CENTER", DS_CENTER},
    {"DS_CENTERMOUSE", DS_CENTERMOUSE}, {"DS_CONTEXTHELP", DS_CONTEXTHELP}, {"DS_SHELLFONT", DS_SHELLFONT},
    // button styles
    {"BS_PUSHBUTTON", 0x0}, {"BS_DEFPUSHBUTTON", 0x1}, {"BS_CHECKBOX", 0x2}, {"BS_AUTOCHECKBOX", 0x3},
    {"BS_RADIOBUTTON", 0x4}, {"BS_3STATE", 0x5}, {"BS_AUTO3STATE", 0x6}, {"BS_GROUPBOX", 0x7},
    {"BS_USERBUTTON", 0x8}, {"BS_AUTORADIOBUTTON", 0x9}, {"BS_PUSHBOX", 0xA}, {"BS_OWNERDRAW", 0xB},
    {"BS_TYPEMASK", 0xF}, {"BS_LEFTTEXT", 0x20}, {"BS_RIGHTBUTTON", 0x20}, {"BS_TEXT", 0x0},
    {"BS_ICON", 0x40}, {"BS_BITMAP", 0x80}, {"BS_LEFT", 0x100}, {"BS_RIGHT", 0x200}, {"BS_CENTER", 0x300},
    {"BS_TOP", 0x400}, {"BS_BOTTOM", 0x800}, {"BS_VCENTER", 0xC00}, {"BS_PUSHLIKE", 0x1000},
    {"BS_MULTILINE", 0x2000}, {"BS_NOTIFY", 0x4000}, {"BS_FLAT", 0x8000},
    // static styles
    {"SS_LEFT", 0x0}, {"SS_CENTER", 0x1}, {"SS_RIGHT", 0x2}, {"SS_ICON", 0x3}, {"SS_BLACKRECT", 0x4},
    {"SS_GRAYRECT", 0x5}, {"SS_WHITERECT", 0x6}, {"SS_BLACKFRAME", 0x7}, {"SS_GRAYFRAME", 0x8},
    {"SS_WHITEFRAME", 0x9}, {"SS_USERITEM", 0xA}, {"SS_SIMPLE", 0xB}, {"SS_LEFTNOWORDWRAP", 0xC},
    {"SS_OWNERDRAW", 0xD}, {"SS_BITMAP", 0xE}, {"SS_ENHMETAFILE", 0xF}, {"SS_ETCHEDHORZ", 0x10},
    {"SS_ETCHEDVERT", 0x11}, {"SS_ETCHEDFRAME", 0x12}, {"SS_TYPEMASK", 0x1F},
    {"SS_REALSIZECONTROL", 0x40}, {"SS_NOPREFIX", 0x80}, {"SS_NOTIFY", 0x100}, {"SS_CENTERIMAGE", 0x200},
    {"SS_RIGHTJUST", 0x400}, {"SS_REALSIZEIMAGE", 0x800}, {"SS_SUNKEN", 0x1000},
    {"SS_EDITCONTROL", 0x2000}, {"SS_ENDELLIPSIS", 0x4000}, {"SS_PATHELLIPSIS", 0x8000},
    {"SS_WORDELLIPSIS", 0xC000},
    // edit styles
    {"ES_LEFT", 0x0}, {"ES_CENTER", 0x1}, {"ES_RIGHT", 0x2}, {"ES_MULTILINE", 0x4}, {"ES_UPPERCASE", 0x8},
    {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20}, {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80},
    {"ES_NOHIDESEL", 0x100}, {"ES_OEMCONVERT", 0x400}, {"ES_READONLY", 0x800}, {"ES_WANTRETURN", 0x1000},
    {"ES_NUMBER", 0x2000},
    // combo box styles
    {"CBS_SIMPLE", 0x1}, {"CBS_DROPDOWN", 0x2}, {"CBS_DROPDOWNLIST", 0x3}, {"CBS_OWNERDRAWFIXED", 0x10},
    {"CBS_OWNERDRAWVARIABLE", 0x20}, {"CBS_AUTOHSCROLL", 0x40}, {"CBS_OEMCONVERT", 0x80},
    {"CBS_SORT", 0x100}, {"CBS_HASSTRINGS", 0x200}, {"CBS_NOINTEGRALHEIGHT", 0x400},
    {"CBS_DISABLENOSCROLL", 0x800}, {"CBS_UPPERCASE", 0x2000}, {"CBS_LOWERCASE", 0x4000},
    // list box styles
    {"LBS_NOTIFY", 0x1}, {"LBS_SORT", 0x2}, {"LBS_NOREDRAW", 0x4}, {"LBS_MULTIPLESEL", 0x8},
    {"LBS_OWNERDRAWFIXED", 0x10}, {"LBS_OWNERDRAWVARIABLE", 0x20}, {"LBS_HASSTRINGS", 0x40},
    {"LBS_USETABSTOPS", 0x80}, {"LBS_NOINTEGRALHEIGHT", 0x100}, {"LBS_MULTICOLUMN", 0x200},
    {"LBS_WANTKEYBOARDINPUT", 0x400}, {"LBS_EXTENDEDSEL", 0x800}, {"LBS_DISABLENOSCROLL", 0x1000},
    {"LBS_NODATA", 0x2000}, {"LBS_NOSEL", 0x4000}, {"LBS_COMBOBOX", 0x8000},
    {"LBS_STANDARD", 0x1 | 0x2 | WS_VSCROLL | WS_BORDER},
    // scroll bar styles
    {"SBS_HORZ", 0x0}, {"SBS_VERT", 0x1}, {"SBS_TOPALIGN", 0x2}, {"SBS_LEFTALIGN", 0x2},
    {"SBS_BOTTOMALIGN", 0x4}, {"SBS_RIGHTALIGN", 0x4}, {"SBS_SIZEBOXTOPLEFTALIGN", 0x2},
    {"SBS_SIZEBOXBOTTOMRIGHTALIGN", 0x4}, {"SBS_SIZEBOX", 0x8}, {"SBS_SIZEGRIP", 0x10},
    // list view styles
    {"LVS_ICON", 0x0}, {"LVS_REPORT", 0x1}, {"LVS_SMALLICON", 0x2}, {"LVS_LIST", 0x3},
    {"LVS_TYPEMASK", 0x3}, {"LVS_SINGLESEL", 0x4}, {"LVS_SHOWSELALWAYS", 0x8},
    {"LVS_SORTASCENDING", 0x10}, {"LVS_SORTDESCENDING", 0x20}, {"LVS_SHAREIMAGELISTS", 0x40},
    {"LVS_NOLABELWRAP", 0x80}, {"LVS_AUTOARRANGE", 0x100}, {"LVS_EDITLABELS", 0x200},
    {"LVS_OWNERDRAWFIXED", 0x400}, {"LVS_ALIGNTOP", 0x0}, {"LVS_ALIGNLEFT", 0x800},
    {"LVS_OWNERDATA", 0x1000}, {"LVS_NOSCROLL", 0x2000}, {"LVS_NOCOLUMNHEADER", 0x4000},
    {"LVS_NOSORTHEADER", 0x8000},
    // header styles
    {"HDS_HORZ", 0x0}, {"HDS_BUTTONS", 0x2}, {"HDS_HOTTRACK", 0x4}, {"HDS_HIDDEN", 0x8},
    {"HDS_DRAGDROP", 0x40}, {"HDS_FULLDRAG", 0x80}, {"HDS_FILTERBAR", 0x100}, {"HDS_FLAT", 0x200},
    // tree view styles
    {"TVS_HASBUTTONS", 0x1}, {"TVS_HASLINES", 0x2}, {"TVS_LINESATROOT", 0x4}, {"TVS_EDITLABELS", 0x8},
    {"TVS_DISABLEDRAGDROP", 0x10}, {"TVS_SHOWSELALWAYS", 0x20}, {"TVS_RTLREADING", 0x40},
    {"TVS_NOTOOLTIPS", 0x80}, {"TVS_CHECKBOXES", 0x100}, {"TVS_TRACKSELECT", 0x200},
    {"TVS_SINGLEEXPAND", 0x400}, {"TVS_INFOTIP", 0x800}, {"TVS_FULLROWSELECT", 0x1000},
    {"TVS_NOSCROLL", 0x2000}, {"TVS_NONEVENHEIGHT", 0x4000}, {"TVS_NOHSCROLL", 0x8000},
    // up-down styles
    {"UDS_WRAP", 0x1}, {"UDS_SETBUDDYINT", 0x2}, {"UDS_ALIGNRIGHT", 0x4}, {"UDS_ALIGNLEFT", 0x8},
    {"UDS_AUTOBUDDY", 0x10}, {"UDS_ARROWKEYS", 0x20}, {"UDS_HORZ", 0x40}, {"UDS_NOTHOUSANDS", 0x80},
    {"UDS_HOTTRACK", 0x100},
    // progress and tooltip styles
    {"PBS_SMOOTH", 0x1}, {"PBS_VERTICAL", 0x4}, {"PBS_MARQUEE", 0x8},
    {"TTS_ALWAYSTIP", 0x1}, {"TTS_NOPREFIX", 0x2}, {"TTS_NOANIMATE", 0x10}, {"TTS_NOFADE", 0x20},
    {"TTS_BALLOON", 0x40}, {"TTS_CLOSE", 0x80},
    // common-control and control-bar styles
    {"CCS_TOP", 0x1}, {"CCS_NOMOVEY", 0x2}, {"CCS_BOTTOM", 0x3}, {"CCS_NORESIZE", 0x4},
    {"CCS_NOPARENTALIGN", 0x8}, {"CCS_ADJUSTABLE", 0x20}, {"CCS_NODIVIDER", 0x40}, {"CCS_VERT", 0x80},
    {"CBRS_ALIGN_LEFT", 0x1000}, {"CBRS_ALIGN_TOP", 0x2000}, {"CBRS_ALIGN_RIGHT", 0x4000},
    {"CBRS_ALIGN_BOTTOM", 0x8000}, {"CBRS_ALIGN_ANY", 0xF000}, {"CBRS_BORDER_LEFT", 0x100},
    {"CBRS_BORDER_TOP", 0x200}, {"CBRS_BORDER_RIGHT", 0x400}, {"CBRS_BORDER_BOTTOM", 0x800},
    {"CBRS_BORDER_ANY", 0xF00}, {"CBRS_TOOLTIPS", 0x10}, {"CBRS_FLYBY", 0x20},
    {"CBRS_FLOAT_MULTI", 0x40}, {"CBRS_BORDER_3D", 0x80}, {"CBRS_HIDE_INPLACE", 0x8},
    {"CBRS_SIZE_DYNAMIC", 0x4}, {"CBRS_SIZE_FIXED", 0x2}, {"CBRS_FLOATING", 0x1},
    {"CBRS_GRIPPER", 0x400000}, {"CBRS_NOALIGN", 0x0}, {"CBRS_TOP", 0x2000 | 0x800},
    {"CBRS_BOTTOM", 0x8000 | 0x200}, {"CBRS_LEFT", 0x1000 | 0x400}, {"CBRS_RIGHT", 0x4000 | 0x100},
    // ids
    {"IDOK", IDOK}, {"IDCANCEL", IDCANCEL}, {"IDABORT", IDABORT}, {"IDRETRY", IDRETRY},
    {"IDIGNORE", IDIGNORE}, {"IDYES", IDYES}, {"IDNO", IDNO}, {"IDCLOSE", IDCLOSE}, {"IDHELP", IDHELP},
    {"IDC_STATIC", -1},
};

// Touches ASCII letters alone, so the result doesn't depend on the locale.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Built on the first call and kept for the life of the process, so the reference stays valid.
// Should a name be listed twice, emplace keeps the first value.
const std::unordered_map<std::string, long long>& NameTable() {
  static const auto* table = [] {
    auto* t = new std::unordered_map<std::string, long long>;
    for (const NameValue& nv : kNames) t->emplace(nv.name, nv.value);
    return t;
  }();
  return *table;
}

// ---- the lexer ----

enum class Tok { kEnd, kName, kNumber, kString, kComma, kBar, kOpen, kClose, kLParen, kRParen };

// One lexical unit. The line is the one the token starts on, which Parser::Fail puts into its
// messages.
struct Token {
  Tok kind = Tok::kEnd;
  std::string text;  // the name (upper case), or the string's bytes
  long long number = 0;
  int line = 1;
};

// Cuts the text into tokens, one for each call of Next. It reads the caller's buffer in place, so
// the buffer must outlive it; reads are checked against end_, so no terminating zero is needed.
class Lexer {
 public:
  Lexer(const char* p, std::size_t n) : p_(p), end_(p + n) {}

  // False on a lexical error (*error set).
  bool Next(Token* t, std::string* error) {
    SkipBlanks();
    // Taken after the blanks, so that the token gets its own line and not that of the token before
    // it.
    t->line = line_;
    t->text.clear();
    t->number = 0;
    // The end is a token like the others, and asking again gives it again.
    if (p_ >= end_) {
      t->kind = Tok::kEnd;
      return true;
    }
    const unsigned char c = static_cast<unsigned char>(*p_);
    switch (c) {
      case ',': ++p_; t->kind = Tok::kComma; return true;
      case '|': ++p_; t->kind = Tok::kBar; return true;
      case '{': ++p_; t->kind = Tok::kOpen; return true;
      case '}': ++p_; t->kind = Tok::kClose; return true;
      case '(': ++p_; t->kind = Tok::kLParen; return true;
      case ')': ++p_; t->kind = Tok::kRParen; return true;
      case '"': return String(t, error);
      default: break;
    }
    if (c == '-' || (c >= '0' && c <= '9')) return Number(t, error);
    if (c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      const char* s = p_;
      while (p_ < end_ && (*p_ == '_' || (*p_ >= 'A' && *p_ <= 'Z') || (*p_ >= 'a' && *p_ <= 'z') ||
                           (*p_ >= '0' && *p_ <= '9')))
        ++p_;
      t->kind = Tok::kName;
      // Upper-casing here makes keywords, style names and bare names case-insensitive; the parsers
      // compare with upper-case literals.
      t->text = Upper(std::string(s, p_));
      // BEGIN and END become the brace tokens, so the parsers handle one form, and a name loop
      // stops at them by itself. The two words can't serve as bare names.
      if (t->text == "BEGIN") t->kind = Tok::kOpen;
      if (t->text == "END") t->kind = Tok::kClose;
      return true;
    }
    // Outside strings and comments this also rejects GBK characters and '#', so preprocessor lines
    // are not accepted.
    return Fail(error, "unexpected character");
  }

  int Line() const { return line_; }

 private:
  bool Fail(std::string* error, const char* what) {
    if (error) *error = "line " + std::to_string(line_) + ": " + what;
    return false;
  }

  // Line feeds are counted here, inside block comments as well, to keep the line numbers of
  // messages right. Zero bytes count as blanks, so zero padding after the text does no harm.
  void SkipBlanks() {
    while (p_ < end_) {
      const char c = *p_;
      if (c == '\n') {
        ++line_;
        ++p_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '\0') {
        ++p_;
      } else if (c == '/' && p_ + 1 < end_ && p_[1] == '/') {
        while (p_ < end_ && *p_ != '\n') ++p_;
      } else if (c == '/' && p_ + 1 < end_ && p_[1] == '*') {
        p_ += 2;
        while (p_ < end_ && !(*p_ == '*' && p_ + 1 < end_ && p_[1] == '/')) {
          if (*p_ == '\n') ++line_;
          ++p_;
        }
        // A block comment that is not closed runs to the end of the text and is not an error.
        p_ = p_ < end_ ? p_ + 2 : end_;
      } else {
        break;
      }
    }
  }

  // Reads an optional minus, then decimal or 0x digits, then any L or U suffixes. "-0x10L" gives
  // -16. There is no octal: "010" is ten.
  bool Number(Token* t, std::string* error) {
    bool neg = false;
    if (*p_ == '-') {
      neg = true;
      ++p_;
      // The digits must follow the minus directly; "- 5" is an error.
      if (p_ >= end_ || *p_ < '0' || *p_ > '9') return Fail(error, "a number expected after '-'");
    }
    unsigned long long v = 0;
    int base = 10;
    if (p_ + 1 < end_ && p_[0] == '0' && (p_[1] == 'x' || p_[1] == 'X')) {
      base = 16;
      p_ += 2;
    }
    int digits = 0;
    while (p_ < end_) {
      const char c = *p_;
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else break;
      v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
      // Tested after each digit, so v is at most 0xFFFFFFFF before the next multiplication and the
      // 64-bit value can't overflow, however long the digits run.
      if (v > 0xFFFFFFFFull) return Fail(error, "number out of range");
      ++digits;
      ++p_;
    }
    // Catches a bare "0x", whose prefix is already consumed.
    if (!digits) return Fail(error, "bad number");
    // A trailing L or U (as resource scripts allow) is part of the number.
    while (p_ < end_ && (*p_ == 'L' || *p_ == 'l' || *p_ == 'U' || *p_ == 'u')) ++p_;
    // Rejects "12abc" as a whole instead of splitting it into a number and a name.
    if (p_ < end_ && (*p_ == '_' || (*p_ >= 'A' && *p_ <= 'Z') || (*p_ >= 'a' && *p_ <= 'z')))
      return Fail(error, "bad number");
    t->kind = Tok::kNumber;
    t->number = neg ? -static_cast<long long>(v) : static_cast<long long>(v);
    return true;
  }

  // Collects the string's bytes with escapes resolved. A quote is written as \" or doubled: "a""b"
  // gives a"b.
  bool String(Token* t, std::string* error) {
    ++p_;  // the opening quote
    for (;;) {
      if (p_ >= end_) return Fail(error, "unterminated string");
      const unsigned char c = static_cast<unsigned char>(*p_);
      // Strings can't span lines, so a forgotten closing quote is reported on the line where the
      // string began.
      if (c == '\n') return Fail(error, "line break inside a string");
      // The character size comes before the tests for quote and backslash, because the second byte
      // of a GBK character can have the value of a backslash (0x5C). Pairs are copied whole;
      // testing bytes singly would take such a byte for an escape.
      const int n = GbkCharSize(p_, end_);
      if (n == 2) {
        t->text.append(p_, 2);
        p_ += 2;
      } else if (c == '"') {
        if (p_ + 1 < end_ && p_[1] == '"') {
          t->text.push_back('"');
          p_ += 2;
        } else {
          ++p_;
          break;
        }
      } else if (c == '\\') {
        // The escape letter is read next, so a backslash as the last byte has to be caught here.
        if (p_ + 1 >= end_) return Fail(error, "unterminated string");
        const char e = p_[1];
        switch (e) {
          case '"': t->text.push_back('"'); break;
          case '\\': t->text.push_back('\\'); break;
          case 't': t->text.push_back('\t'); break;
          case 'n': t->text.push_back('\n'); break;
          case 'r': t->text.push_back('\r'); break;
          case 'a': t->text.push_back('\b'); break;  // right-aligned text in a menu
          // A backslash meant literally must be doubled; "C:\dir" stops here at \d.
          default: return Fail(error, "unknown escape in a string");
        }
        p_ += 2;
      } else {
        t->text.push_back(static_cast<char>(c));
        ++p_;
      }
      // Counted in bytes after the escapes are resolved, so 4096 bytes pass and one more fails.
      if (t->text.size() > kMaxString) return Fail(error, "string too long");
    }
    t->kind = Tok::kString;
    return true;
  }

  const char* p_;
  const char* end_;
  int line_ = 1;
};

// ---- the parser's shared part ----

// Bits set and bits removed by an expression.
struct Bits {
  long long set = 0;
  long long cleared = 0;
  bool any = false;
  // Removal is applied last and so wins over both the defaults and the set bits, whatever the
  // order in the text. With defaults 0x50000000 (WS_CHILD | WS_VISIBLE), "NOT WS_VISIBLE |
  // WS_BORDER" gives 0x50800000 and then 0x40800000.
  DWORD Apply(DWORD defaults) const {
    return (defaults | static_cast<DWORD>(set)) & ~static_cast<DWORD>(cleared);
  }
};

// Looks one token ahead: cur_ is the token not yet consumed, and a method that succeeds leaves
// cur_ on the token after what it read. Methods return false on an error that is already recorded,
// so callers just pass the false on. The dialog and the menu parser are both built on it.
class Parser {
 public:
  Parser(const char* p, std::size_t n, std::string* error) : lex_(p, n), error_(error) {}

  // Must be called once before anything else, since cur_ holds no real token until then.
  bool Start() { return Advance(); }
  const Token& Cur() const { return cur_; }

  bool Advance() {
    if (!lex_.Next(&cur_, error_)) {
      // The lexer has already written its message; the flag keeps Fail from overwriting it.
      failed_ = true;
      return false;
    }
    return true;
  }

  // Keeps the first message, which lies nearest to the cause, and returns false so that callers
  // can write "return Fail(...)". The error pointer may be null.
  bool Fail(const std::string& what) {
    if (!failed_ && error_) *error_ = "line " + std::to_string(cur_.line) + ": " + what;
    failed_ = true;
    return false;
  }

  // The name must be given in upper case, as the lexer stores names. A quoted string with the same
  // text doesn't match.
  bool IsName(const char* name) const { return cur_.kind == Tok::kName && cur_.text == name; }

  bool Expect(Tok kind, const char* what) {
    if (cur_.kind != kind) return Fail(std::string(what) + " expected");
    return Advance();
  }

  // A comma, when one follows; false (with nothing consumed) otherwise.
  bool OptionalComma(bool* had) {
    *had = cur_.kind == Tok::kComma;
    // The result reports just whether the token after the comma could be read; whether there was a
    // comma is told by *had alone.
    return *had ? Advance() : true;
  }

  // term ('|' term)*, term := ['NOT'] (number | name | '(' expr ')')
  bool Expression(Bits* out) {
    // Collected in a fresh local, so a caller can pass the same Bits twice without bits carrying
    // over, and a failure leaves *out as it was.
    Bits b;
    for (;;) {
      // NOT covers a single term: "NOT A | B" removes A and sets B, while "NOT (A | B)" removes
      // both.
      bool negate = false;
      if (IsName("NOT")) {
        negate = true;
        if (!Advance()) return false;
      }
      long long v = 0;
      if (!Primary(&v)) return false;
      if (negate) b.cleared |= v;
      else b.set |= v;
      b.any = true;
      if (cur_.kind != Tok::kBar) break;
      if (!Advance()) return false;
    }
    *out = b;
    return true;
  }

  // A plain value: an expression without NOT.
  bool Value(long long* v) {
    Bits b;
    if (!Expression(&b)) return false;
    // Values such as ids and coordinates have no defaults from which bits could be removed.
    if (b.cleared) return Fail("NOT is not allowed here");
    *v = b.set;
    return true;
  }

  // Reads a value and checks the bounds while it is still 64 bits wide, so the narrowing to int
  // loses nothing. 0xFFFFFFFF arrives as 4294967295 and becomes -1 before the check, whereas
  // 0xFFFF stays 65535.
  bool Int(int* v, long long lo, long long hi, const char* what) {
    long long x = 0;
    if (!Value(&x)) return false;
    // Values written as 32-bit hexadecimal read as signed, as the script's integers are.
    if (x > INT32_MAX && x <= 0xFFFFFFFFll) x = static_cast<std::int32_t>(static_cast<std::uint32_t>(x));
    if (x < lo || x > hi) return Fail(std::string(what) + " out of range");
    *v = static_cast<int>(x);
    return true;
  }

  // The text is copied before Advance, which overwrites the current token.
  bool Str(std::string* s, const char* what) {
    if (cur_.kind != Tok::kString) return Fail(std::string(what) + " expected");
    *s = cur_.text;
    return Advance();
  }

  bool failed() const { return failed_; }

 private:
  bool Primary(long long* v) {
    switch (cur_.kind) {
      case Tok::kNumber:
        *v = cur_.number;
        return Advance();
      case Tok::kName: {
        // Ids and styles share one table, so IDOK can stand wherever a number can.
        if (!TemplateNameValue(cur_.text, v)) return Fail("unknown style name '" + cur_.text + "'");
        return Advance();
      }
      case Tok::kLParen: {
        if (!Advance()) return false;
        // Parentheses recurse through Value and Expression back to here; the limit keeps a long
        // run of '(' from using up the stack. 32 levels pass, the 33rd fails.
        if (++depth_ > 32) return Fail("expression too deep");
        long long x = 0;
        // Going through Value means that NOT is refused inside parentheses, though it may stand in
        // front of them.
        if (!Value(&x)) return false;
        --depth_;
        *v = x;
        return Expect(Tok::kRParen, "')'");
      }
      default: return Fail("a number or a style name expected");
    }
  }

  Lexer lex_;
  Token cur_;
  std::string* error_;
  bool failed_ = false;
  int depth_ = 0;
};

// ---- the dialog statement ----

struct Shorthand {
  const char* keyword;
  const char* className;
  DWORD defaults;
  // Decides which fields follow the keyword: kText has text, id and four coordinates; kNoText
  // leaves out the text; kIcon has the text but may leave out the size.
  enum Shape { kText, kNoText, kIcon } shape;
};

// Control searches this by whole keyword, so the order of the rows doesn't matter.
const Shorthand kShorthands[] = {
    {"LTEXT", "Static", 0x0 | WS_GROUP, Shorthand::kText},
    {"RTEXT", "Static", 0x2 | WS_GROUP, Shorthand::kText},
    {"CTEXT", "Static", 0x1 | WS_GROUP, Shorthand::kText},
    {"PUSHBUTTON", "Button", 0x0 | WS_TABSTOP, Shorthand::kText},
    {"DEFPUSHBUTTON", "Button", 0x1 | WS_TABSTOP, Shorthand::kText},
    {"CHECKBOX", "Button", 0x2 | WS_TABSTOP, Shorthand::kText},
    {"AUTOCHECKBOX", "Button", 0x3 | WS_TABSTOP, Shorthand::kText},
    {"STATE3", "Button", 0x5 | WS_TABSTOP, Shorthand::kText},
    {"AUTO3STATE", "Button", 0x6 | WS_TABSTOP, Shorthand::kText},
    {"RADIOBUTTON", "Button", 0x4 | WS_TABSTOP, Shorthand::kText},
    {"AUTORADIOBUTTON", "Button", 0x9 | WS_TABSTOP, Shorthand::kText},
    {"GROUPBOX", "Button", 0x7, Shorthand::kText},
    {"EDITTEXT", "Edit", 0x0 | WS_BORDER | WS_TABSTOP, Shorthand::kNoText},
    {"COMBOBOX", "ComboBox", 0x1 | WS_TABSTOP, Shorthand::kNoText},
    {"LISTBOX", "ListBox", 0x1 | WS_BORDER, Shorthand::kNoText},
    {"SCROLLBAR", "ScrollBar", 0x0, Shorthand::kNoText},
    {"ICON", "Static", 0x3, Shorthand::kIcon},
};

// The classes that CONTROL accepts without quotes. The argument is already upper case, and the
// result restores the usual spelling; null means that the class has to be written as a string.
const char* BareClass(const std::string& upper) {
  if (upper == "BUTTON") return "Button";
  if (upper == "EDIT") return "Edit";
  if (upper == "STATIC") return "Static";
  if (upper == "LISTBOX") return "ListBox";
  if (upper == "SCROLLBAR") return "ScrollBar";
  if (upper == "COMBOBOX") return "ComboBox";
  return nullptr;
}

// Reads a dialog in its fixed order: keyword and coordinates, then the optional statements in any
// order, then the controls between BEGIN and END. It writes into the caller's template as it goes,
// so after a failure the template is half filled.
class DialogParser {
 public:
  DialogParser(const char* p, std::size_t n, std::string* error) : ps_(p, n, error) {}

  bool Run(DialogTemplate* t) {
    if (!ps_.Start()) return false;
    if (!ps_.IsName("DIALOG") && !ps_.IsName("DIALOGEX")) return ps_.Fail("DIALOG expected");
    if (!ps_.Advance()) return false;
    if (!Coords(&t->x, &t->y, &t->cx, &t->cy)) return false;
    bool comma = false;
    if (!ps_.OptionalComma(&comma)) return false;
    // The help id is optional and is announced by a comma after the height.
    if (comma && !ps_.Int(&t->helpId, INT32_MIN, INT32_MAX, "help id")) return false;

    // The style when there is no STYLE statement. STYLE replaces it completely, since its bits are
    // applied to 0 and not to this value.
    DWORD style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    bool caption = false;
    // BEGIN arrives as kOpen and not as a name, which ends the loop.
    while (ps_.Cur().kind == Tok::kName) {
      // A copy and not a reference, because Advance replaces the current token while the keyword
      // is still needed.
      const std::string kw = ps_.Cur().text;
      if (!ps_.Advance()) return false;
      if (kw == "STYLE") {
        Bits b;
        if (!ps_.Expression(&b)) return false;
        style = b.Apply(0);
      } else if (kw == "EXSTYLE") {
        Bits b;
        if (!ps_.Expression(&b)) return false;
        t->exStyle = b.Apply(0);
      } else if (kw == "CAPTION") {
        if (!ps_.Str(&t->caption, "caption text")) return false;
        caption = true;
      } else if (kw == "FONT") {
        if (!Font(t)) return false;
      } else if (kw == "MENU") {
        if (!Name(&t->menu, "menu name")) return false;
      } else if (kw == "CLASS") {
        if (!Name(&t->className, "class name")) return false;
        if (t->className.empty()) return ps_.Fail("class name expected");
      } else if (kw == "UNITS") {
        if (ps_.IsName("PIXELS")) t->pixels = true;
        else if (ps_.IsName("DLU")) t->pixels = false;
        else return ps_.Fail("PIXELS or DLU expected");
        if (!ps_.Advance()) return false;
      } else if (kw == "LANGUAGE" || kw == "CHARACTERISTICS" || kw == "VERSION") {
        // These statements are checked for form and then dropped. They take one value or two, as
        // in "LANGUAGE 4, 2".
        long long ignored = 0;
        if (!ps_.Value(&ignored)) return false;
        if (!ps_.OptionalComma(&comma)) return false;
        if (comma && !ps_.Value(&ignored)) return false;
      } else {
        return ps_.Fail("unknown statement '" + kw + "'");
      }
    }
    // Done after the loop so that the result doesn't depend on the order of the statements; a
    // STYLE after CAPTION would otherwise wipe out the bit. The flag and not the text is tested,
    // so an empty caption counts too.
    if (caption) style |= WS_CAPTION;
    if (t->pointSize) style |= DS_SETFONT;
    t->style = style;
    // These follow from the finished style and are added after any EXSTYLE, which assigns exStyle
    // outright and would drop them.
    if (style & DS_MODALFRAME) t->exStyle |= WS_EX_DLGMODALFRAME;
    if (style & DS_CONTROL) t->exStyle |= WS_EX_CONTROLPARENT;

    if (!ps_.Expect(Tok::kOpen, "BEGIN")) return false;
    // If the text ends before END, the kind test in the loop reports it, as the end token is not a
    // name.
    while (ps_.Cur().kind != Tok::kClose) {
      if (ps_.Cur().kind != Tok::kName) return ps_.Fail("a control statement expected");
      if (t->items.size() >= kMaxItems) return ps_.Fail("too many controls");
      // A new item for each control, so that fields one statement leaves out don't keep the values
      // of the control before.
      DialogItemTemplate item;
      if (!Control(&item)) return false;
      t->items.push_back(std::move(item));
    }
    if (!ps_.Advance()) return false;
    if (ps_.Cur().kind != Tok::kEnd) return ps_.Fail("text after the dialog's END");
    return true;
  }

 private:
  // Reads x, y, cx, cy with their commas; the && chain stops at the first error. Positions may be
  // negative, sizes may not.
  bool Coords(int* x, int* y, int* cx, int* cy) {
    return ps_.Int(x, -32768, 32767, "x") && ps_.Expect(Tok::kComma, "','") && ps_.Int(y, -32768, 32767, "y") &&
           ps_.Expect(Tok::kComma, "','") && ps_.Int(cx, 0, 32767, "width") && ps_.Expect(Tok::kComma, "','") &&
           ps_.Int(cy, 0, 32767, "height");
  }

  // A number (kept as "#n"), a quoted name or a bare name.
  bool Name(std::string* out, const char* what) {
    // A reference to the current token, so it has to be used up before the Advance at the end. A
    // bare name comes out in upper case, a quoted one keeps its case.
    const Token& c = ps_.Cur();
    if (c.kind == Tok::kNumber) {
      if (c.number < 0 || c.number > 0xFFFF) return ps_.Fail(std::string(what) + " out of range");
      *out = "#" + std::to_string(c.number);
    } else if (c.kind == Tok::kString || c.kind == Tok::kName) {
      *out = c.text;
    } else {
      return ps_.Fail(std::string(what) + " expected");
    }
    return ps_.Advance();
  }

  // Size and face name are required; weight, italic and charset may follow in that order, and the
  // list can stop after any of them. To give a charset, the two before it must be written as well.
  bool Font(DialogTemplate* t) {
    if (!ps_.Int(&t->pointSize, 1, 1000, "point size")) return false;
    if (!ps_.Expect(Tok::kComma, "','")) return false;
    if (!ps_.Str(&t->faceName, "face name")) return false;
    // Leaves room for the terminating zero in the 32-byte face name of a LOGFONT.
    if (t->faceName.size() >= 32) return ps_.Fail("face name too long");
    bool comma = false;
    if (!ps_.OptionalComma(&comma)) return false;
    if (!comma) return true;
    if (!ps_.Int(&t->weight, 0, 1000, "weight")) return false;
    if (!ps_.OptionalComma(&comma)) return false;
    if (!comma) return true;
    int italic = 0;
    if (!ps_.Int(&italic, 0, 255, "italic")) return false;
    // Any value other than zero means italic.
    t->italic = italic != 0;
    if (!ps_.OptionalComma(&comma)) return false;
    if (!comma) return true;
    int cs = 0;
    if (!ps_.Int(&cs, 0, 255, "charset")) return false;
    t->charSet = static_cast<BYTE>(cs);
    return true;
  }

  // A number is a resource id and is kept as "#n", so 101 and the string "#101" give the same
  // text. Unlike Name, this refuses bare names.
  bool Text(std::string* out) {
    const Token& c = ps_.Cur();
    if (c.kind == Tok::kString) {
      *out = c.text;
    } else if (c.kind == Tok::kNumber) {
      if (c.number < 0 || c.number > 0xFFFF) return ps_.Fail("resource id out of range");
      *out = "#" + std::to_string(c.number);
    } else {
      return ps_.Fail("control text expected");
    }
    return ps_.Advance();
  }

  // The lower bound admits IDC_STATIC, which is -1.
  bool Id(int* id) { return ps_.Int(id, -1, 0xFFFF, "control id"); }

  // [',' style [',' exstyle]] over the defaults.
  bool Styles(DialogItemTemplate* item, DWORD defaults) {
    // Set before the first comma is looked for, so a statement without a style keeps the defaults.
    item->style = defaults;
    bool comma = false;
    if (!ps_.OptionalComma(&comma)) return false;
    if (!comma) return true;
    Bits b;
    if (!ps_.Expression(&b)) return false;
    item->style = b.Apply(defaults);
    if (!ps_.OptionalComma(&comma)) return false;
    if (!comma) return true;
    // Expression starts from empty bits, so none of the style ends up in the extended style.
    if (!ps_.Expression(&b)) return false;
    item->exStyle = b.Apply(0);
    return true;
  }

  // Reads one control statement, either the general CONTROL or one of the shorthands. CONTROL has
  // its style before the coordinates and requires it; the shorthands have it after them and may
  // leave it out.
  bool Control(DialogItemTemplate* item) {
    const std::string kw = ps_.Cur().text;
    if (!ps_.Advance()) return false;
    // The starting bits of each control. A style expression can still take one away: "NOT
    // WS_VISIBLE" gives a control that starts hidden.
    const DWORD always = WS_CHILD | WS_VISIBLE;
    if (kw == "CONTROL") {
      if (!Text(&item->text) || !ps_.Expect(Tok::kComma, "','") || !Id(&item->id) ||
          !ps_.Expect(Tok::kComma, "','"))
        return false;
      const Token& c = ps_.Cur();
      if (c.kind == Tok::kString) {
        // A quoted class is taken as written, so classes other than the six bare ones can be named
        // here.
        item->className = c.text;
      } else if (c.kind == Tok::kName && BareClass(c.text)) {
        item->className = BareClass(c.text);
      } else {
        return ps_.Fail("class name expected");
      }
      if (item->className.empty() || item->className.size() > 255) return ps_.Fail("bad class name");
      if (!ps_.Advance() || !ps_.Expect(Tok::kComma, "','")) return false;
      Bits b;
      if (!ps_.Expression(&b)) return false;
      item->style = b.Apply(always);
      if (!ps_.Expect(Tok::kComma, "','")) return false;
      if (!Coords(&item->x, &item->y, &item->cx, &item->cy)) return false;
      bool comma = false;
      if (!ps_.OptionalComma(&comma)) return false;
      if (comma) {
        if (!ps_.Expression(&b)) return false;
        item->exStyle = b.Apply(0);
      }
      return true;
    }
    // A linear search is enough for so short a table; a keyword that matches no row falls through
    // to the error below.
    for (const Shorthand& s : kShorthands) {
      if (kw != s.keyword) continue;
      item->className = s.className;
      if (s.shape != Shorthand::kNoText) {
        if (!Text(&item->text) || !ps_.Expect(Tok::kComma, "','")) return false;
      }
      if (!Id(&item->id) || !ps_.Expect(Tok::kComma, "','")) return false;
      if (s.shape == Shorthand::kIcon) {
        if (!ps_.Int(&item->x, -32768, 32767, "x") || !ps_.Expect(Tok::kComma, "','") ||
            !ps_.Int(&item->y, -32768, 32767, "y"))
          return false;
        bool comma = false;
        if (!ps_.OptionalComma(&comma)) return false;
        // Assigned before the early return, so an icon given with just a position gets its style
        // too. A style of its own can follow only after a width and height.
        item->style = always | s.defaults;
        if (!comma) return true;
        if (!ps_.Int(&item->cx, 0, 32767, "width") || !ps_.Expect(Tok::kComma, "','") ||
            !ps_.Int(&item->cy, 0, 32767, "height"))
          return false;
        return Styles(item, always | s.defaults);
      }
      if (!Coords(&item->x, &item->y, &item->cx, &item->cy)) return false;
      return Styles(item, always | s.defaults);
    }
    return ps_.Fail("unknown control statement '" + kw + "'");
  }

  Parser ps_;
};

// ---- the menu statement ----

class MenuParser {
 public:
  MenuParser(const char* p, std::size_t n, std::string* error) : ps_(p, n, error) {}

  // Accepts three forms: MENU followed by a block, a block alone, or bare items up to the end of
  // the text. An empty text is the third form with no items and gives an empty menu.
  HMENU Run() {
    if (!ps_.Start()) return nullptr;
    HMENU bar = ::CreateMenu();
    if (!bar) return nullptr;
    bool ok = true;
    if (ps_.IsName("MENU") || ps_.IsName("MENUEX")) {
      ok = ps_.Advance() && Block(bar, 0);
    } else if (ps_.Cur().kind == Tok::kOpen) {
      ok = Block(bar, 0);
    } else {
      while (ok && ps_.Cur().kind != Tok::kEnd) ok = Item(bar, 0);
    }
    // After a block nothing more may follow; the form without a block has already read up to the
    // end.
    if (ok && ps_.Cur().kind != Tok::kEnd) ok = ps_.Fail("text after the menu's END");
    // DestroyMenu also destroys the sub-menus attached to the bar, so this one call releases
    // whatever was built.
    if (!ok) {
      ::DestroyMenu(bar);
      return nullptr;
    }
    return bar;
  }

 private:
  bool Block(HMENU menu, int depth) {
    if (!ps_.Expect(Tok::kOpen, "BEGIN")) return false;
    while (ps_.Cur().kind != Tok::kClose) {
      // Without this test Item would report a missing END as a missing MENUITEM or POPUP.
      if (ps_.Cur().kind == Tok::kEnd) return ps_.Fail("END expected");
      if (!Item(menu, depth)) return false;
    }
    return ps_.Advance();
  }

  // Options after the comma: names separated by commas, spaces or '|'.
  bool Options(UINT* flags, bool* isDefault) {
    // Separators are optional, so "GRAYED, CHECKED" and "GRAYED CHECKED" mean the same. After a
    // comma or bar another option has to follow.
    for (;;) {
      if (ps_.Cur().kind != Tok::kName) return ps_.Fail("a menu option expected");
      // Refers into the current token, so it is valid just until the Advance below.
      const std::string& o = ps_.Cur().text;
      if (o == "CHECKED") *flags |= MF_CHECKED;
      else if (o == "GRAYED") *flags |= MF_GRAYED;
      else if (o == "INACTIVE") *flags |= MF_DISABLED;
      else if (o == "MENUBARBREAK") *flags |= MF_MENUBARBREAK;
      else if (o == "MENUBREAK") *flags |= MF_MENUBREAK;
      else if (o == "HELP") *flags |= MF_HELP;
      else if (o == "DEFAULT") *isDefault = true;
      else return ps_.Fail("unknown menu option '" + o + "'");
      if (!ps_.Advance()) return false;
      if (ps_.Cur().kind == Tok::kComma || ps_.Cur().kind == Tok::kBar) {
        if (!ps_.Advance()) return false;
        continue;
      }
      // With blanks as separators, a following name could be an option or the next item. MENUITEM
      // and POPUP start an item and end the list; END ends it too, since it isn't a name token.
      if (ps_.Cur().kind == Tok::kName && !ps_.IsName("MENUITEM") && !ps_.IsName("POPUP")) continue;
      return true;
    }
  }

  bool Item(HMENU menu, int depth) {
    // Counts over the whole menu, separators and popups included, and is not reset for a sub-menu.
    // The 4097th entry fails.
    if (++items_ > kMaxItems) return ps_.Fail("too many menu items");
    if (ps_.IsName("MENUITEM")) {
      if (!ps_.Advance()) return false;
      // A separator has neither text nor id, and takes no options.
      if (ps_.IsName("SEPARATOR")) {
        if (!ps_.Advance()) return false;
        ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        return true;
      }
      std::string text;
      int id = 0;
      if (!ps_.Str(&text, "item text") || !ps_.Expect(Tok::kComma, "','") || !ps_.Int(&id, 0, 0xFFFF, "command id"))
        return false;
      UINT flags = MF_STRING;
      bool isDefault = false;
      bool comma = false;
      if (!ps_.OptionalComma(&comma)) return false;
      if (comma && !Options(&flags, &isDefault)) return false;
      ::AppendMenu(menu, flags, static_cast<UINT_PTR>(id), text.c_str());
      // Comes after AppendMenu because the item must exist to be found; FALSE looks it up by
      // command id.
      if (isDefault) ::SetMenuDefaultItem(menu, static_cast<UINT>(id), FALSE);
      return true;
    }
    if (ps_.IsName("POPUP")) {
      // The bar is depth 0, so 16 popups can be nested and the 17th is refused, before a menu is
      // created for it.
      if (depth + 1 > kMaxMenuDepth) return ps_.Fail("sub-menus too deep");
      if (!ps_.Advance()) return false;
      std::string text;
      if (!ps_.Str(&text, "popup text")) return false;
      // MF_POPUP tells AppendMenu that its id argument is a menu handle.
      UINT flags = MF_STRING | MF_POPUP;
      bool isDefault = false;
      bool comma = false;
      if (!ps_.OptionalComma(&comma)) return false;
      if (comma && !Options(&flags, &isDefault)) return false;
      HMENU sub = ::CreatePopupMenu();
      if (!sub) return ps_.Fail("out of menus");
      // Appended first, so a failure further in frees it with the whole menu.
      ::AppendMenu(menu, flags, reinterpret_cast<UINT_PTR>(sub), text.c_str());
      // A popup has no command id to search for, so it is marked by position (TRUE). It was just
      // appended, so its position is the count less one: with three items, index 2.
      if (isDefault) ::SetMenuDefaultItem(menu, static_cast<UINT>(::GetMenuItemCount(menu) - 1), TRUE);
      // The parent refers to the sub-menu by handle, so items added now still show up in it.
      return Block(sub, depth + 1);
    }
    return ps_.Fail("MENUITEM or POPUP expected");
  }

  Parser ps_;
  std::size_t items_ = 0;
};

// True means that the text is refused and the message is already written, so callers can simply
// return.
bool TooLarge(std::size_t size, std::string* error) {
  if (size <= kMaxText) return false;
  if (error) *error = "template too large";
  return true;
}

// Gives the place and size of the resource's bytes, which need not end in a zero. On failure the
// message shows an integer id as a number and any other name in quotes; IS_INTRESOURCE has to
// decide first, because an integer id is no pointer to read from.
bool FindTemplate(HINSTANCE module, LPCSTR name, LPCSTR type, const void** data, DWORD* size, std::string* error) {
  if (FindResourceBytes(module, type, name, data, size)) return true;
  if (error) {
    *error = IS_INTRESOURCE(name) ? "no resource " + std::to_string(reinterpret_cast<ULONG_PTR>(name))
                                  : std::string("no resource '") + name + "'";
  }
  return false;
}

}  // namespace

// Ignores case, so callers outside the lexer needn't convert. For an unknown name *value is left
// alone.
bool TemplateNameValue(const std::string& name, long long* value) {
  const auto& t = NameTable();
  auto it = t.find(Upper(name));
  if (it == t.end()) return false;
  *value = it->second;
  return true;
}

// Parses into a local template and moves it out at the end, so *out changes only on success. A
// null text or out fails without a message, and *error is not cleared on success.
bool ParseDialogTemplate(const char* text, std::size_t size, DialogTemplate* out, std::string* error) {
  if (!text || !out) return false;
  if (TooLarge(size, error)) return false;
  DialogTemplate t;
  DialogParser p(text, size, error);
  if (!p.Run(&t)) return false;
  *out = std::move(t);
  return true;
}

// Returns false both when the resource is missing and when its text has an error; the message
// tells the two apart.
bool LoadDialogTemplate(HINSTANCE module, LPCSTR name, DialogTemplate* out, std::string* error) {
  const void* data = nullptr;
  DWORD size = 0;
  if (!FindTemplate(module, name, RT_DIALOG, &data, &size, error)) return false;
  return ParseDialogTemplate(static_cast<const char*>(data), size, out, error);
}

// The menu returned belongs to the caller. Null means failure, and a null text or a failed
// CreateMenu leaves no message in *error.
HMENU ParseMenuTemplate(const char* text, std::size_t size, std::string* error) {
  if (!text || TooLarge(size, error)) return nullptr;
  MenuParser p(text, size, error);
  return p.Run();
}

// Looks the text up as RT_MENU and parses it anew on each call, so every successful call gives a
// separate menu.
HMENU LoadMenuTemplate(HINSTANCE module, LPCSTR name, std::string* error) {
  const void* data = nullptr;
  DWORD size = 0;
  if (!FindTemplate(module, name, RT_MENU, &data, &size, error)) return nullptr;
  return ParseMenuTemplate(static_cast<const char*>(data), size, error);
}

}  // namespace mfc
