// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../base/alloc_watch_test_util.h"
#include "../base/fifo_test_util.h"
#include "TestTemp.h"
#include "gdi_test_util.h"
#include "mfc/afxgdi.h"
#include "mfc/icon.h"
#include "mfc/png.h"
#include "mfc/resource.h"
#include "mfc/surface.h"
#include "png_test_util.h"

using namespace gdi_test;

namespace {

// A file in the program's temporary folder, removed when the program ends.
std::string TempPath(const char* name) {
  // The folder is made on the first call and shared by all later ones, so two files in use at once
  // need different names.
  static const testtemp::Folder dir("zelv-gdi");
  return dir / name;
}

// A 4 x 4 icon file: a red 2 x 2 square in the middle, the rest transparent.
std::vector<std::uint8_t> IcoFile(bool cursor) {
  // This comes to 40 + 64 + 16 = 120 bytes. A mask row needs only 4 bits but is padded to 4 bytes.
  std::vector<std::uint8_t> img(40 + 4 * 4 * 4 + 4 * 4, 0);  // header, 32-bit colour rows, mask rows
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(img.data());
  h->biSize = 40;
  h->biWidth = 4;
  // The height in an icon image counts the colour rows and the mask rows together, so four pixels
  // are stored as 8.
  h->biHeight = 8;
  h->biPlanes = 1;
  h->biBitCount = 32;
  for (int row = 0; row < 4; ++row) {  // bottom-up
    std::uint8_t* mask = img.data() + 40 + 64 + row * 4;
    mask[0] = 0xF0;  // all four transparent ...
    for (int x = 0; x < 4; ++x) {
      bool in = (row == 1 || row == 2) && (x == 1 || x == 2);
      if (in) {
        std::uint8_t* px = img.data() + 40 + row * 16 + x * 4;
        // The alpha byte stays 0 everywhere, so what is opaque has to be learnt from the mask.
        px[2] = 255;  // red
        // A cleared mask bit makes the pixel opaque. In a middle row 0xF0 becomes 0xB0 after x 1
        // and 0x90 after x 2, leaving the outer two transparent.
        mask[0] &= static_cast<std::uint8_t>(~(0x80 >> x));
      }
    }
  }
  std::vector<std::uint8_t> f = {0, 0, static_cast<std::uint8_t>(cursor ? 2 : 1), 0, 1, 0};
  // The two words after the size and colour bytes depend on the type: planes and bit count (1, 32)
  // for an icon, the hot spot (1, 2) for a cursor.
  std::uint8_t e[16] = {4, 4, 0, 0, static_cast<std::uint8_t>(cursor ? 1 : 1), 0, static_cast<std::uint8_t>(cursor ? 2 : 32), 0};
  // The image starts after the 6-byte directory header and its single 16-byte entry.
  std::uint32_t size = static_cast<std::uint32_t>(img.size()), off = 22;
  std::memcpy(e + 8, &size, 4);
  std::memcpy(e + 12, &off, 4);
  f.insert(f.end(), e, e + 16);
  f.insert(f.end(), img.begin(), img.end());
  return f;
}

TEST(Icons, IconFromFileDrawsThroughItsMask) {
  std::vector<std::uint8_t> ico = IcoFile(false);
  std::string path = TempPath("a.ico");
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(ico.data(), 1, ico.size(), f);
  std::fclose(f);
  HICON icon = static_cast<HICON>(LoadImage(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  // The file is gone before the icon is drawn, so the handle must not depend on it.
  std::remove(path.c_str());
  ASSERT_TRUE(icon);
  MemDc dc(6, 6, 32, kBlue);
  ASSERT_TRUE(DrawIconEx(dc, 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL));
  // Drawn at (1, 1), the icon has its transparent corner here and its red square at (2, 2) to (3,
  // 3).
  EXPECT_EQ(dc.At(1, 1), kBlue);  // transparent corner
  EXPECT_EQ(dc.At(2, 2), kRed);
  EXPECT_EQ(dc.At(3, 3), kRed);
  EXPECT_EQ(dc.Count(RECT{0, 0, 6, 6}, kRed), 4);
  // Twice the size with DrawIconEx.
  dc.Fill(kBlue);
  // Four pixels are stretched to six. Target column 1 samples at 1.5 x 4 / 6 = 1.0 and column 3 at
  // 2.33, both inside the square, while column 4 samples at 3.0, outside it. Three columns by
  // three rows make nine red pixels.
  DrawIconEx(dc, 0, 0, icon, 6, 6, 0, nullptr, DI_NORMAL);
  // Sampled at pixel centres, source columns 1 and 2 cover destination 1-3.
  EXPECT_EQ(dc.Count(RECT{0, 0, 6, 6}, kRed), 9);
  EXPECT_EQ(dc.At(0, 0), kBlue);
  EXPECT_TRUE(DestroyIcon(icon));
  // The first call ended the handle, so both destroying it again and drawing with it must fail
  // cleanly.
  EXPECT_FALSE(DestroyIcon(icon));  // stale
  EXPECT_FALSE(DrawIcon(dc, 0, 0, icon));
}

// Opening a named pipe for reading normally waits until something opens it for writing, so a
// loader that simply opened the path could hang here.
TEST(Icons, FilesThatAreNoRegularFilesAreRefusedWithoutBlocking) {
  fifo_test::Fifo fifo(TempPath("fifo.bmp"));
  ASSERT_TRUE(fifo.made());
  HANDLE bitmap = nullptr, icon = nullptr;
  HCURSOR cursor = nullptr;
  EXPECT_TRUE(fifo_test::ReturnsWithoutBlocking(fifo, [&] {
    bitmap = LoadImage(nullptr, fifo.path().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    icon = LoadImage(nullptr, fifo.path().c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE);
    cursor = LoadCursorFromFile(fifo.path().c_str());
  }));
  EXPECT_EQ(bitmap, nullptr);
  EXPECT_EQ(icon, nullptr);
  EXPECT_EQ(cursor, nullptr);
}

// A 1 x 1 icon image at 1 bit: the header (after edit), a table of black
// and white and `moreColours` entries after them, the pixel (white) and its
// mask (opaque).
std::vector<std::uint8_t> OneBitImage(const std::function<void(BITMAPINFOHEADER&)>& edit, int moreColours = 0) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = 1;
  h.biHeight = 2;
  h.biPlanes = 1;
  h.biBitCount = 1;
  // The edit changes only the header; the bytes below are laid out the same whatever it says. That
  // lets a case declare sizes or counts that its data does not have.
  edit(h);
  // Two entries of 4 bytes are always there. With none added, the image is 40 + 8 + 4 + 4 = 56
  // bytes, as the one-pixel rows of image and mask are each padded to four.
  const std::size_t table = 8 + 4 * static_cast<std::size_t>(moreColours);
  std::vector<std::uint8_t> img(40 + table + 4 + 4, 0);
  std::memcpy(img.data(), &h, 40);
  // Entry 1 starts at byte 44 and becomes white. Entry 0 and any added ones stay black.
  std::memset(img.data() + 44, 0xFF, 3);
  // The single pixel is the top bit of its row, so 0x80 selects entry 1. The mask row stays zero,
  // which means opaque.
  img[40 + table] = 0x80;
  return img;
}

// The image loaded in each way there is: from an icon file, a cursor file and
// the resources of a module (icon and cursor); the handles that came back.
std::vector<HANDLE> LoadEachWay(const std::vector<std::uint8_t>& img) {
  auto file = [&](bool cursor) {
    // The last four bytes are planes 1 and bit count 1 in an icon file, but are read as the hot
    // spot (1, 1) in a cursor file.
    std::vector<std::uint8_t> f = {0, 0, static_cast<std::uint8_t>(cursor ? 2 : 1), 0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 0};
    const std::uint32_t size = static_cast<std::uint32_t>(img.size()), off = 22;
    f.resize(22);
    std::memcpy(f.data() + 14, &size, 4);
    std::memcpy(f.data() + 18, &off, 4);
    f.insert(f.end(), img.begin(), img.end());
    const std::string path = TempPath(cursor ? "one.cur" : "one.ico");
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
    return path;
  };
  std::vector<HANDLE> got;
  const std::string ico = file(false), cur = file(true);
  got.push_back(LoadImage(nullptr, ico.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  got.push_back(LoadCursorFromFile(cur.c_str()));
  std::remove(ico.c_str());
  std::remove(cur.c_str());
  HINSTANCE mod = mfc::CreateResourceModule("gdi-hostile-icons");
  // A cursor resource has its hot spot in front of the image, whereas a cursor file keeps it in
  // the directory entry.
  std::vector<std::uint8_t> cursor = {0, 0, 0, 0};  // hot spot (0, 0)
  cursor.insert(cursor.end(), img.begin(), img.end());
  for (bool isCursor : {false, true}) {
    const std::vector<std::uint8_t>& bytes = isCursor ? cursor : img;
    // A group entry is 14 bytes, not 16: it ends in the 2-byte id of the image resource where a
    // file has a 4-byte offset.
    std::uint8_t group[6 + 14] = {0, 0, static_cast<std::uint8_t>(isCursor ? 2 : 1), 0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 0};
    if (isCursor) {  // 16-bit width and height, the height counting both halves
      group[7] = 0;
      group[8] = 2;
    }
    // For the cursor this includes the four hot spot bytes, so a full image counts 60 and not 56.
    const std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
    std::memcpy(group + 14, &size, 4);
    // The image id is 9 for both, and both groups are 400. They do not collide because resources
    // are looked up by type as well as by id.
    group[18] = 9;
    mfc::AddResource(mod, isCursor ? RT_CURSOR : RT_ICON, MAKEINTRESOURCE(9), bytes.data(), size);
    mfc::AddResource(mod, isCursor ? RT_GROUP_CURSOR : RT_GROUP_ICON, MAKEINTRESOURCE(400), group, sizeof group);
  }
  got.push_back(LoadImage(mod, MAKEINTRESOURCE(400), IMAGE_ICON, 0, 0, 0));
  got.push_back(LoadImage(mod, MAKEINTRESOURCE(400), IMAGE_CURSOR, 0, 0, 0));
  // The module goes before the handles are returned, so the caller's drawing also shows that they
  // hold their own pixels.
  mfc::DestroyResourceModule(mod);
  return got;
}

TEST(Icons, ImagesWhoseHeaderDoesNotFitTheirDataAreRefused) {
  // The flag loads is the outcome expected from all four ways of loading alike, so file and
  // resource readers must apply the same rules.
  struct Case {
    const char* what;
    std::function<void(BITMAPINFOHEADER&)> edit;
    bool loads;
    int moreColours = 0;  // table entries after the two
  };
  const Case cases[] = {
      {"plain", [](BITMAPINFOHEADER&) {}, true},
      {"two colours named", [](BITMAPINFOHEADER& h) { h.biClrUsed = 2; }, true},
      {"three colours at one bit", [](BITMAPINFOHEADER& h) { h.biClrUsed = 3; }, false},
      // The data has room for the larger table: only the count refuses it.
      {"three colours at one bit, all in the data", [](BITMAPINFOHEADER& h) { h.biClrUsed = 3; }, false, 1},
      {"0xFFFFFFFF colours", [](BITMAPINFOHEADER& h) { h.biClrUsed = 0xFFFFFFFF; }, false},
      {"0x80000000 colours", [](BITMAPINFOHEADER& h) { h.biClrUsed = 0x80000000; }, false},
      {"no plane", [](BITMAPINFOHEADER& h) { h.biPlanes = 0; }, false},
      {"two planes", [](BITMAPINFOHEADER& h) { h.biPlanes = 2; }, false},
      {"no width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }, false},
      {"negative width", [](BITMAPINFOHEADER& h) { h.biWidth = -1; }, false},
      {"the widest width", [](BITMAPINFOHEADER& h) { h.biWidth = 0x7FFFFFFF; }, false},
      {"height without a mask half", [](BITMAPINFOHEADER& h) { h.biHeight = 1; }, false},
      {"negative height", [](BITMAPINFOHEADER& h) { h.biHeight = -2; }, false},
      {"the tallest height", [](BITMAPINFOHEADER& h) { h.biHeight = 0x7FFFFFFF; }, false},
      {"no bit count", [](BITMAPINFOHEADER& h) { h.biBitCount = 0; }, false},
      {"16 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 16; }, false},
      {"pixels past the data at 8 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 8; }, false},
      {"a header past the data", [](BITMAPINFOHEADER& h) { h.biSize = 0xFFFFFFFF; }, false},
      {"a header too short", [](BITMAPINFOHEADER& h) { h.biSize = 39; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (HANDLE h : LoadEachWay(OneBitImage(c.edit, c.moreColours))) {
      EXPECT_EQ(h != nullptr, c.loads);
      if (!h) continue;
      MemDc dc(1, 1, 32, kBlue);
      EXPECT_TRUE(DrawIconEx(dc, 0, 0, static_cast<HICON>(h), 0, 0, 0, nullptr, DI_NORMAL));
      // White shows that the table, the pixel and the mask were all found at the right offsets; a
      // mask read as transparent would leave the blue fill.
      EXPECT_EQ(dc.At(0, 0), kWhite);
      DestroyIcon(static_cast<HICON>(h));
    }
  }
  // The mask cut by a byte.
  std::vector<std::uint8_t> cut = OneBitImage([](BITMAPINFOHEADER&) {});
  // The byte removed is only padding of the mask row, yet the image must be refused: rows count at
  // their padded length.
  cut.pop_back();
  for (HANDLE h : LoadEachWay(cut)) EXPECT_EQ(h, nullptr);
}

TEST(Icons, CreateIconIndirectAndCursorsFromResources) {
  HBITMAP colour = CreateBitmap(2, 1, 1, 32, nullptr);
  HBITMAP mask = CreateBitmap(2, 1, 1, 1, nullptr);
  {
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ o = SelectObject(mem, colour);
    SetPixel(mem, 0, 0, kGreen);
    // Selecting the mask pushes the colour bitmap out of the DC, and putting back the old one
    // frees the mask. Both are then free when CreateIconIndirect uses them.
    SelectObject(mem, mask);
    SetPixel(mem, 1, 0, kWhite);  // pixel 1 transparent
    SelectObject(mem, o);
    DeleteDC(mem);
  }
  ICONINFO ii{TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&ii);
  ASSERT_TRUE(icon);
  MemDc dc(2, 1, 32, kRed);
  DrawIcon(dc, 0, 0, icon);
  EXPECT_EQ(dc.At(0, 0), kGreen);
  EXPECT_EQ(dc.At(1, 0), kRed);
  // The icon was made from copies of the two bitmaps, so they remain the test's own and are
  // deleted separately.
  DestroyIcon(icon);
  DeleteObject(colour);
  DeleteObject(mask);
  // A cursor group and its image in a resource module, loaded twice as one handle.
  std::vector<std::uint8_t> file = IcoFile(true);
  // Only the image is wanted, so the 22 bytes of directory are cut off, and the file's hot spot
  // (1, 2) goes with them.
  std::vector<std::uint8_t> image(file.begin() + 22, file.end());
  std::vector<std::uint8_t> cur = {3, 0, 2, 0};  // hot spot (3, 2)
  cur.insert(cur.end(), image.begin(), image.end());
  // A cursor group stores width and height as words, with the height counting both halves: 4 and 8
  // for a 4 x 4 cursor.
  std::uint8_t group[6 + 14] = {0, 0, 2, 0, 1, 0, 4, 0, 8, 0, 1, 0, 32, 0};
  std::uint32_t size = static_cast<std::uint32_t>(cur.size());
  std::memcpy(group + 14, &size, 4);
  group[18] = 7;  // image id 7
  HINSTANCE mod = mfc::CreateResourceModule("gdi-cursor-test");
  mfc::AddResource(mod, RT_CURSOR, MAKEINTRESOURCE(7), cur.data(), static_cast<DWORD>(cur.size()));
  mfc::AddResource(mod, RT_GROUP_CURSOR, MAKEINTRESOURCE(300), group, sizeof group);
  HCURSOR c1 = LoadCursor(mod, MAKEINTRESOURCE(300));
  ASSERT_TRUE(c1);
  // LoadCursor shares its result, so asking again must give the same handle and not a second copy.
  EXPECT_EQ(LoadCursor(mod, MAKEINTRESOURCE(300)), c1);
  mfc::IconImage img;
  ASSERT_TRUE(mfc::GetIconImage(c1, &img));
  EXPECT_TRUE(img.cursor);
  EXPECT_EQ(img.hotspot.x, 3);
  EXPECT_EQ(img.hotspot.y, 2);
  EXPECT_EQ(LoadCursor(mod, MAKEINTRESOURCE(301)), nullptr);
  mfc::DestroyResourceModule(mod);
}

TEST(Icons, StockCursorsAndTheCurrentCursor) {
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
  ASSERT_TRUE(arrow && hand);
  EXPECT_NE(arrow, hand);
  EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), arrow);
  EXPECT_EQ(mfc::CursorStockId(hand), 32649);
  EXPECT_TRUE(LoadCursor(nullptr, IDC_IBEAM) && LoadCursor(nullptr, IDC_WAIT) && LoadCursor(nullptr, IDC_SIZENWSE));
  EXPECT_EQ(LoadCursor(nullptr, ZELV_INTRES(1234)), nullptr);
  // The current cursor outlasts this test, so the one found here is kept and put back at the end.
  HCURSOR before = SetCursor(arrow);
  EXPECT_EQ(SetCursor(hand), arrow);
  EXPECT_EQ(GetCursor(), hand);
  EXPECT_EQ(mfc::CurrentCursor(), hand);
  EXPECT_TRUE(DestroyCursor(hand));  // shared: stays usable
  EXPECT_EQ(mfc::CursorStockId(hand), 32649);
  // A null result here means refusal, since the cursor before the call was hand and GetCursor
  // still reports it.
  EXPECT_EQ(SetCursor(reinterpret_cast<HCURSOR>(0x12345)), nullptr);  // an invented handle changes nothing
  EXPECT_EQ(GetCursor(), hand);
  EXPECT_EQ(SetCursor(nullptr), hand);  // no cursor
  EXPECT_EQ(GetCursor(), nullptr);
  SetCursor(before);
}

TEST(ImageLists, MaskedImagesDrawTransparently) {
  const COLORREF magenta = RGB(255, 0, 255);
  // Two 2 x 1 images side by side: (red, magenta) and (magenta, green).
  MemDc strip(4, 1, 32, magenta);
  SetPixel(strip, 0, 0, kRed);
  SetPixel(strip, 3, 0, kGreen);
  CBitmap bm;
  // The strip's own bitmap is selected in its DC, so the pixels are copied into a free one for the
  // image list. Once attached, the bitmap is deleted by bm.
  bm.Attach(CreateBitmap(4, 1, 1, 32, nullptr));
  {
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap* old = mem.SelectObject(&bm);
    mem.BitBlt(0, 0, 4, 1, CDC::FromHandle(strip), 0, 0, SRCCOPY);
    mem.SelectObject(old);
  }
  CImageList list;
  ASSERT_TRUE(list.Create(2, 1, ILC_COLOR32 | ILC_MASK, 2, 0));
  // The 4-pixel bitmap is cut into images of the list's width, 2, so one call adds two and returns
  // the index of the first. Magenta pixels become the transparent ones.
  EXPECT_EQ(list.Add(&bm, magenta), 0);
  EXPECT_EQ(list.GetImageCount(), 2);
  MemDc dst(2, 1, 32, kBlue);
  CDC* dc = CDC::FromHandle(dst);
  ASSERT_TRUE(list.Draw(dc, 1, CPoint(0, 0), ILD_TRANSPARENT));
  EXPECT_EQ(dst.At(0, 0), kBlue);
  EXPECT_EQ(dst.At(1, 0), kGreen);
  ASSERT_TRUE(list.Draw(dc, 0, CPoint(0, 0), ILD_NORMAL));  // no background colour set: transparent too
  EXPECT_EQ(dst.At(0, 0), kRed);
  // Image 0 is transparent at x 1, so the green left there by the first drawing must still show.
  EXPECT_EQ(dst.At(1, 0), kGreen);
  EXPECT_FALSE(list.Draw(dc, 2, CPoint(0, 0), ILD_NORMAL));
  // FromHandle made temporary wrapper objects for the DCs; they are freed here, after which dc
  // must not be used.
  mfc::FreeTemporaryGdiObjects();
}

TEST(Png, WriteThenReadKeepsThePixels) {
  auto s = mfc::Surface::Make(5, 3, 32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) s->Row32(y)[x] = static_cast<std::uint32_t>(x * 50) << 16 | static_cast<std::uint32_t>(y * 90) << 8 | 7;
  std::string path = TempPath("snap.png");
  ASSERT_TRUE(mfc::WritePng(*s, path));
  auto back = mfc::ReadPng(path);
  std::remove(path.c_str());
  ASSERT_TRUE(back);
  ASSERT_EQ(back->Width(), 5);
  ASSERT_EQ(back->Height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(back->Row32(y)[x], s->Row32(y)[x] | 0xFF000000u);  // opaque alpha
  // Alpha survives the in-memory form, and a bitmap can be made from it.
  s->Row32(0)[0] = 0x80112233;
  std::vector<std::uint8_t> bytes;
  // The flag true keeps the alpha channel, unlike the file written above, which came back opaque
  // although its alpha was 0.
  ASSERT_TRUE(mfc::EncodePng(*s, true, &bytes));
  auto alpha = mfc::ReadPngBytes(bytes.data(), bytes.size());
  ASSERT_TRUE(alpha);
  EXPECT_EQ(alpha->Row32(0)[0], 0x80112233u);
  HBITMAP bm = mfc::LoadPngBitmap(bytes.data(), bytes.size());
  BITMAP info{};
  ASSERT_TRUE(GetObject(bm, sizeof info, &info));
  EXPECT_EQ(info.bmWidth, 5);
  EXPECT_EQ(info.bmBitsPixel, 32);
  DeleteObject(bm);
}

TEST(Png, HostileDataIsRefused) {
  auto s = mfc::Surface::Make(4, 4, 32);
  std::vector<std::uint8_t> good;
  ASSERT_TRUE(mfc::EncodePng(*s, false, &good));
  // Cut short, a corrupted chunk, an absurd size in the header.
  std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  EXPECT_EQ(mfc::ReadPngBytes(cut.data(), cut.size()), nullptr);
  std::vector<std::uint8_t> bad = good;
  // The closing IEND chunk takes 12 bytes and the checksum before it 4, so the changed byte lies
  // in the preceding chunk, where its CRC covers it.
  bad[good.size() - 20] ^= 0xFF;
  EXPECT_EQ(mfc::ReadPngBytes(bad.data(), bad.size()), nullptr);
  std::vector<std::uint8_t> huge = good;
  // The width is a big-endian number at byte 16, after the signature and the length and type of
  // the first chunk, so this sets its highest byte.
  huge[16] = 0x7F;  // width 0x7F000004
  EXPECT_EQ(mfc::ReadPngBytes(huge.data(), huge.size()), nullptr);
  EXPECT_EQ(mfc::ReadPngBytes(nullptr, 0), nullptr);
  EXPECT_EQ(mfc::ReadPng("/nonexistent/zelv.png"), nullptr);
}

TEST(Png, APngPastTheSizeLimitIsRefusedBeforeItsPixelsAreMade) {
  // The limit is 16384 on a side and 256 MiB of pixels. A file at the limit
  // gets its pixels made before its data turns out to be too short.
  struct Case {
    std::uint32_t w, h;
    bool beforePixels;
  };
  // The side limit stops 16385 even with one row. 8193 x 8193 passes on its sides but needs
  // 268,500,996 bytes, just over the 268,435,456 allowed.
  const Case cases[] = {
      {16384, 1, false}, {1, 16384, false}, {16385, 1, true},
      {1, 16385, true},  {8193, 8193, true}, {16384, 16384, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    // The file is built before either watch begins, so its own memory does not count in the
    // measurements.
    const std::vector<std::uint8_t> png = PngDeclaring(c.w, c.h);
    const std::size_t pixels = std::size_t{c.w} * c.h * 4;
    std::size_t read = 0, bitmap = 0;
    bool readRefused = false, bitmapRefused = false;
    {
      alloc_watch::Watch watch;
      readRefused = mfc::ReadPngBytes(png.data(), png.size()) == nullptr;
      read = watch.Largest();
    }
    {
      // The second loader gets its own watch, so the memory used by the first cannot hide what
      // this one asks for.
      alloc_watch::Watch watch;
      bitmapRefused = mfc::LoadPngBitmap(png.data(), png.size()) == nullptr;
      bitmap = watch.Largest();
    }
    EXPECT_TRUE(readRefused);
    EXPECT_TRUE(bitmapRefused);
    // The comparison works both ways: past the limit no single allocation may reach the size of
    // the pixels, and at the limit one must. For 16384 x 1 that is 65536 bytes.
    EXPECT_EQ(read < pixels, c.beforePixels) << read;
    EXPECT_EQ(bitmap < pixels, c.beforePixels) << bitmap;
  }
}

}  // namespace
