#include "system_bridge.h"

// Provided by the base layer.
DWORD GetSysColor(int index) __attribute__((weak));
int GetSystemMetrics(int index) __attribute__((weak));

namespace mfc::gdi::bridge {
namespace {
// The classic colours, for a build without the base layer's table.
const COLORREF kClassic[31] = {
    RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240), RGB(192, 192, 192), RGB(49, 106, 197),
    RGB(236, 233, 216)};
}  // namespace

COLORREF SysColor(int index) {
  if (::GetSysColor) return ::GetSysColor(index);
  return index >= 0 && index < 31 ? kClassic[index] : 0;
}
int ScreenWidth() { return ::GetSystemMetrics ? ::GetSystemMetrics(0) : 1280; }
int ScreenHeight() { return ::GetSystemMetrics ? ::GetSystemMetrics(1) : 800; }
}  // namespace mfc::gdi::bridge
