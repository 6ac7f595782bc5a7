// The market-data provider class of a simulated feed. It fixes only its
// place among the providers: connecting and subscribing stay abstract, so a
// simulated feed derives from it and supplies them.
#pragma once
#include "Dealcore/provider/Provider.h"

namespace Zelv::Tickhall {

class CSimuMarketDataClient : public Dealcore::CMarketDataProvider {
 public:
  // A market-data provider (kind 1) of the client type; as the most derived
  // class it would also draw a new provider id.
  explicit CSimuMarketDataClient(int clientType);
  // The copy keeps the source's provider id.
  CSimuMarketDataClient(const CSimuMarketDataClient& other);
  CSimuMarketDataClient& operator=(const CSimuMarketDataClient& other);
  ~CSimuMarketDataClient() override;
};

}  // namespace Zelv::Tickhall
