// zelv-sanitize: asan tsan
// The standard classes: their Windows names and class styles, and
// registration and use from several threads at once (each thread with
// windows of its own).
#include <atomic>
#include <cctype>
#include <string>
#include <thread>

#include "ctl_test_util.h"

namespace ctltest {
namespace {

// Checks the control classes in two ways: by querying and creating windows on the test's own
// thread, and by doing so from four threads at once. The single-threaded tests look up each class,
// create a window of it and compare what it reports with fixed expectations. The threaded test
// keeps its windows inside each worker and shares just an atomic success count, which is judged
// after the joins.
class RegistryTest : public CtlTest {};

TEST_F(RegistryTest, ClassesCarryTheirWindowsNamesAndStyles) {
  struct Row {
    const char* name;
    UINT style;
    LPCSTR cursor;
  };
  for (const Row& r : {Row{"Edit", CS_DBLCLKS | CS_PARENTDC, IDC_IBEAM},
                       Row{"Button", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
                       Row{"Static", CS_DBLCLKS | CS_PARENTDC, IDC_ARROW},
                       Row{"ComboBox", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
                       Row{"ComboLBox", CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW},
                       Row{"ScrollBar", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
                       Row{"msctls_updown32", CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
                       Row{"tooltips_class32", CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW},
                       Row{"SysListView32", CS_DBLCLKS | CS_GLOBALCLASS, IDC_ARROW},
                       Row{"SysHeader32", CS_DBLCLKS | CS_GLOBALCLASS, IDC_ARROW},
                       Row{"SysTreeView32", CS_DBLCLKS | CS_GLOBALCLASS, IDC_ARROW}}) {
    WNDCLASS wc{};
    ASSERT_TRUE(::GetClassInfo(nullptr, r.name, &wc)) << r.name;
    EXPECT_EQ(wc.style, r.style) << r.name;
    // LoadCursor with a null instance gives the shared system cursor, so equal handles mean the
    // same cursor.
    EXPECT_EQ(wc.hCursor, ::LoadCursor(nullptr, r.cursor)) << r.name;
    // Names compare without case; the window answers the registered spelling.
    Parent p;
    std::string lower = r.name;
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    HWND h = ::CreateWindowEx(0, lower.c_str(), "", WS_CHILD, 0, 0, 50, 20, p.hwnd, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr) << r.name;
    char cls[64] = {};
    ::GetClassName(h, cls, sizeof cls);
    EXPECT_STREQ(cls, r.name);
  }
}

// Every control keeps the font it is given, and a combo measures its field by it.
TEST_F(RegistryTest, EveryControlTakesAFont) {
  Parent p;
  // A negative height asks for a 20-pixel character height, not a cell height, and the combo
  // measurements below depend on it.
  HFONT f = ::CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  for (const char* cls : {"Edit", "Button", "Static", "ComboBox", "ScrollBar", "msctls_updown32", "SysListView32",
                          "SysHeader32", "SysTreeView32"}) {
    HWND h = Make(cls, "x", 0, 10, 10, 100, 100, p.hwnd, 1);
    // Zero means no font has been set yet, so the later match can come only from WM_SETFONT.
    EXPECT_EQ(::SendMessage(h, WM_GETFONT, 0, 0), 0) << cls;
    ::SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(f), TRUE);
    EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessage(h, WM_GETFONT, 0, 0)), f) << cls;
    if (std::string(cls) == "ComboBox") {
      // Index -1 asks for the selection field instead of a list row.
      EXPECT_EQ(::SendMessage(h, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 22);
      RECT r{};
      ::GetWindowRect(h, &r);
      // The closed combo is 28 high, the 22-pixel field plus 6, and not the 100 passed to Make.
      EXPECT_EQ(r.bottom - r.top, 28);
    }
    ::DestroyWindow(h);
  }
  HWND tip = ::CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, 0, 0, 0, 0, 0, p.hwnd, nullptr, nullptr, nullptr);
  ::SendMessage(tip, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
  EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessage(tip, WM_GETFONT, 0, 0)), f);
  ::DestroyWindow(tip);
  ::DeleteObject(f);
}

TEST_F(RegistryTest, CommonControlsInitialise) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  EXPECT_TRUE(::InitCommonControlsEx(&icc));
  // The class flags stay valid, so the wrong structure size alone must cause the refusal.
  icc.dwSize = 3;
  EXPECT_FALSE(::InitCommonControlsEx(&icc));
}

TEST_F(RegistryTest, ThreadsRegisterAndUseControlsOfTheirOwn) {
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop changes it while workers run; ok can be a reference
    // because the joins come before it goes out of scope.
    threads.emplace_back([&ok, t] {
      mfc::RegisterStandardControls();
      HWND top = ::CreateWindowEx(0, "Static", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
      // ES_AUTOHSCROLL lets the text grow past the 80-pixel width; without it the edit could
      // refuse some of the 50 characters.
      HWND e = ::CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 80, 20, top, nullptr,
                                nullptr, nullptr);
      HWND c = ::CreateWindowEx(0, WC_COMBOBOX, "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 30, 80, 100, top,
                                nullptr, nullptr, nullptr);
      for (int i = 0; i < 50; ++i) {
        // Thread 2 at step 7 adds "2007", so no two threads add the same string.
        const std::string s = std::to_string(t * 1000 + i);
        ::SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
        ::SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("x"));
      }
      // Workers only count success, leaving the assertion to the main thread.
      if (::SendMessage(c, CB_GETCOUNT, 0, 0) == 50 && ::GetWindowTextLength(e) == 50) ++ok;
      ::DestroyWindow(top);
      mfc::testing::ResetThread();
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(ok.load(), 4);
}

}  // namespace
}  // namespace ctltest
