#pragma once

#include <string>

#include "Paneframe/ZlvGridView.h"

class CDurozEvovarDocument;
namespace Zelv::Dealcore {
class CDepthMarketData;
}  // namespace Zelv::Dealcore

// 60016: the depth ladder of one instrument (five levels each side); the
// pane's caption names the instrument.
class CLadderView : public CZlvGridView {
 public:
  explicit CLadderView(CDurozEvovarDocument* pDocument);
  void OnUIMsg(Zelv::Util::CMsg* pMsg) override;
  void SetInstrument(const std::string& instrument);
  const std::string& GetInstrument() const { return m_strInstrument; }
  std::string GetTitleDetail() const override { return m_strInstrument; }
  void OnQuote(const Zelv::Dealcore::CDepthMarketData& md);
  // The manager whose pane shows the view (its caption follows the
  // instrument); lent.
  CZlvDurozEvovarPaneManager* m_pManager = nullptr;

 private:
  void InstrumentChanged();
  std::string m_strInstrument;
};
