// The framework's own logger: turns messages into log lines (GBK) and writes
// them to standard output as UTF-8. Derived loggers override PrintLog to send
// the lines elsewhere.
#pragma once
#include <string>

#include "Dealcore/util/Msg.h"

namespace Zelv::Plotwork {

class CFramework;

class CSampleLogger : public Util::CMsgLogger {
 public:
  explicit CSampleLogger(CFramework* pFramework);
  CSampleLogger(const CSampleLogger& other) = default;
  CSampleLogger& operator=(const CSampleLogger& other) = default;
  ~CSampleLogger() override;

  // The message's log line through PrintLog; nothing for a null message or a
  // type without a line. Owns nothing it is given.
  void OnMsg(Util::CMsg* pMsg) override;
  // The text as a framework log line (message 90), never used as a format.
  void OnLog(std::string text) override;
  // The text and a newline on standard output, converted to UTF-8.
  virtual void PrintLog(std::string text);

  // The display text of an order status; empty for a code not in the table.
  static const char* GetOrderStatusText(int nStatus);
  // The log line of a message; empty when it has none.
  static std::string FormatMsg(Util::CMsg* pMsg);

 private:
  CFramework* m_pFramework;  // lent
};

}  // namespace Zelv::Plotwork
