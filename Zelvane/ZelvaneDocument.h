// The terminal's document: the document layer's, dynamically creatable.
#pragma once
#include "Hubdesk/DurozEvovarDocument.h"

class CZelvaneDocument : public CDurozEvovarDocument {
  DECLARE_DYNCREATE(CZelvaneDocument)
 public:
  CZelvaneDocument();
  CZelvaneDocument(CWinThread* pApp, Zelv::Plotwork::CFramework* pFramework);
  ~CZelvaneDocument() override;
  BOOL OnNewDocument() override;

 protected:
  DECLARE_MESSAGE_MAP()
};
