#pragma once

#include <cstddef>
#include <string>

#include "Paneframe/ZlvGridView.h"

class CDurozEvovarDocument;

// 60020: the latest log lines, newest last. The view follows the newest
// line (it comes whole into view, also when the view is made smaller) until
// the trader scrolls away from the end; scrolled back to the end, it follows
// again. While the trader reads older lines the view keeps them in place,
// also when the oldest line goes.
class CLogView : public CZlvGridView {
 public:
  explicit CLogView(CDurozEvovarDocument* pDocument);
  void OnUILog(const std::string& line) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  static constexpr std::size_t kMaxLines = 2000;

 protected:
  void OnScrolled(int nBar) override;

 private:
  void ShowNewest();
  long m_nLines = 0;
  bool m_bFollow = true;  // the newest line is kept in view
};
