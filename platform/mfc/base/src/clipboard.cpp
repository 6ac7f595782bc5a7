/*
 * Keeps an in-process clipboard: a table of global memory blocks by format, whose CF_TEXT entry is
 * exchanged with the desktop through an optional bridge. A thread opens the store, empties, sets
 * or reads it, then closes it; reading and changing the data is refused to a thread that did not
 * open it. Desktop text is pulled in only when CF_TEXT is asked about, and text set during an
 * opening is pushed out at close. One mutex guards the state.
 */
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "mfc/winbase.h"
#include "wincompat/Codepage.h"

namespace {

struct Store {
  std::mutex mu;
  bool open = false;
  std::thread::id opener;
  HWND openWindow = nullptr;
  HWND owner = nullptr;
  std::map<UINT, HANDLE> data;  // format -> global block owned by the store
  bool textSet = false;         // a CF_TEXT was set in this opening
  bool fetched = false;         // the desktop was asked in this opening
  mfc::ClipboardBridge* bridge = nullptr;
};
// Allocated once and never destroyed, so the clipboard still works while static objects are torn
// down at exit.
Store& S() {
  static Store* s = new Store;
  return *s;
}

bool OpenedHere(const Store& s) { return s.open && s.opener == std::this_thread::get_id(); }

void FreeAll(Store& s) {
  for (auto& [fmt, h] : s.data) GlobalFree(h);
  s.data.clear();
}

// Stops at the first NUL or at the block's size, so a block without a terminator is not read past
// its end.
std::string TextOf(HANDLE h) {
  SIZE_T n = GlobalSize(h);
  const char* p = static_cast<const char*>(GlobalLock(h));
  if (!p) return {};
  std::string t(p, strnlen(p, n));
  GlobalUnlock(h);
  return t;
}

HANDLE TextBlock(const std::string& gbk) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, gbk.size() + 1);
  if (!h) return nullptr;
  char* p = static_cast<char*>(GlobalLock(h));
  std::memcpy(p, gbk.c_str(), gbk.size() + 1);
  GlobalUnlock(h);
  return h;
}

// Takes the desktop's text into the store, once per opening (or on every
// question while the store is closed).
void FetchDesktop(Store& s) {
  if (!s.bridge || (s.open && s.fetched)) return;
  // Marked before the fetch, so a failed one is not tried again in this opening.
  if (s.open) s.fetched = true;
  std::string utf8;
  if (!s.bridge->Fetch(&utf8)) return;
  auto it = s.data.find(CF_TEXT);
  // Equal text leaves the store alone, which keeps the other formats, the owner and handles
  // already given out.
  if (it != s.data.end() && wincompat::GbkToUtf8(TextOf(it->second)) == utf8) return;
  // Made before the old blocks are freed, so a failed allocation loses nothing.
  HANDLE h = TextBlock(wincompat::Utf8ToGbk(utf8));
  if (!h) return;
  FreeAll(s);
  s.data[CF_TEXT] = h;
  s.owner = nullptr;
}

}  // namespace

namespace mfc {
ClipboardBridge* SetClipboardBridge(ClipboardBridge* bridge) {
  Store& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  ClipboardBridge* old = s.bridge;
  s.bridge = bridge;
  return old;
}
}  // namespace mfc

BOOL OpenClipboard(HWND hWndNewOwner) {
  Store& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.open && s.opener != std::this_thread::get_id()) return FALSE;
  s.open = true;
  s.opener = std::this_thread::get_id();
  s.openWindow = hWndNewOwner;
  s.textSet = false;
  s.fetched = false;
  return TRUE;
}

BOOL CloseClipboard() {
  Store& s = S();
  std::string publish;
  mfc::ClipboardBridge* bridge = nullptr;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    if (!OpenedHere(s)) return FALSE;
    s.open = false;
    s.openWindow = nullptr;
    auto it = s.data.find(CF_TEXT);
    if (s.textSet && s.bridge && it != s.data.end()) {
      publish = wincompat::GbkToUtf8(TextOf(it->second));
      bridge = s.bridge;
    }
    s.textSet = false;
  }
  // Runs after the mutex is released, so a bridge that calls back into the clipboard does not
  // deadlock.
  if (bridge) bridge->Publish(publish);
  return TRUE;
}

BOOL EmptyClipboard() {
  Store& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  if (!OpenedHere(s)) return FALSE;
  FreeAll(s);
  // Ownership passes on emptying, not on opening.
  s.owner = s.openWindow;
  s.fetched = true;  // the desktop's text is no longer wanted in this opening
  return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
  Store& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  if (!OpenedHere(s) || !hMem || GlobalSize(hMem) == 0) return nullptr;
  auto it = s.data.find(uFormat);
  // Setting the same handle again must not free it. From here the store owns hMem; after a null
  // return the caller still does.
  if (it != s.data.end() && it->second != hMem) GlobalFree(it->second);
  s.data[uFormat] = hMem;
  if (uFormat == CF_TEXT) s.textSet = true;
  s.fetched = true;
  return hMem;
}

HANDLE GetClipboardData(UINT uFormat) {
  Store& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  if (!OpenedHere(s)) return nullptr;
  if (uFormat == CF_TEXT) FetchDesktop(s);
  auto it = s.data.find(uFormat);
  return it == s.data.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  Store& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  // While another thread has the store open, the answer comes from the data as it stands, so
  // nothing is replaced under that thread.
  if (format == CF_TEXT && (!s.open || OpenedHere(s))) FetchDesktop(s);
  return s.data.count(format) ? TRUE : FALSE;
}

int CountClipboardFormats() {
  Store& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  return static_cast<int>(s.data.size());
}

HWND GetClipboardOwner() {
  Store& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.owner;
}

HWND GetOpenClipboardWindow() {
  Store& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.open ? s.openWindow : nullptr;
}
