// Shared by the screen-test programs: driving the X server (xdotool,
// screenshots), waiting on both loops, a recording top-level window, and
// the start of wx for the whole program.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "mfc/afxwin.h"
#include "mfc/png.h"
#include "mfc/testing.h"
#include "wincompat/Codepage.h"
#include "wxhost/wxhost.h"

extern char** environ;

namespace screentest {

using wincompat::Utf8ToGbk;


// ---- driving the display ----

inline pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// Waits for a spawned program while both loops keep running.
inline bool Reap(pid_t pid) {
  if (pid <= 0) return false;
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (r < 0) return false;
    wxhost::RunFor(5);
  }
}

inline bool Xdo(const std::vector<std::string>& args) {
  std::vector<std::string> all{"xdotool"};
  all.insert(all.end(), args.begin(), args.end());
  return Reap(Spawn(all));
}

// Types UTF-8 text on the keyboard. A character outside the keymap is first
// put on a spare key of its own (xmodmap), and the loop runs until the
// toolkit has read the new keymap; then every character is one xdotool key
// press on a key that keeps its meaning. (Left to itself, xdotool maps such a
// character onto a scratch key and takes the mapping back at once, and the
// toolkit could read the key after the mapping was gone: a lost character.)
inline unsigned DecodeUtf8(const std::string& s) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(s[k])); };
  if (s.size() == 1) return b(0);
  if (s.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  if (s.size() == 3) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}
inline bool Type(const std::string& utf8) {
  std::vector<std::string> chars;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t n = 1;
    while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
    chars.push_back(utf8.substr(i, n));
    i += n;
  }
  std::vector<std::string> mapping{"xmodmap"};
  std::map<std::string, std::string> keysym;  // character -> the name of its key's symbol
  int spare = 255;
  for (const std::string& c : chars) {
    if (c.size() == 1 || keysym.count(c) != 0 || spare < 200) continue;
    char name[16];
    std::snprintf(name, sizeof name, "U%04X", DecodeUtf8(c));
    keysym[c] = name;
    mapping.push_back("-e");
    mapping.push_back("keycode " + std::to_string(spare--) + " = " + name + " " + name);
  }
  if (mapping.size() > 1) {
    if (!Reap(Spawn(mapping))) return false;
    wxhost::RunFor(100);
  }
  for (const std::string& c : chars) {
    auto it = keysym.find(c);
    if (!Xdo(it != keysym.end() ? std::vector<std::string>{"key", it->second} : std::vector<std::string>{"type", c}))
      return false;
  }
  return true;
}

inline std::string TextOf(HWND h) {
  char buf[256] = {};
  ::GetWindowText(h, buf, sizeof buf);
  return buf;
}

// A copy of a surface as it is now.
inline std::shared_ptr<mfc::Surface> Copy(const mfc::Surface& s) {
  auto c = mfc::Surface::Make(s.Width(), s.Height(), 32);
  for (int y = 0; y < s.Height(); ++y) std::copy(s.Row32(y), s.Row32(y) + s.Width(), c->Row32(y));
  return c;
}

inline bool ClickAt(int x, int y) {
  return Xdo({"mousemove", "--sync", std::to_string(x), std::to_string(y)}) && Xdo({"click", "1"});
}

// Runs both loops until cond holds, for at most ten seconds of real time.
inline bool WaitFor(const std::function<bool()>& cond) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    wxhost::RunFor(10);
  }
  return true;
}

inline std::string ShotPath(const std::string& name) {
  const char* dir = std::getenv("ZELV_SCREENSHOTS");
  std::string d = dir && *dir ? dir : ".";
  ::mkdir(d.c_str(), 0755);
  return d + "/" + name + ".png";
}

inline std::shared_ptr<mfc::Surface> Shot(const std::string& name) {
  const std::string path = ShotPath(name);
  if (!wxhost::Screenshot(path)) return nullptr;
  return mfc::ReadPng(path);
}

// 0x00RRGGBB of a screenshot pixel.
inline std::uint32_t At(const mfc::Surface& s, int x, int y) { return s.Row32(y)[x] & 0xFFFFFF; }

// ---- a recording top-level ----

constexpr COLORREF kBack = RGB(40, 120, 200);  // no grey: a swapped channel shows

struct Note {
  HWND from;
  UINT code;
  int id;
  std::string text;  // the control's text (GBK bytes) when it notified
};
inline std::vector<Note>& Notes() {
  static std::vector<Note> n;
  return n;
}

inline LRESULT CALLBACK TopProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND && l) {
    char buf[256] = {};
    ::GetWindowText(reinterpret_cast<HWND>(l), buf, sizeof buf);
    Notes().push_back({reinterpret_cast<HWND>(l), HIWORD(w), LOWORD(w), buf});
    return 0;
  }
  return ::DefWindowProc(h, m, w, l);
}

inline HWND MakeTop(const char* title, int x, int y, int w, int h) {
  static HBRUSH brush = ::CreateSolidBrush(kBack);
  WNDCLASS wc{};
  wc.lpfnWndProc = TopProc;
  wc.hbrBackground = brush;
  wc.lpszClassName = "ScreenTestTop";
  ::RegisterClass(&wc);
  return ::CreateWindowEx(0, "ScreenTestTop", title, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, x, y, w, h,
                          nullptr, nullptr, nullptr, nullptr);
}

inline HWND MakeChild(const char* cls, const std::string& text, DWORD style, int x, int y, int w, int h, HWND parent,
               int id) {
  return ::CreateWindowEx(0, cls, text.c_str(), style | WS_CHILD | WS_VISIBLE, x, y, w, h, parent,
                          reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
}

inline RECT ScreenRect(HWND h) {
  RECT r{};
  ::GetWindowRect(h, &r);
  return r;
}

inline std::vector<UINT> CodesFrom(HWND h) {
  std::vector<UINT> out;
  for (const Note& n : Notes())
    if (n.from == h) out.push_back(n.code);
  return out;
}

// Pixels of a screen rectangle that differ from a surface's (0: the screen
// shows exactly what the core drew), skipping one rectangle when given.
inline int Differ(const mfc::Surface& shot, const mfc::Surface& surface, const RECT& at, const RECT* skip = nullptr) {
  int n = 0;
  for (int y = at.top; y < at.bottom; ++y)
    for (int x = at.left; x < at.right; ++x) {
      if (skip && x >= skip->left && x < skip->right && y >= skip->top && y < skip->bottom) continue;
      n += At(shot, x, y) != (surface.Row32(y - at.top)[x - at.left] & 0xFFFFFF);
    }
  return n;
}

class HostEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(wxhost::Start(0, nullptr)) << "no display at DISPLAY=" << (display ? display : "(unset)");
  }
  void TearDown() override { wxhost::Stop(); }
};

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    Notes().clear();
    ASSERT_TRUE(wxhost::Started());
  }
  void TearDown() override {
    mfc::testing::ResetThread();
    wxhost::Flush();
  }
};

}  // namespace screentest

#define ZELV_SCREEN_TEST_MAIN                                              \
  int main(int argc, char** argv) {                                        \
    ::testing::InitGoogleTest(&argc, argv);                                \
    ::testing::AddGlobalTestEnvironment(new screentest::HostEnvironment);  \
    return RUN_ALL_TESTS();                                                \
  }
