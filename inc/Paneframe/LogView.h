#pragma once

#include <cstddef>
#include <string>

#include "Paneframe/ZlvGridView.h"

class CDurozEvovarDocument;

// 60020: the latest log lines, newest last.
class CLogView : public CZlvGridView {
 public:
  explicit CLogView(CDurozEvovarDocument* pDocument);
  void OnUILog(const std::string& line) override;
  static constexpr std::size_t kMaxLines = 2000;

 private:
  long m_nLines = 0;
};
