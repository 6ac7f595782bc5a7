// The common root of the broker adapters' callback objects: the adapters own
// their callback object through this base and delete it through it.
#pragma once

namespace Zelv::Venuelink {

class CSpiImplBase {
 public:
  CSpiImplBase() = default;
  CSpiImplBase(const CSpiImplBase&) = delete;
  CSpiImplBase& operator=(const CSpiImplBase&) = delete;
  virtual ~CSpiImplBase();
};

}  // namespace Zelv::Venuelink
