/*
 * Ties the scenario to its document's framework; Run latches m_bRun, so a second call logs
 * nothing, and after ForgetFramework the null pointer makes a first Run skip its log line.
 */
#include "hubdesk/DurozEvovarScenario.h"

#include "Plotwork/RealTime/Framework.h"
#include "hubdesk/DurozEvovarDocument.h"

CDurozEvovarScenario::CDurozEvovarScenario(CDurozEvovarDocument* pDocument)
    : Zelv::Plotwork::CScenario(pDocument != nullptr ? pDocument->m_pFramework : nullptr), m_pDocument(pDocument) {}

CDurozEvovarScenario::~CDurozEvovarScenario() = default;

void CDurozEvovarScenario::Init() { m_bInit = true; }

void CDurozEvovarScenario::Run() {
  if (m_bRun) return;
  m_bRun = true;
  if (m_pFramework != nullptr) m_pFramework->AddLog("%s", "the terminal runs");
}

void CDurozEvovarScenario::ForgetFramework() {
  m_pFramework = nullptr;
  m_pInnerFunc = nullptr;
}
