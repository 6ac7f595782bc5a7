#pragma once

#include <string>

#include "Paneframe/ZlvGridView.h"

class CDurozEvovarDocument;
namespace Zelv::Dealcore {
class CDepthMarketData;
}  // namespace Zelv::Dealcore

// 60012: the latest quote of each instrument; rises red, falls green.
class CQuotesView : public CZlvGridView {
 public:
  explicit CQuotesView(CDurozEvovarDocument* pDocument);
  void OnUIMsg(Zelv::Util::CMsg* pMsg) override;
  void OnQuote(const Zelv::Dealcore::CDepthMarketData& md);
  std::string m_strLastUpdate;  // the update time of the latest quote
  static constexpr COLORREF kRise = RGB(220, 40, 40);
  static constexpr COLORREF kFall = RGB(0, 160, 60);
};
