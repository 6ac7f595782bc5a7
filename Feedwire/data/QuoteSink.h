// What the quote cache and the 20-level pass-through report to: the service
// of the API object, a buffer to inflate blocks into, and the hand-over of
// finished records to the user. The connection implements it; the cache
// knows nothing else of it. Not exported.
#pragma once
#include <cstddef>

#include "Feedwire/QuoteData.h"

class IQuoteSink {
 public:
  // 1000 for realtime futures quotes, 0 for 20-level depth.
  virtual int ServiceCode() const = 0;
  virtual char* DecompressBuffer() = 0;
  virtual std::size_t DecompressCapacity() const = 0;
  // False while no user callback object would take a record.
  virtual bool HasListener() const = 0;
  // Hand a record to the user; false when the user released the API meanwhile.
  virtual bool DeliverFutures(SFuturesQuoteData* q) = 0;
  virtual bool DeliverLevel20(SLevel20QuoteData* q) = 0;

 protected:
  ~IQuoteSink() = default;
};
