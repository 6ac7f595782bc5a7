// Resolved fonts and their glyph caches.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "mfc/wingdi.h"

namespace mfc::gdi {

struct Glyph {
  int advance = 0;
  int left = 0, top = 0;  // bitmap offset from the pen point; top is above the baseline
  int w = 0, h = 0;
  bool mono = true;
  std::vector<std::uint8_t> cov;  // w * h coverage, 0-255
  const char* family = "";
};

// One character of GBK text: its code point and where its bytes are.
struct TChar {
  std::uint32_t cp;
  int pos;
  int len;
};
std::vector<TChar> DecodeGbk(const char* s, int n);
std::uint32_t GbkCodepoint(std::uint8_t lead, std::uint8_t trail);

struct FaceRef;  // a FreeType face the engine owns

class FontInstance {
 public:
  FontInstance(const LOGFONTA& lf, bool box);
  ~FontInstance();
  FontInstance(const FontInstance&) = delete;
  FontInstance& operator=(const FontInstance&) = delete;

  const TEXTMETRICA& Metrics() const { return tm_; }
  int PixelSize() const { return ppem_; }
  bool Box() const { return box_; }
  bool Underline() const { return underline_; }
  bool StrikeOut() const { return strike_; }
  const std::string& FaceName() const { return faceName_; }
  // The glyph of a code point (cached; the reference stays valid).
  const Glyph& GlyphFor(std::uint32_t cp);
  int Advance(std::uint32_t cp) { return GlyphFor(cp).advance; }
  // Glyphs of a run, looked up under one lock.
  void Glyphs(const TChar* chars, int n, const Glyph** out);

 private:
  Glyph Render(std::uint32_t cp);
  Glyph BoxGlyph(std::uint32_t cp) const;
  void InitBox();
  void InitFace(const LOGFONTA& lf);

  bool box_;
  int ppem_ = 12;
  bool underline_ = false, strike_ = false, bold_ = false, italic_ = false, mono_ = false;
  std::string faceName_;
  TEXTMETRICA tm_{};
  FaceRef* primary_ = nullptr;
  FaceRef* cjk_ = nullptr;
  std::mutex m_;
  std::unordered_map<std::uint32_t, Glyph> cache_;
  Glyph ascii_[128];
  std::atomic<bool> asciiReady_[128];
};

std::shared_ptr<FontInstance> ResolveFont(const LOGFONTA& lf);

}  // namespace mfc::gdi
