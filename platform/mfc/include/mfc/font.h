// Fonts of the drawing layer: FreeType glyphs of faces found with
// fontconfig, and the deterministic box font for geometry tests.
//
// Face names: the Windows names the programs ask for map to installed
// faces through an alias table (SimSun and the other Song faces to
// "WenQuanYi Zen Hei Sharp", Microsoft YaHei and the Hei faces to
// "WenQuanYi Zen Hei", Arial, Tahoma, MS Sans Serif, System ... to
// "DejaVu Sans", Courier faces to "DejaVu Sans Mono", Times faces to
// "DejaVu Serif"); a character the face lacks is taken from the CJK face.
// Glyphs are monochrome when the face has an embedded bitmap strike at the
// size (wqy Sharp has 12-16 pixels) or the font asks NONANTIALIASED_QUALITY,
// antialiased otherwise. The Song faces keep SimSun's cell (the em box, 220/256
// above the baseline), so a 9-point SimSun is 12 pixels high as on Windows;
// other faces take their own ascent and descent. fontconfig reads only the project's own
// configuration (built into the drawing library: the system font folders;
// or the file named by ZELV_FONTCONFIG_FILE), so a desktop's fonts change
// nothing.
//
// The box font: face name "ZelvBox", or every font when the switch is on.
// Its character height h is the font's pixel height; the ascent is h - h/5;
// an ASCII character advances h/2 (at least 1) and a double-byte one h; each
// glyph is a filled box one pixel narrower than its advance, the full
// height for double-byte characters and the upper half above the baseline
// for ASCII ones; the space has no box.
#pragma once
#include <string>

#include "mfc/wintypes.h"

namespace mfc {

inline constexpr const char* kBoxFontFace = "ZelvBox";
// Every font draws as the box font while on (tests).
void SetBoxFontEverywhere(bool on);
bool BoxFontEverywhere();

// Which face a font draws a character with (UTF-32 code point): its family
// name ("ZelvBox" for the box font), "" for a bad handle.
std::string FontFamilyFor(HFONT font, unsigned codepoint);
// Whether the font draws that character as monochrome glyphs.
bool FontGlyphIsMonochrome(HFONT font, unsigned codepoint);
// The pixel size (em height) the font is drawn at.
int FontPixelSize(HFONT font);

// Releases FreeType and fontconfig (run at exit as well); fonts used after
// it draw nothing.
void ShutdownFonts();

}  // namespace mfc
