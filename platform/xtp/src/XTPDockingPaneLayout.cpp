// Docking panes: layouts. The manager's layout taken and applied, and a
// layout's text form and files (written through a temporary file; a bad
// file is refused with the reason and changes nothing).
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "xtp/XTPDockingPane.h"

// ---- layouts ----

void CXTPDockingPaneManager::GetLayout(CXTPDockingPaneLayout& layout) const {
  // A caller's layout may hold earlier content, so it is blanked before anything is added.
  layout = CXTPDockingPaneLayout{};
  layout.hideClient = m_bHideClient;
  const auto containers = GetContainers();
  // The pane's own remembered values go in first; the loop below overrides some of them for panes
  // that are docked or floating.
  auto fill = [](const CXTPDockingPane* p, CXTPDockingPaneLayout::Pane& r) {
    r.id = p->m_nID;
    r.direction = p->m_direction;
    r.size = p->m_nDockSize;
    r.rcFloat = p->m_rcFloat;
    r.options = p->m_dwOptions;
    r.display = p->m_bDisplayFlag;
    r.wasFloating = p->m_bWasFloating;
  };
  for (std::size_t i = 0; i < containers.size(); ++i) {
    const CXTPDockingPaneTabbedContainer* c = containers[i];
    for (const CXTPDockingPane* p : c->m_panes) {
      CXTPDockingPaneLayout::Pane r;
      fill(p, r);
      // The number is only the container's position in this list. It has no meaning outside this
      // layout except to tie together panes that share a container, which is how SetLayout groups
      // them again.
      r.container = static_cast<int>(i);
      r.selected = c->m_pSelected == p;
      // A frame means floating (state 1), and the pane's current window rectangle replaces the
      // remembered one. Without a frame the state stays at its default, the remembered rectangle
      // is kept, and side and size come from the container.
      if (c->m_pFrame) {
        r.state = 1;
        r.rcFloat = p->GetPaneWindowRect();
      } else {
        r.direction = c->m_direction;
        r.size = c->m_nSize;
      }
      layout.panes.push_back(r);
    }
  }
  for (const auto& p : m_panes) {
    if (!p->IsClosed()) continue;
    CXTPDockingPaneLayout::Pane r;
    fill(p.get(), r);
    // SetLayout gives state 2 no container, so no number is stored here.
    r.state = 2;
    layout.panes.push_back(r);
  }
}

// Works in passes: named panes leave their places, containers are rebuilt and filled, selections
// are set, then the whole is laid out. Ids with no pane here are skipped, and panes the layout
// does not name are not detached.
void CXTPDockingPaneManager::SetLayout(const CXTPDockingPaneLayout& layout) {
  if (!GetSafeHwnd()) return;
  // Taken before the first pane moves, because AnnounceShown needs the earlier state at the end.
  const auto before = VisiblePanes();
  // Every named pane leaves its place first.
  for (const auto& r : layout.panes) {
    CXTPDockingPane* p = FindPane(r.id);
    if (!p) continue;
    // Remembered before Detach, since the container can be checked for emptiness only after the
    // pane has left it.
    CXTPDockingPaneTabbedContainer* old = p->m_pContainer;
    Detach(p);
    RemoveIfEmpty(old);
  }
  // Keys are the layout's container numbers. Selections wait in the second map until the
  // containers have all their panes.
  std::map<int, CXTPDockingPaneTabbedContainer*> made;
  std::map<int, CXTPDockingPane*> selected;
  for (const auto& r : layout.panes) {
    CXTPDockingPane* p = FindPane(r.id);
    if (!p) continue;
    p->m_dwOptions = r.options;
    p->m_bDisplayFlag = r.display;
    p->m_direction = static_cast<XTPDockingPaneDirection>(r.direction);
    p->m_nDockSize = UsableDockSize(p, r.size);
    p->m_rcFloat = r.rcFloat;
    // State decides first: a floating pane sets the flag, a docked one clears it even if the
    // record says otherwise, and only a closed pane takes the saved value.
    p->m_bWasFloating = r.state == 1 || (r.state == 2 && r.wasFloating);
    // This must come before NewFloating below, which builds the frame from the corrected
    // rectangle.
    if (p->m_bWasFloating && !p->m_rcFloat.IsRectEmpty()) p->m_rcFloat = OnTheScreen(p->m_rcFloat);
    if (r.state == 2) continue;
    // A reference into the map, so the container made here is found by the next pane with the same
    // number. The first pane of a number therefore decides the side and size, or the frame's
    // rectangle; later ones just join.
    CXTPDockingPaneTabbedContainer*& c = made[r.container];
    if (!c) c = r.state == 1 ? NewFloating(p->m_rcFloat) : NewDocked(p->m_direction, p->m_nDockSize, nullptr);
    if (!c) continue;
    Insert(p, c);
    if (r.selected) selected[r.container] = p;
  }
  // An entry exists only for a pane that was inserted, so made[n] is not null here. If two panes
  // of one container are marked selected, the later one wins.
  for (auto& [n, p] : selected) {
    CXTPDockingPaneTabbedContainer* c = made[n];
    c->m_pSelected = p;
    if (c->m_pFrame) c->m_pFrame->SetWindowText(p->m_strTitle);
    c->Place();
  }
  // Set before RecalcLayout so that the new arrangement is worked out with it.
  m_bHideClient = layout.hideClient;
  RecalcLayout();
  RedrawPanes();
  AnnounceShown(before);
}

// A frame saved on a screen that is no longer there, or larger than this
// one, comes back onto this one with its caption in reach, at its size as
// far as the screen holds it.
CRect CXTPDockingPaneManager::OnTheScreen(CRect rc) {
  const CRect desk(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  rc.right = rc.left + std::min(rc.Width(), desk.Width());
  rc.bottom = rc.top + std::min(rc.Height(), desk.Height());
  const CRect caption(rc.left, rc.top, rc.right, rc.top + CXTPDockingPaneTabbedContainer::kCaptionHeight);
  CRect seen;
  // The caption must show in its full height and for at least 40 pixels of width. On a screen 1920
  // wide, a frame at left 1900 shows only 20 and is moved.
  if (seen.IntersectRect(&desk, &caption) && seen.Width() >= 40 && seen.Height() == caption.Height()) return rc;
  // The frame goes 40 pixels in from the corner, or less if it would not fit. With a 1920 screen,
  // a width of 300 gives left 40, a width of 1900 gives 20, and a full-width frame gives 0.
  const CPoint at(std::max(desk.left, std::min(desk.left + 40, desk.right - rc.Width())),
                  std::max(desk.top, std::min(desk.top + 40, desk.bottom - rc.Height())));
  return CRect(at, rc.Size());
}

BOOL CXTPDockingPaneManager::SaveLayoutToFile(LPCTSTR lpszPath) const {
  CXTPDockingPaneLayout layout;
  GetLayout(layout);
  return layout.SaveToFile(lpszPath);
}

BOOL CXTPDockingPaneManager::LoadLayoutFromFile(LPCTSTR lpszPath, std::string* error) {
  CXTPDockingPaneLayout layout;
  // The panes are touched only after the whole file has been read and accepted.
  if (!layout.LoadFromFile(lpszPath, error)) return FALSE;
  SetLayout(layout);
  return TRUE;
}

namespace {
// The reader compares this line exactly, so changing it makes files already saved unreadable.
constexpr const char* kLayoutHeader = "ZelvaneDockingLayout 1";

// Returns false in every case, so a reader can record its reason and leave in one statement. The
// error pointer may be null.
bool Fail(std::string* error, std::string what) {
  if (error) *error = std::move(what);
  return false;
}

// The fields of a pane line and the range the reader takes of each: id,
// state, direction, container, selected, size, the frame's left, top, right
// and bottom, options, display, was floating.
constexpr int kPaneFields = 13, kSizeField = 5;
constexpr long kCoordLo = -32768, kCoordHi = 32767;
// Both tables are indexed by field position. A new or moved field must change here, in the order
// ToText writes and in the v[] indices FromText reads.
constexpr long kFieldLo[kPaneFields] = {0, 0, 0, 0, 0, 0, kCoordLo, kCoordLo, kCoordLo, kCoordLo, 0, 0, 0};
constexpr long kFieldHi[kPaneFields] = {
    0xFFFFFFFFL, 2, 3, static_cast<long>(CXTPDockingPaneLayout::kMaxLayoutPanes) - 1, 1, 32767, kCoordHi, kCoordHi,
    kCoordHi, kCoordHi, 0xFFFFFFFFL, 1, 1};

// A span [lo, hi) moved into the coordinates the reader takes, as long as
// they hold it.
void IntoCoords(LONG& lo, LONG& hi) {
  // An inverted span gets width 0, so the writer does not produce a rectangle the reader refuses
  // as inverted.
  const long width = std::clamp<long>(static_cast<long>(hi) - lo, 0, kCoordHi - kCoordLo);
  // The start is limited so that the end still fits: 40000 to 40300 has width 300 and becomes
  // 32467 to 32767.
  lo = static_cast<LONG>(std::clamp<long>(lo, kCoordLo, kCoordHi - width));
  hi = static_cast<LONG>(lo + width);
}

// A whole decimal token within [lo, hi].
bool Number(const std::string& token, long lo, long hi, long* out) {
  if (token.empty() || token.size() > 12) return false;
  // strtol reports overflow only through errno and does not clear it, so an old value would look
  // like a failure.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(token.c_str(), &end, 10);
  // A character left over, as in "12x", refuses the token.
  if (errno || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}
}  // namespace

std::string CXTPDockingPaneLayout::ToText() const {
  std::ostringstream o;
  o << kLayoutHeader << "\n";
  o << "client " << (hideClient ? 1 : 0) << "\n";
  // A copy, so fitting the values to the reader's ranges leaves the layout itself unchanged.
  for (Pane p : panes) {
    // What the reader takes: a size beyond its range is the largest it
    // takes, a frame beyond its coordinates is moved into them.
    p.size = static_cast<int>(std::clamp<long>(p.size, kFieldLo[kSizeField], kFieldHi[kSizeField]));
    IntoCoords(p.rcFloat.left, p.rcFloat.right);
    IntoCoords(p.rcFloat.top, p.rcFloat.bottom);
    o << "pane " << p.id << ' ' << p.state << ' ' << p.direction << ' ' << p.container << ' ' << (p.selected ? 1 : 0)
      << ' ' << p.size << ' ' << p.rcFloat.left << ' ' << p.rcFloat.top << ' ' << p.rcFloat.right << ' '
      << p.rcFloat.bottom << ' ' << p.options << ' ' << (p.display ? 1 : 0) << ' ' << (p.wasFloating ? 1 : 0) << "\n";
  }
  // Lets the reader tell a complete text from one cut off between lines.
  o << "end\n";
  return o.str();
}

// Everything is gathered in a local layout and moved into this one only after the last check, so a
// failure leaves the object as it was.
BOOL CXTPDockingPaneLayout::FromText(const std::string& text, std::string* error) {
  if (text.size() > kMaxLayoutBytes) return Fail(error, "layout too large");
  // The number check works on C strings and would stop at a NUL, taking "12" followed by a NUL and
  // more text as 12.
  if (text.find('\0') != std::string::npos) return Fail(error, "layout holds a NUL byte");
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kLayoutHeader) return Fail(error, "not a docking layout");
  CXTPDockingPaneLayout out;
  bool ended = false, client = false;
  std::set<UINT> ids;
  std::map<long, std::pair<long, long>> containers;  // number -> state, direction
  int lineNo = 1;
  while (std::getline(in, line)) {
    ++lineNo;
    const std::string where = "line " + std::to_string(lineNo) + ": ";
    std::istringstream ls(line);
    std::vector<std::string> t;
    for (std::string w; ls >> w;) t.push_back(w);
    // Blank lines are allowed anywhere below the header, even after the end mark.
    if (t.empty()) continue;
    if (ended) return Fail(error, where + "text after the end");
    long v[kPaneFields] = {};
    if (t[0] == "end" && t.size() == 1) {
      ended = true;
    } else if (t[0] == "client" && t.size() == 2 && !client && Number(t[1], 0, 1, &v[0])) {
      // A second client line fails the condition above and ends as "not understood". With no
      // client line the default stays.
      client = true;
      out.hideClient = v[0] != 0;
    } else if (t[0] == "pane" && t.size() == kPaneFields + 1) {
      for (int i = 0; i < kPaneFields; ++i)
        if (!Number(t[static_cast<std::size_t>(i) + 1], kFieldLo[i], kFieldHi[i], &v[i]))
          return Fail(error, where + "field " + std::to_string(i + 1) + " out of range");
      if (out.panes.size() >= kMaxLayoutPanes) return Fail(error, where + "too many panes");
      if (!ids.insert(static_cast<UINT>(v[0])).second) return Fail(error, where + "pane id given twice");
      const CRect rc(static_cast<int>(v[6]), static_cast<int>(v[7]), static_cast<int>(v[8]), static_cast<int>(v[9]));
      if (rc.right < rc.left || rc.bottom < rc.top) return Fail(error, where + "inverted rectangle");
      if (v[1] == 1 && rc.IsRectEmpty()) return Fail(error, where + "floating pane without a rectangle");
      // A closed pane sits in no container, so its number is not compared with the others.
      if (v[1] != 2) {
        // The side counts only for docked panes; floating ones record -1. Container 3 docked on
        // side 1 is refused if a later pane puts it on side 2, while floating panes may share a
        // frame with different sides.
        auto [it, fresh] = containers.emplace(v[3], std::make_pair(v[1], v[1] == 0 ? v[2] : -1));
        if (!fresh && it->second != std::make_pair(v[1], v[1] == 0 ? v[2] : -1L))
          return Fail(error, where + "container both docked and floating, or on two sides");
      }
      Pane p;
      p.id = static_cast<UINT>(v[0]);
      p.state = static_cast<int>(v[1]);
      p.direction = static_cast<int>(v[2]);
      p.container = static_cast<int>(v[3]);
      p.selected = v[4] != 0;
      p.size = static_cast<int>(v[5]);
      p.rcFloat = rc;
      p.options = static_cast<DWORD>(v[10]);
      p.display = v[11] != 0;
      p.wasFloating = v[12] != 0;
      out.panes.push_back(p);
    } else {
      return Fail(error, where + "not understood");
    }
  }
  if (!ended) return Fail(error, "layout ends early");
  *this = std::move(out);
  return TRUE;
}

// Failure is reported by FALSE with the cause in errno, EINVAL standing for a missing path or a
// layout that cannot be read back.
BOOL CXTPDockingPaneLayout::SaveToFile(LPCTSTR lpszPath) const {
  if (!lpszPath || !*lpszPath) {
    errno = EINVAL;
    return FALSE;
  }
  // Never a file its reader would refuse (too many panes, containers that
  // contradict each other): the old one stays.
  const std::string text = ToText();
  if (!CXTPDockingPaneLayout{}.FromText(text)) {
    errno = EINVAL;
    return FALSE;
  }
  int error = 0;
  if (mfc::WriteFileBytes(lpszPath, text.data(), text.size(), &error)) return TRUE;
  errno = error;
  return FALSE;
}

BOOL CXTPDockingPaneLayout::LoadFromFile(LPCTSTR lpszPath, std::string* error) {
  std::vector<std::uint8_t> bytes;
  std::string why;
  if (!mfc::ReadFileBytes(lpszPath, kMaxLayoutBytes, &bytes, &why))
    return Fail(error, "cannot read the layout: " + why);
  // Built from the byte range rather than a C string, so a NUL in the file reaches FromText and is
  // refused there.
  return FromText(std::string(bytes.begin(), bytes.end()), error);
}
