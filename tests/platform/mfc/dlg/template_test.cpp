// zelv-sanitize: asan
// The dialog and menu template readers: fields and defaults, units, GBK
// strings, and refusal of bad templates with the line named.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mfc/afxctl_bars.h"
#include "mfc/afxctl_listview.h"
#include "mfc/afxctl_treeview.h"
#include "mfc/afxmenu.h"
#include "mfc/afxwin.h"
#include "mfc/testing.h"

namespace {

// Passes the exact size, so the terminating NUL is not part of the text the reader sees. The char
// pointers of the refusal table convert to std::string here and so must not hold a NUL inside.
bool Parse(const std::string& text, mfc::DialogTemplate* t, std::string* error = nullptr) {
  return mfc::ParseDialogTemplate(text.data(), text.size(), t, error);
}

// One text goes through every header statement and seven controls, and the result is compared
// field by field. Its statement order matters only for the controls, which must come back in the
// order written.
TEST(DialogTemplate, ReadsHeaderStatementsAndControls) {
  // Two layers of quoting meet here: the C++ literal turns \"\" into two quotes, and the template
  // reader turns those two into one quote inside the caption.
  const std::string text =
      "DIALOGEX 10, 20, 186, 95, 7\n"
      "STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE\n"
      "EXSTYLE WS_EX_TOOLWINDOW\n"
      "CAPTION \"关于 \"\"Zelvane\"\"\"\n"
      "FONT 9, \"宋体\", 700, 1, 134\n"
      "MENU 104\n"
      "CLASS \"MyDlg\"\n"
      "BEGIN\n"
      "  ICON 104, IDC_STATIC, 11, 17\n"
      "  LTEXT \"交易终端 &V1\", -1, 40, 10, 119, 8, SS_NOPREFIX\n"
      "  DEFPUSHBUTTON \"确定\", IDOK, 129, 74, 50, 14, WS_GROUP\n"
      "  PUSHBUTTON \"取消\", IDCANCEL, 75, 74, 50, 14, NOT WS_TABSTOP | WS_DISABLED\n"
      "  EDITTEXT 1001, 40, 30, 80, 12, ES_AUTOHSCROLL, WS_EX_CLIENTEDGE\n"
      "  CONTROL \"\", 1002, \"SysListView32\", 0x1 | WS_BORDER, 1, 2, 3, 4, WS_EX_STATICEDGE\n"
      "  CONTROL \"x\", 1003, BUTTON, BS_AUTOCHECKBOX | NOT WS_VISIBLE, 0, 0, 9, 9\n"
      "END\n";
  mfc::DialogTemplate t;
  std::string error;
  ASSERT_TRUE(Parse(text, &t, &error)) << error;
  EXPECT_EQ(10, t.x);
  EXPECT_EQ(20, t.y);
  EXPECT_EQ(186, t.cx);
  EXPECT_EQ(95, t.cy);
  EXPECT_EQ(7, t.helpId);
  // DS_SETFONT is not among the names after STYLE. The reader has to add it because the template
  // has a FONT statement.
  EXPECT_EQ(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_SETFONT, t.style);
  // Only WS_EX_TOOLWINDOW is written after EXSTYLE, so the reader must supply WS_EX_DLGMODALFRAME
  // itself.
  EXPECT_EQ(WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME, t.exStyle);
  EXPECT_EQ("关于 \"Zelvane\"", t.caption);
  EXPECT_EQ(9, t.pointSize);
  EXPECT_EQ("宋体", t.faceName);
  // The numbers after the face name are read in the order weight, italic, character set: 700, 1,
  // 134. The 1 ends up as a flag.
  EXPECT_EQ(700, t.weight);
  EXPECT_TRUE(t.italic);
  EXPECT_EQ(134, t.charSet);
  // A numeric name is kept as text with a leading '#', so 104 becomes "#104", while the quoted
  // class name below stays as it is. The ICON control's 104 follows the same rule in its text.
  EXPECT_EQ("#104", t.menu);
  EXPECT_EQ("MyDlg", t.className);
  EXPECT_FALSE(t.pixels);

  struct Want {
    const char* cls;
    const char* text;
    int id;
    DWORD style;
    DWORD ex;
    int x, y, cx, cy;
  };
  // What a control has when its statement says nothing about it. A row without WS_VISIBLE below is
  // therefore the work of a NOT.
  const DWORD cv = WS_CHILD | WS_VISIBLE;
  // Expected styles are this base, plus the statement's own defaults, plus the written names,
  // minus those after NOT. PUSHBUTTON would bring WS_TABSTOP as DEFPUSHBUTTON does, but "NOT
  // WS_TABSTOP | WS_DISABLED" takes it away and leaves only WS_DISABLED added. LTEXT brings
  // WS_GROUP and EDITTEXT brings WS_BORDER and WS_TABSTOP, while the generic CONTROL brings
  // nothing beyond the base. ICON is written without a size, which reads as 0 by 0.
  const Want want[] = {
      {"Static", "#104", -1, cv | SS_ICON, 0, 11, 17, 0, 0},
      {"Static", "交易终端 &V1", -1, cv | SS_LEFT | WS_GROUP | SS_NOPREFIX, 0, 40, 10, 119, 8},
      {"Button", "确定", IDOK, cv | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 129, 74, 50, 14},
      {"Button", "取消", IDCANCEL, cv | BS_PUSHBUTTON | WS_DISABLED, 0, 75, 74, 50, 14},
      {"Edit", "", 1001, cv | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 40, 30, 80, 12},
      {"SysListView32", "", 1002, cv | 0x1 | WS_BORDER, WS_EX_STATICEDGE, 1, 2, 3, 4},
      {"Button", "x", 1003, WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 0, 9, 9},
  };
  // Has to stop the test on a mismatch, since the loop below indexes want by the position in
  // t.items.
  ASSERT_EQ(std::size(want), t.items.size());
  for (std::size_t i = 0; i < t.items.size(); ++i) {
    const auto& it = t.items[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(want[i].cls, it.className);
    EXPECT_EQ(want[i].text, it.text);
    EXPECT_EQ(want[i].id, it.id);
    EXPECT_EQ(want[i].style, it.style);
    EXPECT_EQ(want[i].ex, it.exStyle);
    EXPECT_EQ(want[i].x, it.x);
    EXPECT_EQ(want[i].y, it.y);
    EXPECT_EQ(want[i].cx, it.cx);
    EXPECT_EQ(want[i].cy, it.cy);
  }
}

// Covers the other spellings: lower-case keywords, both kinds of comment, braces in place of BEGIN
// and END, and a header without STYLE or FONT.
TEST(DialogTemplate, DefaultsCommentsUnitsAndGbkTrailBytes) {
  // "乗" is 0x81 0x5C: its trail byte is a backslash and must not escape the quote.
  const std::string text =
      "/* a comment */ dialog 0,0,100,50 // the rest of the line\n"
      "caption \"A乗\"\n"
      "units pixels\n"
      "{ ltext \"t\\tab\\\\\", 5, 1, 2, 3, 4 }";
  mfc::DialogTemplate t;
  std::string error;
  ASSERT_TRUE(Parse(text, &t, &error)) << error;
  EXPECT_EQ("A乗", t.caption);
  // With no STYLE statement the default style applies. WS_CAPTION is expected in it here, where a
  // caption is given, and DS_SETFONT is absent because there is no FONT.
  EXPECT_EQ(WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION, t.style);
  EXPECT_TRUE(t.pixels);
  // Zero is how a template without a FONT statement shows that it names no font size.
  EXPECT_EQ(0, t.pointSize);
  ASSERT_EQ(1u, t.items.size());
  EXPECT_EQ("t\tab\\", t.items[0].text);
  // A final NUL (a literal's sizeof) is fine.
  EXPECT_TRUE(mfc::ParseDialogTemplate(text.c_str(), text.size() + 1, &t, &error)) << error;
}

// The messages are compared whole, so both their wording and the line number are fixed by this
// table. Changing either in the reader means changing it here.
TEST(DialogTemplate, RefusesBadTemplatesNamingTheLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "line 1: DIALOG expected"},
      {"DIALOG 0, 0, 10\nBEGIN END", "line 2: ',' expected"},
      {"DIALOG 0, 0, 10, 10\nSTYLE WS_FOO\nBEGIN END", "line 2: unknown style name 'WS_FOO'"},
      {"DIALOG 0, 0, 10, 10\nCAPTION \"open\nBEGIN END", "line 2: line break inside a string"},
      {"DIALOG 0, 0, 10, 10\nCAPTION \"open", "line 2: unterminated string"},
      {"DIALOG 0, 0, 10, 10\nBEGIN\nFROB 1\nEND", "line 3: unknown control statement 'FROB'"},
      {"DIALOG 0, 0, 10, 10\nBEGIN\nLTEXT \"a\", 70000, 0, 0, 1, 1\nEND", "line 3: control id out of range"},
      {"DIALOG 0, 0, -10, 10 BEGIN END", "line 1: width out of range"},
      {"DIALOG 0, 0, 10, 10 BEGIN END junk", "line 1: text after the dialog's END"},
      {"DIALOG 0, 0, 10, 10 BEGIN", "line 1: a control statement expected"},
      {"DIALOG 0, 0, 0x1FFFFFFFF, 10", "line 1: number out of range"},
      {"DIALOG 0, 0, 10, 10 CAPTION \"\\q\" BEGIN END", "line 1: unknown escape in a string"},
      {"DIALOG 0, 0, 10, 10 STYLE NOT WS_POPUP BEGIN END", ""},  // NOT alone clears from nothing
      {"DIALOG 0, 0, 10, 10 FONT 9 BEGIN END", "line 1: ',' expected"},
      {"DIALOG 0, 0, 10, 10 BEGIN CONTROL \"a\", 1, 12, 0, 0, 0, 1, 1 END", "line 1: class name expected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    mfc::DialogTemplate t;
    // A marker value, so that a reader which fills the output before it finds the error is noticed
    // below.
    t.caption = "unchanged";
    std::string error;
    const bool ok = Parse(c.text, &t, &error);
    // Accepted texts skip the checks below, which expect a failure and an untouched output.
    if (!*c.error) {
      EXPECT_TRUE(ok) << error;
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(c.error, error);
    EXPECT_EQ("unchanged", t.caption);  // a refused template leaves the output alone
  }
  // Far too large, and a string over its limit.
  mfc::DialogTemplate t;
  std::string error;
  // Only seven bytes stand behind the claimed size of 1048577, so the size must be refused before
  // the text is scanned. This message carries no line number, because no line has been read.
  EXPECT_FALSE(mfc::ParseDialogTemplate("DIALOG", (1u << 20) + 1, &t, &error));
  EXPECT_EQ("template too large", error);
  // 5000 characters in one string is over the limit although the whole text is far below the size
  // limit, so this refusal does name its line.
  EXPECT_FALSE(Parse("DIALOG 0,0,1,1 CAPTION \"" + std::string(5000, 'a') + "\" BEGIN END", &t, &error));
  EXPECT_EQ("line 1: string too long", error);
}

// Guards the reader's own name table against the headers: a template that says a style by name
// must give the same bits as code that uses the constant.
TEST(DialogTemplate, StyleNamesHaveTheValuesOfTheControlsConstants) {
  // Every style name the templates know that a header also defines.
#define N(x) {#x, static_cast<long long>(x)}
  // The macro's # operator takes the name as written, without expanding it, so each name and its
  // value come from one token and cannot drift apart. A name the headers do not define stops the
  // build.
  const struct {
    const char* name;
    long long value;
  } names[] = {
      N(BS_3STATE), N(BS_AUTO3STATE), N(BS_AUTOCHECKBOX), N(BS_AUTORADIOBUTTON), N(BS_BITMAP), N(BS_BOTTOM),
      N(BS_CENTER), N(BS_CHECKBOX), N(BS_DEFPUSHBUTTON), N(BS_FLAT), N(BS_GROUPBOX), N(BS_ICON), N(BS_LEFT),
      N(BS_LEFTTEXT), N(BS_MULTILINE), N(BS_NOTIFY), N(BS_OWNERDRAW), N(BS_PUSHBOX), N(BS_PUSHBUTTON), N(BS_PUSHLIKE),
      N(BS_RADIOBUTTON), N(BS_RIGHT), N(BS_RIGHTBUTTON), N(BS_TEXT), N(BS_TOP), N(BS_TYPEMASK), N(BS_USERBUTTON),
      N(BS_VCENTER), N(CBRS_ALIGN_ANY), N(CBRS_ALIGN_BOTTOM), N(CBRS_ALIGN_LEFT), N(CBRS_ALIGN_RIGHT), N(CBRS_ALIGN_TOP),
      N(CBRS_BORDER_3D), N(CBRS_BORDER_ANY), N(CBRS_BORDER_BOTTOM), N(CBRS_BORDER_LEFT), N(CBRS_BORDER_RIGHT),
      N(CBRS_BORDER_TOP), N(CBRS_BOTTOM), N(CBRS_FLOATING), N(CBRS_FLOAT_MULTI), N(CBRS_FLYBY), N(CBRS_GRIPPER),
      N(CBRS_HIDE_INPLACE), N(CBRS_LEFT), N(CBRS_NOALIGN), N(CBRS_RIGHT), N(CBRS_SIZE_DYNAMIC), N(CBRS_SIZE_FIXED),
      N(CBRS_TOOLTIPS), N(CBRS_TOP), N(CBS_AUTOHSCROLL), N(CBS_DISABLENOSCROLL), N(CBS_DROPDOWN), N(CBS_DROPDOWNLIST),
      N(CBS_HASSTRINGS), N(CBS_LOWERCASE), N(CBS_NOINTEGRALHEIGHT), N(CBS_OEMCONVERT), N(CBS_OWNERDRAWFIXED),
      N(CBS_OWNERDRAWVARIABLE), N(CBS_SIMPLE), N(CBS_SORT), N(CBS_UPPERCASE), N(DS_3DLOOK), N(DS_ABSALIGN), N(DS_CENTER),
      N(DS_CENTERMOUSE), N(DS_CONTEXTHELP), N(DS_CONTROL), N(DS_FIXEDSYS), N(DS_LOCALEDIT), N(DS_MODALFRAME),
      N(DS_NOFAILCREATE), N(DS_NOIDLEMSG), N(DS_SETFONT), N(DS_SETFOREGROUND), N(DS_SHELLFONT), N(DS_SYSMODAL),
      N(ES_AUTOHSCROLL), N(ES_AUTOVSCROLL), N(ES_CENTER), N(ES_LEFT), N(ES_LOWERCASE), N(ES_MULTILINE), N(ES_NOHIDESEL),
      N(ES_NUMBER), N(ES_OEMCONVERT), N(ES_PASSWORD), N(ES_READONLY), N(ES_RIGHT), N(ES_UPPERCASE), N(ES_WANTRETURN),
      N(HDS_BUTTONS), N(HDS_DRAGDROP), N(HDS_FILTERBAR), N(HDS_FLAT), N(HDS_FULLDRAG), N(HDS_HIDDEN), N(HDS_HORZ),
      N(HDS_HOTTRACK), N(LBS_COMBOBOX), N(LBS_DISABLENOSCROLL), N(LBS_EXTENDEDSEL), N(LBS_HASSTRINGS), N(LBS_MULTICOLUMN),
      N(LBS_MULTIPLESEL), N(LBS_NODATA), N(LBS_NOINTEGRALHEIGHT), N(LBS_NOREDRAW), N(LBS_NOSEL), N(LBS_NOTIFY),
      N(LBS_OWNERDRAWFIXED), N(LBS_OWNERDRAWVARIABLE), N(LBS_SORT), N(LBS_USETABSTOPS), N(LBS_WANTKEYBOARDINPUT),
      N(LVS_ALIGNLEFT), N(LVS_ALIGNTOP), N(LVS_AUTOARRANGE), N(LVS_EDITLABELS), N(LVS_ICON), N(LVS_LIST), N(LVS_NOCOLUMNHEADER),
      N(LVS_NOLABELWRAP), N(LVS_NOSCROLL), N(LVS_NOSORTHEADER), N(LVS_OWNERDATA), N(LVS_OWNERDRAWFIXED), N(LVS_REPORT),
      N(LVS_SHAREIMAGELISTS), N(LVS_SHOWSELALWAYS), N(LVS_SINGLESEL), N(LVS_SMALLICON), N(LVS_SORTASCENDING),
      N(LVS_SORTDESCENDING), N(LVS_TYPEMASK), N(SBS_BOTTOMALIGN), N(SBS_HORZ), N(SBS_LEFTALIGN), N(SBS_RIGHTALIGN),
      N(SBS_SIZEBOX), N(SBS_SIZEBOXBOTTOMRIGHTALIGN), N(SBS_SIZEBOXTOPLEFTALIGN), N(SBS_SIZEGRIP), N(SBS_TOPALIGN),
      N(SBS_VERT), N(SS_BITMAP), N(SS_BLACKFRAME), N(SS_BLACKRECT), N(SS_CENTER), N(SS_CENTERIMAGE), N(SS_EDITCONTROL),
      N(SS_ENDELLIPSIS), N(SS_ENHMETAFILE), N(SS_ETCHEDFRAME), N(SS_ETCHEDHORZ), N(SS_ETCHEDVERT), N(SS_GRAYFRAME),
      N(SS_GRAYRECT), N(SS_ICON), N(SS_LEFT), N(SS_LEFTNOWORDWRAP), N(SS_NOPREFIX), N(SS_NOTIFY), N(SS_OWNERDRAW),
      N(SS_PATHELLIPSIS), N(SS_REALSIZECONTROL), N(SS_REALSIZEIMAGE), N(SS_RIGHT), N(SS_RIGHTJUST), N(SS_SIMPLE),
      N(SS_SUNKEN), N(SS_TYPEMASK), N(SS_USERITEM), N(SS_WHITEFRAME), N(SS_WHITERECT), N(SS_WORDELLIPSIS), N(TTS_ALWAYSTIP),
      N(TTS_BALLOON), N(TTS_NOANIMATE), N(TTS_NOFADE), N(TTS_NOPREFIX), N(TVS_CHECKBOXES), N(TVS_DISABLEDRAGDROP),
      N(TVS_EDITLABELS), N(TVS_FULLROWSELECT), N(TVS_HASBUTTONS), N(TVS_HASLINES), N(TVS_INFOTIP), N(TVS_LINESATROOT),
      N(TVS_NOHSCROLL), N(TVS_NONEVENHEIGHT), N(TVS_NOSCROLL), N(TVS_NOTOOLTIPS), N(TVS_RTLREADING), N(TVS_SHOWSELALWAYS),
      N(TVS_SINGLEEXPAND), N(TVS_TRACKSELECT), N(UDS_ALIGNLEFT), N(UDS_ALIGNRIGHT), N(UDS_ARROWKEYS), N(UDS_AUTOBUDDY),
      N(UDS_HORZ), N(UDS_HOTTRACK), N(UDS_NOTHOUSANDS), N(UDS_SETBUDDYINT), N(UDS_WRAP), N(WS_BORDER), N(WS_CAPTION),
      N(WS_CHILD), N(WS_CHILDWINDOW), N(WS_CLIPCHILDREN), N(WS_CLIPSIBLINGS), N(WS_DISABLED), N(WS_DLGFRAME),
      N(WS_EX_ACCEPTFILES), N(WS_EX_APPWINDOW), N(WS_EX_CLIENTEDGE), N(WS_EX_COMPOSITED), N(WS_EX_CONTEXTHELP),
      N(WS_EX_CONTROLPARENT), N(WS_EX_DLGMODALFRAME), N(WS_EX_LAYERED), N(WS_EX_LAYOUTRTL), N(WS_EX_LEFT), N(WS_EX_LEFTSCROLLBAR),
      N(WS_EX_LTRREADING), N(WS_EX_MDICHILD), N(WS_EX_NOACTIVATE), N(WS_EX_NOINHERITLAYOUT), N(WS_EX_NOPARENTNOTIFY),
      N(WS_EX_OVERLAPPEDWINDOW), N(WS_EX_PALETTEWINDOW), N(WS_EX_RIGHT), N(WS_EX_RIGHTSCROLLBAR), N(WS_EX_RTLREADING),
      N(WS_EX_STATICEDGE), N(WS_EX_TOOLWINDOW), N(WS_EX_TOPMOST), N(WS_EX_TRANSPARENT), N(WS_EX_WINDOWEDGE),
      N(WS_GROUP), N(WS_HSCROLL), N(WS_ICONIC), N(WS_MAXIMIZE), N(WS_MAXIMIZEBOX), N(WS_MINIMIZE), N(WS_MINIMIZEBOX),
      N(WS_OVERLAPPED), N(WS_OVERLAPPEDWINDOW), N(WS_POPUP), N(WS_POPUPWINDOW), N(WS_SIZEBOX), N(WS_SYSMENU),
      N(WS_TABSTOP), N(WS_THICKFRAME), N(WS_TILED), N(WS_TILEDWINDOW), N(WS_VISIBLE), N(WS_VSCROLL),
  };
#undef N
  for (const auto& n : names) {
    // A start value that no style has, so a lookup which reports success without writing v still
    // fails the comparison.
    long long v = -12345;
    EXPECT_TRUE(mfc::TemplateNameValue(n.name, &v)) << n.name;
    EXPECT_EQ(n.value, v) << n.name;
  }
  long long v = 0;
  EXPECT_TRUE(mfc::TemplateNameValue("ws_child", &v));  // without case
  // WS_CHILD is a prefix of this name, so the lookup must compare whole names and not just their
  // beginning.
  EXPECT_FALSE(mfc::TemplateNameValue("WS_CHILDISH", &v));
}

// One menu entry in flattened form, used both for the expected table and for what Flatten reads
// back from the menu.
struct MenuItemWant {
  int depth;
  // Stays null in the entries Flatten makes, because the text it reads lives in a local buffer.
  // The texts are kept in a parallel vector of strings under the same index.
  const char* text;
  UINT id;
  UINT state;  // GetMenuState & 0xFFFF of a command, or the popup's flags byte
};

// Walks the menu depth first and records a popup before its own items, which is the order of the
// template text. Each entry adds one element to out and one to texts, so the same index serves
// both. Neither vector is cleared first, since the recursion appends to them.
void Flatten(HMENU m, int depth, std::vector<MenuItemWant>* out, std::vector<std::string>* texts) {
  for (int i = 0; i < GetMenuItemCount(m); ++i) {
    char buf[128];
    // The buffer bounds what can be compared: a text of more than 127 bytes would come back cut.
    GetMenuString(m, static_cast<UINT>(i), buf, sizeof buf, MF_BYPOSITION);
    texts->push_back(buf);
    const UINT st = GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION);
    HMENU sub = GetSubMenu(m, i);
    // For a popup GetMenuState puts the number of sub-menu items into the high byte, so only the
    // low byte is kept as flags. GetMenuItemID gives -1 for a popup, and the entry stores 0 in its
    // place.
    out->push_back({depth, nullptr, sub ? 0 : GetMenuItemID(m, i), sub ? (st & 0xFF) : (st & 0xFFFF)});
    if (sub) Flatten(sub, depth + 1, out, texts);
  }
}

// Builds a real menu from the text and reads it back through the menu functions, so the reader and
// the menu calls are checked together.
TEST(MenuTemplate, BuildsTheBarWithPopupsOptionsAndSeparators) {
  // Options are written in both accepted ways, side by side as in GRAYED CHECKED and joined by a
  // bar as in INACTIVE | MENUBREAK. The inner popup uses braces while the outer one uses BEGIN and
  // END.
  const std::string text =
      "MENU\n"
      "BEGIN\n"
      "  POPUP \"文件(&F)\"\n"
      "  BEGIN\n"
      "    MENUITEM \"打开(&O)\\tCtrl+O\", 32771\n"
      "    MENUITEM \"保存(&S)\", 32772, GRAYED CHECKED\n"
      "    MENUITEM SEPARATOR\n"
      "    POPUP \"最近(&R)\", GRAYED\n"
      "    { MENUITEM \"无\", 60435, INACTIVE | MENUBREAK }\n"
      "    MENUITEM \"退出(&X)\", 57665, DEFAULT\n"
      "  END\n"
      "  MENUITEM \"帮助(&H)\", 32790, HELP\n"
      "END\n";
  std::string error;
  HMENU m = mfc::ParseMenuTemplate(text.data(), text.size(), &error);
  ASSERT_TRUE(m) << error;
  std::vector<MenuItemWant> got;
  std::vector<std::string> texts;
  Flatten(m, 0, &got, &texts);
  // Rows follow Flatten's order, so "无" at depth 2 stands between its popup and "退出", which is
  // back at depth 1. INACTIVE is expected as MF_DISABLED, apart from GRAYED, which gives
  // MF_GRAYED. A separator has an empty text and id 0.
  const MenuItemWant want[] = {
      {0, "文件(&F)", 0, MF_POPUP},
      {1, "打开(&O)\tCtrl+O", 32771, 0},
      {1, "保存(&S)", 32772, MF_GRAYED | MF_CHECKED},
      {1, "", 0, MF_SEPARATOR},
      {1, "最近(&R)", 0, MF_POPUP | MF_GRAYED},
      {2, "无", 60435, MF_DISABLED | MF_MENUBREAK},
      {1, "退出(&X)", 57665, MF_DEFAULT},
      {0, "帮助(&H)", 32790, MF_HELP},
  };
  // The loop indexes want by the size of got, so a different count must end the test here.
  ASSERT_EQ(std::size(want), got.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(want[i].depth, got[i].depth);
    EXPECT_EQ(want[i].text, texts[i]);
    EXPECT_EQ(want[i].id, got[i].id);
    EXPECT_EQ(want[i].state, got[i].state);
  }
  // An item deleted by its command id is found in the sub-menus, depth first.
  EXPECT_TRUE(DeleteMenu(m, 60435, MF_BYCOMMAND));
  // Position 3 of the first popup is "最近", after two commands and the separator. Deleting its
  // single item leaves the popup in place, but empty.
  EXPECT_EQ(0, GetMenuItemCount(GetSubMenu(GetSubMenu(m, 0), 3)));
  EXPECT_TRUE(DeleteMenu(m, 32772, MF_BYCOMMAND));
  // The popup began with five entries, counting the separator and the inner popup as one each.
  // Removing 32772 leaves four.
  EXPECT_EQ(4, GetMenuItemCount(GetSubMenu(m, 0)));
  // Destroying the bar also destroys the sub-menus attached to it, so they must not be destroyed
  // one by one. The variable is then free for the next menu.
  DestroyMenu(m);

  // Without the MENU header the text is the list of the bar's items.
  const std::string bare = "MENUITEM \"a\", 1 POPUP \"b\" BEGIN MENUITEM \"c\", 2 END";
  m = mfc::ParseMenuTemplate(bare.data(), bare.size(), &error);
  ASSERT_TRUE(m) << error;
  // The popup counts as one item of the bar, and its command "c" is reached only through the
  // sub-menu at position 1.
  EXPECT_EQ(2, GetMenuItemCount(m));
  EXPECT_EQ(2u, GetMenuItemID(GetSubMenu(m, 1), 0));
  DestroyMenu(m);
}

// A refusal has two duties here: a null handle with an exact message, and no menu left alive from
// the part that was already built.
TEST(MenuTemplate, RefusesBadMenusWithoutLeavingMenusBehind) {
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"MENU BEGIN MENUITEM \"a\" END", "line 1: ',' expected"},
      {"MENU BEGIN MENUITEM \"a\", 70000 END", "line 1: command id out of range"},
      {"MENU BEGIN MENUITEM \"a\", 1, BLINKING END", "line 1: unknown menu option 'BLINKING'"},
      {"MENU BEGIN POPUP \"p\" BEGIN MENUITEM \"a\", 1\n", "line 2: END expected"},
      {"MENU BEGIN FOO END", "line 1: MENUITEM or POPUP expected"},
      {"MENU BEGIN END END", "line 1: text after the menu's END"},
      {"MENU " + std::string(17, 'x'), "line 1: BEGIN expected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_EQ(nullptr, mfc::ParseMenuTemplate(c.text.data(), c.text.size(), &error));
    EXPECT_EQ(c.error, error);
  }
  // Sub-menus nested too deep are refused, and the menus made on the way are freed.
  std::string deep = "MENU BEGIN ";
  // Each POPUP opened here gets its END in the next loop, and one more END closes the menu itself.
  // The nesting depth is thus the sole reason to refuse the text.
  for (int i = 0; i < 17; ++i) deep += "POPUP \"p\" BEGIN ";
  for (int i = 0; i < 17; ++i) deep += "END ";
  deep += "END";
  std::string error;
  // Created before the parse so that its handle marks the start of the range searched below. It
  // must stay alive until then, or its handle could not serve as that mark.
  HMENU probe = CreatePopupMenu();
  EXPECT_EQ(nullptr, mfc::ParseMenuTemplate(deep.data(), deep.size(), &error));
  EXPECT_EQ("line 1: sub-menus too deep", error);
  // Menu handles are handed out in order: the next one follows the probe's
  // neighbours only if the refused menus were freed (their handles stay dead).
  HMENU after = CreatePopupMenu();
  EXPECT_TRUE(IsMenu(after));
  // Handles advance in steps of 4, so this visits each value strictly between the two live menus.
  // If after comes directly behind probe there is nothing between them and the body does not run.
  for (std::uintptr_t h = reinterpret_cast<std::uintptr_t>(probe) + 4; h < reinterpret_cast<std::uintptr_t>(after);
       h += 4)
    EXPECT_FALSE(IsMenu(reinterpret_cast<HMENU>(h))) << std::hex << h;
  DestroyMenu(probe);
  DestroyMenu(after);
}

// Takes the same reader through the resource calls, where a failure shows as a null handle and a
// last-error code in place of a message.
TEST(MenuTemplate, LoadsThroughTheResourcesAndCMenu) {
  HINSTANCE mod = mfc::CreateResourceModule("menutest");
  static const char kMenu[] = "MENU BEGIN POPUP \"视图(&V)\" BEGIN MENUITEM \"行情\", 4225 END END";
  // The size is that of the whole array, so the terminating NUL belongs to the resource and the
  // menu reader has to accept it at the end.
  ASSERT_TRUE(mfc::AddResource(mod, RT_MENU, MAKEINTRESOURCE(104), kMenu, sizeof kMenu));
  static const char kBad[] = "MENU BEGIN MENUITEM END";
  ASSERT_TRUE(mfc::AddResource(mod, RT_MENU, "BAD", kBad, sizeof kBad));
  mfc::InstallDialogLayer();
  {
    // The inner block ends the CMenu, and with it the loaded menu, before the resource module is
    // destroyed below.
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(104));
    // The pointer refers to a temporary object that the framework keeps. The caller must not
    // delete it, and it is of no use after the thread's temporaries are freed.
    CMenu* view = menu.GetSubMenu(0);
    ASSERT_TRUE(view);
    EXPECT_EQ(4225u, view->GetMenuItemID(0));
    CString s;
    menu.GetMenuString(0, s, MF_BYPOSITION);
    EXPECT_STREQ("视图(&V)", s);
  }
  // Two failures that look alike by handle are told apart by the error code: a resource that
  // exists but cannot be parsed gives ERROR_INVALID_DATA, and an id that was never added gives
  // ERROR_RESOURCE_NAME_NOT_FOUND. The code is read right after each call, before another call can
  // replace it.
  EXPECT_EQ(nullptr, LoadMenu(mod, "BAD"));
  EXPECT_EQ(ERROR_INVALID_DATA, GetLastError());
  EXPECT_EQ(nullptr, LoadMenu(mod, MAKEINTRESOURCE(999)));
  EXPECT_EQ(ERROR_RESOURCE_NAME_NOT_FOUND, GetLastError());
  mfc::DestroyResourceModule(mod);
  mfc::testing::ResetThread();  // frees the temporary CMenu of GetSubMenu
}


TEST(Templates, DamagedTemplatesAreReadOrRefusedWithoutHarm) {
  // Every truncation and a few thousand byte changes of good templates: each
  // is read or refused with a message, never a crash, an overrun or a leak.
  const std::string dialog =
      "DIALOG 0, 0, 100, 60 STYLE WS_POPUP | WS_CAPTION CAPTION \"乗\\\"x\" FONT 9, \"宋体\"\n"
      "BEGIN LTEXT \"a&b\", -1, 1, 2, 3, 4 CONTROL \"\", 5, \"Edit\", NOT WS_VISIBLE | (1 | 2), 0, 0, 9, 9, 0x200 END";
  const std::string menu =
      "MENU BEGIN POPUP \"文件(&F)\" BEGIN MENUITEM \"打开\\tCtrl+O\", 1, CHECKED GRAYED MENUITEM SEPARATOR "
      "POPUP \"x\" { MENUITEM \"y\", 2 } END MENUITEM \"z\", 3, HELP END";
  // A fixed seed makes each run build the same damaged texts, so a failure can be repeated.
  std::uint32_t seed = 12345;
  // A linear congruential generator that relies on unsigned wrap at 32 bits. The low bits of such
  // a generator repeat after short periods, so the lowest eight are shifted out before use.
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  int read = 0, refused = 0;
  // Loops over pointers so that the address can tell further down which of the two readers the
  // damaged text belongs to.
  for (const std::string* good : {&dialog, &menu}) {
    std::vector<std::string> damaged;
    // Yields the prefixes from the empty text up to all but the last character. The undamaged text
    // itself is not among them.
    for (std::size_t n = 0; n < good->size(); ++n) damaged.push_back(good->substr(0, n));
    for (int i = 0; i < 1500; ++i) {
      std::string t = *good;
      const int changes = 1 + static_cast<int>(next() % 3);
      // One to three bytes are overwritten per copy. The same position may be drawn twice, or a
      // byte replaced by its own value, so a copy can still be a good template; that is why either
      // outcome is accepted below.
      for (int k = 0; k < changes; ++k) t[next() % t.size()] = static_cast<char>(next() & 0xFF);
      damaged.push_back(t);
    }
    for (const std::string& t : damaged) {
      // An exact-size copy, so reading past the end is caught.
      std::vector<char> exact(t.begin(), t.end());
      // An empty vector may return a null pointer from data(), so the empty text is passed as a
      // valid pointer with size 0.
      const char* data = exact.empty() ? "" : exact.data();
      std::string error;
      bool ok;
      if (good == &dialog) {
        mfc::DialogTemplate out;
        ok = mfc::ParseDialogTemplate(data, exact.size(), &out, &error);
      } else {
        HMENU m = mfc::ParseMenuTemplate(data, exact.size(), &error);
        ok = m != nullptr;
        // An accepted menu belongs to the caller. Without this each accepted text would leave a
        // menu behind.
        if (m) DestroyMenu(m);
      }
      if (ok) {
        ++read;
      } else {
        ++refused;
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix. The size refusal, which names no line, cannot occur with texts this short.
        EXPECT_EQ(0u, error.rfind("line ", 0)) << error;
      }
    }
  }
  // Both counts must move, otherwise the loop would have exercised only one path, for example by
  // refusing everything.
  EXPECT_GT(read, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
