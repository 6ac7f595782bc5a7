// The shell's loop in the panes' tests: the framework's wake-ups to the
// dispatcher, the rest (paints included) to the windows, until a condition
// holds or the bound is over.
#pragma once
#include <chrono>
#include <functional>
#include <thread>

#include "Hubdesk/UIMsgDispatch.h"

inline bool PumpUntil(CUIMsgDispatch* dispatch, const std::function<bool()>& cond, int seconds = 60) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    MSG msg{};
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_FRAMEWORK_MSG && msg.hwnd == nullptr) {
        dispatch->ProcessMsg(reinterpret_cast<Zelv::Util::CMsg*>(msg.wParam));
        continue;
      }
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
    if (cond()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
}
