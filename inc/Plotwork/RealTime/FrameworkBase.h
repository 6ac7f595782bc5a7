// The root that lower layers hold a framework pointer as.
#pragma once

namespace Zelv::Dealcore {

class CFrameworkBase {
 public:
  CFrameworkBase();
  CFrameworkBase(const CFrameworkBase& other);
  CFrameworkBase& operator=(const CFrameworkBase& other);
  virtual ~CFrameworkBase();
};

}  // namespace Zelv::Dealcore
