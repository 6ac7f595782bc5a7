// The presenter's conversions that need no display: core ids to wx ids,
// byte offsets of GBK text to the character offsets of native text fields,
// and wx's keys to the core's.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host_internal.h"
#include "wincompat/Codepage.h"
#include "wxhost/wxhost.h"

namespace {

TEST(WxIds, EveryCoreIdGetsAStableDistinctIdWxAccepts) {
  // Commands and pane ids of the terminal run past 0x7FFF, where wx asserts;
  // wx's stock ids (4999-5999) must not be taken either.
  const unsigned ids[] = {32854, 60012, 60032, 60435, 1000, 1001, 5100, 4999, 1, 0x8000, 0xFFFFFFFF, 32767};
  std::set<int> seen;
  for (unsigned core : ids) {
    SCOPED_TRACE(core);
    const int wx = wxhost::WxId(core);
    EXPECT_GE(wx, 1000);
    EXPECT_LE(wx, 0x7FFF);
    EXPECT_TRUE(wx < 4999 || wx > 5999);
    EXPECT_TRUE(seen.insert(wx).second) << "given twice: " << wx;
    EXPECT_EQ(core, wxhost::CoreId(wx));
    EXPECT_EQ(wx, wxhost::WxId(core));
  }
  // An id that fits and is free is kept as it is.
  EXPECT_EQ(32767, wxhost::WxId(32767));
  EXPECT_EQ(0u, wxhost::CoreId(-5));
}

TEST(GbkOffsets, BytesAndCharactersBothWays) {
  const std::string gbk = wincompat::Utf8ToGbk("a中文b");  // 1 + 2 + 2 + 1 bytes
  ASSERT_EQ(6u, gbk.size());
  struct Case {
    int bytes, chars, backToBytes;
  };
  const Case cases[] = {
      {0, 0, 0}, {1, 1, 1}, {3, 2, 3}, {5, 3, 5}, {6, 4, 6},
      {2, 2, 3},   // inside a double-byte character: counts it whole
      {99, 4, 6},  // past the end clamps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(c.chars, wxhost::GbkByteToChar(gbk, c.bytes));
    EXPECT_EQ(c.backToBytes, wxhost::GbkCharToByte(gbk, c.chars));
  }
  EXPECT_EQ(6, wxhost::GbkCharToByte(gbk, 50));
  // A lead byte at the very end stands alone.
  const std::string cut = gbk.substr(0, 2);
  EXPECT_EQ(2, wxhost::GbkByteToChar(cut, 2));
  EXPECT_EQ(2, wxhost::GbkCharToByte(cut, 2));
}

TEST(Keys, TheSuperKeysAreTheWindowsKeysAndNeverAlt) {
  // wx names Super (and Hyper) as it names Alt; GTK's key value tells them
  // apart. A Super taken for Alt would make a window manager's Super
  // shortcut an Alt tap, which takes the core window to its menu bar.
  struct Case {
    const char* what;
    long wxKey;
    unsigned gtkKey;
    int vk;
  };
  const Case cases[] = {
      {"Super_L", WXK_ALT, 0xffeb, VK_LWIN}, {"Super_R", WXK_ALT, 0xffec, VK_RWIN},
      {"Hyper_L", WXK_ALT, 0xffed, VK_LWIN}, {"Alt_L", WXK_ALT, 0xffe9, VK_MENU},
      {"Alt_R", WXK_ALT, 0xffea, VK_MENU},   {"F10", WXK_F10, 0xffc7, VK_F10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = c.wxKey;
    e.m_rawCode = c.gtkKey;
    EXPECT_EQ(c.vk, wxhost::detail::VirtualKeyOf(e));
  }
}

}  // namespace
