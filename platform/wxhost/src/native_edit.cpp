// The native edit: a wx text field over a core edit's client area, so that
// input methods (Chinese among them) work. The core edit keeps the state:
// every key, character and click on the field goes to the core as input,
// and the field mirrors the core's text, selection, font and focus. Text an
// input method commits straight into the field is taken back out and handed
// to the core as composed characters, which the core may refuse.
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <type_traits>

#include "host_internal.h"
#include "mfc/afxctl_edit.h"
#include "mfc/afxctl_win.h"
#include "mfc/font.h"
#include "mfc/testing.h"
#include "wxhost/wxhost.h"

namespace mt = mfc::testing;

namespace wxhost {

namespace {
bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
}  // namespace

int GbkByteToChar(const std::string& gbk, int byteOffset) {
  const int n = static_cast<int>(gbk.size());
  int chars = 0;
  for (int i = 0; i < n && i < byteOffset; ++chars)
    i += IsLead(static_cast<unsigned char>(gbk[i])) && i + 1 < n ? 2 : 1;
  return chars;
}

int GbkCharToByte(const std::string& gbk, int charOffset) {
  const int n = static_cast<int>(gbk.size());
  int i = 0;
  for (int c = 0; c < charOffset && i < n; ++c) i += IsLead(static_cast<unsigned char>(gbk[i])) && i + 1 < n ? 2 : 1;
  return std::min(i, n);
}

namespace {

COLORREF Or(COLORREF c, int sysColor, bool given) { return given ? c : ::GetSysColor(sysColor); }
wxColour ToColour(COLORREF c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

int g_inputMethod = -1;  // -1: from the environment
// Whether an input method (other than GTK's plain one) takes the keys.
bool InputMethodOn() {
  if (g_inputMethod >= 0) return g_inputMethod != 0;
  static const bool fromEnvironment = [] {
    const char* module = std::getenv("GTK_IM_MODULE");
    if (module && *module) return std::strcmp(module, "gtk-im-context-simple") != 0 && std::strcmp(module, "simple") != 0;
    const char* modifiers = std::getenv("XMODIFIERS");
    return modifiers && std::strstr(modifiers, "@im=") && !std::strstr(modifiers, "@im=none");
  }();
  return fromEnvironment;
}

class NativeEdit;
std::set<NativeEdit*>& Edits() {
  static auto* s = new std::set<NativeEdit*>;
  return *s;
}

class NativeEdit : public mfc::EditBackEnd {
 public:
  explicit NativeEdit(HWND h) : hwnd_(h), headless_(mfc::MakeHeadlessEditBackEnd()) { Edits().insert(this); }
  ~NativeEdit() override {
    Edits().erase(this);
    if (field_) field_->Destroy();
  }

  void Layout(const mfc::EditView& view, std::vector<int>* x) override { headless_->Layout(view, x); }
  // While the field is up, a pointer lands where the field draws: its own
  // layout of the text (its font) at its own origin and horizontal scroll.
  // The field covers the client area from its origin, so a client x is a
  // field x.
  bool HitTest(const mfc::EditView& view, int clientX, int* offset, bool* trailing) override {
    if (!view.shown || *view.shown != mirrored_) return false;
    int chars = 0, after = 0;
    if (!FieldCharAt(clientX, &chars, &after)) return false;
    *offset = GbkCharToByte(*view.shown, chars);
    *trailing = after > 0;
    return true;
  }
  void Paint(HDC dc, const mfc::EditView& view) override {
    // While the field is up it shows the text; the core's surface keeps the
    // background only (a screenshot of the surface alone is not the screen).
    if (!fieldShown_) headless_->Paint(dc, view);
  }
  void Changed(const mfc::EditView& view, unsigned what) override {
    headless_->Changed(view, what);
    shown_ = view.shown ? *view.shown : std::string();
    selStart_ = view.selStart;
    selEnd_ = view.selEnd;
    caret_ = view.caret;
    focused_ = view.focused;
    enabled_ = view.enabled;
    readOnly_ = view.readOnly;
    font_ = view.font;
    colorsGiven_ = view.textColor != view.backColor;
    text_ = view.textColor;
    back_ = view.backColor;
    if (what & mfc::kEditFont) fontDirty_ = true;
    Place();
  }

  // Puts the field where the core edit is, or hides it, and mirrors the state.
  void Place() {
    if (!::IsWindow(hwnd_)) return;
    HWND top = ::GetAncestor(hwnd_, GA_ROOT);
    wxWindow* view = detail::ViewOf(top);
    if (!view) {
      Hide();
      return;
    }
    if (field_ && field_->GetParent() != view) {
      field_->Destroy();
      field_ = nullptr;
    }
    if (!field_) Make(view);
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    POINT at{0, 0};
    ::ClientToScreen(hwnd_, &at);
    const POINT origin = detail::OriginOf(top);
    const wxRect where(at.x - origin.x, at.y - origin.y, client.right, client.bottom);
    const bool visible = ::IsWindowVisible(hwnd_) && client.right > 0 && client.bottom > 0 && Unclipped(top);
    if (visible != fieldShown_) {
      fieldShown_ = visible;
      field_->Show(visible);
      ::InvalidateRect(hwnd_, nullptr, TRUE);  // the core draws the text again, or stops
    }
    if (field_->GetRect() != where) field_->SetSize(where);
    Mirror();
  }

  bool FieldShown() const { return fieldShown_ && field_; }

  // The field's entry as GTK lays it out now: its layout, its text (UTF-8)
  // and the x where the layout starts in the field.
  struct Laid {
    void* entry = nullptr;
    void* layout = nullptr;
    const char* text = nullptr;
    int originX = 0;
  };
  bool FieldLayout(Laid* laid) const {
    const Entry& g = Gtk();
    laid->entry = MappedEntry();
    if (!laid->entry) return false;
    laid->layout = g.layout(laid->entry);
    laid->text = g.text(laid->entry);
    if (!laid->layout || !laid->text) return false;
    int oy = 0;
    g.offsets(laid->entry, &laid->originX, &oy);
    return true;
  }
  // The character of the field's text under field x (a character offset)
  // and how far into it x is (0: its left half), as GTK lays the entry out.
  bool FieldCharAt(int fieldX, int* chars, int* trailing) const {
    const Entry& g = Gtk();
    Laid laid;
    if (!g.xyToIndex || !g.layoutToText || !FieldLayout(&laid)) return false;
    int index = 0;
    *trailing = 0;
    g.xyToIndex(laid.layout, (fieldX - laid.originX) * kPangoScale, 0, &index, trailing);
    *chars = Utf8Chars(laid.text, g.layoutToText(laid.entry, index));
    return true;
  }
  // The field x of the boundary before character `chars` of the field's text.
  bool FieldBoundaryX(int chars, int* fieldX) const {
    const Entry& g = Gtk();
    Laid laid;
    if (!g.indexToPos || !g.textToLayout || !FieldLayout(&laid)) return false;
    int byte = 0;
    for (int c = 0; laid.text[byte] && c < chars; ++c)
      do ++byte;
      while ((static_cast<unsigned char>(laid.text[byte]) & 0xC0) == 0x80);
    struct {
      int x, y, width, height;
    } pos{};
    g.indexToPos(laid.layout, g.textToLayout(laid.entry, byte), &pos);
    *fieldX = laid.originX + (pos.x + kPangoScale / 2) / kPangoScale;
    return true;
  }
  HWND Hwnd() const { return hwnd_; }
  wxTextCtrl* Field() const { return field_; }

  // Text put into the field by an input method (or anything but us): the
  // field goes back to the core's text and the change goes to the core as
  // input, so hooks, filters and the limit apply.
  void OnFieldText() {
    if (mirroring_ || !field_) return;
    const wxString now = field_->GetValue();
    const wxString before = detail::ToWx(shown_);
    if (now == before) return;
    std::size_t pre = 0;
    while (pre < now.length() && pre < before.length() && now[pre] == before[pre]) ++pre;
    std::size_t suf = 0;
    while (suf < now.length() - pre && suf < before.length() - pre &&
           now[now.length() - 1 - suf] == before[before.length() - 1 - suf])
      ++suf;
    const wxString inserted = now.Mid(pre, now.length() - pre - suf);
    const int from = GbkCharToByte(shown_, static_cast<int>(pre));
    const int to = GbkCharToByte(shown_, static_cast<int>(before.length() - suf));
    Mirror(true);
    if (from != selStart_ || to != selEnd_) ::PostMessage(hwnd_, EM_SETSEL, from, to);
    if (inserted.empty()) {
      mt::KeyDown(VK_DELETE);
      mt::KeyUp(VK_DELETE);
    } else {
      for (wxUniChar c : inserted) {
        if (c.GetValue() < 0x80)
          mt::Char(static_cast<unsigned char>(c.GetValue()));
        else
          mt::Compose(detail::ToGbk(wxString(c)));
      }
    }
  }

 private:
  void Make(wxWindow* view) {
    field_ = new wxTextCtrl(view, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            wxBORDER_NONE | wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB | wxTE_NOHIDESEL);
    field_->Hide();
    fieldShown_ = false;
    fontDirty_ = true;
    detail::MakeCompact(field_);
    wxTextCtrl* f = field_;
    // Keys go to the core first. With an input method on, the keys it
    // composes from go to the field instead (the core sees VK_PROCESSKEY, as
    // under an input method on Windows), and so does every key while text is
    // being composed; what it commits reaches the core through OnFieldText.
    f->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
      if (composing_ || (InputMethodOn() && ComposesFrom(e))) {
        mt::KeyDown(VK_PROCESSKEY);
        e.Skip();
        return;
      }
      detail::KeyToCore(e, true);
    });
    f->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
      if (composing_ || (InputMethodOn() && ComposesFrom(e))) {
        e.Skip();
        return;
      }
      detail::KeyToCore(e, false);
    });
    f->Bind(wxEVT_CHAR, [this](wxKeyEvent& e) {
      if (composing_ || InputMethodOn()) {
        e.Skip();
        return;
      }
      detail::CharToCore(e);
    });
    using Connect = unsigned long (*)(void*, const char*, void*, void*, void*, int);
    static auto connect = reinterpret_cast<Connect>(::dlsym(RTLD_DEFAULT, "g_signal_connect_data"));
    if (connect && f->GetHandle())
      connect(f->GetHandle(), "preedit-changed", reinterpret_cast<void*>(&OnPreedit), this, nullptr, 0);
    for (auto type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN,
                      wxEVT_RIGHT_UP, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MOUSEWHEEL})
      f->Bind(type, [f](wxMouseEvent& e) { detail::MouseToCore(f, e); });
    f->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnFieldText(); });
    f->Bind(wxEVT_TEXT_ENTER, [](wxCommandEvent&) {});
    mirrored_.clear();
    mirroredSel_ = {-1, -1};
  }

  void Hide() {
    if (field_ && fieldShown_) {
      field_->Hide();
      fieldShown_ = false;
      ::InvalidateRect(hwnd_, nullptr, TRUE);
    }
  }

  // A native field is clipped only by its wx parent: it shows only while the
  // core edit is wholly inside the client area of every core ancestor.
  bool Unclipped(HWND top) const {
    RECT mine{};
    ::GetWindowRect(hwnd_, &mine);
    for (HWND p = ::GetParent(hwnd_); p; p = ::GetParent(p)) {
      if (!::IsWindowVisible(p)) return false;
      RECT c{};
      ::GetClientRect(p, &c);
      POINT o{0, 0};
      ::ClientToScreen(p, &o);
      ::OffsetRect(&c, o.x, o.y);
      if (mine.left < c.left || mine.top < c.top || mine.right > c.right || mine.bottom > c.bottom) return false;
      if (p == top) break;
    }
    return true;
  }

  void Mirror(bool force = false) {
    mirroring_ = true;
    if (force || mirrored_ != shown_) {
      field_->ChangeValue(detail::ToWx(shown_));
      mirrored_ = shown_;
      mirroredSel_ = {-1, -1};
    }
    // The field's cursor stands at the core's caret, so that it scrolls to
    // the caret: wx's SetSelection(from, to) puts the cursor at `from`.
    const int a = GbkByteToChar(shown_, selStart_), b = GbkByteToChar(shown_, selEnd_);
    const bool caretAtStart = caret_ == selStart_ && selStart_ != selEnd_;
    const std::pair<int, int> sel = caretAtStart ? std::make_pair(a, b) : std::make_pair(b, a);
    if (sel != mirroredSel_) {
      field_->SetSelection(sel.first, sel.second);
      mirroredSel_ = sel;
    }
    if (fontDirty_) {
      fontDirty_ = false;
      const int px = std::max(1, mfc::FontPixelSize(font_));
      const std::string face = mfc::FontFamilyFor(font_, 'A');
      wxFont wf(wxFontInfo(wxSize(0, px)).FaceName(face.empty() ? wxString("DejaVu Sans") : wxString(face)));
      field_->SetFont(wf);
    }
    field_->SetForegroundColour(ToColour(Or(text_, COLOR_WINDOWTEXT, colorsGiven_)));
    field_->SetBackgroundColour(ToColour(Or(back_, COLOR_WINDOW, colorsGiven_)));
    if (field_->IsEnabled() != enabled_) field_->Enable(enabled_);
    field_->SetEditable(!readOnly_);
    wxWindow* focus = wxWindow::FindFocus();
    if (focused_ && fieldShown_ && focus != field_) {
      field_->SetFocus();
    } else if (!focused_ && focus == field_) {
      if (wxWindow* v = field_->GetParent()) v->SetFocus();
    }
    mirroring_ = false;
  }

  // GTK's entry and Pango, looked up in the process (wx has loaded them).
  static constexpr int kPangoScale = 1024;
  struct Entry {
    void* (*layout)(void*) = nullptr;                       // gtk_entry_get_layout
    void (*offsets)(void*, int*, int*) = nullptr;           // gtk_entry_get_layout_offsets
    const char* (*text)(void*) = nullptr;                   // gtk_entry_get_text
    int (*layoutToText)(void*, int) = nullptr;              // gtk_entry_layout_index_to_text_index
    int (*textToLayout)(void*, int) = nullptr;              // gtk_entry_text_index_to_layout_index
    int (*xyToIndex)(void*, int, int, int*, int*) = nullptr;  // pango_layout_xy_to_index
    void (*indexToPos)(void*, int, void*) = nullptr;        // pango_layout_index_to_pos
    int (*mapped)(void*) = nullptr;                         // gtk_widget_get_mapped
  };
  static const Entry& Gtk() {
    static const Entry e = [] {
      Entry g;
      auto find = [](auto& fn, const char* name) {
        fn = reinterpret_cast<std::decay_t<decltype(fn)>>(::dlsym(RTLD_DEFAULT, name));
      };
      find(g.layout, "gtk_entry_get_layout");
      find(g.offsets, "gtk_entry_get_layout_offsets");
      find(g.text, "gtk_entry_get_text");
      find(g.layoutToText, "gtk_entry_layout_index_to_text_index");
      find(g.textToLayout, "gtk_entry_text_index_to_layout_index");
      find(g.xyToIndex, "pango_layout_xy_to_index");
      find(g.indexToPos, "pango_layout_index_to_pos");
      find(g.mapped, "gtk_widget_get_mapped");
      return g;
    }();
    return e;
  }
  // The field's GTK entry while it is on screen.
  void* MappedEntry() const {
    const Entry& g = Gtk();
    if (!FieldShown() || !g.layout || !g.offsets || !g.text || !g.mapped) return nullptr;
    void* entry = field_->GetHandle();
    return entry && g.mapped(entry) ? entry : nullptr;
  }
  static int Utf8Chars(const char* text, int bytes) {
    int chars = 0;
    for (int i = 0; i < bytes && text[i]; ++i) chars += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return chars;
  }

  // A key an input method composes from: a character without Ctrl or Alt.
  static bool ComposesFrom(const wxKeyEvent& e) {
    const wxChar c = e.GetUnicodeKey();
    return c != WXK_NONE && c >= 0x20 && !e.ControlDown() && !e.AltDown();
  }
  static void OnPreedit(void*, const char* preedit, void* self) {
    static_cast<NativeEdit*>(self)->composing_ = preedit && *preedit;
  }

  HWND hwnd_;
  bool composing_ = false;
  std::unique_ptr<mfc::EditBackEnd> headless_;
  wxWeakRef<wxTextCtrl> field_;
  bool fieldShown_ = false;
  bool mirroring_ = false;
  bool fontDirty_ = true;
  std::string shown_, mirrored_;
  std::pair<int, int> mirroredSel_{-1, -1};
  int selStart_ = 0, selEnd_ = 0, caret_ = 0;
  bool focused_ = false, enabled_ = true, readOnly_ = false;
  HFONT font_ = nullptr;
  bool colorsGiven_ = false;
  COLORREF text_ = 0, back_ = 0;
};

// Edits of another user-interface thread draw themselves: wx is used from
// the thread that started it only.
std::unique_ptr<mfc::EditBackEnd> MakeNative(HWND edit) {
  if (!wxThread::IsMain()) return mfc::MakeHeadlessEditBackEnd();
  return std::make_unique<NativeEdit>(edit);
}
mfc::EditBackEndFactory g_previous = nullptr;

NativeEdit* Find(HWND edit) {
  for (NativeEdit* e : Edits())
    if (e->Hwnd() == edit) return e;
  return nullptr;
}

}  // namespace

namespace detail {
void InstallEdits() { g_previous = mfc::SetEditBackEndFactory(&MakeNative); }
void RemoveEdits() { mfc::SetEditBackEndFactory(g_previous); }
void SyncEdits() {
  const std::vector<NativeEdit*> all(Edits().begin(), Edits().end());
  for (NativeEdit* e : all)
    if (Edits().count(e)) e->Place();
}
}  // namespace detail

void SetInputMethodRoad(int on) { g_inputMethod = on < 0 ? -1 : (on ? 1 : 0); }

bool NativeEditShown(HWND edit) {
  NativeEdit* e = Find(edit);
  return e && e->FieldShown() && e->Field()->IsShownOnScreen();
}

int NativeEditHeight(HWND edit) {
  NativeEdit* e = Find(edit);
  if (!e || !e->Field()) return 0;
  // What GTK gave the field, not what was asked for.
  using Allocated = int (*)(void*);
  static auto allocated = reinterpret_cast<Allocated>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_height"));
  void* widget = e->Field()->GetHandle();
  return allocated && widget ? allocated(widget) : e->Field()->GetSize().y;
}

bool NativeEditFocused(HWND edit) {
  NativeEdit* e = Find(edit);
  return e && e->Field() && wxWindow::FindFocus() == e->Field();
}

std::string NativeEditText(HWND edit) {
  NativeEdit* e = Find(edit);
  if (!e || !e->Field()) return std::string();
  return std::string(e->Field()->GetValue().utf8_str().data());
}

bool NativeEditCharX(HWND edit, int charIndex, int* screenX) {
  NativeEdit* e = Find(edit);
  int x = 0;
  if (!e || !e->FieldBoundaryX(charIndex, &x)) return false;
  const POINT origin = detail::OriginOf(::GetAncestor(edit, GA_ROOT));
  *screenX = origin.x + e->Field()->GetPosition().x + x;
  return true;
}

bool CommitToNativeEdit(HWND edit, const std::string& utf8) {
  NativeEdit* e = Find(edit);
  if (!e || !e->FieldShown()) return false;
  e->Field()->WriteText(wxString::FromUTF8(utf8));
  return true;
}

}  // namespace wxhost
