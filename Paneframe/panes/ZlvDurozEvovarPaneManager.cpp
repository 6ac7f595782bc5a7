#include "Paneframe/ZlvDurozEvovarPaneManager.h"

#include <algorithm>
#include <cerrno>
#include <sstream>

#include "Hubdesk/DurozEvovarDocument.h"
#include "Paneframe/LadderManagerDlg.h"
#include "Paneframe/PaneViews.h"
#include "Paneframe/StrategyViewsHost.h"
#include "gridkit/GridCtrl.h"
#include "wincompat/Codepage.h"
#include "wincompat/Sys.h"
#include "wincompat/UserFolders.h"

namespace {

struct DefaultPlace {
  UINT id;
  XTPDockingPaneDirection direction;
  int size;
  UINT neighbour;  // tabbed with this pane when it exists (0: its own container)
  DWORD refused;   // bits 1 << XTPDockingPaneAction
};

// The default arrangement in creation order: the strategy views at the
// left, the ticket and the ladder at the right, the trading tables at the
// bottom, the quotes last (they take the middle). The quotes are never
// closed, the ticket never floats off into a tab of another pane.
constexpr DWORD kRefuseClose = 1u << xtpPaneActionClosing;
constexpr DWORD kRefuseAttach = 1u << xtpPaneActionAttaching;
const DefaultPlace kPlaces[] = {
    {CZlvDurozEvovarPaneManager::kStrategyTree, xtpPaneDockLeft, 220, 0, 0},
    {CZlvDurozEvovarPaneManager::kStrategyRuntime, xtpPaneDockLeft, 220, CZlvDurozEvovarPaneManager::kStrategyTree, 0},
    {CZlvDurozEvovarPaneManager::kStrategyProperty, xtpPaneDockLeft, 220, CZlvDurozEvovarPaneManager::kStrategyTree, 0},
    {CZlvDurozEvovarPaneManager::kOrderTicket, xtpPaneDockRight, 230, 0, kRefuseAttach},
    {CZlvDurozEvovarPaneManager::kLadder, xtpPaneDockRight, 230, CZlvDurozEvovarPaneManager::kOrderTicket, 0},
    {CZlvDurozEvovarPaneManager::kOrders, xtpPaneDockBottom, 200, 0, 0},
    {CZlvDurozEvovarPaneManager::kTrades, xtpPaneDockBottom, 200, CZlvDurozEvovarPaneManager::kOrders, 0},
    {CZlvDurozEvovarPaneManager::kPositions, xtpPaneDockBottom, 200, CZlvDurozEvovarPaneManager::kOrders, 0},
    {CZlvDurozEvovarPaneManager::kFunds, xtpPaneDockBottom, 200, CZlvDurozEvovarPaneManager::kOrders, 0},
    {CZlvDurozEvovarPaneManager::kParkedOrders, xtpPaneDockBottom, 200, CZlvDurozEvovarPaneManager::kOrders, 0},
    {CZlvDurozEvovarPaneManager::kLog, xtpPaneDockBottom, 200, CZlvDurozEvovarPaneManager::kOrders, 0},
    {CZlvDurozEvovarPaneManager::kQuotes, xtpPaneDockTop, 300, 0, kRefuseClose},
};

// The quotes, which take the middle, show at least this many rows below
// their header however the panes around them are sized.
constexpr int kQuotesLeastRows = 5;

// The height (and width) the container of a grid view needs to show rows
// rows below its header: its caption and the frame line around its
// content, the grid's own border, the header row, the rows and a
// horizontal scroll bar (a narrow pane shows one).
int RoomForRows(CWnd* pView, int rows) {
  auto* grid = dynamic_cast<CGridCtrl*>(pView);
  if (!grid || !grid->GetSafeHwnd()) return 0;
  CRect window, client;
  grid->GetWindowRect(&window);
  grid->GetClientRect(&client);
  const int scroll = ::GetSystemMetrics(SM_CYHSCROLL);
  const int border = window.Height() - client.Height() - ((grid->GetStyle() & WS_HSCROLL) ? scroll : 0);
  return CXTPDockingPaneTabbedContainer::kCaptionHeight + 2 + border + scroll + grid->GetFixedRowHeight() +
         rows * grid->GetDefCellHeight();
}

const DefaultPlace* PlaceOf(UINT nID) {
  for (const DefaultPlace& p : kPlaces)
    if (p.id == nID) return &p;
  return nullptr;
}

}  // namespace

CZlvPaneView::~CZlvPaneView() = default;

CZlvDurozEvovarPaneManager::CZlvDurozEvovarPaneManager(CDurozEvovarDocument* pDocument)
    : m_pDocument(pDocument), m_pStrategyHost(new CStrategyViewsHost(this)) {}

CZlvDurozEvovarPaneManager::~CZlvDurozEvovarPaneManager() {
  ReleaseViews();
  delete m_pStrategyHost;
}

void CZlvDurozEvovarPaneManager::ReleaseViews() {
  for (CXTPDockingPane* p : GetPaneList()) {
    auto* pane = static_cast<CZlvDockingPane*>(p);
    pane->Attach(nullptr);
    delete pane->m_pView;
    pane->m_pView = nullptr;
  }
}

void CZlvDurozEvovarPaneManager::Init() {
  if (m_pDocument) m_hResource = m_pDocument->m_hResourceDll;
  // The user's configuration folder, never the program's (which may be
  // read-only, and is shared by every user).
  if (m_strConfigFolder.IsEmpty()) m_strConfigFolder = wincompat::UserConfigFolder().c_str();
  LoadColXml();
}

BOOL CZlvDurozEvovarPaneManager::HasPaneView(UINT nID) { return PlaceOf(nID) != nullptr; }

CXTPDockingPane* CZlvDurozEvovarPaneManager::CreatePaneObject(UINT nID) {
  auto* pane = new CZlvDockingPane(this, nID);
  if (const DefaultPlace* p = PlaceOf(nID)) pane->m_dwRefused = p->refused;
  return pane;
}

CZlvPaneView* CZlvDurozEvovarPaneManager::GetPaneView(UINT nID) const {
  auto* pane = static_cast<CZlvDockingPane*>(FindPane(nID));
  return pane ? pane->m_pView : nullptr;
}

BOOL CZlvDurozEvovarPaneManager::CreatePanes(HINSTANCE hResource, CWnd* pSite, LPCTSTR lpszLayoutPath, int, int) {
  if (hResource) m_hResource = hResource;
  if (!GetSafeHwnd() && !InstallDockingPanes(pSite)) return FALSE;
  CreateDefaultPanes();
  HideClient(TRUE);
  // The quotes take what the strips around them leave: the strips give up
  // their room before the quotes show fewer rows than their least.
  if (CZlvPaneView* quotes = GetPaneView(kQuotes)) SetRestMinSize(RoomForRows(quotes->GetViewWnd(), kQuotesLeastRows));
  if (lpszLayoutPath && *lpszLayoutPath) {
    CXTPDockingPaneLayout layout;
    if (layout.LoadFromFile(lpszLayoutPath)) {
      KeepUnclosable(layout);
      SetLayout(layout);
      // A pane the layout left open gets its view; a closed one has none.
      for (CXTPDockingPane* p : GetPaneList()) {
        auto* pane = static_cast<CZlvDockingPane*>(p);
        if (pane->IsClosed() && pane->m_pView) DeletePaneView(pane);
      }
    }
  }
  RecalcLayout();
  return TRUE;
}

// A layout asks no pane whether it may close: the ones the trader may not
// close (the quotes) stay open as if it had left them so, each in a
// container of its own where it was docked or floated last.
void CZlvDurozEvovarPaneManager::KeepUnclosable(CXTPDockingPaneLayout& layout) const {
  int next = 0;
  for (const auto& r : layout.panes)
    if (r.state != 2) next = std::max(next, r.container + 1);
  for (auto& r : layout.panes) {
    auto* pane = static_cast<CZlvDockingPane*>(FindPane(r.id));
    if (r.state != 2 || !pane || !pane->IsActionRefused(xtpPaneActionClosing)) continue;
    r.state = r.wasFloating && !r.rcFloat.IsRectEmpty() ? 1 : 0;
    r.container = next++;
    r.selected = TRUE;
  }
}

void CZlvDurozEvovarPaneManager::CreateDefaultPanes() {
  for (const DefaultPlace& p : kPlaces) AddPaneView(p.id);
}

CZlvPaneView* CZlvDurozEvovarPaneManager::MakeView(UINT nID) { return CreateZlvPaneView(nID, this); }

CXTPDockingPane* CZlvDurozEvovarPaneManager::AddPaneView(UINT nID) {
  const DefaultPlace* place = PlaceOf(nID);
  if (!place || !GetSafeHwnd()) return nullptr;
  auto* pane = static_cast<CZlvDockingPane*>(FindPane(nID));
  if (pane && pane->m_pView) {
    ShowPane(pane);
    return pane;
  }
  CZlvPaneView* view = MakeView(nID);
  if (view && !view->CreateView(this, nID)) {
    delete view;
    view = nullptr;
  }
  if (view) {
    const auto saved = m_mapColumns.find(nID);
    if (saved != m_mapColumns.end()) view->SetColumnWidths(saved->second);
  }
  if (!pane) {
    CXTPDockingPane* neighbour = place->neighbour ? FindPane(place->neighbour) : nullptr;
    if (neighbour && neighbour->IsClosed()) neighbour = nullptr;
    // Made without content, then filled: the pane is announced as shown
    // only once its view is there.
    pane = static_cast<CZlvDockingPane*>(CreatePane(nID, CRect(0, 0, place->size, place->size), place->direction));
    if (!pane) {
      delete view;
      return nullptr;
    }
    if (neighbour) AttachPane(pane, neighbour);
  }
  pane->m_pView = view;
  RefreshPaneTitle(nID);
  if (view) pane->Attach(view->GetViewWnd());
  ShowPane(pane);  // announced as shown: the site tells the view
  return pane;
}

void CZlvDurozEvovarPaneManager::RefreshPaneTitle(UINT nID) {
  auto* pane = static_cast<CZlvDockingPane*>(FindPane(nID));
  if (!pane) return;
  CString title;
  if (!(m_hResource && title.LoadString(m_hResource, nID))) title.LoadString(nID);
  const std::string detail = pane->m_pView ? pane->m_pView->GetTitleDetail() : std::string();
  if (!detail.empty()) title = title.IsEmpty() ? CString(detail.c_str()) : title + " " + detail.c_str();
  if (pane->GetTitle() != title) pane->SetTitle(title);
}

void CZlvDurozEvovarPaneManager::DeletePaneView(CXTPDockingPane* pPane) {
  auto* pane = dynamic_cast<CZlvDockingPane*>(pPane);
  if (!pane) return;
  if (!pane->IsClosed()) {
    // Closing announces the close, and the site ends the view on it.
    ClosePane(pane);
    if (!pane->IsClosed()) return;  // refused: the view stays
  }
  CZlvPaneView* view = pane->m_pView;
  if (!view) return;
  pane->m_pView = nullptr;
  const auto widths = view->GetColumnWidths();
  if (!widths.empty()) m_mapColumns[pane->GetID()] = widths;
  pane->Attach(nullptr);
  delete view;
}

// Empty without a folder (no home folder): nothing is read or written then,
// least of all in the working folder.
CString CZlvDurozEvovarPaneManager::GetDefaultLayoutPath() const {
  return m_strConfigFolder.IsEmpty() ? CString() : m_strConfigFolder + "PaneLayout.txt";
}
CString CZlvDurozEvovarPaneManager::GetColXmlPath() const {
  return m_strConfigFolder.IsEmpty() ? CString() : m_strConfigFolder + "ColumnLayout.xml";
}

bool CZlvDurozEvovarPaneManager::MakeConfigFolder() {
  std::string why;
  if (wincompat::MakeUserFolder(static_cast<LPCTSTR>(m_strConfigFolder), &why)) return true;
  m_strSaveError = wincompat::Utf8ToGbk(why).c_str();
  return false;
}

void CZlvDurozEvovarPaneManager::SetWriteError(const std::string& path, int error) {
  // This file's literals are GBK already; the path and the reason are UTF-8.
  const std::string text = std::string("文件 ") + wincompat::Utf8ToGbk(path) + " 无法写入：" +
                           wincompat::Utf8ToGbk(wincompat::ErrnoText(error));
  m_strSaveError = text.c_str();
}

BOOL CZlvDurozEvovarPaneManager::OnSavelayOut(LPCTSTR lpszPath) {
  m_strSaveError.Empty();
  const bool given = lpszPath && *lpszPath;
  if (!given && !MakeConfigFolder()) return FALSE;
  const CString path = given ? CString(lpszPath) : GetDefaultLayoutPath();
  errno = 0;
  if (SaveLayoutToFile(path)) return TRUE;
  SetWriteError(static_cast<LPCTSTR>(path), errno);
  return FALSE;
}

// The column layout file:
//   <columns>
//     <pane id="60013"><col id="61101" width="80"/>...</pane>
//   </columns>
// Only numbers are written and read back; anything else in a file is
// skipped, and a malformed file changes nothing.
BOOL CZlvDurozEvovarPaneManager::SaveColXml() {
  for (CXTPDockingPane* p : GetPaneList()) {
    auto* pane = static_cast<CZlvDockingPane*>(p);
    if (!pane->m_pView) continue;
    const auto widths = pane->m_pView->GetColumnWidths();
    if (!widths.empty()) m_mapColumns[pane->GetID()] = widths;
  }
  std::ostringstream out;
  out << "<columns>\n";
  for (const auto& [id, cols] : m_mapColumns) {
    out << "  <pane id=\"" << id << "\">";
    for (const auto& [col, width] : cols) out << "<col id=\"" << col << "\" width=\"" << width << "\"/>";
    out << "</pane>\n";
  }
  out << "</columns>\n";
  m_strSaveError.Empty();
  if (!MakeConfigFolder()) return FALSE;
  const std::string path = static_cast<LPCTSTR>(GetColXmlPath());
  const std::string text = out.str();
  int error = 0;
  if (mfc::WriteFileBytes(path.c_str(), text.data(), text.size(), &error)) return TRUE;
  SetWriteError(path, error);
  return FALSE;
}

BOOL CZlvDurozEvovarPaneManager::LoadColXml() {
  if (m_strConfigFolder.IsEmpty()) return FALSE;
  constexpr std::size_t kMaxBytes = 256 * 1024;
  std::vector<std::uint8_t> bytes;
  if (!mfc::ReadFileBytes(GetColXmlPath(), kMaxBytes, &bytes)) return FALSE;
  const std::string text(bytes.begin(), bytes.end());
  std::map<UINT, std::vector<std::pair<UINT, int>>> read;
  std::size_t pos = 0;
  auto number = [&](const char* key, std::size_t from, std::size_t end, long* value) {
    const std::string k = std::string(key) + "=\"";
    const std::size_t at = text.find(k, from);
    if (at == std::string::npos || at >= end) return false;
    char* stop = nullptr;
    const char* begin = text.c_str() + at + k.size();
    *value = std::strtol(begin, &stop, 10);
    return stop != begin && *stop == '"';
  };
  while ((pos = text.find("<pane ", pos)) != std::string::npos) {
    const std::size_t end = text.find("</pane>", pos);
    if (end == std::string::npos) return FALSE;
    long id = 0;
    if (!number("id", pos, text.find('>', pos), &id) || id <= 0 || id > 0xFFFF) return FALSE;
    std::vector<std::pair<UINT, int>> cols;
    for (std::size_t c = text.find("<col ", pos); c != std::string::npos && c < end; c = text.find("<col ", c + 1)) {
      long col = 0, width = 0;
      const std::size_t close = text.find("/>", c);
      if (!number("id", c, close, &col) || !number("width", c, close, &width)) return FALSE;
      if (col <= 0 || col > 0xFFFF || width < 0 || width > 4096) return FALSE;
      cols.emplace_back(static_cast<UINT>(col), static_cast<int>(width));
    }
    read[static_cast<UINT>(id)] = std::move(cols);
    pos = end;
  }
  m_mapColumns = std::move(read);
  return TRUE;
}

LRESULT CZlvDurozEvovarPaneManager::ProcessMouseHook(int nCode, WPARAM wParam, LPARAM lParam) {
  return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

void CZlvDurozEvovarPaneManager::RefreshOpenLadderDlg(BOOL bRefresh) {
  ++m_nLadderRefreshes;
  if (m_pLadderDlg && bRefresh) m_pLadderDlg->Refresh();
}

INT_PTR CZlvDurozEvovarPaneManager::OpenLadderManagerDlg() {
  CLadderManagerDlg dlg(this, GetSite());
  m_pLadderDlg = &dlg;
  const INT_PTR result = dlg.DoModal();
  m_pLadderDlg = nullptr;
  return result;
}
