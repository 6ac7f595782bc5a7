// Icons, cursors, LoadBitmap / LoadImage from resources and files, icon
// drawing and image lists.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

#include "gdi_internal.h"
#include "mfc/afxfile.h"
#include "mfc/icon.h"
#include "mfc/png.h"
#include "mfc/resource.h"
#include "mfc/winbase.h"

namespace mfc::gdi {
namespace {

// Loads, builds, converts and draws icons, cursors, bitmaps and image lists behind the Win32
// calls. Icon bytes from a file or a resource group go through a directory scan, Pick and
// DecodeIconImage into an IconObj holding a colour surface and a 1-bit mask; AddObject turns that
// into the handle the callers see. Stock and shared images are cached under their own mutexes and
// outlive DestroyIcon, while other handles belong to the caller. Drawing finds the objects again
// by handle and combines mask and colour through the blit helpers, with the DC's text and
// background colours set to black and white for that time. The current cursor and its hook are
// process-wide atomics.
struct IconObj : Obj {
  IconObj() : Obj(Kind::kIcon) {}
  IconImage img;
  bool shared = false;  // a loaded resource or stock: DestroyIcon keeps it
};

std::shared_ptr<IconObj> FindIcon(HICON h) { return Find<IconObj>(h, Kind::kIcon); }

// 64 MiB (67,108,864 bytes), the limit handed to ReadFileBytes for each image file read here.
constexpr std::size_t kMaxFile = std::size_t{64} << 20;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// The top byte is widened to unsigned before its shift, since a value of 128 or more shifted by 24
// would not fit a signed int.
std::uint32_t U32(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24); }

// One icon or cursor image: a DIB of twice the height (colour over mask),
// or a PNG. Null on bad data.
std::shared_ptr<IconObj> DecodeIconImage(const std::uint8_t* data, std::size_t size) {
  // Only a PNG can get past this with 8 to 39 bytes: a DIB that short fails the header size test
  // below, because hs must be at least 40 and at most size.
  if (!data || size < 40) {
    if (!data || size < 8) return nullptr;
  }
  auto ic = std::make_shared<IconObj>();
  if (size >= 8 && std::memcmp(data, "\x89PNG", 4) == 0) {
    auto s = mfc::ReadPngBytes(data, size);
    if (!s) return nullptr;
    ic->img.color = s;
    ic->img.width = s->Width();
    ic->img.height = s->Height();
    ic->img.mask = Surface::Make(s->Width(), s->Height(), 1);  // alpha decides; the mask stays opaque
    if (!ic->img.mask) return nullptr;
    return ic;
  }
  DWORD hs = U32(data);
  // The header may be longer than 40 bytes. Just the first 40 are read, but the colour table is
  // looked for at hs, after the whole header.
  if (hs < 40 || hs > size) return nullptr;
  BITMAPINFOHEADER h;
  std::memcpy(&h, data, 40);
  // biHeight counts both halves, so 2 is the smallest usable value and 2048 allows an image 1024
  // high. Negative (top-down) heights are refused, which lets the mask loop below assume bottom-up
  // rows.
  if (h.biWidth <= 0 || h.biHeight <= 1 || h.biWidth > 1024 || h.biHeight > 2048 || h.biPlanes != 1) return nullptr;
  int w = h.biWidth, ih = h.biHeight / 2;
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
  // More colours than the depth can index is no image (the count is
  // unsigned: a huge one must not wrap into a small or negative table).
  if (bpp < 32 && h.biClrUsed > (DWORD{1} << bpp)) return nullptr;
  // A zero biClrUsed means a full table: 16 entries, so 64 bytes, at 4 bits per pixel. Depths
  // above 8 get no table.
  std::size_t colors = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : std::size_t{1} << bpp) : 0;
  std::size_t table = colors * 4;
  // DIB rows are padded to 4 bytes. A 17-pixel row at 4 bits needs 68 bits, so (68 + 31) / 32 = 3
  // words or 12 bytes; its mask row needs 17 bits, so one word or 4 bytes.
  std::size_t xorStride = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
  std::size_t andStride = ((static_cast<std::size_t>(w) + 31) / 32) * 4;
  // The table, the colour rows and the mask rows, each within what is left.
  std::size_t left = size - hs;
  // Each part is compared with what is left before it is subtracted, so left cannot wrap below
  // zero. The mask rows must be present at 32 bits per pixel too.
  for (std::size_t part : {table, xorStride * ih, andStride * ih}) {
    if (part > left) return nullptr;
    left -= part;
  }
  // The colour half as its own DIB.
  std::vector<std::uint8_t> hdr(40 + table);
  std::memcpy(hdr.data(), data, 40);
  // The copied header is rewritten to describe the colour half alone: 40 bytes long, with the real
  // height. The table goes straight after it, wherever it stood in the source.
  auto* hh = reinterpret_cast<BITMAPINFOHEADER*>(hdr.data());
  hh->biSize = 40;
  hh->biHeight = ih;
  hh->biCompression = BI_RGB;
  hh->biSizeImage = 0;
  std::memcpy(hdr.data() + 40, data + hs, table);
  auto colour = SurfaceFromDib(reinterpret_cast<const BITMAPINFO*>(hdr.data()), data + hs + table, DIB_RGB_COLORS, nullptr,
                               xorStride * ih);
  if (!colour) return nullptr;
  auto c32 = Surface::Make(w, ih, 32);
  auto mask = Surface::Make(w, ih, 1);
  if (!c32 || !mask) return nullptr;
  // 32-bit pixels are copied raw to keep their alpha byte, which DrawIconOn and
  // ImageList_ReplaceIcon test. Other depths are converted to plain RGB.
  for (int y = 0; y < ih; ++y)
    for (int x = 0; x < w; ++x)
      c32->Row32(y)[x] = bpp == 32 ? colour->Row32(y)[x] : colour->NativeToRgb(colour->Native(x, y));
  const std::uint8_t* andBits = data + hs + table + xorStride * ih;
  for (int y = 0; y < ih; ++y) {
    // The mask is stored bottom-up and the surface is top-down: with ih = 32, row 0 comes from
    // stored row 31. Only the bytes that hold pixels are copied, not the padding.
    const std::uint8_t* row = andBits + andStride * static_cast<std::size_t>(ih - 1 - y);
    std::memcpy(mask->Row(y), row, (static_cast<std::size_t>(w) + 7) / 8);
  }
  ic->img.color = c32;
  ic->img.mask = mask;
  ic->img.width = w;
  ic->img.height = ih;
  return ic;
}

// One directory entry, in a form common to files and resource groups. idOrOffset is a byte offset
// in a file and a resource id in a group; the hot spot is filled from cursor files only, as
// resources keep it with the image.
struct DirEntry {
  int w, h, bpp;
  std::uint32_t bytes;
  std::uint32_t idOrOffset;
  int hotX, hotY;
};

// Picks the entry nearest the wanted size (0 = the first), deepest colour first.
int Pick(const std::vector<DirEntry>& es, int cx, int cy) {
  // Each pixel of size difference costs 64, so at depths up to 32 bits size decides first and
  // depth breaks ties. For a wanted 32x32, a 32x32 8-bit entry scores 8, a 32x32 32-bit one 32,
  // and a 48x48 32-bit one -32 * 64 + 32 = -2016. A zero cx or cy leaves that dimension out, and
  // equal scores keep the earlier entry. The result is -1 only for an empty list, which both
  // callers rule out.
  int best = -1;
  long bestScore = 0;
  for (int i = 0; i < static_cast<int>(es.size()); ++i) {
    const DirEntry& e = es[static_cast<std::size_t>(i)];
    long score = cx || cy ? -(std::labs(e.w - (cx ? cx : e.w)) + std::labs(e.h - (cy ? cy : e.h))) * 64 + e.bpp
                          : (i == 0 ? 1000000 : 0);
    if (best < 0 || score > bestScore) { best = i; bestScore = score; }
  }
  return best;
}

std::shared_ptr<IconObj> FromIcoFile(const std::vector<std::uint8_t>& f, bool cursor, int cx, int cy) {
  // A file opens with a 6-byte header (zero, type 1 for icons or 2 for cursors, count), followed
  // by 16 bytes per entry. The whole directory must fit before any entry is read.
  if (f.size() < 6 || U16(f.data()) != 0) return nullptr;
  int type = U16(f.data() + 2), count = U16(f.data() + 4);
  if ((type != 1 && type != 2) || count <= 0 || f.size() < 6 + static_cast<std::size_t>(count) * 16) return nullptr;
  std::vector<DirEntry> es;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* e = f.data() + 6 + i * 16;
    // A width or height byte of 0 stands for 256. Bytes 4 to 7 depend on the type: icons have the
    // bit depth at 6, cursors have the hot spot at 4 and 6, so cursor entries are picked by size
    // alone.
    es.push_back(DirEntry{e[0] ? e[0] : 256, e[1] ? e[1] : 256, type == 1 ? U16(e + 6) : 0, U32(e + 8), U32(e + 12),
                          type == 2 ? U16(e + 4) : 0, type == 2 ? U16(e + 6) : 0});
  }
  int k = Pick(es, cx, cy);
  const DirEntry& e = es[static_cast<std::size_t>(k)];
  // The offset is tested first so that the subtraction cannot wrap. In a 1000-byte file an entry
  // at offset 900 may be at most 100 bytes long.
  if (e.idOrOffset >= f.size() || e.bytes > f.size() - e.idOrOffset) return nullptr;
  auto ic = DecodeIconImage(f.data() + e.idOrOffset, e.bytes);
  if (!ic) return nullptr;
  ic->img.cursor = cursor || type == 2;
  ic->img.hotspot = POINT{e.hotX, e.hotY};
  return ic;
}

// Works in two lookups: the group resource lists the sizes on offer, then the picked entry's id
// finds the image itself. Group entries are 14 bytes, not the 16 of a file, because they end in a
// 2-byte id in place of a 4-byte offset.
std::shared_ptr<IconObj> FromResource(HINSTANCE inst, LPCSTR name, bool cursor, int cx, int cy) {
  const void* data = nullptr;
  DWORD size = 0;
  if (!mfc::FindResourceBytes(inst, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON, name, &data, &size) || size < 6) return nullptr;
  const auto* p = static_cast<const std::uint8_t*>(data);
  int count = U16(p + 4);
  if (count <= 0 || size < 6 + static_cast<DWORD>(count) * 14) return nullptr;
  std::vector<DirEntry> es;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* e = p + 6 + i * 14;
    // Cursor groups store width and height as 16-bit values, the height covering colour and mask
    // together, so 64 is halved to 32. Icon groups use single bytes with 0 for 256.
    if (cursor) es.push_back(DirEntry{U16(e), U16(e + 2) / 2, U16(e + 6), U32(e + 8), U16(e + 12), 0, 0});
    else es.push_back(DirEntry{e[0] ? e[0] : 256, e[1] ? e[1] : 256, U16(e + 6), U32(e + 8), U16(e + 12), 0, 0});
  }
  const DirEntry& e = es[static_cast<std::size_t>(Pick(es, cx, cy))];
  const void* img = nullptr;
  DWORD isize = 0;
  if (!mfc::FindResourceBytes(inst, cursor ? RT_CURSOR : RT_ICON, MAKEINTRESOURCE(e.idOrOffset), &img, &isize)) return nullptr;
  const auto* ip = static_cast<const std::uint8_t*>(img);
  int hx = 0, hy = 0;
  // A cursor resource starts with its hot spot, two 16-bit values, ahead of the DIB or PNG. These
  // 4 bytes must be skipped or the decoder would take them for the header size.
  if (cursor) {
    if (isize < 4) return nullptr;
    hx = U16(ip);
    hy = U16(ip + 2);
    ip += 4;
    isize -= 4;
  }
  auto ic = DecodeIconImage(ip, isize);
  if (!ic) return nullptr;
  ic->img.cursor = cursor;
  ic->img.hotspot = POINT{hx, hy};
  return ic;
}

// Stock cursors and icons: one shared handle per id.
struct StockIcons {
  std::mutex m;
  std::map<int, HICON> byId;
};
// Allocated once and never deleted, so the table stays usable while static objects are being
// destroyed at exit.
StockIcons& SI() {
  static auto* s = new StockIcons();
  return *s;
}

HICON StockIcon(int id, bool cursor) {
  static const int kCursors[] = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642, 32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};
  static const int kIcons[] = {32512, 32513, 32514, 32515, 32516, 32517};
  bool known = cursor ? std::find(std::begin(kCursors), std::end(kCursors), id) != std::end(kCursors)
                      : std::find(std::begin(kIcons), std::end(kIcons), id) != std::end(kIcons);
  if (!known) return nullptr;
  StockIcons& s = SI();
  // Held from the lookup to the insertion, so two threads asking for the same id get one handle.
  std::lock_guard<std::mutex> l(s.m);
  // Cursor and icon ids overlap (32512 is in both lists), so icons are filed under the negative
  // id.
  int key = cursor ? id : -id;
  auto it = s.byId.find(key);
  if (it != s.byId.end()) return it->second;
  auto ic = std::make_shared<IconObj>();
  ic->shared = true;
  ic->stock = true;
  int sz = 32;
  ic->img.width = ic->img.height = sz;
  ic->img.cursor = cursor;
  ic->img.stockId = id;
  ic->img.color = Surface::Make(sz, sz, 32);
  ic->img.mask = Surface::Make(sz, sz, 1);
  ic->img.mask->Fill(1);  // transparent
  // A plain mark so that a drawn stock image shows: the arrow's outline for
  // cursors, a filled disc for icons.
  for (int y = 0; y < sz; ++y)
    for (int x = 0; x < sz; ++x) {
      // The cursor mark widens by one pixel every two rows: row 10 covers x 0 to 5. The disc is
      // centred at (15, 15), and its row 15 covers x 2 to 28.
      bool on = cursor ? (x <= y / 2 && y < 16) : ((x - 15) * (x - 15) + (y - 15) * (y - 15) < 14 * 14);
      if (on) {
        ic->img.mask->SetNative(x, y, 0);
        ic->img.color->Row32(y)[x] = cursor ? 0x000000 : (id == 32513 ? 0xFF0000 : id == 32515 ? 0xFFFF00 : 0x0000FF);
      }
    }
  ic->img.hotspot = POINT{0, 0};
  HICON h = static_cast<HICON>(AddObject(ic));
  s.byId[key] = h;
  return h;
}

// Loaded resources are shared: the same module, name and size give the
// same handle (as LoadIcon and LoadCursor do).
HICON Shared(std::shared_ptr<IconObj> ic, HINSTANCE inst, LPCSTR name, bool cursor, int cx, int cy) {
  static std::mutex m;
  static auto* cache = new std::map<std::string, HICON>();
  // The key joins module, name, kind and size. An integer name is written as # and its number, so
  // it is not read as a string pointer.
  char key[200];
  if (IS_INTRESOURCE(name))
    std::snprintf(key, sizeof key, "%p|#%u|%d|%d|%d", static_cast<void*>(inst), static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)), cursor, cx, cy);
  else
    std::snprintf(key, sizeof key, "%p|%.150s|%d|%d|%d", static_cast<void*>(inst), name, cursor, cx, cy);
  std::lock_guard<std::mutex> l(m);
  // Callers first pass a null ic to ask the cache, and decode only on a miss. The second call
  // looks again, so if another thread has added the image meanwhile, its handle wins and the new
  // object is dropped. A cached handle that no longer resolves is replaced.
  auto it = cache->find(key);
  if (it != cache->end() && FindIcon(it->second)) return it->second;
  if (!ic) return nullptr;
  ic->shared = true;
  HICON h = static_cast<HICON>(AddObject(ic));
  (*cache)[key] = h;
  return h;
}

// The cursor last given to SetCursor; DestroyIcon clears it when that cursor is destroyed.
std::atomic<HCURSOR> gCursor{nullptr};
std::atomic<void (*)(HCURSOR)> gCursorHook{nullptr};

}  // namespace

// Draws an icon's image with its mask at device (x, y), w x h, flags DI_*.
void DrawIconOn(DcObj& d, const IconImage& img, int x, int y, int w, int h, UINT flags) {
  if (!img.mask && !img.color) return;
  // Monochrome sources are converted with the DC's text and background colours, so black and white
  // make mask bits act as all-zeros and all-ones pixels. The saved colours are put back at the
  // end; a return added in between would leave the DC changed.
  COLORREF text = d.st.text, bk = d.st.bk;
  d.st.text = RGB(0, 0, 0);
  d.st.bk = RGB(255, 255, 255);
  // One non-zero alpha byte makes the whole image count as per-pixel alpha. An image whose alpha
  // bytes are all zero is drawn with its mask instead.
  bool alpha = false;
  if (img.color)
    for (int yy = 0; yy < img.color->Height() && !alpha; ++yy)
      for (int xx = 0; xx < img.color->Width(); ++xx)
        if (img.color->Row32(yy)[xx] >> 24) { alpha = true; break; }
  if (alpha && (flags & DI_IMAGE) && (flags & DI_MASK)) {
    // Per-pixel alpha, not premultiplied.
    Surface& s = *d.surface;
    RECT area{x, y, x + w, y + h};
    // This branch writes pixels itself instead of using the blit helpers, so it has to clip to the
    // DC's reach and report the damage on its own.
    for (const RECT& c : d.Reach().Rects()) {
      RECT q;
      if (!IntersectRect(&q, &c, &area)) continue;
      for (int yy = q.top; yy < q.bottom; ++yy) {
        // Takes the nearest source row: a 32-high image drawn 16 high reads row 10 for destination
        // row 5. h and w are positive here, since an empty area intersects nothing.
        int sy = (yy - y) * img.height / h;
        for (int xx = q.left; xx < q.right; ++xx) {
          int sx = (xx - x) * img.width / w;
          std::uint32_t sv = img.color->Row32(sy)[sx];
          int a = static_cast<int>(sv >> 24);
          if (!a) continue;
          // Blends each 8-bit channel in RGB, where adding 127 rounds the division by 255. With
          // alpha 128, source 200 over 100 gives (25600 + 12700 + 127) / 255 = 150. The result is
          // then matched to the nearest value the surface can store.
          std::uint32_t dv = s.NativeToRgb(s.Native(xx, yy)), o = 0;
          for (int k = 0; k < 24; k += 8)
            o |= static_cast<std::uint32_t>((((sv >> k) & 0xFF) * a + ((dv >> k) & 0xFF) * (255 - a) + 127) / 255) << k;
          s.SetNative(xx, yy, s.NearestNative(o));
        }
      }
    }
    DamageClipped(d, area);
  } else if (img.color) {
    // AND with the mask keeps the destination where the mask is 1 and blackens it where it is 0;
    // XOR then puts the colour into the black part. A non-black colour under a mask bit of 1
    // therefore inverts the screen bits. Without DI_MASK nothing was blackened, so the image is
    // copied outright.
    if (flags & DI_MASK) StretchBlit(d, x, y, w, h, *img.mask, 0xFFFFFF, 0, 0, img.width, img.height, 0x88, nullptr);
    if (flags & DI_IMAGE)
      StretchBlit(d, x, y, w, h, *img.color, 0xFFFFFF, 0, 0, img.width, img.height, (flags & DI_MASK) ? 0x66 : 0xCC, nullptr);
  } else {
    // Monochrome: the AND half over the XOR half of the mask.
    if (flags & DI_MASK) StretchBlit(d, x, y, w, h, *img.mask, 0xFFFFFF, 0, 0, img.width, img.height, 0x88, nullptr);
    if (flags & DI_IMAGE)
      StretchBlit(d, x, y, w, h, *img.mask, 0xFFFFFF, 0, img.height, img.width, img.height, (flags & DI_MASK) ? 0x66 : 0xCC, nullptr);
  }
  d.st.text = text;
  d.st.bk = bk;
}

bool IconImageOf(HICON h, IconImage* out) {
  auto ic = FindIcon(h);
  if (!ic) return false;
  *out = ic->img;
  return true;
}

}  // namespace mfc::gdi

using namespace mfc::gdi;
using mfc::Surface;

namespace mfc {

bool GetIconImage(HICON icon, IconImage* out) { return out && gdi::IconImageOf(icon, out); }

// Gives 0 for a bad handle, for an icon and for a cursor that is not a stock one.
int CursorStockId(HCURSOR cursor) {
  auto ic = gdi::FindIcon(cursor);
  return ic && ic->img.cursor ? ic->img.stockId : 0;
}

HCURSOR CurrentCursor() { return gdi::gCursor.load(); }
// The hook replaces any earlier one, and null turns it off. SetCursor calls it on the thread that
// changes the cursor.
void SetCursorHook(void (*hook)(HCURSOR)) { gdi::gCursorHook.store(hook); }

}  // namespace mfc

HICON CreateIconIndirect(PICONINFO info) {
  // The mask bitmap is required, the colour one optional. The icon gets its own copies of the
  // pixels, so the caller still owns both bitmaps and may delete them.
  if (!info) return nullptr;
  auto mask = Find<BitmapObj>(info->hbmMask, Kind::kBitmap);
  if (!mask) return nullptr;
  auto colour = Find<BitmapObj>(info->hbmColor, Kind::kBitmap);
  auto ic = std::make_shared<IconObj>();
  const Surface& ms = *mask->surface;
  if (colour) {
    const Surface& cs = *colour->surface;
    ic->img.width = cs.Width();
    ic->img.height = cs.Height();
    // A 32-bit copy of a large monochrome bitmap can pass the surface limit.
    ic->img.color = Surface::Make(cs.Width(), cs.Height(), 32);
    if (!ic->img.color) return nullptr;
    for (int y = 0; y < cs.Height(); ++y)
      for (int x = 0; x < cs.Width(); ++x)
        ic->img.color->Row32(y)[x] = cs.BitsPerPixel() == 32 ? cs.Row32(y)[x] : cs.NativeToRgb(cs.Native(x, y));
  } else {
    // Without a colour bitmap the mask holds two stacked halves, AND above XOR: a 32x64 mask makes
    // a 32x32 icon. The mask is still copied at full height, because DrawIconOn reads the lower
    // half starting at img.height.
    ic->img.width = ms.Width();
    ic->img.height = ms.Height() / 2;
  }
  // The mask copied as a monochrome surface (pixels equal to white are 1).
  ic->img.mask = Surface::Make(ms.Width(), ms.Height(), 1);
  if (!ic->img.mask) return nullptr;
  for (int y = 0; y < ms.Height(); ++y)
    for (int x = 0; x < ms.Width(); ++x)
      ic->img.mask->SetNative(x, y, ms.BitsPerPixel() == 1 ? ms.Native(x, y) : (ms.NativeToRgb(ms.Native(x, y)) == 0xFFFFFF));
  ic->img.cursor = !info->fIcon;
  // Icons get their centre as hot spot whatever the caller passed; the given point is used for
  // cursors only.
  ic->img.hotspot = info->fIcon ? POINT{ic->img.width / 2, ic->img.height / 2}
                                : POINT{static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)};
  return static_cast<HICON>(AddObject(ic));
}

HICON CopyIcon(HICON icon) {
  auto ic = FindIcon(icon);
  if (!ic) return nullptr;
  auto c = std::make_shared<IconObj>();
  // The copy is not marked shared, so DestroyIcon really frees it even when the original is a
  // stock or cached image. Clearing stockId makes CursorStockId answer 0 for it.
  c->img = ic->img;
  c->img.stockId = 0;
  return static_cast<HICON>(AddObject(c));
}

BOOL DestroyIcon(HICON icon) {
  auto ic = FindIcon(icon);
  if (!ic) return FALSE;
  if (ic->shared) return TRUE;  // shared images live on
  // The current cursor is cleared before the handle is removed, so GetCursor does not go on
  // returning a dead handle.
  if (gCursor.load() == icon) gCursor.store(nullptr);
  return RemoveObject(icon) ? TRUE : FALSE;
}
BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

BOOL GetIconInfo(HICON icon, PICONINFO info) {
  auto ic = FindIcon(icon);
  if (!ic || !info) return FALSE;
  info->fIcon = !ic->img.cursor;
  info->xHotspot = static_cast<DWORD>(ic->img.hotspot.x);
  info->yHotspot = static_cast<DWORD>(ic->img.hotspot.y);
  auto mb = std::make_shared<BitmapObj>();
  // The caller gets new bitmaps and has to delete them. The copied surfaces drop onDamage so that
  // drawing on them does not call the source surface's callback.
  mb->surface = std::make_shared<Surface>(*ic->img.mask);
  mb->surface->onDamage = nullptr;
  info->hbmMask = AddBitmap(mb);
  info->hbmColor = nullptr;
  if (ic->img.color) {
    auto cb = std::make_shared<BitmapObj>();
    cb->surface = std::make_shared<Surface>(*ic->img.color);
    cb->surface->onDamage = nullptr;
    info->hbmColor = AddBitmap(cb);
  }
  return TRUE;
}

HICON LoadIcon(HINSTANCE inst, LPCSTR name) {
  if (!name) return nullptr;
  if (!inst && IS_INTRESOURCE(name)) return StockIcon(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)), false);
  int sz = GetSystemMetrics(SM_CXICON);
  // The first call only asks the cache; resources are read and decoded when it has no live handle.
  if (HICON h = Shared(nullptr, inst, name, false, sz, sz)) return h;
  return Shared(FromResource(inst, name, false, sz, sz), inst, name, false, sz, sz);
}
HICON LoadIconA(HINSTANCE inst, LPCSTR name) { return LoadIcon(inst, name); }

HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name) {
  if (!name) return nullptr;
  if (!inst && IS_INTRESOURCE(name)) return StockIcon(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)), true);
  int sz = GetSystemMetrics(SM_CXCURSOR);
  if (HICON h = Shared(nullptr, inst, name, true, sz, sz)) return h;
  HICON h = Shared(FromResource(inst, name, true, sz, sz), inst, name, true, sz, sz);
  // A program's own module without that cursor: the stock one of that id.
  if (!h && IS_INTRESOURCE(name)) h = StockIcon(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)), true);
  return h;
}
HCURSOR LoadCursorA(HINSTANCE inst, LPCSTR name) { return LoadCursor(inst, name); }

HCURSOR LoadCursorFromFile(LPCSTR path) {
  std::vector<std::uint8_t> f;
  if (!mfc::ReadFileBytes(path, kMaxFile, &f)) return nullptr;
  // With no wanted size the first entry of the file is taken. The handle is not shared, so
  // DestroyCursor frees it.
  auto ic = FromIcoFile(f, true, 0, 0);
  return ic ? static_cast<HCURSOR>(AddObject(ic)) : nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  if (cursor && !FindIcon(cursor)) return nullptr;  // a bad handle changes nothing
  // The swap comes before the hook, so a hook that calls GetCursor sees the new cursor. Setting
  // the same cursor again does not call it.
  HCURSOR old = gCursor.exchange(cursor);
  if (old != cursor)
    if (auto hook = gCursorHook.load()) hook(cursor);
  return old;
}
HCURSOR GetCursor() { return gCursor.load(); }

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH flicker, UINT flags) {
  auto d = FindDc(hdc);
  auto ic = FindIcon(icon);
  if (!d || !ic) return FALSE;
  // DI_NORMAL is the mask and image bits together; flags with neither bit would draw nothing, so
  // both are set.
  if (!(flags & DI_NORMAL)) flags |= DI_NORMAL;
  // A zero size means the system size with DI_DEFAULTSIZE and the image's own size without it.
  // Width and height are settled separately.
  if (cx == 0) cx = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(ic->img.cursor ? SM_CXCURSOR : SM_CXICON) : ic->img.width;
  if (cy == 0) cy = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(ic->img.cursor ? SM_CYCURSOR : SM_CYICON) : ic->img.height;
  // The brush is painted straight onto the destination rectangle before the icon. If the handle
  // finds no brush, the fill is skipped and the icon is still drawn.
  if (flicker) {
    // Drawn in a buffer filled with the brush, then copied.
    auto b = FindBrush(flicker);
    if (b) PatRect(*d, RECT{d->Dx(x), d->Dy(y), d->Dx(x) + cx, d->Dy(y) + cy}, BrushPaint(*d, b.get()), 0xF0);
  }
  DrawIconOn(*d, ic->img, d->Dx(x), d->Dy(y), cx, cy, flags);
  return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  auto ic = FindIcon(icon);
  if (!ic) return FALSE;
  // At its hot spot for a cursor, at its size.
  int hx = ic->img.cursor ? ic->img.hotspot.x : 0, hy = ic->img.cursor ? ic->img.hotspot.y : 0;
  // The hot spot lands on the given point: a cursor with hot spot (5, 7) drawn at (100, 100)
  // starts at (95, 93). Zero sizes without DI_DEFAULTSIZE select the image's own size.
  return DrawIconEx(hdc, x - hx, y - hy, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

// ---- bitmaps from resources and files ----
namespace {
HBITMAP BitmapFromBytes(const std::uint8_t* data, std::size_t size, bool packed, bool dib, int cx, int cy) {
  auto b = DecodeBmp(data, size, packed, dib);
  if (!b) return nullptr;
  const Surface& s = *b->surface;
  if ((cx && cx != s.Width()) || (cy && cy != s.Height())) {
    int w = cx ? cx : s.Width(), h = cy ? cy : s.Height();
    auto t = Surface::Make(w, h, s.BitsPerPixel() == 1 && !dib ? 1 : 32);
    if (!t) return nullptr;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Samples at pixel centres: shrinking 4 columns to 2 reads columns 1 and 3, and growing 2
        // to 4 reads 0, 0, 1, 1. The index stays below the source size because 2x + 1 is less than
        // 2w, and 64-bit products keep large sizes from overflowing.
        int sx = static_cast<int>((2LL * x + 1) * s.Width() / (2LL * w)), sy = static_cast<int>((2LL * y + 1) * s.Height() / (2LL * h));
        t->SetNative(x, y, t->NearestNative(s.NativeToRgb(s.Native(sx, sy))));
      }
    b->surface = t;
    b->dib = false;
  }
  return AddBitmap(b);
}
}  // namespace

HBITMAP LoadBitmap(HINSTANCE inst, LPCSTR name) {
  if (!name) return nullptr;
  const void* data = nullptr;
  DWORD size = 0;
  if (!mfc::FindResourceBytes(inst, RT_BITMAP, name, &data, &size)) return nullptr;
  // A bitmap resource is a packed DIB, without the 14-byte file header that a BMP file has.
  return BitmapFromBytes(static_cast<const std::uint8_t*>(data), size, true, false, 0, 0);
}
HBITMAP LoadBitmapA(HINSTANCE inst, LPCSTR name) { return LoadBitmap(inst, name); }

HANDLE LoadImage(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  if (!name) return nullptr;
  bool dib = (flags & LR_CREATEDIBSECTION) != 0;
  if (flags & LR_LOADFROMFILE) {
    std::vector<std::uint8_t> f;
    // When loading from a file the name must be a path, so an integer resource id is refused
    // before it could be read as a string.
    if (IS_INTRESOURCE(name) || !mfc::ReadFileBytes(name, kMaxFile, &f)) return nullptr;
    if (type == IMAGE_BITMAP) return BitmapFromBytes(f.data(), f.size(), false, dib, cx, cy);
    if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
      bool cursor = type == IMAGE_CURSOR;
      if ((flags & LR_DEFAULTSIZE) && !cx) cx = GetSystemMetrics(cursor ? SM_CXCURSOR : SM_CXICON);
      if ((flags & LR_DEFAULTSIZE) && !cy) cy = GetSystemMetrics(cursor ? SM_CYCURSOR : SM_CYICON);
      auto ic = FromIcoFile(f, cursor, cx, cy);
      return ic ? AddObject(ic) : nullptr;
    }
    return nullptr;
  }
  if (type == IMAGE_BITMAP) {
    const void* data = nullptr;
    DWORD size = 0;
    if (!mfc::FindResourceBytes(inst, RT_BITMAP, name, &data, &size)) return nullptr;
    return BitmapFromBytes(static_cast<const std::uint8_t*>(data), size, true, dib, cx, cy);
  }
  if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
    bool cursor = type == IMAGE_CURSOR;
    // Stock images come in one fixed size and are always shared, so cx, cy and LR_SHARED make no
    // difference to them.
    if (!inst && IS_INTRESOURCE(name)) return StockIcon(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)), cursor);
    if ((flags & LR_DEFAULTSIZE) && !cx) cx = GetSystemMetrics(cursor ? SM_CXCURSOR : SM_CXICON);
    if ((flags & LR_DEFAULTSIZE) && !cy) cy = GetSystemMetrics(cursor ? SM_CYCURSOR : SM_CYICON);
    auto ic = FromResource(inst, name, cursor, cx, cy);
    if (!ic) return nullptr;
    // The image is already decoded here; if the cache holds a live handle for the same key, that
    // one is returned and this object is freed. Without LR_SHARED each call makes a new handle for
    // the caller to destroy.
    if (flags & LR_SHARED) return Shared(ic, inst, name, cursor, cx, cy);
    return AddObject(ic);
  }
  return nullptr;
}
HANDLE LoadImageA(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  return LoadImage(inst, name, type, cx, cy, flags);
}

HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags) {
  if (type == IMAGE_ICON || type == IMAGE_CURSOR) return CopyIcon(static_cast<HICON>(image));
  auto b = Find<BitmapObj>(image, Kind::kBitmap);
  if (!b || type != IMAGE_BITMAP) return nullptr;
  const Surface& s = *b->surface;
  int w = cx ? cx : s.Width(), h = cy ? cy : s.Height();
  auto nb = std::make_shared<BitmapObj>();
  bool dib = (flags & LR_CREATEDIBSECTION) || (b->dib && w == s.Width() && h == s.Height());
  if (w == s.Width() && h == s.Height()) {
    // A same-size copy duplicates the surface in its own format, without the original's damage
    // callback.
    nb->surface = std::make_shared<Surface>(s);
    nb->surface->onDamage = nullptr;
    nb->dib = b->dib && dib;
    nb->dibHeader = b->dibHeader;
  } else {
    nb->surface = Surface::Make(w, h, s.BitsPerPixel() == 1 ? 1 : 32);
    if (!nb->surface) return nullptr;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        nb->surface->SetNative(x, y, nb->surface->NearestNative(s.NativeToRgb(s.Native(x * s.Width() / w, y * s.Height() / h))));
  }
  // Deleted only once the copy exists, so a failed scaling leaves the original in place. b still
  // holds the object, which keeps s valid up to here.
  if (flags & LR_COPYDELETEORG) DeleteObject(image);
  return AddBitmap(nb);
}

// ---- image lists ----
namespace {
// images and masks run in parallel: entry i of one belongs to entry i of the other, so every
// change must be made to both.
struct ImageListObj : Obj {
  ImageListObj() : Obj(Kind::kImageList) {}
  int cx = 16, cy = 16;
  UINT flags = 0;
  COLORREF bk = CLR_NONE;
  std::vector<std::shared_ptr<Surface>> images;  // 32 bits
  std::vector<std::shared_ptr<Surface>> masks;   // 1 bit, 1 = transparent
};
std::shared_ptr<ImageListObj> FindList(HIMAGELIST h) { return Find<ImageListObj>(h, Kind::kImageList); }

int AddImages(ImageListObj& l, const Surface& img, const Surface* mask, bool keyed, std::uint32_t key) {
  // The bitmap is a strip cut into cells of the list's width. At cx = 16 a 50-pixel strip gives 3
  // images and its last 2 columns are dropped; one narrower than a cell adds nothing and returns
  // -1.
  int n = img.Width() / l.cx;
  if (n <= 0) return -1;
  int first = static_cast<int>(l.images.size());
  for (int k = 0; k < n; ++k) {
    auto s = Surface::Make(l.cx, l.cy, 32);
    auto m = Surface::Make(l.cx, l.cy, 1);
    for (int y = 0; y < l.cy; ++y)
      for (int x = 0; x < l.cx; ++x) {
        int sx = k * l.cx + x;
        // Rows below the end of a short bitmap are filled with black.
        std::uint32_t rgb = y < img.Height() ? img.NativeToRgb(img.Native(sx, y)) : 0;
        bool clear = false;
        // With a key, transparency comes from the colour match alone. Otherwise the mask counts
        // only in an ILC_MASK list, and pixels beyond the mask's edge are opaque.
        if (keyed) clear = rgb == key;
        else if (mask && (l.flags & ILC_MASK) && sx < mask->Width() && y < mask->Height())
          clear = mask->BitsPerPixel() == 1 ? mask->Native(sx, y) != 0 : mask->NativeToRgb(mask->Native(sx, y)) == 0xFFFFFF;
        // A keyed colour becomes black in the image, as the mask pair needs.
        s->Row32(y)[x] = clear && keyed ? 0 : rgb;
        m->SetNative(x, y, clear ? 1 : 0);
      }
    l.images.push_back(s);
    l.masks.push_back(m);
  }
  return first;
}
}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) return nullptr;
  auto l = std::make_shared<ImageListObj>();
  l->cx = cx;
  l->cy = cy;
  l->flags = flags;
  return static_cast<HIMAGELIST>(AddObject(l));
}
BOOL ImageList_Destroy(HIMAGELIST list) { return FindList(list) && RemoveObject(list); }

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  auto l = FindList(list);
  auto b = Find<BitmapObj>(image, Kind::kBitmap);
  if (!l || !b) return -1;
  auto m = Find<BitmapObj>(mask, Kind::kBitmap);
  return AddImages(*l, *b->surface, m ? m->surface.get() : nullptr, false, 0);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask) {
  auto l = FindList(list);
  auto b = Find<BitmapObj>(image, Kind::kBitmap);
  if (!l || !b) return -1;
  // A list without ILC_MASK ignores the key colour and keeps the pixels as they are.
  if (!(l->flags & ILC_MASK)) return AddImages(*l, *b->surface, nullptr, false, 0);
  return AddImages(*l, *b->surface, nullptr, true, mfc::ColorRefToRgb(mask));
}

int ImageList_ReplaceIcon(HIMAGELIST list, int i, HICON icon) {
  auto l = FindList(list);
  auto ic = FindIcon(icon);
  // Index -1 appends; other values must name an existing image.
  if (!l || !ic || i < -1 || i >= static_cast<int>(l->images.size())) return -1;
  // The icon drawn at the list's size over black, its mask kept.
  auto s = Surface::Make(l->cx, l->cy, 32);
  auto m = Surface::Make(l->cx, l->cy, 1);
  const mfc::IconImage& im = ic->img;
  for (int y = 0; y < l->cy; ++y)
    for (int x = 0; x < l->cx; ++x) {
      int sx = x * im.width / l->cx, sy = y * im.height / l->cy;
      bool clear = im.mask && im.mask->Native(sx, sy);
      // A non-zero alpha overrides the mask and is cut to one bit: 1 to 127 is transparent, 128 to
      // 255 opaque.
      if (im.color && (im.color->Row32(sy)[sx] >> 24)) clear = (im.color->Row32(sy)[sx] >> 24) < 128;
      // Transparent pixels are stored black, since drawing ORs the image over the background. A
      // monochrome icon takes its pixels from the XOR half, im.height rows further down the mask.
      s->Row32(y)[x] = clear ? 0 : (im.color ? im.color->Row32(sy)[sx] & 0xFFFFFF : (im.mask->Native(sx, sy + im.height) ? 0xFFFFFF : 0));
      m->SetNative(x, y, clear ? 1 : 0);
    }
  if (i == -1) {
    l->images.push_back(s);
    l->masks.push_back(m);
    return static_cast<int>(l->images.size()) - 1;
  }
  l->images[static_cast<std::size_t>(i)] = s;
  l->masks[static_cast<std::size_t>(i)] = m;
  return i;
}
int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }

BOOL ImageList_Remove(HIMAGELIST list, int i) {
  auto l = FindList(list);
  if (!l) return FALSE;
  if (i == -1) { l->images.clear(); l->masks.clear(); return TRUE; }
  if (i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
  // Later images move down by one, so indexes above i that callers have kept now name the next
  // image.
  l->images.erase(l->images.begin() + i);
  l->masks.erase(l->masks.begin() + i);
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  auto l = FindList(list);
  return l ? static_cast<int>(l->images.size()) : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count) {
  auto l = FindList(list);
  if (!l) return FALSE;
  // Growing has to add real surfaces, because resize alone would leave null pointers that
  // ImageList_DrawEx dereferences. After the loop the resize calls can only shorten the lists.
  while (l->images.size() < count) {
    l->images.push_back(Surface::Make(l->cx, l->cy, 32));
    l->masks.push_back(Surface::Make(l->cx, l->cy, 1));
  }
  l->images.resize(count);
  l->masks.resize(count);
  return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  auto l = FindList(list);
  if (!l || !cx || !cy) return FALSE;
  *cx = l->cx;
  *cy = l->cy;
  return TRUE;
}

BOOL ImageList_GetImageInfo(HIMAGELIST list, int i, IMAGEINFO* info) {
  auto l = FindList(list);
  if (!l || !info || i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
  // Everything except rcImage is left zero. The rectangle starts at (0, 0) for each index because
  // every image has its own surface.
  std::memset(info, 0, sizeof *info);
  info->rcImage = RECT{0, 0, l->cx, l->cy};
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF c) {
  auto l = FindList(list);
  if (!l) return CLR_NONE;
  COLORREF old = l->bk;
  l->bk = c;
  return old;
}
COLORREF ImageList_GetBkColor(HIMAGELIST list) {
  auto l = FindList(list);
  return l ? l->bk : CLR_NONE;
}

BOOL ImageList_DrawEx(HIMAGELIST list, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF, UINT style) {
  auto l = FindList(list);
  auto d = FindDc(hdc);
  if (!l || !d || i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
  // dx and dy can crop the image but not enlarge it; zero or a negative value means the full cell.
  int w = dx > 0 ? std::min(dx, l->cx) : l->cx, h = dy > 0 ? std::min(dy, l->cy) : l->cy;
  int X = d->Dx(x), Y = d->Dy(y);
  const Surface& img = *l->images[static_cast<std::size_t>(i)];
  const Surface& mask = *l->masks[static_cast<std::size_t>(i)];
  COLORREF text = d->st.text, dbk = d->st.bk;
  // Black and white make the mask blits work as in DrawIconOn, and the DC's own colours are
  // restored before the return.
  d->st.text = RGB(0, 0, 0);
  d->st.bk = RGB(255, 255, 255);
  BlitSource ms{&mask, 0xFFFFFF, X, Y, 0, 0};
  BlitSource is{&img, 0xFFFFFF, X, Y, 0, 0};
  bool masked = (l->flags & ILC_MASK) != 0;
  if (style & ILD_MASK) {
    // ILD_MASK copies the mask alone, 1 bits as white and 0 bits as black, and takes precedence
    // over the transparent styles.
    Blit(*d, X, Y, w, h, ms, 0xCC, nullptr);
  } else if (masked && ((style & ILD_TRANSPARENT) || bk == CLR_NONE)) {
    Blit(*d, X, Y, w, h, ms, 0x88, nullptr);   // SRCAND: the background stays where the mask is 1
    Blit(*d, X, Y, w, h, is, 0xEE, nullptr);   // SRCPAINT: the image over the black holes
  } else {
    if (masked && bk != CLR_NONE) {
      // ILD_NORMAL with a background colour: the masked pixels take it.
      PatRect(*d, RECT{X, Y, X + w, Y + h}, SolidPaint(*d, bk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : bk), 0xF0);
      Blit(*d, X, Y, w, h, ms, 0x88, nullptr);
      Blit(*d, X, Y, w, h, is, 0xEE, nullptr);
    } else {
      Blit(*d, X, Y, w, h, is, 0xCC, nullptr);
    }
  }
  d->st.text = text;
  d->st.bk = dbk;
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int i, HDC hdc, int x, int y, UINT style) {
  auto l = FindList(list);
  if (!l) return FALSE;
  // The list's own background decides the mode: with the initial CLR_NONE a masked list draws
  // transparently, and after ImageList_SetBkColor with a real colour the masked pixels are filled,
  // unless the style asks for transparency.
  return ImageList_DrawEx(list, i, hdc, x, y, 0, 0, l->bk, CLR_DEFAULT, style);
}

HICON ImageList_GetIcon(HIMAGELIST list, int i, UINT) {
  auto l = FindList(list);
  if (!l || i < 0 || i >= static_cast<int>(l->images.size())) return nullptr;
  auto ic = std::make_shared<IconObj>();
  ic->img.width = l->cx;
  ic->img.height = l->cy;
  // The icon gets copies of both surfaces and an unshared handle, so it does not depend on the
  // list and the caller destroys it.
  ic->img.color = std::make_shared<Surface>(*l->images[static_cast<std::size_t>(i)]);
  ic->img.mask = std::make_shared<Surface>(*l->masks[static_cast<std::size_t>(i)]);
  return static_cast<HICON>(AddObject(ic));
}
