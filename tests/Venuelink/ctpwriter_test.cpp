// zelv-sanitize: asan tsan
// The CTP record writer's own rules (records straight into the writer, no
// broker): which records give no message, the defaults of an absent
// trading-parameter record, buy-only commission columns, the order
// reference read from the login.
#include <gtest/gtest.h>

#include <cstring>

#include "CtpKit.h"
#include "Venuelink/Primitive/ctp/CtpTradeApi.h"
#include "wincompat/AssertRecorder.h"

using namespace ctptest;
using namespace Zelv::Dealcore;

namespace {

// Feeds hand-filled CTP structs to the database helper and checks two results of a write: the
// message handed back and the rows left under provider 4. SetUp ties the API object to its
// connection info before the first write, then stores a login and one instrument, rb2510, which
// the later records name by contract or by product. The order reference test leaves the helper
// aside and reads the API object's counter.
class CtpWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    api.m_nProviderId = 4;
    info.SetUser("u1", "p", "");
    info.SetBrokerInfo("9999", "b");
    api.m_pConnectionInfo = &info;
    helper = CCtpDataBaseHelper::Of(fresh.db);
    ASSERT_NE(nullptr, helper);
    CThostFtdcRspUserLoginField login{};
    std::strcpy(login.TradingDay, "20250610");
    std::strcpy(login.UserID, "u1");
    Keep(helper->WriteLogin(&api, &login));
    CThostFtdcInstrumentField inst{};
    std::strcpy(inst.InstrumentID, "rb2510");
    std::strcpy(inst.ExchangeID, "SHFE");
    std::strcpy(inst.ProductID, "rb");
    inst.ProductClass = '1';
    inst.VolumeMultiple = 10;
    Keep(helper->WriteInstrument(&api, &inst, true, true));
  }
  // Takes ownership of the message and deletes it, so a test that needs the content must call the
  // writer directly and delete the message itself.
  bool Keep(CMsg* m) {
    bool had = m != nullptr;
    delete m;
    return had;
  }

  wincompat::AssertRecorder asserts;
  FreshDatabase fresh;
  CConnectionInfo info{ctCtp};
  CCtpTradeApi api;
  CCtpDataBaseHelper* helper = nullptr;
};

TEST_F(CtpWriter, RecordsThatGiveNoMessage) {
  CThostFtdcInvestorPositionDetailField zero{};
  std::strcpy(zero.InstrumentID, "rb2510");
  zero.Direction = '0';
  zero.HedgeFlag = '1';
  EXPECT_FALSE(Keep(helper->WritePositionDetail(&api, &zero, true, true)));  // volume 0: no message

  CThostFtdcOrderField noInstrument{};
  EXPECT_FALSE(Keep(helper->WriteOrder(&api, &noInstrument, true, true)));
  EXPECT_TRUE(fresh.Rows<COrderTable>(4).empty());

  CThostFtdcInstrumentStatusField status{};
  std::strcpy(status.ExchangeID, "SHFE");
  std::strcpy(status.InstrumentID, "rb2510");
  status.InstrumentStatus = '2';
  std::strcpy(status.EnterTime, "09:30:00");
  EXPECT_TRUE(Keep(helper->WriteInstrumentStatus(&api, &status)));
  // The same record a second time changes nothing, so it gives no message and the table still
  // holds one row.
  EXPECT_FALSE(Keep(helper->WriteInstrumentStatus(&api, &status)));  // unchanged
  auto rows = fresh.Rows<CExchangeStatusTable>(4);
  ASSERT_EQ(1u, rows.size());
  // Of the text 09:30:00 the row keeps the number 9, the hour; minutes and seconds are dropped.
  EXPECT_EQ(9, rows[0].m_nEnterTime);

  CThostFtdcRspInfoField ok{};
  EXPECT_FALSE(Keep(helper->WriteError(&api, &ok)));
  EXPECT_FALSE(Keep(helper->WriteTradingAccount(&api, nullptr)));
  // No answer was left open: another thread can attach at once.
  EXPECT_FALSE(helper->IsAnswerOpen(&api, akOrder));
  EXPECT_FALSE(helper->IsAnswerOpen(&api, akPositionDetail));
}

TEST_F(CtpWriter, TradingParametersWithoutRecordAndBuyOnlyCommission) {
  CMsg* m = helper->WriteTradingParams(&api, nullptr);
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(kMsgTradingParams, m->GetType());
  // p points at the message's own data, so m may be deleted only after the last check through p.
  auto* p = reinterpret_cast<CTradingParamTable*>(m->GetData());
  EXPECT_EQ('4', p->m_nMarginPriceType);
  EXPECT_EQ('1', p->m_nAlgorithm);
  EXPECT_EQ("1", p->m_strCurrencyID);
  // The broker id comes from the connection info, as the login record in SetUp leaves its broker
  // field empty.
  EXPECT_EQ("9999", p->m_strBrokerID);
  EXPECT_EQ("u1", p->m_strInvestorID);
  delete m;

  CThostFtdcInstrumentCommissionRateField rate{};
  std::strcpy(rate.InstrumentID, "rb");
  rate.OpenRatioByMoney = 0.0001;
  rate.CloseTodayRatioByVolume = 3;
  EXPECT_TRUE(Keep(helper->WriteCommissionRate(&api, &rate)));
  auto rows = fresh.Rows<CCommissionRateTable>(4);
  ASSERT_EQ(1u, rows.size());
  EXPECT_DOUBLE_EQ(0.0001, rows[0].m_dBuyOpenRatioByMoney);
  EXPECT_DOUBLE_EQ(3, rows[0].m_dBuyCloseTodayRatioByVolume);
  // The record has no side, and its rates go to the buy columns; the sell columns stay 0.
  EXPECT_EQ(0, rows[0].m_dSellOpenRatioByMoney);
  EXPECT_EQ(0, rows[0].m_dSellCloseTodayRatioByVolume);
  CThostFtdcInstrumentCommissionRateField none{};
  std::strcpy(none.InstrumentID, "zz");
  EXPECT_FALSE(Keep(helper->WriteCommissionRate(&api, &none)));  // matches no instrument
}

TEST_F(CtpWriter, OrderReferenceFromTheLogin) {
  struct Case {
    const char* text;
    // Twelve digits are the most that is accepted: 999999999999 is taken, one more gives -1. Empty
    // text counts as 0, and a single letter refuses the whole text.
    long long next;  // -1: orders refused
  } cases[] = {{"100", 100}, {"", 0}, {"999999999999", 999999999999LL}, {"12a", -1}, {"1000000000000", -1}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    char field[16] = {};
    // Copies at most 15 characters into the zeroed field, so the text stays terminated.
    std::strncpy(field, c.text, sizeof field - 1);
    api.SetOrderRefFromLogin(field, sizeof field);
    // The same API object serves every case, so a refused text must overwrite the number accepted
    // before it.
    EXPECT_EQ(c.next, api.m_nOrderRef.load());
  }
}

}  // namespace
