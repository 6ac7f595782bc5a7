/*
 * Ties a strategy framework to the desktop shell and looks after the helpers that connect them.
 * Constructed with a framework, the document installs its dispatcher and logger there;
 * DetachFramework takes them out while the framework still exists, and the destructor deletes them
 * without unregistering. LoadCPPStrategy fills the module manager from the strategy folder, while
 * LoadData and SaveColorScheme move the colour scheme between the profile and m_SchemeSetting.
 */
#include "Hubdesk/DurozEvovarDocument.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "Hubdesk/UIMsgDispatch.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/Strategy/StrategyModule.h"
#include "wincompat/Sys.h"

IMPLEMENT_DYNCREATE(CDurozEvovarDocument, CCmdTarget)

CSchemeSetting::CSchemeSetting(int scheme) : m_setting(scheme) {}

CDurozEvovarDocument::CDurozEvovarDocument() { m_strFolder = wincompat::ProgramDir().c_str(); }

CDurozEvovarDocument::CDurozEvovarDocument(CWinThread* pApp, Zelv::Plotwork::CFramework* pFramework)
    : m_pFramework(pFramework), m_pApp(pApp) {
  std::string folder = wincompat::ProgramDir();
  // LoadCPPStrategy appends "strategy/" directly, so the folder must end in a slash: "/opt/desk"
  // becomes "/opt/desk/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  m_strFolder = folder.c_str();
  m_pModuleManager = new Zelv::Plotwork::CStrategyModuleManager(pFramework);
  if (pFramework != nullptr) {
    m_pUIMsgDispatch = new CUIMsgDispatch(pFramework);
    m_pLogger = new CUILogger(m_pUIMsgDispatch);
    pFramework->SetLogger(m_pLogger);
    pFramework->SetMsgDispatch(m_pUIMsgDispatch);
    m_bRegistered = true;
  }
}

CDurozEvovarDocument::~CDurozEvovarDocument() {
  if (m_pModuleManager != nullptr) {
    m_pModuleManager->FreeAll();
    delete m_pModuleManager;
    m_pModuleManager = nullptr;
  }
  // The logger holds a pointer to the dispatcher, so it goes first.
  delete m_pLogger;
  m_pLogger = nullptr;
  delete m_pUIMsgDispatch;
  m_pUIMsgDispatch = nullptr;
}

BOOL CDurozEvovarDocument::OnNewDocument() { return TRUE; }

// Must run before the framework is destroyed. A second call finds m_bRegistered false and touches
// nothing.
void CDurozEvovarDocument::DetachFramework() {
  if (m_bRegistered && m_pFramework != nullptr) {
    m_pFramework->SetMsgDispatch(nullptr);
    m_pFramework->SetLogger(nullptr);
  }
  m_bRegistered = false;
  m_pFramework = nullptr;
}

int CDurozEvovarDocument::LoadCPPStrategy() {
  if (m_pModuleManager == nullptr) return 0;
  const std::string folder = std::string(static_cast<LPCTSTR>(m_strFolder)) + "strategy/";
  std::vector<std::string> files;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) files.push_back(name);
    }
    ::closedir(dir);
  }
  // readdir promises no order; sorting keeps the load order the same from run to run.
  std::sort(files.begin(), files.end());
  int added = 0;
  for (const std::string& name : files) {
    const std::string path = folder + name;
    struct stat st {};
    // stat follows links, so a link to a regular file is loaded, while a directory named "x.so" is
    // skipped.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    Zelv::Plotwork::CCPPStrategyModule* module = m_pModuleManager->LoadCPPStrategy(path);
    if (module == nullptr) continue;  // the manager logged why
    Zelv::Plotwork::CStrategyInfo* info = module->GetStrategyInfo();
    const std::string shown = info != nullptr && !info->m_strName.empty() ? info->m_strName : name;
    if (m_pModuleManager->AddModule(module, shown)) ++added;
  }
  return added;
}

namespace {
// Where the profile keeps the colour scheme's index.
constexpr const char* kSettingsSection = "Settings";
constexpr const char* kEntryColorScheme = "ColorScheme";
}  // namespace

void CDurozEvovarDocument::LoadData() {
  int scheme = 0;
  if (CWinApp* app = dynamic_cast<CWinApp*>(m_pApp))
    scheme = static_cast<int>(app->GetProfileInt(kSettingsSection, kEntryColorScheme, 0));
  // A stored index outside the known schemes falls back to 0: with four schemes, 3 is kept and 4
  // becomes 0.
  if (scheme < 0 || scheme >= CColorFontSetting::GetSchemeCount()) scheme = 0;
  m_SchemeSetting.GetCfSetting()->SetColorScheme(scheme);
}

void CDurozEvovarDocument::SaveColorScheme() {
  if (CWinApp* app = dynamic_cast<CWinApp*>(m_pApp))
    app->WriteProfileInt(kSettingsSection, kEntryColorScheme, m_SchemeSetting.GetCfSetting()->GetSchemeIndex());
}
