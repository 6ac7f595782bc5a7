// zelv-sanitize: asan
#include "Dealcore/basedata/Account.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using Zelv::Dealcore::CAccountData;
using Zelv::Dealcore::CBroker;
using Zelv::Dealcore::CConnectionInfo;
using Zelv::Dealcore::COrderFrozen;
using Zelv::Dealcore::CTotalFrozen;
using Zelv::Dealcore::CTradingAccount;

namespace {

// Builds a platform 2 login with both extras, a broker and one front of each kind filled in, so
// that a field lost in copying shows up. SetUser's third argument lands in m_strExtra1.
CConnectionInfo Login(const char* user, const char* password, const char* brokerId) {
  CConnectionInfo c(2);
  c.SetUser(user, password, "extra-1");
  c.SetBrokerInfo(brokerId, "N");
  c.m_strExtra2 = "second";
  c.m_strExtra3 = "product";
  c.AddTradeFront("tcp://127.0.0.1:41205");
  c.AddQuoteFront("tcp://127.0.0.1:41213");
  c.m_nSyncConnect = 1;
  return c;
}

// SetPlatformType and SetBrokerInfo write through to the broker object that the constructor
// created. The connection holds no broker id of its own that the test could read apart from
// GetBrokerID.
TEST(ConnectionInfo, ConstructionAndSetters) {
  CConnectionInfo c(3);
  ASSERT_NE(c.m_pBroker, nullptr);
  EXPECT_EQ(c.m_pBroker->m_nPlatformType, 3);
  EXPECT_TRUE(c.m_strUserID.empty() && c.m_strPassword.empty() && c.m_strExtra1.empty());
  EXPECT_EQ(c.m_nSyncConnect, 0);
  EXPECT_EQ(c.m_nDisconnected, 0);
  c.SetUser("123456", "pw", "x");
  EXPECT_EQ(c.m_strUserID, "123456");
  EXPECT_EQ(c.m_strPassword, "pw");
  EXPECT_EQ(c.m_strExtra1, "x");
  c.SetPlatformType(5);
  EXPECT_EQ(c.m_pBroker->m_nPlatformType, 5);
  c.SetBrokerInfo("9999", "");
  EXPECT_EQ(c.GetBrokerID(), "9999");
}

// Copying and assigning both give the target a broker of its own with equal contents. The
// disconnected flag describes one connection and is left out of both.
TEST(ConnectionInfo, CopiesCloneTheBroker) {
  CConnectionInfo source = Login("123456", "secret", "9999");
  source.m_nDisconnected = 1;
  CConnectionInfo copy(source);
  EXPECT_NE(copy.m_pBroker, source.m_pBroker);
  EXPECT_EQ(copy.m_pBroker->m_strBrokerID, "9999");
  EXPECT_EQ(copy.m_pBroker->m_vecTradeFront, source.m_pBroker->m_vecTradeFront);
  EXPECT_EQ(copy.m_strPassword, "secret");
  EXPECT_EQ(copy.m_strExtra3, "product");
  EXPECT_EQ(copy.m_nSyncConnect, 1);
  // The source has 1 here, so 0 shows that a copy starts with a fresh flag.
  EXPECT_EQ(copy.m_nDisconnected, 0);
  // Changed after the copy was made: a shared broker would pass the new id on to the copy.
  source.m_pBroker->m_strBrokerID = "changed";
  EXPECT_EQ(copy.GetBrokerID(), "9999");

  CConnectionInfo assigned(1);
  // Set to 1 while the right-hand side holds 0, so the check after the assignment can tell a kept
  // flag from a copied one.
  assigned.m_nDisconnected = 1;
  CBroker* old = assigned.m_pBroker;
  assigned = copy;
  EXPECT_NE(assigned.m_pBroker, copy.m_pBroker);
  EXPECT_NE(assigned.m_pBroker, nullptr);
  EXPECT_EQ(assigned.m_pBroker->m_nPlatformType, 2);
  EXPECT_EQ(assigned.m_nDisconnected, 1);  // not taken over
  (void)old;

  // Assigning through a reference makes this a self-assignment. The broker must stay the same
  // object: releasing it before cloning would mean reading from freed memory.
  CConnectionInfo& self = assigned;
  CBroker* before = assigned.m_pBroker;
  assigned = self;
  EXPECT_EQ(assigned.m_pBroker, before);
  EXPECT_EQ(assigned.GetBrokerID(), "9999");
  EXPECT_EQ(assigned.m_strUserID, "123456");
}

// Two logins are equal when user, m_strExtra2, broker id and platform agree. Password,
// m_strExtra1, broker name and fronts may differ. Each case alters a new copy of the same login,
// so no change carries over to the next case.
TEST(ConnectionInfo, Equality) {
  CConnectionInfo a = Login("123456", "one", "9999");
  struct Case {
    const char* name;
    void (*change)(CConnectionInfo&);
    bool equal;
  } cases[] = {
      {"same", [](CConnectionInfo&) {}, true},
      {"password", [](CConnectionInfo& c) { c.m_strPassword = "two"; }, true},
      {"extra 1", [](CConnectionInfo& c) { c.m_strExtra1 = "other"; }, true},
      {"broker name and fronts",
       [](CConnectionInfo& c) {
         c.m_pBroker->m_strBrokerName = "M";
         c.AddTradeFront("tcp://10.0.0.1:1");
       },
       true},
      {"user", [](CConnectionInfo& c) { c.m_strUserID = "654321"; }, false},
      {"extra 2", [](CConnectionInfo& c) { c.m_strExtra2 = "third"; }, false},
      {"broker id", [](CConnectionInfo& c) { c.SetBrokerInfo("8888", "N"); }, false},
      {"platform", [](CConnectionInfo& c) { c.SetPlatformType(3); }, false},
  };
  for (const Case& c : cases) {
    CConnectionInfo b(a);
    c.change(b);
    EXPECT_EQ(a == b, c.equal) << c.name;
  }
}

// The text is the broker name, the broker id in parentheses, then the user. An empty name simply
// leaves the front blank, and the password does not appear.
TEST(ConnectionInfo, TextAndAccountType) {
  CConnectionInfo c = Login("123456", "do-not-show", "9999");
  EXPECT_EQ(c.GetConnectionInfo(), "N(9999)-123456");
  c.SetBrokerInfo("9999", "");
  EXPECT_EQ(c.GetConnectionInfo(), "(9999)-123456");
  struct Case {
    int platform, type;
  } cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 0}, {5, 0}, {0, -1}, {6, -1}, {11, -1}};
  for (const Case& t : cases) {
    CConnectionInfo info(t.platform);
    EXPECT_EQ(info.GetAccountType(), t.type) << t.platform;
  }
}

TEST(AccountData, DefaultsAndPointerSizedAdapterWord) {
  CAccountData a;
  EXPECT_EQ(a.m_nProviderId, -1);
  EXPECT_EQ(a.m_nClientType, 0);
  EXPECT_EQ(a.m_nApiData, 0);
  EXPECT_EQ(a.m_pConnectionInfo, nullptr);
  // The word carries a pointer cast to an integer, as below, so a narrower type would cut the
  // address off.
  static_assert(sizeof(a.m_nApiData) == sizeof(void*));
  CConnectionInfo info(2);
  int adapter = 0;
  a.m_nApiData = reinterpret_cast<std::intptr_t>(&adapter);
  a.m_pConnectionInfo = &info;
  a.m_arrExchangeTime[4] = "09:00:01";
  CAccountData copy(a);
  EXPECT_EQ(reinterpret_cast<int*>(copy.m_nApiData), &adapter);
  EXPECT_EQ(copy.m_pConnectionInfo, &info);  // lent, shared by the copy
  EXPECT_EQ(copy.m_arrExchangeTime[4], "09:00:01");
}

// Runs Calc on complete sets of inputs and checks all six results. The last three rows cover the
// risk ratio, which is 0 when the balance is zero or negative, or when the division overflows:
// 1e10 / 1e-300 is beyond the range of a double.
TEST(TradingAccount, DerivedFunds) {
  struct Case {
    const char* name;
    // In the second row static equity is 50000 - 1000 credit - 2000 earlier mortgage + 500
    // mortgage = 47500. Balance is 50000 - 10 commission + 50 premium = 50040. The options close
    // profit of 200 shows in closeProfit but not in the balance.
    double preBalance, deposit, withdraw, futuresCloseProfit, optionsCloseProfit, commission, premium,
        positionProfit, useMargin, frozenCash, frozenPremium, preCredit, preMortgage, mortgage, optionsValue;
    // Still in the second row, dynamic equity is 47500 - 10 + 50 + 100 position profit + 40
    // options value = 47680. Available is that less 5000 margin, 30 frozen premium and the 40
    // options value: 42610. Risk is a percentage of the balance: 5000 / 50040 * 100, about 9.99.
    double balance, staticEquity, dynamicEquity, available, closeProfit, risk;
  } cases[] = {
      {"example", 100000, 5000, 2000, 1500, 0, 300, 0, -800, 20000, 1000, 0, 0, 0, 0, 0,  //
       104200, 103000, 103400, 82400, 1500, 19.193857965451055},
      {"credit, mortgage and options", 50000, 0, 0, 0, 200, 10, 50, 100, 5000, 0, 30, 1000, 2000, 500, 40,  //
       50040, 47500, 47680, 42610, 200, 9.992006394884093},
      {"zero balance", 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0,  //
       0, 0, 0, -100, 0, 0},
      {"negative balance", 100, 0, 0, -500, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0,  //
       -400, 100, -400, -500, -500, 0},
      // The quotient would be no number: no risk either.
      {"a balance too small to divide by", 1e-300, 0, 0, 0, 0, 0, 0, 0, 1e10, 0, 0, 0, 0, 0, 0,  //
       1e-300, 1e-300, 1e-300, -1e10, 0, 0},
  };
  for (const Case& c : cases) {
    CTradingAccount t;
    t.m_dPreBalance = c.preBalance;
    t.m_dDeposit = c.deposit;
    t.m_dWithdraw = c.withdraw;
    t.m_dFuturesCloseProfit = c.futuresCloseProfit;
    t.m_dOptionsCloseProfit = c.optionsCloseProfit;
    t.m_dUseCommission = c.commission;
    t.m_dPremium = c.premium;
    t.m_dPositionProfit = c.positionProfit;
    t.m_dUseMargin = c.useMargin;
    t.m_dFrozenCash = c.frozenCash;
    t.m_dFrozenPremium = c.frozenPremium;
    t.m_dPreCredit = c.preCredit;
    t.m_dPreMortgage = c.preMortgage;
    t.m_dMortgage = c.mortgage;
    t.m_dOptionsMarketValue = c.optionsValue;
    t.m_dFrozenMargin = 777;       // never part of the available funds
    t.m_dFrozenCommission = 333;
    t.Calc();
    EXPECT_DOUBLE_EQ(t.m_dBalance, c.balance) << c.name;
    EXPECT_DOUBLE_EQ(t.m_dStaticEquity, c.staticEquity) << c.name;
    EXPECT_DOUBLE_EQ(t.m_dDynamicEquity, c.dynamicEquity) << c.name;
    EXPECT_DOUBLE_EQ(t.m_dAvailable, c.available) << c.name;
    EXPECT_DOUBLE_EQ(t.m_dCloseProfit, c.closeProfit) << c.name;
    EXPECT_DOUBLE_EQ(t.m_dRisk, c.risk) << c.name;
  }
}

TEST(TradingAccount, SingleCalculationsUseTheStoredValues) {
  CTradingAccount t;
  t.m_dPreBalance = 1000;
  t.m_dUseMargin = 100;
  // Dynamic equity and available funds read the stored static equity, the
  // risk the stored balance: nothing is computed behind the caller's back.
  EXPECT_EQ(t.CalcDynamicEquity(), 0);
  // The stored balance is still 0, and the result is 0 rather than a division by zero.
  EXPECT_EQ(t.CalcRisk(), 0);
  EXPECT_EQ(t.CalcStaticEquity(), 1000);
  // The static equity stored by the line above, 1000, less the margin of 100. Calling this first
  // would have worked from 0.
  EXPECT_EQ(t.CalcAvailable(), 900);
  EXPECT_EQ(t.CalcBalance(), 1000);
  // Now that CalcBalance has stored 1000, the same call gives 100 / 1000 * 100 = 10.
  EXPECT_EQ(t.CalcRisk(), 10);
}

TEST(TradingAccount, InitAndText) {
  CTradingAccount t;
  t.m_nProviderId = 4;
  t.m_dPreBalance = 100000;
  t.m_dDeposit = 5000;
  t.m_dWithdraw = 2000;
  t.m_dFuturesCloseProfit = 1500;
  t.m_dUseCommission = 300;
  // The third decimal tests the rounding in the text: -800.126 prints as -800.13, and the dynamic
  // equity 103399.874 as 103399.87.
  t.m_dPositionProfit = -800.126;
  t.m_dUseMargin = 20000;
  t.Calc();
  EXPECT_EQ(t.ToString(), "期初权益:103000.00,动态权益:103399.87,持仓盈亏:-800.13,平仓盈亏:1500.00,占用保证金:20000.00");
  CTradingAccount copy(t);
  EXPECT_EQ(copy.m_dRisk, t.m_dRisk);
  // Init clears inputs as well as results, and puts the provider back to -1, not 0.
  t.Init();
  EXPECT_EQ(t.m_nProviderId, -1);
  EXPECT_EQ(t.m_dBalance, 0);
  EXPECT_EQ(t.m_dRisk, 0);
  EXPECT_EQ(t.m_dPreBalance, 0);
  EXPECT_EQ(t.m_dAvailable, 0);
}

// Both frozen records start with provider 0, unlike the account, whose empty value is -1.
TEST(Frozen, Defaults) {
  COrderFrozen o;
  EXPECT_EQ(o.m_nProviderId, 0);
  EXPECT_EQ(o.m_nOrderId, 0);
  CTotalFrozen t;
  t.m_dUsePremium = 3;
  CTotalFrozen c(t);
  EXPECT_EQ(c.m_dUsePremium, 3);
  EXPECT_EQ(c.m_nProviderId, 0);
}

}  // namespace
