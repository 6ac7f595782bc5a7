// zelv-sanitize: asan
#include "Dealcore/basedata/Order.h"

#include <gtest/gtest.h>

#include <string>

#include "wincompat/AssertRecorder.h"

using Zelv::Dealcore::CAutoOpenClose;
using Zelv::Dealcore::COrder;
using Zelv::Dealcore::CReplaceOrder;

namespace {

// Checks order records: defaults, the identity key, status questions, comparison, text output and
// the old/new pair used for a replacement. Orders are plain records whose public fields the tests
// set directly; this builder fills just the status and the submit status, which the predicates
// read. Tables give the expected answers, so a new status value belongs there as a new row. Paths
// that raise an assertion run under a recorder, which lets the test go on and inspect what was
// reported.
COrder Order(int status, int submit) {
  COrder o;
  o.m_nStatus = status;
  o.m_nSubmitStatus = submit;
  return o;
}

TEST(Order, Defaults) {
  COrder o;
  // The braces widen each id to 64 bits so that one list can hold fields of different types, and
  // they would refuse to compile for a narrowing conversion.
  for (std::int64_t id : {std::int64_t{o.m_nID}, std::int64_t{o.m_nEntrustID}, std::int64_t{o.m_nStrategyID},
                          std::int64_t{o.m_nProviderId}, std::int64_t{o.m_nPortfolioId}, std::int64_t{o.m_InstrumentId},
                          o.m_nSpecialKey, std::int64_t{o.m_nSessionId}, std::int64_t{o.m_nFrontId}})
    EXPECT_EQ(id, -1);
  EXPECT_EQ(o.m_nStatus, 0);
  EXPECT_EQ(o.m_nSubmitStatus, 0);
  EXPECT_EQ(o.m_nVolumeCondition, '1');
  EXPECT_EQ(o.m_nTimeInForce, '3');
  EXPECT_EQ(o.m_nOpenClose, 0);
  EXPECT_EQ(o.m_dStopPx, 0);
  EXPECT_EQ(o.m_CumQty, 0);
  EXPECT_TRUE(o.m_strInstrumentID.empty() && o.m_strOrigOrdId.empty() && o.m_StatusMsg.empty());
  // Session -1, front -1 and an empty reference, written one after the other.
  EXPECT_EQ(o.GetKey(), "-1-1");
  CAutoOpenClose slice;
  EXPECT_EQ(slice.m_nProviderId, 0);
  // The defaults differ from an order's: provider 0 instead of -1, and open/close -1 instead of 0.
  EXPECT_EQ(slice.m_nOpenClose, -1);
  EXPECT_EQ(slice.m_nVolume, 0);
}

// The key is session, front and order reference joined as text: 1234, 5 and "000000000012" give
// "12345000000000012". A negative session keeps its minus sign.
TEST(Order, Key) {
  struct Case {
    int session, front;
    const char* ref;
    const char* key;
  } cases[] = {
      {1234, 5, "000000000012", "12345000000000012"},
      {-1, -1, "", "-1-1"},
      {-98765, 3, "000000000001", "-987653000000000001"},
      // Session and front ids are written without a separator: these two
      // identities give the same key.
      {12, 3, "000000000007", "123000000000007"},
      {1, 23, "000000000007", "123000000000007"},
  };
  for (const Case& c : cases) {
    COrder o;
    o.m_nSessionId = c.session;
    o.m_nFrontId = c.front;
    o.m_strOrigOrdId = c.ref;
    EXPECT_EQ(o.GetKey(), c.key);
  }
}

// Provider, strategy and portfolio get the different values 3, 8 and 4, and price and stop price
// differ as well, so swapped arguments would show. Fields without an argument keep their defaults,
// such as id -1.
TEST(Order, FourteenArgumentConstructor) {
  COrder o(3, 8, "rb1705", "SHFE", 4, '1', '0', '1', 3500.5, 2, '2', "open short", 3490, 99.0);
  EXPECT_EQ(o.m_nProviderId, 3);
  EXPECT_EQ(o.m_nStrategyID, 8);
  EXPECT_EQ(o.m_strInstrumentID, "rb1705");
  EXPECT_EQ(o.m_strExchangeID, "SHFE");
  EXPECT_EQ(o.m_nPortfolioId, 4);
  EXPECT_EQ(o.m_nSide, '1');
  EXPECT_EQ(o.m_nOpenClose, '0');
  EXPECT_EQ(o.m_nHedgeFlag, '1');
  EXPECT_EQ(o.m_dPrice, 3500.5);
  EXPECT_EQ(o.m_nQty, 2);
  EXPECT_EQ(o.m_nOrderPriceType, '2');
  EXPECT_EQ(o.m_strDirection, "open short");
  EXPECT_EQ(o.m_dStopPx, 3490);
  // These two are not arguments; they stay at the defaults of a plain order.
  EXPECT_EQ(o.m_nVolumeCondition, '1');
  EXPECT_EQ(o.m_nTimeInForce, '3');
  EXPECT_EQ(o.m_nID, -1);
  EXPECT_EQ(o.m_dAvgPrice, 0);
}

// The submit status can change the answer that the status gives. Status '5' is canceled with
// submit '3' but rejected with submit '5', and status '3' becomes final once submit '6' marks it
// rejected. The answers are not exclusive: {1, '4'} is pending, final and rejected at once.
// Rejected does not imply final either, as {0, 'p'} shows.
TEST(Order, StatusPredicates) {
  // status, submit status -> pending, traded, no trade, final, rejected, canceled
  struct Case {
    int status, submit;
    bool pending, traded, noTrade, final_, rejected, canceled;
  } cases[] = {
      {0, 0, false, false, false, false, false, false},
      {1, 0, true, false, true, false, false, false},
      {2, 0, true, false, false, false, false, false},
      {1, '4', true, false, true, true, true, false},
      {'0', '3', false, true, false, true, false, false},
      {'1', '3', false, false, true, false, false, false},
      {'2', '3', false, false, true, true, false, false},
      {'3', '3', false, false, true, false, false, false},
      {'4', '3', false, false, true, true, false, false},
      {'5', '3', false, false, false, true, false, true},
      {'5', '5', false, false, false, true, true, false},
      {'a', 0, false, false, true, false, false, false},
      {'b', 0, false, false, true, false, false, false},
      {'c', 0, false, true, false, true, false, false},
      {'3', '6', false, false, true, true, true, false},
      {0, 'p', false, false, false, false, true, false},
      {'3', 'n', false, false, true, false, false, false},
  };
  for (const Case& c : cases) {
    COrder o = Order(c.status, c.submit);
    SCOPED_TRACE(testing::Message() << c.status << "/" << c.submit);
    EXPECT_EQ(o.IsPending(), c.pending);
    EXPECT_EQ(o.IsTraded(), c.traded);
    EXPECT_EQ(o.IsNoTrade(), c.noTrade);
    EXPECT_EQ(o.IsFinal(), c.final_);
    EXPECT_EQ(o.IsRejected(), c.rejected);
    EXPECT_EQ(o.IsCanceled(), c.canceled);
  }
}

TEST(Order, SideAndOffset) {
  COrder o;
  o.m_nSide = '0';
  EXPECT_TRUE(o.IsBuy());
  o.m_nSide = '1';
  EXPECT_FALSE(o.IsBuy());
  // The comma expression sets the flag and then asks. Both the unset value 0 and '/' count as not
  // closing.
  for (int flag : {int{'/'}, int{'0'}, 0})
    EXPECT_FALSE((o.m_nOpenClose = flag, o.IsClose())) << flag;
  for (int flag : {'1', '2', '3', '4'}) EXPECT_TRUE((o.m_nOpenClose = flag, o.IsClose())) << flag;
}

TEST(Order, ResetCopyIdsAndReject) {
  COrder src;
  src.m_nID = 11;
  src.m_InstrumentId = 12;
  src.m_nEntrustID = 13;
  src.m_nStrategyID = 14;
  src.m_nPortfolioId = 15;
  src.m_nProviderId = 16;
  src.m_nSessionId = 17;
  src.m_strInstrumentID = "IF1705";
  COrder o;
  o.m_nProviderId = 2;
  o.m_nSessionId = 3;
  o.m_nFrontId = 4;
  o.m_strInstrumentID = "rb1705";
  // The five ids are taken over, while provider, session, front and instrument code stay. Session
  // and front are part of the key, so copying them would change this order's identity.
  o.CopyIDFrom(src);
  EXPECT_EQ(o.m_nID, 11);
  EXPECT_EQ(o.m_InstrumentId, 12);
  EXPECT_EQ(o.m_nEntrustID, 13);
  EXPECT_EQ(o.m_nStrategyID, 14);
  EXPECT_EQ(o.m_nPortfolioId, 15);
  EXPECT_EQ(o.m_nProviderId, 2);
  EXPECT_EQ(o.m_nSessionId, 3);
  EXPECT_EQ(o.m_nFrontId, 4);
  EXPECT_EQ(o.m_strInstrumentID, "rb1705");

  o.m_nStatus = '5';
  o.m_nSubmitStatus = '1';
  o.m_nActionType = 7;
  // Status, submit status and action type return to 0. The rejection below depends on this,
  // because it is accepted without an assertion from that state.
  o.Reset();
  EXPECT_EQ(o.m_nStatus, 0);
  EXPECT_EQ(o.m_nSubmitStatus, 0);
  EXPECT_EQ(o.m_nActionType, 0);

  wincompat::AssertRecorder rec;
  o.SetOrderRejected();
  EXPECT_EQ(o.m_nSubmitStatus, 'p');
  EXPECT_EQ(rec.count(), 0u);
  COrder sent = Order(1, 'n');
  // With status 1 and submit 'n' the call raises one assertion and leaves the submit status as it
  // was.
  sent.SetOrderRejected();
  EXPECT_EQ(sent.m_nSubmitStatus, 'n');
  ASSERT_EQ(rec.count(), 1u);
  EXPECT_EQ(rec.entries()[0].condition, "false");
  EXPECT_NE(rec.entries()[0].file.find("Order.cpp"), std::string::npos);
}

// Equality covers instrument code, open/close, side, hedge flag and status. Price, quantity and id
// are ignored, so two orders at 3500 and 3600 still count as equal.
TEST(Order, Equals) {
  COrder a(1, 1, "rb1705", "SHFE", 1, '0', '0', '1', 3500, 1, '2', "", 0, 0);
  COrder b = a;
  b.m_dPrice = 3600;
  b.m_nQty = 9;
  b.m_nID = 44;
  EXPECT_TRUE(a.Equals(&b));
  EXPECT_FALSE(a.Equals(nullptr));
  // Each pass changes one field of a fresh copy, so a failure names the field that was not
  // compared.
  for (int field = 0; field < 5; ++field) {
    COrder c = a;
    switch (field) {
      case 0: c.m_strInstrumentID = "rb1710"; break;
      case 1: c.m_nOpenClose = '1'; break;
      case 2: c.m_nSide = '1'; break;
      case 3: c.m_nHedgeFlag = '3'; break;
      case 4: c.m_nStatus = 1; break;
    }
    EXPECT_FALSE(a.Equals(&c)) << field;
  }
  COrder empty;
  // A default order has an empty instrument code and does not even equal itself.
  EXPECT_FALSE(empty.Equals(&empty));
}

// The price is written with six significant digits, so 0.1234567 becomes 0.123457 and 1234567
// turns into 1.23457e+06. Open/close and side values of 0 leave their labels without text.
TEST(Order, ToString) {
  struct Case {
    double price;
    int openClose, side;
    const char* text;
  } cases[] = {
      {3500, '0', '0', "合约:rb1705,编号:12,价格:3500,数量:3,开平:开仓,买卖:买"},
      {3500.25, '3', '1', "合约:rb1705,编号:12,价格:3500.25,数量:3,开平:平今,买卖:卖"},
      {0.1234567, '/', '1', "合约:rb1705,编号:12,价格:0.123457,数量:3,开平:自动开平,买卖:卖"},
      {1234567.0, 0, 0, "合约:rb1705,编号:12,价格:1.23457e+06,数量:3,开平:,买卖:"},
  };
  for (const Case& c : cases) {
    COrder o;
    o.m_strInstrumentID = "rb1705";
    o.m_nID = 12;
    o.m_nQty = 3;
    o.m_dPrice = c.price;
    o.m_nOpenClose = c.openClose;
    o.m_nSide = c.side;
    EXPECT_EQ(o.ToString(), c.text);
  }
}

TEST(Order, LongCodeAndUnsupportedParts) {
  COrder o;
  o.m_strInstrumentID = "rb1705";
  o.m_strExchangeID = "SHFE";
  EXPECT_EQ(o.GetLongCode().GetLongCode(), "SHFErb1705");
  wincompat::AssertRecorder rec;
  // The cast selects the constructor that takes a message. It raises an assertion and leaves the
  // id at its default.
  COrder fromMessage(static_cast<Zelv::Dealcore::CExcutionMessage*>(nullptr));
  EXPECT_TRUE(rec.saw("false"));
  EXPECT_EQ(fromMessage.m_nID, -1);
  // Emptying the recorder keeps the assertion above from being mistaken for one raised by the next
  // call.
  rec.clear();
  o.ProcessExecutionReport(nullptr);
  EXPECT_TRUE(rec.saw("pReport != NULL"));
  o.ProcessExecutionCommond(nullptr);
  // Neither call with a null pointer changes the fields that make up the key.
  EXPECT_EQ(o.GetKey(), "-1-1");
}

// Both orders are held by value, so changing a copy of the pair leaves the original pair as it
// was.
TEST(Order, ReplaceOrderHoldsCopies) {
  CReplaceOrder r;
  r.m_oldOrder.m_nID = 1;
  r.m_newOrder.m_nID = 2;
  r.m_newOrder.m_strInstrumentID = "rb1705";
  CReplaceOrder copy(r);
  copy.m_oldOrder.m_nID = 10;
  copy.m_newOrder.m_strInstrumentID = "cu1705";
  EXPECT_EQ(r.m_oldOrder.m_nID, 1);
  EXPECT_EQ(r.m_newOrder.m_strInstrumentID, "rb1705");
  CReplaceOrder assigned;
  assigned = r;
  EXPECT_EQ(assigned.m_newOrder.m_nID, 2);
  EXPECT_EQ(CReplaceOrder().m_oldOrder.m_nID, -1);
}

}  // namespace
