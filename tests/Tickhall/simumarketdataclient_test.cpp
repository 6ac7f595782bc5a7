// zelv-sanitize: asan
#include "Tickhall/SimuMarketDataClient.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "Dealcore/basedata/Codes.h"

using Zelv::Dealcore::CConnectionInfo;
using Zelv::Dealcore::CConnectionProvider;
using Zelv::Dealcore::CInstrument;
using Zelv::Dealcore::CInstrumentLongCode;
using Zelv::Dealcore::CMarketDataProvider;
using Zelv::Dealcore::CSubscribeInstrument;
using Zelv::Tickhall::CSimuMarketDataClient;

namespace {

// A simulated feed: the class leaves connecting and subscribing to it.
class Feed : public CSimuMarketDataClient {
 public:
  // Naming CConnectionProvider here compiles only because it is a virtual base: the most derived
  // class constructs it, and the initializer CSimuMarketDataClient has for it is skipped when a
  // Feed is built.
  explicit Feed(int clientType) : CConnectionProvider(clientType), CSimuMarketDataClient(clientType) {}
  // The virtual base must be copied by name. Left out, it would not be copied from o, and the copy
  // could not be relied on to keep o's provider id.
  Feed(const Feed& o) : CConnectionProvider(o), CSimuMarketDataClient(o) {}
  Feed& operator=(const Feed&) = default;
  // These empty overrides only make the class concrete, so that the test can create objects of it.
  int Connect(CConnectionInfo*) override { return 0; }
  void DisConnect() override {}
  void Subscribe(CSubscribeInstrument*) override {}
  void Subscribe(CInstrumentLongCode&) override {}
  void Subscribe(CInstrument*) override {}
  void UnSubscribe(std::vector<std::string>&) override {}
  void UnSubscribe(std::string) override {}
};

static_assert(std::is_abstract_v<CSimuMarketDataClient>, "connecting and subscribing stay abstract");
static_assert(std::is_base_of_v<CMarketDataProvider, CSimuMarketDataClient>);

TEST(SimuMarketDataClient, IsAMarketDataProviderWithOneNewId) {
  // The counter may already have moved in this process, so the expected ids are relative to a
  // peeked value.
  const int next = CConnectionProvider::PeekNextProviderId();
  Feed a(Zelv::Dealcore::ctCtp);
  EXPECT_EQ(a.GetProviderId(), next);
  EXPECT_EQ(CConnectionProvider::PeekNextProviderId(), next + 1);
  EXPECT_EQ(a.m_nKind, Zelv::Dealcore::pkMarketDataProvider);
  EXPECT_EQ(a.m_nClientType, Zelv::Dealcore::ctCtp);
  EXPECT_TRUE(a.IsConnectionProvider());

  Feed copy(a);  // keeps the id, draws none
  EXPECT_EQ(copy.GetProviderId(), next);
  EXPECT_EQ(CConnectionProvider::PeekNextProviderId(), next + 1);

  // With next at 5, a and copy hold 5 and b draws 6; the assignment then gives b the id 5 too.
  Feed b(Zelv::Dealcore::ctFemas);
  EXPECT_EQ(b.GetProviderId(), next + 1);
  b = a;
  EXPECT_EQ(b.GetProviderId(), next);
  EXPECT_EQ(b.m_nClientType, Zelv::Dealcore::ctCtp);
  EXPECT_EQ(b.m_nKind, Zelv::Dealcore::pkMarketDataProvider);
}

}  // namespace
