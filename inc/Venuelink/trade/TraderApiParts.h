// What the broker adapters do alike with a broker's trader API object: its
// start (callbacks, fronts, topics) and its release. The object's and the
// callbacks' classes are the broker's own.
#pragma once
#include <string>
#include <vector>

namespace Zelv::Venuelink {

// Registers the callbacks and every front, and subscribes both topics with
// `resume`; Init is the caller's (after its result queue is in place).
template <class Api, class Spi, class Resume>
void StartTraderApi(Api* api, Spi* spi, const std::vector<std::string>& fronts, Resume resume) {
  api->RegisterSpi(spi);
  for (const std::string& front : fronts) {
    std::string address = front;
    api->RegisterFront(address.data());
  }
  api->SubscribePublicTopic(resume);
  api->SubscribePrivateTopic(resume);
}

// Releases the API object (no callback runs after it), then the callbacks.
template <class Api, class Spi>
void ReleaseTraderApi(Api*& api, Spi*& spi) {
  if (api) {
    api->RegisterSpi(nullptr);
    api->Release();
    api = nullptr;
  }
  delete spi;
  spi = nullptr;
}

}  // namespace Zelv::Venuelink
