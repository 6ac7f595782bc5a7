// zelv-sanitize: asan
#include "Dealcore/basedata/SubscribeInstrument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dealcore/basedata/Instrument.h"
#include "wincompat/AssertRecorder.h"

using Zelv::Dealcore::CInstrument;
using Zelv::Dealcore::CInstrumentLongCode;
using Zelv::Dealcore::CSubscribeInstrument;
using Codes = std::vector<std::string>;

namespace {

// Checks how a subscription set stores, merges, removes and lists instrument codes grouped by
// exchange. Instrument and the braced long codes build the inputs, each test feeds them in through
// a constructor or AddSubscribe, and LongCodes reads the result back as one list, so a single
// comparison covers content and order. The tests share no state, as each set is local to its test.
CInstrument Instrument(const char* symbol, const char* exchange) {
  CInstrument i;
  i.m_strSymbol = symbol;
  i.m_strExchangeID = exchange;
  return i;
}

std::vector<std::string> LongCodes(const CSubscribeInstrument& s) {
  std::vector<CInstrumentLongCode> codes;
  s.GetSubscribeLongCode(codes);
  std::vector<std::string> out;
  for (auto& c : codes) out.push_back(c.GetLongCode());
  return out;
}

TEST(SubscribeInstrument, AddingKeepsOneEntryPerCodeAndExchange) {
  CSubscribeInstrument s;
  CInstrument rb = Instrument("rb1705", "SHFE");
  CInstrument noExchange = Instrument("m1705", "");
  s.AddSubscribe(&rb);
  s.AddSubscribe(&rb);
  s.AddSubscribe(&noExchange);
  // The cast picks the CInstrument overload; a bare nullptr would fit the CSubscribeInstrument
  // pointer overload equally well and not compile.
  s.AddSubscribe(static_cast<CInstrument*>(nullptr));
  s.AddSubscribe(CInstrumentLongCode("", "DCE"));
  s.AddSubscribe(CInstrumentLongCode("IF1706", "CFFEX"));
  s.AddSubscribe(CInstrumentLongCode("rb1705", "OTHER"));
  // Seven adds leave three entries: the repeated rb1705 on SHFE, the code without an exchange, the
  // null pointer and the empty code add nothing, while rb1705 under OTHER counts separately.
  EXPECT_EQ(s.GetCount(), 3);
  EXPECT_TRUE(s.Contains("rb1705", "SHFE"));
  EXPECT_TRUE(s.Contains("rb1705", "OTHER"));
  EXPECT_FALSE(s.Contains("rb1705", "DCE"));
  EXPECT_FALSE(s.Contains("rb1705", ""));
  EXPECT_FALSE(s.Contains("", "SHFE"));
  EXPECT_FALSE(s.Contains("m1705", ""));
  // Exchanges in byte order, codes in the order added.
  EXPECT_EQ(LongCodes(s), (Codes{"CFFEXIF1706", "OTHERrb1705", "SHFErb1705"}));
  Codes ids;
  s.GetSubscribe(ids);
  // GetSubscribe drops the exchange, so rb1705 appears twice, once from OTHER and once from SHFE.
  EXPECT_EQ(ids, (Codes{"IF1706", "rb1705", "rb1705"}));
}

TEST(SubscribeInstrument, VectorConstructorsAppendWithoutDuplicateCheck) {
  wincompat::AssertRecorder asserts;
  std::vector<CInstrumentLongCode> codes = {{"rb1705", "SHFE"}, {"rb1705", "SHFE"}, {"m1705", ""}, {"ag1706", "SHFE"}};
  CSubscribeInstrument s(codes);
  EXPECT_EQ(asserts.count(), 1u);
  EXPECT_TRUE(asserts.saw("false"));
  EXPECT_EQ(s.GetCount(), 3);
  // Of the four inputs only m1705, which has no exchange, is missing here.
  EXPECT_EQ(LongCodes(s), (Codes{"SHFErb1705", "SHFErb1705", "SHFEag1706"}));

  CInstrument a = Instrument("a1705", "DCE"), b = Instrument("a1705", "DCE");
  std::vector<CInstrument*> list = {&a, nullptr, &b};
  CSubscribeInstrument t(list);
  // The null pointer is skipped; a and b are separate objects with equal codes, and both count.
  EXPECT_EQ(t.GetCount(), 2);

  CSubscribeInstrument::SubscribeMap map = {{"DCE", {"m1705", "m1709"}}};
  CSubscribeInstrument u(map);
  EXPECT_EQ(LongCodes(u), (Codes{"DCEm1705", "DCEm1709"}));
}

TEST(SubscribeInstrument, MergeAndSubtract) {
  CSubscribeInstrument a;
  a.AddSubscribe(CInstrumentLongCode("rb1705", "SHFE"));
  a.AddSubscribe(CInstrumentLongCode("m1705", "DCE"));
  CSubscribeInstrument b;
  b.AddSubscribe(CInstrumentLongCode("m1705", "DCE"));
  b.AddSubscribe(CInstrumentLongCode("i1709", "DCE"));
  b.AddSubscribe(CInstrumentLongCode("IF1706", "CFFEX"));

  CSubscribeInstrument merged(a);
  merged.AddSubscribe(&b);
  // The argument is the set itself, so the map being read is also the one being added to; the list
  // below must still show each code once.
  merged.AddSubscribe(&merged);
  merged.AddSubscribe(static_cast<CSubscribeInstrument*>(nullptr));
  EXPECT_EQ(LongCodes(merged), (Codes{"CFFEXIF1706", "DCEm1705", "DCEi1709", "SHFErb1705"}));

  CSubscribeInstrument::SubscribeMap target = {{"DCE", {"i1709", "j1709"}}};
  a.AddToSubscribe(target);
  // Only the missing m1705 is appended, after the codes already in the target; SHFE gets a new
  // list.
  EXPECT_EQ(target["DCE"], (Codes{"i1709", "j1709", "m1705"}));
  EXPECT_EQ(target["SHFE"], (Codes{"rb1705"}));

  // Removing b's codes: DCE's list empties and stays in the map.
  merged.UnSubscribe(&b);
  merged.UnSubscribe(nullptr);
  EXPECT_EQ(LongCodes(merged), (Codes{"SHFErb1705"}));
  EXPECT_EQ(merged.GetCount(), 1);
  EXPECT_EQ(merged.m_mapSubscribe.count("DCE"), 1u);
  EXPECT_TRUE(merged.m_mapSubscribe["DCE"].empty());

  CSubscribeInstrument self(a);
  // The lists being walked are the ones being erased from. Both codes copied from a, m1705 and
  // rb1705, must go.
  self.UnSubscribe(&self);
  EXPECT_EQ(self.GetCount(), 0);
}

TEST(SubscribeInstrument, Remove) {
  std::vector<CInstrumentLongCode> twice = {{"rb1705", "SHFE"}, {"rb1705", "SHFE"}, {"ag1706", "SHFE"}};
  CSubscribeInstrument s(twice);
  struct Case {
    CInstrumentLongCode code;
    bool removed;
    int count;
  } cases[] = {
      {{"rb1705", "SHFE"}, true, 2},  // the first of the two
      {{"rb1705", "DCE"}, false, 2},
      {{"", "SHFE"}, false, 2},
      {{"cu1705", "SHFE"}, false, 2},
      {{"rb1705", "SHFE"}, true, 1},
      {{"rb1705", "SHFE"}, false, 1},
  };
  // The cases run in order on one set, so each count builds on the removals before it: the third
  // request for rb1705 on SHFE finds nothing left.
  for (const Case& c : cases) {
    EXPECT_EQ(s.Remove(c.code), c.removed) << c.code.GetLongCode();
    EXPECT_EQ(s.GetCount(), c.count) << c.code.GetLongCode();
  }
  EXPECT_EQ(LongCodes(s), (Codes{"SHFEag1706"}));
}

TEST(SubscribeInstrument, SinglePairComesFirstAndIsCopied) {
  CSubscribeInstrument s;
  s.AddSubscribe(CInstrumentLongCode("rb1705", "SHFE"));
  s.m_strInstrumentID = "au1706";
  s.m_strExchangeID = "SHFE";
  CSubscribeInstrument copy;
  copy = s;
  // The single pair is left out of GetCount, although both listings include it.
  EXPECT_EQ(copy.GetCount(), 1);
  EXPECT_EQ(LongCodes(copy), (Codes{"SHFEau1706", "SHFErb1705"}));
  Codes ids;
  // This entry must be gone afterwards: GetSubscribe replaces the vector's contents instead of
  // appending.
  ids.push_back("stale");
  copy.GetSubscribe(ids);
  EXPECT_EQ(ids, (Codes{"au1706", "rb1705"}));
}

}  // namespace
