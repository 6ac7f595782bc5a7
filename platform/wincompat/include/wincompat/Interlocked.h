// Interlocked counters in the Windows shape (sequentially consistent).
#pragma once
#include <cstdint>

// Increment / decrement answer the new value.
inline std::int32_t InterlockedIncrement(volatile std::int32_t* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline std::int32_t InterlockedDecrement(volatile std::int32_t* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline std::int64_t InterlockedIncrement64(volatile std::int64_t* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline std::int64_t InterlockedDecrement64(volatile std::int64_t* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
// Exchange-add answers the value before the addition.
inline std::int32_t InterlockedExchangeAdd(volatile std::int32_t* p, std::int32_t v) { return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST); }
inline std::int64_t InterlockedExchangeAdd64(volatile std::int64_t* p, std::int64_t v) { return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST); }
// Exchange answers the value before; compare-exchange answers the value before
// and stores `value` only when it equalled `comparand`.
inline std::int32_t InterlockedExchange(volatile std::int32_t* p, std::int32_t v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
inline std::int32_t InterlockedCompareExchange(volatile std::int32_t* p, std::int32_t value, std::int32_t comparand) {
  __atomic_compare_exchange_n(p, &comparand, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
inline std::int64_t InterlockedCompareExchange64(volatile std::int64_t* p, std::int64_t value, std::int64_t comparand) {
  __atomic_compare_exchange_n(p, &comparand, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
