#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "Hubdesk/UIMsgDispatch.h"
#include "Paneframe/ZlvDurozEvovarPaneManager.h"

class CDurozEvovarDocument;
namespace Zelv::Dealcore {
class CDepthMarketData;
class COrder;
}  // namespace Zelv::Dealcore

// 60019: the manual order ticket. The exchange and the price are filled
// when the instrument changes, with the new instrument's exchange and
// latest price, whatever they held; a price still unknown then is filled
// by the instrument's next quote unless the trader has taken the field
// meanwhile. A field the trader works in is never written. The result line
// belongs to the latest attempt: it follows the order sent (「委托已发送」
// while it stands, the broker's reason when it is refused), or says why the
// ticket sent nothing; an attempt stops following the order sent before it.
// A price off the instrument's tick grid is refused (the order manager would
// move it), and an instrument the account does not have is named before
// any other field. The order goes out on the instrument's own exchange; an
// exchange typed that is not it is refused, naming the instrument's. A price
// and a volume are plain decimal digits (a price with one point among them):
// a sign, a space, hexadecimal, an exponent, infinity or NaN is refused.
// The order sent is the trader's own: it carries no
// strategy and no portfolio (-1), so no strategy takes its events or fills.
// The result box fills the pane below the send button and wraps its text
// (inside a long code or price too).
class COrderTicketView : public CWnd, public CZlvPaneView, public CUIMsgSink {
 public:
  enum : UINT {
    IDC_INSTRUMENT = 1901,
    IDC_EXCHANGE,
    IDC_DIRECTION,
    IDC_OFFSET,
    IDC_PRICE,
    IDC_VOLUME,
    IDC_SEND,
    IDC_RESULT
  };
  // What the trader can type into each field: a code and an exchange as long
  // as the brokers' records hold them, a price or a volume of 31 characters.
  // A field is read whole, so nothing typed is dropped from what is sent.
  static constexpr int kInstrumentChars = 30, kExchangeChars = 10, kNumberChars = 31;
  explicit COrderTicketView(CDurozEvovarDocument* pDocument);
  ~COrderTicketView() override;
  CWnd* GetViewWnd() override { return this; }
  BOOL CreateView(CWnd* pParent, UINT nID) override;
  void OnUIMsg(Zelv::Util::CMsg* pMsg) override;

  // Fills the fields as given (direction: 0 buy, 1 sell; offset: 0 open,
  // 1 close, 2 close today); nothing is filled in for them.
  void SetFields(const char* instrument, const char* exchange, int direction, int offset, const char* price,
                 const char* volume);
  // Checks the fields and hands the order to the manual-order process; the
  // answer (or why nothing was sent) is shown in the pane. TRUE when handed.
  BOOL SendTicket();
  CString GetResultText() const;
  bool IsResultError() const { return m_bError; }
  // The id of the order the result line follows (-1 before one was sent).
  int GetFollowedOrder() const { return m_nFollowed; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // What the ticket knows of an order it may follow.
  struct OrderState {
    bool refused = false;
    std::string why;
  };
  void ShowResult(const CString& text, bool bError);
  void ShowFollowed();
  void OnOrderUpdate(const Zelv::Dealcore::COrder& order);
  // The fields at the top of a client area of cx x cy; the result box below
  // them fills the rest.
  void Layout(int cx, int cy);
  CString FieldText(UINT id) const;
  // Writes a field for the trader (not an edit of theirs).
  void FillField(UINT id, const char* text);
  void InstrumentChanged();
  // A pending exchange or price from a quote of the ticket's instrument.
  void FillFromQuote(const Zelv::Dealcore::CDepthMarketData& md);
  CDurozEvovarDocument* m_pDoc;
  CString m_strResult;
  bool m_bError = false;
  bool m_bSubscribed = false;
  bool m_bFilling = false;        // the ticket itself writes a field
  std::string m_strInstrument;    // the instrument the fields were filled for
  bool m_bExchangePending = false;  // to be filled by the instrument's quote
  bool m_bPricePending = false;
  int m_nFollowed = -1;            // the order the result line follows
  long m_nAttempt = 0;             // the latest attempt; earlier ones' answers are not shown
  std::map<int, OrderState> m_seen;  // the latest state of recent orders, by id
  static constexpr std::size_t kSeenOrders = 256;
};
