// zelv-sanitize: asan
#include "Dealcore/basedata/Exchange.h"

#include <gtest/gtest.h>

#include <string>

#include "wincompat/Clock.h"

using Zelv::Dealcore::CEntrust;
using Zelv::Dealcore::CErrorMsg;
using Zelv::Dealcore::CExchange;
using Zelv::Dealcore::CExchangeStatus;
using Zelv::Dealcore::CSettlementInfo;
using Zelv::Dealcore::CTradingMaxVolume;
using Zelv::Dealcore::CTradingParam;

namespace {

// Both ids start at -1, and the text shows only the code and the name, so an exchange prints the
// same before its ids are filled in.
TEST(Exchange, DefaultsAndText) {
  CExchange e;
  EXPECT_EQ(e.m_nID, -1);
  EXPECT_EQ(e.m_nProviderId, -1);
  e.m_strExchangeID = "SHFE";
  e.m_strExchangeName = "上海期货交易所";
  EXPECT_EQ(e.ToString(), "市场:SHFE,名称:上海期货交易所");
  CExchange c(e);
  EXPECT_EQ(c.ToString(), e.ToString());
}

// A status counts only when it differs from '7' and its enter time is above zero. Either one alone
// is not enough: '7' at 93000 fails, and so does '2' at 0 or -5.
TEST(Exchange, HaveStatus) {
  struct Case {
    int status, enterTime;
    bool have;
  } cases[] = {{'7', 0, false}, {'2', 0, false}, {'7', 93000, false}, {'2', 93000, true}, {'0', 1, true},
               {'2', -5, false}};
  for (const Case& c : cases) {
    CExchangeStatus s;
    s.m_nStatus = c.status;
    s.m_nEnterTime = c.enterTime;
    EXPECT_EQ(s.HaveStatus(), c.have) << c.status << " " << c.enterTime;
  }
  CExchangeStatus d;
  EXPECT_EQ(d.m_nStatus, '7');
  EXPECT_EQ(d.m_nExchangeIndex, -1);
  EXPECT_FALSE(d.HaveStatus());
}

// The code is matched without case but as a whole, so a trailing blank misses.
// CDisplayNameTable::Find, by contrast, is case sensitive, though both number shfe 0, cffex 3 and
// simex 7.
TEST(Exchange, ExchangeIndex) {
  struct Case {
    const char* code;
    int index;
  } cases[] = {{"shfe", 0}, {"DCE", 1}, {"CzCe", 2}, {"CFFEX", 3}, {"INE", 4}, {"SSE", 5},
               {"SZE", 6},  {"simex", 7}, {"SGE", -1}, {"", -1},   {"shfe ", -1}};
  for (const Case& c : cases) {
    // Each case needs a fresh object, because a found index is kept and would answer for the next
    // code as well.
    CExchangeStatus s;
    s.m_strExchangeId = c.code;
    EXPECT_EQ(s.GetExchangeIndex(), c.index) << c.code;
    EXPECT_EQ(s.m_nExchangeIndex, c.index) << c.code;  // a miss caches nothing (-1 stays)
  }
  // After a hit the index no longer follows m_strExchangeId: it stays 3 when the id changes to
  // DCE. Only a miss is searched again, as the retry below shows.
  CExchangeStatus cached;
  cached.m_strExchangeId = "CFFEX";
  EXPECT_EQ(cached.GetExchangeIndex(), 3);
  cached.m_strExchangeId = "DCE";
  EXPECT_EQ(cached.GetExchangeIndex(), 3);
  CExchangeStatus retry;
  retry.m_strExchangeId = "SGE";
  EXPECT_EQ(retry.GetExchangeIndex(), -1);
  retry.m_strExchangeId = "dce";
  EXPECT_EQ(retry.GetExchangeIndex(), 1);
}

TEST(Exchange, ErrorMessageCarriesItsConstructionTime) {
  wincompat::FakeClock clock;
  // The fake clock must be in place before the message is built, since the constructor reads the
  // time.
  wincompat::ScopedClock scoped(&clock);
  clock.SetSeconds(1493740800);
  CErrorMsg e;
  EXPECT_EQ(e.m_time, 1493740800);
  EXPECT_EQ(e.m_nType, 2);
  EXPECT_EQ(e.m_nProviderId, 0);
  EXPECT_EQ(e.m_nApiType, 0);
  // The clock moves on by 100 seconds so that a copy which took a new time, instead of the
  // source's, would show.
  clock.SetSeconds(1493740900);
  CErrorMsg copy(e);
  EXPECT_EQ(copy.m_time, 1493740800);
}

// An unset provider id is -1 in these records but 0 in CErrorMsg, so one test for "unset" does not
// fit both.
TEST(Exchange, SmallRecordDefaults) {
  CSettlementInfo s;
  EXPECT_EQ(s.m_nProviderId, -1);
  EXPECT_EQ(s.m_nSequence, 0);
  CTradingParam p;
  EXPECT_EQ(p.m_nProviderId, -1);
  EXPECT_EQ(p.m_nAvailIncludeCloseProfit, 0);
  CTradingMaxVolume m;
  EXPECT_EQ(m.m_nProviderId, -1);
  EXPECT_EQ(m.m_nMaxVolume, 0);
  CEntrust e;
  e.m_lstOrder.emplace_back();
  e.m_lstOrder.back().m_nQty = 3;
  CEntrust copy(e);
  // The size check has to stop the test, because front() on an empty list is undefined.
  ASSERT_EQ(copy.m_lstOrder.size(), 1u);
  EXPECT_EQ(copy.m_lstOrder.front().m_nQty, 3);
}

}  // namespace
