// The core's range checks throw a CInvalidArgException*: whether a call
// threw one (the exception is deleted; another kind is not caught as one).
#pragma once
#include <functional>

#include "mfc/afxobj.h"

inline bool ThrowsInvalidArg(const std::function<void()>& f) {
  try {
    f();
  } catch (CException* e) {
    bool ok = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
    e->Delete();
    return ok;
  }
  return false;
}
