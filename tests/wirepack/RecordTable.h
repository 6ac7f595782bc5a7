// Every record with a converter pair, with its members' places and kinds, and
// type-erased entry points to its converters: for tests, benchmarks and the
// fuzz target.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "wirepack/ProxyConvert.h"
#include "wirepack/RecordLayouts.h"

namespace wirepack::testing {

// Expands the layout list into one static table that gives each record's size, its members' places
// and three function pointers to its converters. Thunks turns the void pointers back into the
// record type before calling ProxyConvert, so a caller can loop over Records() without naming a
// type. FindRecord searches the same table and returns a pointer into it.
enum class Kind { kText, kChar, kShort, kInt, kDouble };

struct Member {
  const char* name;
  std::size_t offset;
  Kind kind;
  std::size_t width;  // bytes of the member
  bool utf8;
};

struct RecordInfo {
  const char* name;    // record CThostFtdc<name>Field, message Ctp<name>
  const char* file;    // schema file without ".proto"
  std::size_t size;
  std::vector<Member> members;
  int (*toBuffer)(const void* record, char* buffer, unsigned int& length);
  void (*toStruct)(void* record, const char* data, unsigned int length);
  bool (*tryToStruct)(void* record, const char* data, unsigned int length);
};

// The pointer passed in must address an R; its type is gone by then, so the cast cannot check it.
template <class R>
struct Thunks {
  static int ToBuffer(const void* r, char* b, unsigned int& l) {
    return ProxyConvert::ToBuffer(static_cast<const R*>(r), b, l);
  }
  static void ToStruct(void* r, const char* d, unsigned int l) {
    ProxyConvert::ToStruct(*static_cast<R*>(r), d, l);
  }
  static bool TryToStruct(void* r, const char* d, unsigned int l) {
    return ProxyConvert::TryToStruct(*static_cast<R*>(r), d, l);
  }
};

inline const std::vector<RecordInfo>& Records() {
#define WIREPACK_TEST_MEMBER(R, M, K, W, U) \
  Member{#M, offsetof(R, M), Kind::K, sizeof(R::M), U != 0},
#define WIREPACK_TEST_LAYOUT(Name, File, MEMBERS)                                   \
  RecordInfo{#Name, #File, sizeof(CThostFtdc##Name##Field), {MEMBERS},              \
             &Thunks<CThostFtdc##Name##Field>::ToBuffer,                            \
             &Thunks<CThostFtdc##Name##Field>::ToStruct,                            \
             &Thunks<CThostFtdc##Name##Field>::TryToStruct},
  // Built on the first call and shared afterwards, so references and pointers into it stay good
  // for the rest of a test run.
  static const std::vector<RecordInfo> records = {
      WIREPACK_LAYOUTS(WIREPACK_TEST_LAYOUT, WIREPACK_TEST_MEMBER)};
#undef WIREPACK_TEST_LAYOUT
#undef WIREPACK_TEST_MEMBER
  return records;
}

// Compares the characters, not the pointers; a name without a record gives null.
inline const RecordInfo* FindRecord(const char* name) {
  for (const auto& r : Records()) {
    if (std::string_view(r.name) == name) return &r;
  }
  return nullptr;
}

}  // namespace wirepack::testing
