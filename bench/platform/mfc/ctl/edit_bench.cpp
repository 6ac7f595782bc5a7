// A click and a double click on the last character of a long single-line
// edit, sent to the edit as the messages the mouse makes (WM_LBUTTONDOWN,
// WM_LBUTTONUP; a double click adds WM_LBUTTONDBLCLK and WM_LBUTTONUP), in
// 1,000 and 30,000 bytes of single-byte and of double-byte text without
// spaces (the word a double click selects is the whole text); and a paste
// of those texts into an edit that keeps only what fits its width. The
// floor, in the same binary, is one pass over the same bytes by the
// lead-byte rule.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "mfc/afxctl.h"
#include "mfc/afxstr.h"
#include "mfc/font.h"
#include "mfc/testing.h"

namespace {

// GBK bytes of 中.
constexpr const char kZh[] = "\xD6\xD0";

std::string Text(bool gbk, int bytes) {
  std::string s;
  s.reserve(static_cast<std::size_t>(bytes));
  for (int i = 0; static_cast<int>(s.size()) < bytes; ++i) {
    if (gbk) s += kZh;
    else s += static_cast<char>('a' + i % 26);
  }
  s.resize(static_cast<std::size_t>(bytes));
  return s;
}

// An edit holding the text, focused, scrolled to its end; `at` is the
// client point of the left half of its last character.
struct Edit {
  HWND parent = nullptr, edit = nullptr;
  LPARAM at = 0;
  int last = 0;  // the byte offset of the last character
  Edit(bool gbk, int bytes, DWORD style = ES_AUTOHSCROLL) {
    mfc::RegisterStandardControls();
    mfc::SetBoxFontEverywhere(true);
    WNDCLASS wc{};
    wc.lpfnWndProc = ::DefWindowProc;
    wc.lpszClassName = "EditBenchParent";
    ::RegisterClass(&wc);
    parent = ::CreateWindowEx(0, "EditBenchParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 100, nullptr, nullptr,
                              nullptr, nullptr);
    const std::string text = Text(gbk, bytes);
    edit = ::CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | style, 10, 10, 300, 24, parent, nullptr,
                            nullptr, nullptr);
    ::SetWindowText(edit, text.c_str());
    ::SetFocus(edit);
    ::SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(bytes), bytes);
    ::SendMessage(edit, EM_SCROLLCARET, 0, 0);
    if (bytes == 0) return;
    last = bytes - (gbk ? 2 : 1);
    const LRESULT pos = ::SendMessage(edit, EM_POSFROMCHAR, static_cast<WPARAM>(last), 0);
    at = MAKELPARAM(GET_X_LPARAM(pos) + 1, GET_Y_LPARAM(pos) + 2);
  }
  ~Edit() {
    ::DestroyWindow(parent);
    mfc::testing::ResetThread();
  }
  std::pair<int, int> Sel() const {
    DWORD s = 0, e = 0;
    ::SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    return {static_cast<int>(s), static_cast<int>(e)};
  }
  void Click() const {
    ::SendMessage(edit, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessage(edit, WM_LBUTTONUP, 0, at);
  }
  void DoubleClick() const {
    Click();
    ::SendMessage(edit, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    ::SendMessage(edit, WM_LBUTTONUP, 0, at);
  }
};

void BM_EditClick(benchmark::State& state, bool gbk) {
  const int bytes = static_cast<int>(state.range(0));
  Edit e(gbk, bytes);
  e.Click();
  if (e.Sel() != std::make_pair(e.last, e.last)) state.SkipWithError("the click missed the last character");
  for (auto _ : state) e.Click();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}
BENCHMARK_CAPTURE(BM_EditClick, latin, false)->Arg(1000)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EditClick, gbk, true)->Arg(1000)->Arg(30000)->Unit(benchmark::kMicrosecond);

void BM_EditDoubleClick(benchmark::State& state, bool gbk) {
  const int bytes = static_cast<int>(state.range(0));
  Edit e(gbk, bytes);
  e.DoubleClick();
  if (e.Sel() != std::make_pair(0, bytes)) state.SkipWithError("the double click did not select the whole word");
  for (auto _ : state) e.DoubleClick();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}
BENCHMARK_CAPTURE(BM_EditDoubleClick, latin, false)->Arg(1000)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EditDoubleClick, gbk, true)->Arg(1000)->Arg(30000)->Unit(benchmark::kMicrosecond);

// A paste of the text into an empty edit without ES_AUTOHSCROLL, 300 pixels
// wide: only what fits the width goes in.
void BM_EditPasteFixedWidth(benchmark::State& state, bool gbk) {
  const int bytes = static_cast<int>(state.range(0));
  Edit e(gbk, 0, 0);
  const std::string text = Text(gbk, bytes);
  ::OpenClipboard(nullptr);
  ::EmptyClipboard();
  HGLOBAL g = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(::GlobalLock(g), text.c_str(), text.size() + 1);
  ::GlobalUnlock(g);
  ::SetClipboardData(CF_TEXT, g);
  ::CloseClipboard();
  for (auto _ : state) {
    ::SetWindowText(e.edit, "");
    ::SendMessage(e.edit, WM_PASTE, 0, 0);
  }
  const int kept = ::GetWindowTextLength(e.edit);
  if (kept <= 0 || kept >= bytes) state.SkipWithError("the paste was not cut to the width");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}
BENCHMARK_CAPTURE(BM_EditPasteFixedWidth, latin, false)->Arg(1000)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EditPasteFixedWidth, gbk, true)->Arg(1000)->Arg(30000)->Unit(benchmark::kMicrosecond);

// The floor: the characters of the same text counted in one pass.
void BM_FloorCharWalk(benchmark::State& state, bool gbk) {
  const int bytes = static_cast<int>(state.range(0));
  const std::string text = Text(gbk, bytes);
  for (auto _ : state) {
    const char* p = text.data();
    const char* end = p + text.size();
    benchmark::DoNotOptimize(p);
    int chars = 0;
    while (p < end) {
      p += mfc::GbkCharSize(p, end);
      ++chars;
    }
    benchmark::DoNotOptimize(chars);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}
BENCHMARK_CAPTURE(BM_FloorCharWalk, latin, false)->Arg(1000)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FloorCharWalk, gbk, true)->Arg(1000)->Arg(30000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
