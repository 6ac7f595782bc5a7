// Shared set-up of the skinned control library's tests: a virtual clock and
// a clean thread state around each test, pixel reading, and a PNG of a
// surface kept under the test's binary folder for people to look at.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "mfc/afxwin.h"
#include "mfc/testing.h"

namespace commontest {

namespace mt = mfc::testing;

inline COLORREF Pixel(HWND top, int x, int y) {
  auto s = mt::SurfaceOf(top);
  return s ? s->GetPixel(x, y) : CLR_INVALID;
}

inline void Snapshot(HWND top, const std::string& name) {
  if (auto s = mt::SurfaceOf(top)) mfc::WritePng(*s, name + ".png");
}

class CommonTest : public ::testing::Test {
 protected:
  void SetUp() override { mt::ResetThread(); }
  void TearDown() override { mt::ResetThread(); }
  mt::VirtualClock clock_;
};

}  // namespace commontest
