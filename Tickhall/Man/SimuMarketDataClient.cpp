#include "Tickhall/SimuMarketDataClient.h"

namespace Zelv::Tickhall {

// The virtual base is built here only when this is the most derived class.
CSimuMarketDataClient::CSimuMarketDataClient(int clientType)
    : Dealcore::CConnectionProvider(clientType), Dealcore::CMarketDataProvider(clientType) {}

CSimuMarketDataClient::CSimuMarketDataClient(const CSimuMarketDataClient& other)
    : Dealcore::CConnectionProvider(other), Dealcore::CMarketDataProvider(other) {}

CSimuMarketDataClient& CSimuMarketDataClient::operator=(const CSimuMarketDataClient& other) {
  Dealcore::CMarketDataProvider::operator=(other);
  return *this;
}

CSimuMarketDataClient::~CSimuMarketDataClient() = default;

}  // namespace Zelv::Tickhall
