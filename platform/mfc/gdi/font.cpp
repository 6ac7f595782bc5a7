// Fonts: GBK decoding, the alias table, FreeType faces found with
// fontconfig, glyph rendering and caching, and the box font.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>

#include "font_internal.h"
#include "mfc/fontconfig.h"
#include "gdi_internal.h"
#include "mfc/font.h"
#include "wincompat/Codepage.h"

namespace mfc::gdi {

// ---- GBK ----
namespace {
// One slot per two-byte GBK code, indexed by lead byte times 256 plus trail byte. Zero means not
// decoded yet. The table is never freed, so late callers during process exit can still read it.
std::atomic<std::uint32_t>* GbkTable() {
  static auto* t = new std::atomic<std::uint32_t>[65536]();
  return t;
}
// Decodes only the first character, choosing the sequence length from the lead byte and checking
// that enough bytes are present. E4 B8 AD gives 0x4000 | 0xE00 | 0x2D = U+4E2D. Empty or truncated
// input gives '?'.
std::uint32_t DecodeUtf8(const std::string& u) {
  const auto* p = reinterpret_cast<const unsigned char*>(u.data());
  if (u.empty()) return '?';
  if (p[0] < 0x80) return p[0];
  if ((p[0] & 0xE0) == 0xC0 && u.size() >= 2) return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
  if ((p[0] & 0xF0) == 0xE0 && u.size() >= 3) return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
  if ((p[0] & 0xF8) == 0xF0 && u.size() >= 4)
    return ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
  return '?';
}
}  // namespace

std::uint32_t GbkCodepoint(std::uint8_t lead, std::uint8_t trail) {
  auto* t = GbkTable();
  std::uint32_t key = static_cast<std::uint32_t>(lead) << 8 | trail;
  // Relaxed order is enough because a slot is a complete value by itself and refers to no other
  // data. Threads that miss together decode the same pair and store the same result.
  std::uint32_t v = t[key].load(std::memory_order_relaxed);
  if (v) return v;
  char b[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  // A pair whose conversion comes back empty decodes to '?', which is nonzero and so is cached
  // like any other result.
  v = DecodeUtf8(wincompat::GbkToUtf8(std::string_view(b, 2)));
  t[key].store(v, std::memory_order_relaxed);
  return v;
}

std::vector<TChar> DecodeGbk(const char* s, int n) {
  std::vector<TChar> out;
  if (!s) return out;
  // A negative length means the text is NUL-terminated. With an explicit length, NUL bytes are
  // ordinary characters.
  if (n < 0) n = static_cast<int>(std::strlen(s));
  out.reserve(static_cast<std::size_t>(n));
  const auto* p = reinterpret_cast<const std::uint8_t*>(s);
  for (int i = 0; i < n;) {
    std::uint8_t c = p[i];
    // The i + 1 < n test comes before any read of the trail byte, so a lead byte at the end of the
    // run does not read past it. Bytes 41 D6 D0 give 'A' at position 0 with length 1, then U+4E2D
    // at position 1 with length 2.
    if (c >= 0x81 && c <= 0xFE && i + 1 < n && p[i + 1] >= 0x40 && p[i + 1] <= 0xFE && p[i + 1] != 0x7F) {
      out.push_back(TChar{GbkCodepoint(c, p[i + 1]), i, 2});
      i += 2;
    } else {
      // A stray high byte becomes '?' and uses up one byte only. The byte after it is examined
      // again as a possible start, so 81 20 yields '?' and then a space.
      out.push_back(TChar{c < 0x80 ? c : static_cast<std::uint32_t>('?'), i, 1});
      ++i;
    }
  }
  return out;
}

// ---- the engine ----
struct FaceRef {
  FT_Face face = nullptr;
  std::string family;
  std::vector<int> strikes;  // ppem of embedded bitmap strikes
  // Ascent, descent and average width are in font units. They become pixels when multiplied by
  // ppem and divided by upem, which is why upem must never be zero.
  int upem = 1024, winAscent = 0, winDescent = 0, avgWidth = 0;
  bool HasStrike(int ppem) const { return std::find(strikes.begin(), strikes.end(), ppem) != strikes.end(); }
};

namespace {

std::atomic<bool> gBoxEverywhere{false};

// Process-wide state shared by all font instances. The mutex is not recursive: functions ending in
// Locked expect it held, while InitFace and Render take it themselves and must be called without
// it. Where a FontObj lock is also needed, that one is taken first.
struct Engine {
  std::mutex m;  // guards FreeType, fontconfig and the tables here
  // tried stays set after a failure and after shutdown, so initialisation is attempted once per
  // process.
  bool alive = false, tried = false;
  bool shared = false;  // fontconfig has other users in the process
  FT_Library lib = nullptr;
  FcConfig* config = nullptr;
  // A null entry records a lookup that found no usable face, so the search is not repeated. Bold
  // faces have "/b" appended to the key.
  std::map<std::string, FaceRef*> faces;  // by family (lower case)
  std::map<std::string, std::shared_ptr<FontInstance>> instances;
  std::list<std::string> lru;
};
// Allocated once and never destroyed, so the exit handler can still lock and use it whatever the
// order of static destruction.
Engine& E() {
  static Engine* e = new Engine();
  return *e;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The order matters: faces must be released before the library that owns them, and the
// configuration before fontconfig itself is finalised. Instances still held elsewhere survive with
// stale face pointers, which is why Render checks alive before it touches them. A second call
// finds everything empty and does nothing.
void ShutdownLocked(Engine& e) {
  e.instances.clear();
  e.lru.clear();
  for (auto& [k, f] : e.faces) {
    if (f && f->face) FT_Done_Face(f->face);
    delete f;
  }
  e.faces.clear();
  if (e.lib) FT_Done_FreeType(e.lib);
  e.lib = nullptr;
  if (e.config) FcConfigDestroy(e.config);
  e.config = nullptr;
  // FcFini tears down fontconfig for the whole process, so it is skipped when other code in the
  // process uses the library too.
  if (e.alive && !e.shared) FcFini();
  e.alive = false;
}

void AtExit() {
  Engine& e = E();
  std::lock_guard<std::mutex> l(e.m);
  ShutdownLocked(e);
}

// The only fonts the drawing layer looks at: the system font folders of the
// Debian packages the set-up script installs, with the system's cache. A
// desktop's own fonts and settings do not change what the core draws. It is
// part of the library, so a program reads no configuration file of the tree
// it was built from.
constexpr const char kFontConfig[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
</fontconfig>
)";

// Must run with the engine lock held. Once it has returned false it keeps doing so, and InitFace
// then leaves its face pointers null, which turns the font into a box font.
bool InitLocked(Engine& e) {
  if (e.alive) return true;
  if (e.tried) return false;
  e.tried = true;
  if (FT_Init_FreeType(&e.lib)) return false;
  // Our own configuration only: the system's (FcInit) is never consulted, so
  // it is not loaded; parsing it cost time at every start and left blocks
  // that its release does not free.
  e.config = FcConfigCreate();
  // Names a configuration file to load in place of the built-in text. An empty value counts as
  // unset.
  const char* file = std::getenv("ZELV_FONTCONFIG_FILE");
  const bool loaded =
      file && *file ? FcConfigParseAndLoad(e.config, reinterpret_cast<const FcChar8*>(file), FcTrue)
                    : FcConfigParseAndLoadFromMemory(e.config, reinterpret_cast<const FcChar8*>(kFontConfig), FcTrue);
  if (!loaded) {
    // Without the project file: the system folder, nothing of the desktop's.
    FcConfigAppFontAddDir(e.config, reinterpret_cast<const FcChar8*>("/usr/share/fonts"));
  }
  FcConfigBuildFonts(e.config);
  e.alive = true;
  std::atexit(AtExit);
  return true;
}

// A face by family name through fontconfig (regular style).
FaceRef* FaceLocked(Engine& e, const std::string& family, bool bold) {
  // The key uses the requested family, not the one fontconfig chose, so two names that resolve to
  // the same file each open their own face.
  std::string key = Lower(family) + (bold ? "/b" : "");
  auto it = e.faces.find(key);
  if (it != e.faces.end()) return it->second;
  FaceRef* ref = nullptr;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ROMAN);
  // FcFontMatch expects a pattern that has been through both substitution steps, so these two
  // calls must come before it.
  FcConfigSubstitute(e.config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* m = FcFontMatch(e.config, pat, &res);
  FcChar8* path = nullptr;
  FcChar8* fam = nullptr;
  int index = 0;
  // The path and family strings belong to the matched pattern. They are used or copied here,
  // before the pattern is destroyed below.
  if (m && FcPatternGetString(m, FC_FILE, 0, &path) == FcResultMatch) {
    FcPatternGetInteger(m, FC_INDEX, 0, &index);
    FcPatternGetString(m, FC_FAMILY, 0, &fam);
    FT_Face face = nullptr;
    // FreeType returns zero for success, so the block runs only when the face opened.
    if (!FT_New_Face(e.lib, reinterpret_cast<const char*>(path), index, &face)) {
      ref = new FaceRef();
      ref->face = face;
      ref->family = fam ? reinterpret_cast<const char*>(fam) : family;
      // y_ppem is in 26.6 fixed point: 768 >> 6 is a 12-pixel strike.
      for (int k = 0; k < face->num_fixed_sizes; ++k) ref->strikes.push_back(static_cast<int>(face->available_sizes[k].y_ppem >> 6));
      ref->upem = face->units_per_EM ? face->units_per_EM : 1024;
      auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      // FreeType marks an absent OS/2 table with version 0xFFFF. In that case the face's general
      // ascender and descender stand in.
      if (os2 && os2->version != 0xFFFF) {
        ref->winAscent = os2->usWinAscent;
        ref->winDescent = os2->usWinDescent;
        ref->avgWidth = os2->xAvgCharWidth;
      } else {
        ref->winAscent = face->ascender;
        // FreeType's descender is normally negative below the baseline, while usWinDescent is a
        // positive distance, so the sign is flipped to match.
        ref->winDescent = -face->descender;
        ref->avgWidth = ref->upem / 2;
      }
    }
  }
  if (m) FcPatternDestroy(m);
  FcPatternDestroy(pat);
  e.faces[key] = ref;
  return ref;
}

// ---- the alias table (names in UTF-8) ----
const char* kSharp = "WenQuanYi Zen Hei Sharp";
const char* kZenHei = "WenQuanYi Zen Hei";
const char* kSans = "DejaVu Sans";
const char* kMono = "DejaVu Sans Mono";
const char* kSerif = "DejaVu Serif";

struct Alias {
  const char* name;
  const char* family;
  bool song = false;  // the Song faces: an em box of 220/256 ascent and 36/256 descent
};
// Names must be in lower case, because FamilyFor lowers the requested name before an exact
// comparison.
const Alias kAliases[] = {
    {"宋体", kSharp, true}, {"simsun", kSharp, true}, {"新宋体", kSharp, true}, {"nsimsun", kSharp, true},
    {"仿宋", kSharp, true}, {"仿宋_gb2312", kSharp, true}, {"fangsong", kSharp, true}, {"楷体", kSharp, true},
    {"楷体_gb2312", kSharp, true}, {"kaiti", kSharp, true},
    {"微软雅黑", kZenHei}, {"microsoft yahei", kZenHei}, {"microsoft yahei ui", kZenHei}, {"黑体", kZenHei},
    {"simhei", kZenHei}, {"等线", kZenHei}, {"dengxian", kZenHei},
    {"arial", kSans}, {"tahoma", kSans}, {"verdana", kSans}, {"ms sans serif", kSans}, {"ms shell dlg", kSans},
    {"ms shell dlg 2", kSans}, {"microsoft sans serif", kSans}, {"segoe ui", kSans}, {"system", kSans},
    {"helvetica", kSans}, {"calibri", kSans}, {"trebuchet ms", kSans},
    {"courier", kMono}, {"courier new", kMono}, {"consolas", kMono}, {"fixedsys", kMono}, {"terminal", kMono},
    {"lucida console", kMono},
    {"times new roman", kSerif}, {"times", kSerif}, {"georgia", kSerif}, {"ms serif", kSerif},
};

// The installed family for a font; *song tells whether it stands for a Song
// face, whose cell is its em box (SimSun's metrics: the layouts of the
// programs were made with them).
std::string FamilyFor(const LOGFONTA& lf, bool* song) {
  *song = false;
  // A face name may fill all LF_FACESIZE bytes with no terminator, so its length is bounded here.
  std::string name = wincompat::GbkToUtf8(std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)));
  while (!name.empty() && name.front() == '@') name.erase(0, 1);  // vertical variants
  std::string low = Lower(name);
  for (const Alias& a : kAliases)
    if (low == a.name) {
      *song = a.song;
      return a.family;
    }
  // A name outside the alias table goes to fontconfig unchanged. Pitch, family and charset below
  // decide only when no name was given.
  if (!name.empty()) return name;
  if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN) return kMono;
  if ((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN) return kSerif;
  if (lf.lfCharSet == GB2312_CHARSET) {
    *song = true;
    return kSharp;
  }
  return kSans;
}

// Rounds up, for a non-negative a and a positive b: 22812 / 2048 is about 11.1 and gives 12.
// Rounding down could make the cell shorter than the scaled ascent or descent.
int CeilDiv(long long a, long long b) { return static_cast<int>((a + b - 1) / b); }

}  // namespace

// ---- instances ----
FontInstance::FontInstance(const LOGFONTA& lf, bool box) : box_(box) {
  // Before C++20 a default-constructed atomic holds no defined value, so the flags are cleared
  // before GlyphFor can read them.
  for (auto& r : asciiReady_) r.store(false, std::memory_order_relaxed);
  underline_ = lf.lfUnderline != 0;
  strike_ = lf.lfStrikeOut != 0;
  bold_ = lf.lfWeight >= FW_SEMIBOLD;
  italic_ = lf.lfItalic != 0;
  mono_ = lf.lfQuality == NONANTIALIASED_QUALITY;
  faceName_.assign(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  // A negative height asks for the em size and a positive one for the cell height. A box font's
  // cell equals its em, so both reduce to the magnitude, and zero means 12.
  if (box_) ppem_ = lf.lfHeight < 0 ? -lf.lfHeight : (lf.lfHeight > 0 ? lf.lfHeight : 12);
  ppem_ = std::min(ppem_, 1024);
  if (box_) InitBox();
  else InitFace(lf);
  // InitFace leaves primary_ null when the engine cannot start or no face opens. Setting box_ here
  // also makes Render take the box path from then on.
  if (!box_ && !primary_) {
    // No face found at all: draw boxes rather than nothing.
    box_ = true;
    ppem_ = lf.lfHeight < 0 ? -lf.lfHeight : (lf.lfHeight > 0 ? lf.lfHeight : 12);
    ppem_ = std::min(ppem_, 1024);
    InitBox();
  }
  tm_.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  tm_.tmItalic = lf.lfItalic;
  tm_.tmUnderlined = lf.lfUnderline;
  tm_.tmStruckOut = lf.lfStrikeOut;
  tm_.tmFirstChar = 0x20;
  tm_.tmLastChar = 0xFF;
  tm_.tmDefaultChar = 0x1F;
  tm_.tmBreakChar = 0x20;
  tm_.tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? GB2312_CHARSET : lf.lfCharSet;
  tm_.tmDigitizedAspectX = tm_.tmDigitizedAspectY = 96;
  // In the Windows API TMPF_FIXED_PITCH is set for variable-pitch fonts, the reverse of its name,
  // so a fixed-pitch request clears it.
  tm_.tmPitchAndFamily = static_cast<BYTE>((lf.lfPitchAndFamily & 0xF0) | TMPF_VECTOR | TMPF_TRUETYPE |
                                           ((lf.lfPitchAndFamily & 3) == FIXED_PITCH ? 0 : TMPF_FIXED_PITCH));
}

FontInstance::~FontInstance() = default;

void FontInstance::InitBox() {
  faceName_ = faceName_.empty() ? kBoxFontFace : faceName_;
  tm_.tmHeight = ppem_;
  // At 16 pixels the descent is 3 and the ascent 13. The ascent is found by subtraction, so the
  // two always add up to the height.
  tm_.tmDescent = ppem_ / 5;
  tm_.tmAscent = ppem_ - tm_.tmDescent;
  tm_.tmInternalLeading = 0;
  tm_.tmExternalLeading = 0;
  tm_.tmAveCharWidth = std::max(1, ppem_ / 2);
  tm_.tmMaxCharWidth = ppem_;
}

void FontInstance::InitFace(const LOGFONTA& lf) {
  Engine& e = E();
  std::lock_guard<std::mutex> l(e.m);
  if (!InitLocked(e)) return;
  bool song = false;
  std::string fam = FamilyFor(lf, &song);
  primary_ = FaceLocked(e, fam, bold_);
  // fontconfig returns its nearest match even for a family that is not installed, so a different
  // family name reveals a substitution. For a family the alias table uses, the substitute is kept.
  if (primary_ && Lower(primary_->family) != Lower(fam)) {
    // fontconfig substituted: names it does not know fall back to the sans face.
    bool known = false;
    for (const Alias& a : kAliases) known = known || Lower(fam) == Lower(a.family);
    if (!known) primary_ = FaceLocked(e, kSans, bold_);
  }
  // Fallback for characters the primary face lacks, opened in regular weight whatever the font's
  // own weight. It also serves as the primary face when none was found.
  cjk_ = FaceLocked(e, kSharp, false);
  if (!primary_) primary_ = cjk_;
  if (!primary_) return;
  const FaceRef& f = *primary_;
  // Units the requested cell height covers. With upem 2048, ascent 1901 and descent 483, the span
  // is 2384, so a height of 20 gives 42152 / 2384 = 17 ppem. For a Song face the span is the em,
  // so ppem equals the height.
  long long span = song ? f.upem : f.winAscent + f.winDescent;
  if (span <= 0) span = f.upem;
  if (lf.lfHeight < 0) ppem_ = -lf.lfHeight;
  else if (lf.lfHeight > 0) ppem_ = std::max(1, static_cast<int>((static_cast<long long>(lf.lfHeight) * f.upem + span / 2) / span));
  else ppem_ = 12;
  ppem_ = std::min(ppem_, 1024);
  if (song) {
    // Rounds to nearest: 12 ppem gives 2768 / 256 = 10 for the ascent, leaving 2 for the descent.
    tm_.tmAscent = (ppem_ * 220 + 128) / 256;
    tm_.tmDescent = ppem_ - tm_.tmAscent;
  } else {
    tm_.tmAscent = CeilDiv(static_cast<long long>(f.winAscent) * ppem_, f.upem);
    tm_.tmDescent = CeilDiv(static_cast<long long>(f.winDescent) * ppem_, f.upem);
  }
  if (lf.lfHeight > 0) {
    // The cell is what was asked for.
    int extra = lf.lfHeight - (tm_.tmAscent + tm_.tmDescent);
    // The ascent absorbs the rounding difference. In the 17 ppem example above, ascent 16 and
    // descent 5 make 21 for a requested 20, so the ascent drops to 15.
    tm_.tmAscent += extra;
  }
  tm_.tmHeight = tm_.tmAscent + tm_.tmDescent;
  tm_.tmInternalLeading = std::max(0, static_cast<int>(tm_.tmHeight) - ppem_);
  tm_.tmExternalLeading = 0;
  tm_.tmAveCharWidth = std::max(1, static_cast<int>((static_cast<long long>(f.avgWidth) * ppem_ + f.upem / 2) / f.upem));
  tm_.tmMaxCharWidth = std::max<int>(ppem_, static_cast<int>(((f.face->bbox.xMax - f.face->bbox.xMin) * ppem_) / f.upem));
  if (bold_) tm_.tmAveCharWidth += 1;
}

// Sizes depend only on ppem_, with no font file involved. At 12 pixels 'A' advances 6 and is a 5
// by 6 block standing on the baseline. Code points from 0x80 up advance 12 with an 11 by 12 block
// that starts at the ascent and reaches below the baseline.
Glyph FontInstance::BoxGlyph(std::uint32_t cp) const {
  Glyph g;
  g.family = kBoxFontFace;
  if (cp < 0x20) return g;
  bool wide = cp >= 0x80;
  g.advance = wide ? ppem_ : std::max(1, ppem_ / 2);
  // Both the ASCII and the ideographic space advance the pen but have no bitmap.
  if (cp == 0x20 || cp == 0x3000) return g;
  // One pixel narrower than the advance, so neighbouring boxes stay visibly apart.
  g.w = std::max(1, g.advance - 1);
  g.h = wide ? ppem_ : std::max(1, ppem_ / 2);
  g.left = 0;
  g.top = wide ? tm_.tmAscent : g.h;
  g.cov.assign(static_cast<std::size_t>(g.w) * g.h, 255);
  return g;
}

Glyph FontInstance::Render(std::uint32_t cp) {
  if (box_) return BoxGlyph(cp);
  Glyph g;
  if (cp < 0x20) return g;
  Engine& e = E();
  // Instances share faces, and a face has one current size and one glyph slot. The lock therefore
  // covers everything from choosing the size to copying the bitmap out.
  std::lock_guard<std::mutex> l(e.m);
  if (!e.alive || !primary_) return g;
  FaceRef* ref = primary_;
  FT_UInt idx = FT_Get_Char_Index(ref->face, cp);
  // Index 0 means the face has no such character. If the fallback face lacks it too, index 0 stays
  // and the primary face's missing-glyph shape is drawn.
  if (!idx && cjk_ && cjk_ != primary_) {
    FT_UInt k = FT_Get_Char_Index(cjk_->face, cp);
    if (k) { ref = cjk_; idx = k; }
  }
  g.family = ref->family.c_str();
  FT_Face face = ref->face;
  // An embedded bitmap is used only when a strike has exactly this size. Otherwise bitmaps are
  // switched off and the outline is rendered, in monochrome if antialiasing was declined.
  bool strike = ref->HasStrike(ppem_);
  bool mono = strike || mono_;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem_))) return g;
  FT_Int32 flags = FT_LOAD_DEFAULT;
  if (!strike) flags |= FT_LOAD_NO_BITMAP;
  if (mono && !strike) flags |= FT_LOAD_TARGET_MONO;
  if (FT_Load_Glyph(face, idx, flags)) return g;
  FT_GlyphSlot slot = face->glyph;
  if (bold_) FT_GlyphSlot_Embolden(slot);
  // Slanting applies to outlines, so a glyph loaded from a bitmap strike stays upright.
  if (italic_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_GlyphSlot_Oblique(slot);
  if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL))
    return g;
  // The advance is in 26.6 fixed point and rounds to the nearest pixel: 416, or 6.5 pixels, gives
  // 448 >> 6 = 7.
  g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  const FT_Bitmap& bm = slot->bitmap;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.w = static_cast<int>(bm.width);
  g.h = static_cast<int>(bm.rows);
  g.mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
  g.cov.assign(static_cast<std::size_t>(g.w) * g.h, 0);
  for (int y = 0; y < g.h; ++y) {
    // Rows are pitch bytes apart, which can exceed the visible width and can be negative, hence
    // the signed offset.
    const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
    for (int x = 0; x < g.w; ++x) {
      std::uint8_t v;
      // Monochrome rows pack eight pixels to a byte, leftmost in the high bit: x = 10 tests mask
      // 0x20 of byte 1. Set bits become 255, so both pixel modes end up in the same coverage
      // format.
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO) v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) v = static_cast<std::uint8_t>(bm.num_grays == 256 ? row[x] : row[x] * 255 / std::max(1, bm.num_grays - 1));
      else v = 0;
      g.cov[static_cast<std::size_t>(y) * g.w + x] = v;
    }
  }
  return g;
}

const Glyph& FontInstance::GlyphFor(std::uint32_t cp) {
  if (cp < 128) {
    // Lock-free path for ASCII. The acquire load pairs with the release store below, so a thread
    // that sees the flag also sees the finished glyph.
    if (asciiReady_[cp].load(std::memory_order_acquire)) return ascii_[cp];
    // Rendering happens before m_ is taken, so m_ and the engine lock are never held together
    // here. Two threads may render the same glyph; the first to store wins, and a published glyph
    // is not overwritten.
    Glyph g = Render(cp);
    std::lock_guard<std::mutex> l(m_);
    if (!asciiReady_[cp].load(std::memory_order_relaxed)) {
      ascii_[cp] = std::move(g);
      asciiReady_[cp].store(true, std::memory_order_release);
    }
    return ascii_[cp];
  }
  {
    std::lock_guard<std::mutex> l(m_);
    auto it = cache_.find(cp);
    if (it != cache_.end()) return it->second;
  }
  Glyph g = Render(cp);
  std::lock_guard<std::mutex> l(m_);
  // emplace keeps an existing entry if another thread stored one meanwhile. References into an
  // unordered_map survive rehashing and nothing erases from cache_, so the result lasts as long as
  // the instance.
  auto it = cache_.emplace(cp, std::move(g)).first;
  return it->second;
}

void FontInstance::Glyphs(const TChar* chars, int n, const Glyph** out) {
  for (int i = 0; i < n; ++i) out[i] = &GlyphFor(chars[i].cp);
}

std::shared_ptr<FontInstance> ResolveFont(const LOGFONTA& lf) {
  bool box = gBoxEverywhere || strncasecmp(lf.lfFaceName, kBoxFontFace, LF_FACESIZE) == 0;
  char key[160];
  // The precision of 32 stops the name at the field's size even if it has no terminator.
  std::snprintf(key, sizeof key, "%d|%.32s|%ld|%ld|%d|%d|%d|%d|%d", box ? 1 : 0, lf.lfFaceName,
                static_cast<long>(lf.lfHeight), static_cast<long>(lf.lfWeight >= FW_SEMIBOLD), lf.lfItalic, lf.lfUnderline,
                lf.lfStrikeOut, lf.lfQuality == NONANTIALIASED_QUALITY, lf.lfCharSet);
  Engine& e = E();
  {
    // The lock is dropped before the instance is built, because its constructor takes the same
    // mutex in InitFace.
    std::lock_guard<std::mutex> l(e.m);
    auto it = e.instances.find(key);
    if (it != e.instances.end()) return it->second;
  }
  auto inst = std::make_shared<FontInstance>(lf, box);
  std::lock_guard<std::mutex> l(e.m);
  // If another thread added the same key in the meantime, its instance is returned and the new one
  // is discarded, so callers share one glyph cache.
  auto [it, added] = e.instances.emplace(key, inst);
  if (added) {
    // Keys are queued when an instance is added, and a later hit does not move them, so eviction
    // follows creation order.
    e.lru.push_back(key);
    // A bounded cache: the oldest resolved fonts go (fonts still selected
    // keep their instance).
    while (e.lru.size() > 64) {
      e.instances.erase(e.lru.front());
      e.lru.pop_front();
    }
  }
  return it->second;
}

std::shared_ptr<FontInstance> FontOf(const DcObj& dc) {
  FontObj* f = dc.st.font.get();
  if (!f) return nullptr;
  std::lock_guard<std::mutex> l(f->m);
  bool box = gBoxEverywhere || strncasecmp(f->lf.lfFaceName, kBoxFontFace, LF_FACESIZE) == 0;
  // The instance is resolved on first use and again whenever the box setting no longer matches it.
  // One that fell back to boxes also mismatches, so it goes through ResolveFont each time and
  // normally gets the same cached instance back.
  if (!f->inst || f->inst->Box() != box) f->inst = ResolveFont(f->lf);
  return f->inst;
}

}  // namespace mfc::gdi

namespace mfc {
using namespace gdi;

// Takes effect the next time a font's instance is asked for. Instances already handed out do not
// change.
void SetBoxFontEverywhere(bool on) { gBoxEverywhere = on; }
bool BoxFontEverywhere() { return gBoxEverywhere; }

namespace {
// Does for a font handle what FontOf does for a device context. A handle that is not a font gives
// null, which the callers below turn into an empty result.
std::shared_ptr<FontInstance> InstanceOf(HFONT font) {
  auto f = Find<FontObj>(font, Kind::kFont);
  if (!f) return nullptr;
  std::lock_guard<std::mutex> l(f->m);
  bool box = gBoxEverywhere || strncasecmp(f->lf.lfFaceName, kBoxFontFace, LF_FACESIZE) == 0;
  if (!f->inst || f->inst->Box() != box) f->inst = ResolveFont(f->lf);
  return f->inst;
}
}  // namespace

std::string FontFamilyFor(HFONT font, unsigned codepoint) {
  auto i = InstanceOf(font);
  if (!i) return "";
  return i->GlyphFor(codepoint).family;
}

// Renders and caches the glyph if needed. Box glyphs and glyphs that could not be rendered keep
// the default and report true, while an invalid handle reports false.
bool FontGlyphIsMonochrome(HFONT font, unsigned codepoint) {
  auto i = InstanceOf(font);
  return i && i->GlyphFor(codepoint).mono;
}

int FontPixelSize(HFONT font) {
  auto i = InstanceOf(font);
  return i ? i->PixelSize() : 0;
}

// After this no new face can be opened, since tried remains set: fonts resolved later draw boxes.
// Glyphs already cached in a live instance can still be returned, but new ones come back blank.
void ShutdownFonts() {
  Engine& e = E();
  std::lock_guard<std::mutex> l(e.m);
  ShutdownLocked(e);
}

void ShareFontconfig() {
  Engine& e = E();
  std::lock_guard<std::mutex> l(e.m);
  // Read only at shutdown and never cleared, so it must be set before ShutdownFonts or the exit
  // handler runs.
  e.shared = true;
}

}  // namespace mfc
