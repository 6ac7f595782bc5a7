// zelv-sanitize: asan tsan
#include "Dealcore/provider/Provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/basedata/QueryRate.h"
#include "Dealcore/provider/DefaultProvider.h"

using namespace Zelv::Dealcore;

namespace {

// Checks how providers are numbered, classified, compared and copied, and who frees their
// calculators, using small concrete providers whose trading calls do nothing. Provider ids come
// from one counter shared by the whole process, so the tests compare with PeekNextProviderId or
// with a neighbouring id and never with a fixed number. Connection state is a plain status field
// that Connect sets here or a test writes directly.
class TestTradeProvider : public CTradeProvider {
 public:
  // CConnectionProvider is a virtual base, so the most derived class has to construct it and names
  // it here beside its direct base.
  explicit TestTradeProvider(int clientType = 2) : CConnectionProvider(clientType), CTradeProvider(clientType) {}
  int Connect(CConnectionInfo* pInfo) override {
    // Only the address is kept, so the information must outlive each use the provider makes of it.
    m_pConnectionInfo = pInfo;
    m_nConnStatus = 4;
    return 0;
  }
  void DisConnect() override { m_nConnStatus = 6; }
  bool Send(CExecutionCommond*) override { return false; }
  bool Replace(COrder*, COrder*, ReplaceOrderMethod*) override { return false; }
  int GetMaxHand(int, bool) override { return 0; }
  bool Request(int, char*) override { return false; }
};

class TestMarketDataProvider : public CMarketDataProvider {
 public:
  TestMarketDataProvider() : CConnectionProvider(2), CMarketDataProvider(2) {}
  int Connect(CConnectionInfo*) override { return 0; }
  void DisConnect() override {}
  // The qualified call runs the base class's own version; without the qualifier the function would
  // call itself without end.
  void Subscribe(CSubscribeInstrument* pSet) override { CMarketDataProvider::Subscribe(pSet); }
  void Subscribe(CInstrumentLongCode&) override {}
  void Subscribe(CInstrument*) override {}
  void UnSubscribe(std::vector<std::string>& ids) override { CMarketDataProvider::UnSubscribe(ids); }
  void UnSubscribe(std::string) override {}
};

// Both roles over one shared connection provider, as a sell-side strategy.
class TestBothProvider : public TestMarketDataProvider, public TestTradeProvider {
 public:
  // This class alone constructs the shared connection base, with 11; what its two bases pass to
  // that base is ignored. The kind is set in the body, after both role constructors have run, so
  // it replaces what they left.
  TestBothProvider() : CConnectionProvider(11) { m_nKind = pkSellSideStrategy; }
  // Both bases define Connect and DisConnect; one version here serves calls made through either.
  int Connect(CConnectionInfo*) override { return 0; }
  void DisConnect() override {}
};

// Adds one to the test's counter when destroyed, which makes deletions visible. The counter must
// outlive the object.
class CountingCommission : public CCommissionProvider {
 public:
  explicit CountingCommission(int* deleted) : CCommissionProvider(2), m_pDeleted(deleted) {}
  ~CountingCommission() override { ++*m_pDeleted; }
  double CalcCommission(CInstrument&, CCommissionRate*, double, double, int) override { return 1; }
  int* m_pDeleted;
};

TEST(Provider, IdsFromOneCounterForEveryConnectionProvider) {
  // Read first, because tests run earlier in the same process may already have taken ids.
  const int first = CConnectionProvider::PeekNextProviderId();
  TestTradeProvider trade;
  CDataApi api(2);  // uses up no provider id
  TestMarketDataProvider md;
  // Two roles but one shared connection base, so it takes a single id.
  TestBothProvider both;
  CDefaultCommissionProvider calculator(2);
  EXPECT_EQ(trade.GetProviderId(), first);
  EXPECT_EQ(md.GetProviderId(), first + 1);
  EXPECT_EQ(both.GetProviderId(), first + 2);
  EXPECT_EQ(api.GetProviderId(), -1);
  EXPECT_EQ(calculator.GetProviderId(), -1);
  EXPECT_EQ(CConnectionProvider::PeekNextProviderId(), first + 3);
  // The trade provider's calculators are not connection providers either.
  EXPECT_EQ(trade.GetCommissionProvider()->GetProviderId(), -1);
}

TEST(Provider, IdsAreUniqueAndGapFreeUnderConcurrentCreation) {
  constexpr int kThreads = 8, kEach = 200;
  // Each thread appends only to its own inner vector and the outer one is never resized, so no
  // lock is needed. The joins come before the ids are read.
  std::vector<std::vector<int>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&ids, t] {
      for (int i = 0; i < kEach; ++i) {
        if (i % 2 == 0) {
          TestTradeProvider p;
          ids[t].push_back(p.GetProviderId());
        } else {
          auto p = std::make_unique<TestMarketDataProvider>();
          ids[t].push_back(p->GetProviderId());
        }
        CDataApi api(2);  // interleaved data APIs take no id
      }
    });
  }
  for (auto& th : threads) th.join();
  std::vector<int> all;
  for (auto& v : ids) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  // Once sorted, the 1600 ids must run from all[0] to all[0] + 1599. A duplicate or a gap breaks
  // the equality at the first place it occurs.
  for (size_t i = 1; i < all.size(); ++i) ASSERT_EQ(all[i], all[0] + static_cast<int>(i));
}

TEST(Provider, DataApiInstancesAreNumberedSeparately) {
  CDataApi a(2), b(3);
  EXPECT_EQ(b.m_nInstance, a.m_nInstance + 1);
  EXPECT_EQ(a.m_nKind, 2);
  EXPECT_EQ(a.m_nApiType, -1);
  EXPECT_EQ(a.GetLogger(), nullptr);
  EXPECT_EQ(a.GetKey(), "");
  ASSERT_NE(a.GetQueryMarginRate(), nullptr);
  ASSERT_NE(a.GetQueryCommissionRate(), nullptr);
  CQueryMarginRateItem item("rb1705", '1');
  EXPECT_EQ(a.QueryMarginRate(&item), 0);
}

TEST(Provider, KindsAndStatus) {
  TestTradeProvider trade(3);
  EXPECT_EQ(trade.m_nKind, 0);
  EXPECT_EQ(trade.m_nClientType, 3);
  EXPECT_TRUE(trade.IsConnectionProvider());
  EXPECT_TRUE(trade.Is2WayProvider());
  // The answers depend on m_nKind, not on the class: the same object stops being a connection
  // provider when its kind changes. In the same way, the provider with both roles below is two-way
  // but does not count as a connection provider.
  trade.m_nKind = pkOneWayTradeProvider;
  EXPECT_FALSE(trade.Is2WayProvider());
  EXPECT_FALSE(trade.IsConnectionProvider());

  TestMarketDataProvider md;
  EXPECT_EQ(md.m_nKind, 1);
  EXPECT_TRUE(md.IsConnectionProvider());
  TestBothProvider both;
  EXPECT_FALSE(both.IsConnectionProvider());
  EXPECT_TRUE(both.Is2WayProvider());

  struct Case {
    int status;
    // IsConnected holds only for status 4, while IsConnect is also true for 3.
    bool connected, connect;
  } cases[] = {{0, false, false}, {1, false, false}, {3, false, true}, {4, true, true}, {6, false, false}};
  for (const Case& c : cases) {
    md.m_nConnStatus = c.status;
    EXPECT_EQ(md.GetConnStatus(), c.status);
    EXPECT_EQ(md.IsConnected(), c.connected) << c.status;
    EXPECT_EQ(md.IsConnect(), c.connect) << c.status;
  }
  // fetch_add returns the value before the increment, so the first request number is 0.
  EXPECT_EQ(md.m_nRequestId.fetch_add(1), 0);
  EXPECT_EQ(md.m_nRequestId.fetch_add(1), 1);

  std::vector<CPosition> positions;
  EXPECT_FALSE(trade.GetPosition(positions));
  std::vector<CInstrumentLongCode> codes;
  EXPECT_FALSE(trade.GetAllInstrument(codes));
}

TEST(Provider, EqualityWithConnectionInfo) {
  TestTradeProvider p;
  CConnectionInfo info(2);
  info.SetUser("123456", "pw", "");
  info.SetBrokerInfo("9999", "N");
  EXPECT_FALSE(p == info);  // no connection information yet
  CConnectionInfo mine(info);
  // A different password does not break equality, while a different broker, tried last, does.
  mine.m_strPassword = "other";
  // The provider does not own this object. mine is destroyed before p, so the provider's
  // destructor must not touch it.
  p.Connect(&mine);
  EXPECT_EQ(p.GetConnectionInfo(), &mine);
  EXPECT_TRUE(p == info);
  info.SetBrokerInfo("8888", "N");
  EXPECT_FALSE(p == info);
}

TEST(Provider, CopiesKeepTheirSourceId) {
  TestMarketDataProvider source;
  source.m_nConnStatus = 4;
  source.m_nRequestId = 17;
  // Taken after the source is built, to show that copy construction uses up no id.
  const int next = CConnectionProvider::PeekNextProviderId();
  TestMarketDataProvider copy(source);
  EXPECT_EQ(copy.GetProviderId(), source.GetProviderId());
  EXPECT_EQ(copy.GetConnStatus(), 4);
  EXPECT_EQ(copy.m_nRequestId.load(), 17);
  EXPECT_EQ(CConnectionProvider::PeekNextProviderId(), next);
  // Takes a new id when constructed, which the assignment then overwrites with the source's. Two
  // providers can therefore share an id.
  TestMarketDataProvider other;
  other = source;
  EXPECT_EQ(other.GetProviderId(), source.GetProviderId());
  CDefaultSlippageProvider slip(2);
  slip.SetSlippage(2.5);
  CDefaultSlippageProvider slipCopy(slip);
  EXPECT_EQ(slipCopy.GetSlippage(), 2.5);
}

TEST(Provider, SettingCalculatorsTakesOwnership) {
  // Declared outside the block so that the provider's destructor can still count its last
  // deletion.
  int deleted = 0;
  {
    TestTradeProvider p;
    EXPECT_NE(p.GetCommissionProvider(), nullptr);
    EXPECT_NE(p.GetSlippageProvider(), nullptr);
    EXPECT_NE(p.GetMarginProvider(), nullptr);
    auto* first = new CountingCommission(&deleted);
    p.SetCommissionProvider(first);
    EXPECT_EQ(p.GetCommissionProvider(), first);
    p.SetCommissionProvider(first);  // the one already held: unchanged, not freed
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(p.GetCommissionProvider(), first);
    p.SetCommissionProvider(new CountingCommission(&deleted));
    EXPECT_EQ(deleted, 1);
    // Null is allowed: it frees the calculator held and leaves none, so callers of
    // GetCommissionProvider can get null.
    p.SetCommissionProvider(nullptr);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(p.GetCommissionProvider(), nullptr);
    p.SetCommissionProvider(new CountingCommission(&deleted));

    CSlippageProvider* slip = p.GetSlippageProvider();
    p.SetSlippageProvider(slip);
    EXPECT_EQ(p.GetSlippageProvider(), slip);
    EXPECT_EQ(p.GetSlippageProvider()->m_nKind, 8);  // still alive
    // The provider deletes what it is given, so a calculator must come from new and have no other
    // owner.
    p.SetSlippageProvider(new CDefaultSlippageProvider(2));
  }
  EXPECT_EQ(deleted, 3);  // the destructor freed the last one
}

}  // namespace
