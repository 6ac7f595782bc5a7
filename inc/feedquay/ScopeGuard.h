// Runs a callable when the guard leaves its scope, by a return or by an
// exception, unless the guard was dismissed.
#pragma once
#include <utility>

namespace feedquay {

template <class F>
class ScopeGuard {
 public:
  explicit ScopeGuard(F f) : f_(std::move(f)) {}
  ~ScopeGuard() {
    if (armed_) f_();
  }
  void Dismiss() { armed_ = false; }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

 private:
  F f_;
  bool armed_ = true;
};

}  // namespace feedquay
