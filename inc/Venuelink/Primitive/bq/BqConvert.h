// The proxy's converter: the proxy speaks the CTP records, so its converter
// is the CTP one.
#pragma once
#include "Venuelink/Primitive/ctp/CtpConvert.h"

namespace Zelv::Venuelink {

class CBqConvert : public CCtpConvert {
 public:
  CBqConvert() = default;
  ~CBqConvert() override;
};

}  // namespace Zelv::Venuelink
