// The root of the records of the trading day.
#pragma once

namespace Zelv::Dealcore {

class CDataObject {
 public:
  CDataObject() = default;
  CDataObject(const CDataObject&) {}
  CDataObject& operator=(const CDataObject&) { return *this; }
  virtual ~CDataObject();

  // Runs the (virtual) destructor in place without freeing the storage: for a
  // record built inside a buffer that another owner frees.
  void DeleteSelf() { this->~CDataObject(); }
};

}  // namespace Zelv::Dealcore
