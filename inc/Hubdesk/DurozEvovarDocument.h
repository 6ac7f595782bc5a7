// The document of the terminal: what the main window, its panes and the
// strategy views share. It holds the resource library's handle, the main
// window's command bars, the program folder (ending in '/'), the colour
// scheme, the user-interface dispatcher and logger (registered with the
// framework when the document is built), the scenario, the strategy runtime
// manager and the strategy modules loaded from the folder's strategy/.
#pragma once
#include <string>

#include "common/ColorFontSetting.h"
#include "mfc/afxapp.h"
#include "mfc/afxstr.h"

namespace Zelv::Plotwork {
class CFramework;
class CStrategyModuleManager;
}
class CDurozEvovarScenario;
class CStrategyRuntimeManager;
class CUIMsgDispatch;
class CUILogger;
class CXTPCommandBars;

// The colour-scheme holder: one colour and font setting for the terminal.
class CSchemeSetting {
 public:
  explicit CSchemeSetting(int scheme = 0);
  CColorFontSetting* GetCfSetting() { return &m_setting; }

 private:
  CColorFontSetting m_setting;
};

class CDurozEvovarDocument : public CCmdTarget {
  DECLARE_DYNCREATE(CDurozEvovarDocument)
 public:
  CDurozEvovarDocument();  // no framework: nothing registered
  // Registers a user-interface dispatcher for the calling thread and the
  // logger with the framework; the folder is the program's folder.
  CDurozEvovarDocument(CWinThread* pApp, Zelv::Plotwork::CFramework* pFramework);
  // Frees the dispatcher, the logger and the strategy modules. It does not
  // touch the framework (deleted before the document): an owner that
  // deletes the document first calls DetachFramework.
  ~CDurozEvovarDocument() override;

  virtual BOOL OnNewDocument();
  // The dispatcher and logger leave the framework (while it lives).
  void DetachFramework();

  // Loads every native strategy module of <folder>strategy/ (by absolute
  // path, in name order) through the module manager, naming each by its
  // strategy information; a file that does not load is logged. Answers how
  // many were added.
  int LoadCPPStrategy();
  // The start-up data of the document (the scheme stored in the profile).
  void LoadData();
  // Stores the current scheme in the profile, where LoadData finds it at
  // the next start.
  void SaveColorScheme();

  CSchemeSetting& GetSchemeSetting() { return m_SchemeSetting; }
  CColorFontSetting* GetCfSetting() { return m_SchemeSetting.GetCfSetting(); }
  CUIMsgDispatch* GetUIMsgDispatch() const { return m_pUIMsgDispatch; }
  Zelv::Plotwork::CFramework* GetFramework() const { return m_pFramework; }
  Zelv::Plotwork::CStrategyModuleManager* GetModuleManager() const { return m_pModuleManager; }

  HINSTANCE m_hResourceDll = nullptr;
  CXTPCommandBars* m_pCommandBars = nullptr;  // the main window's; lent
  CString m_strFolder;                        // ends in '/'
  CSchemeSetting m_SchemeSetting;
  CUIMsgDispatch* m_pUIMsgDispatch = nullptr;  // owned
  CUILogger* m_pLogger = nullptr;              // owned
  CDurozEvovarScenario* m_pScenario = nullptr;                 // lent
  CStrategyRuntimeManager* m_pStrategyRuntimeManager = nullptr;  // lent; its owner deletes it
  Zelv::Plotwork::CFramework* m_pFramework = nullptr;           // lent
  Zelv::Plotwork::CStrategyModuleManager* m_pModuleManager = nullptr;  // owned
  CWinThread* m_pApp = nullptr;  // lent

 private:
  bool m_bRegistered = false;
};
