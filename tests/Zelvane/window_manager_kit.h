// What the screen tests under a window manager share: openbox on the
// test's display, and what the X server and the window manager say of a
// window beside what the core has.
#pragma once
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "mfc/png.h"
#include "terminal_driver.h"

namespace terminalscreen {

inline bool Installed(const char* program) {
  return Output({"sh", "-c", std::string("command -v ") + program}).has_value();
}

// openbox on the test's display for the life of the object, its own files
// in a temporary folder `home`; with bindings (a key bound in its keyboard
// section, a mouse binding of its frame context) it runs its default
// configuration with those added.
class WindowManager {
 public:
  explicit WindowManager(const std::string& home, const std::string& keyBinding = {},
                         const std::string& frameMouseBinding = {}) {
    std::vector<std::string> command{"openbox", "--sm-disable"};
    if (!keyBinding.empty() || !frameMouseBinding.empty()) {
      std::ifstream in("/etc/xdg/openbox/rc.xml", std::ios::binary);
      std::string rc((std::istreambuf_iterator<char>(in)), {});
      auto add = [&](const std::string& after, const std::string& what) {
        if (what.empty()) return true;
        const auto at = rc.find(after);
        if (at == std::string::npos) return false;
        rc.insert(at + after.size(), "\n" + what + "\n");
        return true;
      };
      if (!add("<keyboard>", keyBinding) || !add(R"(<context name="Frame">)", frameMouseBinding)) return;
      const std::string config = home + "rc.xml";
      std::ofstream(config, std::ios::binary) << rc;
      command.insert(command.end(), {"--config-file", config});
    }
    const char* was = std::getenv("XDG_CACHE_HOME");
    const std::string before = was ? was : "";
    ::setenv("XDG_CACHE_HOME", (home + "cache").c_str(), 1);
    pid_ = Spawn(command);
    if (was) ::setenv("XDG_CACHE_HOME", before.c_str(), 1);
    else ::unsetenv("XDG_CACHE_HOME");
  }
  ~WindowManager() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  // Whether it runs and manages the screen (EWMH).
  bool Up() {
    return pid_ > 0 && Until([] {
             const auto wm = Output({"wmctrl", "-m"});
             return wm && wm->find("Openbox") != std::string::npos;
           }, 20);
  }

 private:
  pid_t pid_ = -1;
};

inline std::string Hex(unsigned long id) {
  char b[32];
  std::snprintf(b, sizeof b, "0x%08lx", id);
  return b;
}
// Where the X server has a window (screen coordinates).
inline std::optional<RECT> GeometryOf(unsigned long id) {
  const auto i = Output({"xwininfo", "-id", std::to_string(id)});
  if (!i) return std::nullopt;
  auto field = [&](const char* name) {
    const auto at = i->find(name);
    return at == std::string::npos ? -1 : std::atoi(i->c_str() + at + std::strlen(name));
  };
  const int x = field("Absolute upper-left X:"), y = field("Absolute upper-left Y:");
  const int w = field("Width:"), h = field("Height:");
  return RECT{x, y, x + w, y + h};
}
inline bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::string Str(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Whether the screen shows what the core painted at r: points of the
// caption's left half (its icon and title), of the frame's sides and of
// its bottom corners, none of which changes by itself (the status bar's
// clocks do), on a surface of r's size.
inline bool Painted(HWND main, const RECT& r, const std::string& shot, std::string* why = nullptr) {
  std::vector<POINT> at;
  for (int i = 1; i < 8; ++i) at.push_back({r.left + (r.right - r.left) * i / 16, r.top + 12});
  for (int i = 1; i < 8; ++i) {
    const int y = r.top + (r.bottom - r.top) * i / 8;
    at.push_back({r.left + 1, y});
    at.push_back({r.right - 2, y});
  }
  at.push_back({r.left + 1, r.bottom - 2});
  at.push_back({r.right - 2, r.bottom - 2});
  std::vector<std::uint32_t> core(at.size(), 0xFFFFFFFF);
  bool sized = false;
  RunOnUi(main, [&](CZelvaneDlg& dlg) {
    auto surface = mfc::testing::SurfaceOf(dlg.GetSafeHwnd());
    if (!surface || dlg.IsIconic() || surface->Width() != r.right - r.left || surface->Height() != r.bottom - r.top)
      return;
    sized = true;
    for (std::size_t k = 0; k < at.size(); ++k) core[k] = surface->Row32(at[k].y - r.top)[at[k].x - r.left] & 0xFFFFFF;
  });
  if (!sized) {
    if (why) *why = "the core's surface is not of the size " + Str(r);
    return false;
  }
  if (!ShotX(shot)) return false;
  auto png = mfc::ReadPng(ShotPath(shot));
  if (!png) return false;
  for (std::size_t k = 0; k < at.size(); ++k) {
    if (at[k].x < 0 || at[k].y < 0 || at[k].x >= png->Width() || at[k].y >= png->Height()) continue;
    if (At(*png, at[k].x, at[k].y) != core[k]) {
      char b[96];
      std::snprintf(b, sizeof b, "at %ld,%ld the screen has %06X, the core %06X", static_cast<long>(at[k].x),
                    static_cast<long>(at[k].y), At(*png, at[k].x, at[k].y), core[k]);
      if (why) *why = b;
      return false;
    }
  }
  return true;
}

// The placement the main window saved in the profile when it closed.
inline std::optional<WINDOWPLACEMENT> SavedPlacement(CWinApp& app) {
  LPBYTE data = nullptr;
  UINT n = 0;
  if (!app.GetProfileBinary("ZelvaneDlg", "WindowPlacement", &data, &n)) return std::nullopt;
  std::optional<WINDOWPLACEMENT> wp;
  if (n == sizeof(WINDOWPLACEMENT)) {
    wp.emplace();
    std::memcpy(&*wp, data, sizeof(WINDOWPLACEMENT));
  }
  delete[] data;
  return wp;
}

}  // namespace terminalscreen
