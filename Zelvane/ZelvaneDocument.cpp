/*
 * Forwards construction and new-document handling to the base class, with an empty message map of
 * its own.
 */
#include "ZelvaneDocument.h"

IMPLEMENT_DYNCREATE(CZelvaneDocument, CDurozEvovarDocument)

BEGIN_MESSAGE_MAP(CZelvaneDocument, CDurozEvovarDocument)
END_MESSAGE_MAP()

CZelvaneDocument::CZelvaneDocument() = default;

CZelvaneDocument::CZelvaneDocument(CWinThread* pApp, Zelv::Plotwork::CFramework* pFramework)
    : CDurozEvovarDocument(pApp, pFramework) {}

CZelvaneDocument::~CZelvaneDocument() = default;

// Any nonzero base result becomes exactly TRUE; zero stays FALSE.
BOOL CZelvaneDocument::OnNewDocument() { return CDurozEvovarDocument::OnNewDocument() ? TRUE : FALSE; }
