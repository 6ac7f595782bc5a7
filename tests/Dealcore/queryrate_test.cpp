// zelv-sanitize: asan tsan
#include "Dealcore/basedata/QueryRate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Dealcore/provider/Provider.h"

using Zelv::Dealcore::CDataApi;
using Zelv::Dealcore::CQueryCommissionRate;
using Zelv::Dealcore::CQueryCommissionRateItem;
using Zelv::Dealcore::CQueryMarginRate;
using Zelv::Dealcore::CQueryMarginRateItem;
using Codes = std::vector<std::string>;

namespace {

// A data API that records the queries its queues send.
class RecordingApi : public CDataApi {
 public:
  RecordingApi() : CDataApi(2) {}
  int QueryMarginRate(CQueryMarginRateItem* pItem) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_margin.emplace_back(std::string(pItem->m_szInstrumentId, ::strnlen(pItem->m_szInstrumentId, 40)),
                          pItem->m_nHedgeFlag);
    return -1;  // a failed send: the item is gone all the same
  }
  int QueryCommissionRate(CQueryCommissionRateItem* pItem) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_commission.emplace_back(pItem->m_szInstrumentId, ::strnlen(pItem->m_szInstrumentId, 40));
    return 0;
  }
  // Sends everything pending; the codes in the order sent.
  Codes DrainCommission() {
    while (GetQueryCommissionRate()->QueryNext()) {
    }
    std::lock_guard<std::mutex> lock(m_lock);
    return std::exchange(m_commission, {});
  }
  std::vector<std::pair<std::string, int>> DrainMargin() {
    while (GetQueryMarginRate()->QueryNext()) {
    }
    std::lock_guard<std::mutex> lock(m_lock);
    return std::exchange(m_margin, {});
  }

  std::mutex m_lock;
  std::vector<std::pair<std::string, int>> m_margin;
  Codes m_commission;
};

bool AddCommission(RecordingApi& api, const std::string& code) {
  CQueryCommissionRateItem item(code);
  return api.GetQueryCommissionRate()->AddItem(item);
}

void DelCommission(RecordingApi& api, const std::string& code) {
  CQueryCommissionRateItem item(code);
  api.GetQueryCommissionRate()->DelItem(item);
}

TEST(QueryRate, CommissionOnePendingQueryPerProduct) {
  RecordingApi api;
  struct Case {
    const char* code;
    bool added;
  } cases[] = {{"rb1705", true}, {"rb1710", false}, {"ag1706", true}, {"a1705", true},
               {"al1705", true}, {"SR709", true},  {"SR801", false}, {"a1709", false}};
  for (const Case& c : cases) EXPECT_EQ(AddCommission(api, c.code), c.added) << c.code;
  // Sent in code order, not in the order added.
  EXPECT_EQ(api.DrainCommission(), (Codes{"SR709", "a1705", "ag1706", "al1705", "rb1705"}));
  EXPECT_FALSE(api.GetQueryCommissionRate()->QueryNext());
  // Once sent, the product may be queued again.
  EXPECT_TRUE(AddCommission(api, "rb1710"));
}

TEST(QueryRate, StockCodesAreEachTheirOwnProduct) {
  RecordingApi api;
  EXPECT_TRUE(AddCommission(api, "600000"));
  EXPECT_TRUE(AddCommission(api, "000001"));
  EXPECT_FALSE(AddCommission(api, "600000"));
  DelCommission(api, "600000");
  EXPECT_EQ(api.DrainCommission(), (Codes{"000001"}));
}

TEST(QueryRate, CommissionDeleteByCodeOrByProduct) {
  struct Case {
    const char* name;
    Codes pending;
    const char* deleted;
    Codes left;
  } cases[] = {
      {"the item itself", {"rb1705", "ag1706"}, "rb1705", {"ag1706"}},
      {"the product", {"rb1705", "ag1706"}, "rb", {"ag1706"}},
      {"a product that is a prefix of others", {"a1705", "ag1706", "al1705"}, "a", {"ag1706", "al1705"}},
      {"prefix of no product", {"ag1706", "al1705"}, "a", {"ag1706", "al1705"}},
      {"a code prefix is not a product", {"rb1705"}, "rb17", {"rb1705"}},
      {"unknown code", {"rb1705"}, "cu1705", {"rb1705"}},
      {"empty code", {"rb1705", "ag1706"}, "", {"ag1706", "rb1705"}},
  };
  for (const Case& c : cases) {
    RecordingApi api;
    for (const std::string& code : c.pending) ASSERT_TRUE(AddCommission(api, code)) << c.name;
    DelCommission(api, c.deleted);
    EXPECT_EQ(api.DrainCommission(), c.left) << c.name;
  }
}

TEST(QueryRate, MarginSameCodeWithAnotherHedgeFlag) {
  RecordingApi api;
  CQueryMarginRate* q = api.GetQueryMarginRate();
  CQueryMarginRateItem plain("rb1705", '1'), hedge("rb1705", '3'), other("ag1706", '1');
  EXPECT_TRUE(q->AddItem(plain));
  EXPECT_TRUE(q->AddItem(hedge));  // the same item: nothing changes, still true
  EXPECT_TRUE(q->AddItem(other));
  q->DelItem(hedge);  // the pending one has flag '1': nothing removed
  auto sent = api.DrainMargin();
  EXPECT_EQ(sent, (std::vector<std::pair<std::string, int>>{{"ag1706", '1'}, {"rb1705", '1'}}));

  EXPECT_TRUE(q->AddItem(plain));
  EXPECT_TRUE(q->AddItem(other));
  q->DelItem(plain);
  q->DelItem(plain);
  EXPECT_EQ(api.DrainMargin(), (std::vector<std::pair<std::string, int>>{{"ag1706", '1'}}));
  EXPECT_FALSE(q->QueryNext());
}

// Codes put first are sent before the others, each once; a code put first
// that is not pending adds nothing, and its item added later goes first.
TEST(QueryRate, CodesPutFirstAreSentFirstEachOnce) {
  RecordingApi api;
  CQueryMarginRate* margin = api.GetQueryMarginRate();
  for (const char* code : {"rb1705", "ag1706", "cu1705", "zn1705"}) {
    CQueryMarginRateItem item(code, '1');
    margin->AddItem(item);
  }
  margin->PutFirst("zn1705");
  margin->PutFirst("cu1705");
  margin->PutFirst("ni1705");  // not pending
  CQueryMarginRateItem cached("cu1705", '1');
  margin->DelItem(cached);  // answered by the rate cache
  EXPECT_TRUE(margin->QueryNext(true));
  EXPECT_FALSE(margin->QueryNext(true)) << "only zn1705 was first";
  CQueryMarginRateItem later("ni1705", '1'), other("al1705", '1');
  margin->AddItem(other);
  margin->AddItem(later);
  using Sent = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(api.DrainMargin(), (Sent{{"zn1705", '1'}, {"ni1705", '1'}, {"ag1706", '1'}, {"al1705", '1'},
                                     {"rb1705", '1'}}));

  // Commission: by product ("a" first is not "ag").
  for (const char* code : {"rb1705", "ag1706", "a1705", "SR709"}) ASSERT_TRUE(AddCommission(api, code));
  api.GetQueryCommissionRate()->PutFirst("rb1710");
  api.GetQueryCommissionRate()->PutFirst("a1709");
  EXPECT_TRUE(api.GetQueryCommissionRate()->QueryNext(true));
  EXPECT_TRUE(api.GetQueryCommissionRate()->QueryNext(true));
  EXPECT_FALSE(api.GetQueryCommissionRate()->QueryNext(true));
  EXPECT_EQ(api.DrainCommission(), (Codes{"a1705", "rb1705", "SR709", "ag1706"}));
  // Cleared: nothing is first any more.
  api.GetQueryCommissionRate()->Clear();
  for (const char* code : {"rb1705", "SR709"}) ASSERT_TRUE(AddCommission(api, code));
  EXPECT_FALSE(api.GetQueryCommissionRate()->QueryNext(true));
  EXPECT_EQ(api.DrainCommission(), (Codes{"SR709", "rb1705"}));
}

// Codes put next (a fill or a working order before the rate) are sent
// before every other, the latest first, each once: one put next again moves
// to the front, one not pending is skipped until its item comes, one
// answered meanwhile is skipped; then the codes put first, then the rest.
TEST(QueryRate, CodesPutNextGoBeforeEveryOtherTheLatestFirst) {
  RecordingApi api;
  CQueryMarginRate* margin = api.GetQueryMarginRate();
  for (const char* code : {"rb1705", "ag1706", "cu1705", "zn1705", "ni1705", "sn1705"}) {
    CQueryMarginRateItem item(code, '1');
    margin->AddItem(item);
  }
  EXPECT_FALSE(margin->QueryPutNext()) << "nothing put next yet";
  margin->PutFirst("ag1706");
  margin->PutNext("zn1705");
  margin->PutNext("sn1705");
  margin->PutNext("cu1705");
  margin->PutNext("zn1705");  // again: in front now
  margin->PutNext("al1705");  // not pending yet
  CQueryMarginRateItem answered("sn1705", '1'), later("al1705", '1');
  margin->DelItem(answered);
  margin->AddItem(later);
  using Sent = std::vector<std::pair<std::string, int>>;
  EXPECT_TRUE(margin->QueryPutNext());
  EXPECT_TRUE(margin->QueryPutNext());
  EXPECT_TRUE(margin->QueryPutNext());
  EXPECT_FALSE(margin->QueryPutNext()) << "each code put next is sent once";
  EXPECT_EQ(api.DrainMargin(), (Sent{{"al1705", '1'}, {"zn1705", '1'}, {"cu1705", '1'}, {"ag1706", '1'},
                                     {"ni1705", '1'}, {"rb1705", '1'}}));

  // Commission: by product, the latest product first.
  for (const char* code : {"rb1705", "ag1706", "a1705", "SR709"}) ASSERT_TRUE(AddCommission(api, code));
  CQueryCommissionRate* commission = api.GetQueryCommissionRate();
  commission->PutNext("a1709");
  commission->PutNext("rb1710");
  EXPECT_TRUE(commission->QueryPutNext());
  EXPECT_TRUE(commission->QueryPutNext());
  EXPECT_FALSE(commission->QueryPutNext());
  EXPECT_EQ(api.DrainCommission(), (Codes{"rb1705", "a1705", "SR709", "ag1706"}));
  // Cleared: nothing is put next any more.
  commission->PutNext("SR801");
  commission->Clear();
  ASSERT_TRUE(AddCommission(api, "SR709"));
  EXPECT_FALSE(commission->QueryPutNext());
}

TEST(QueryRate, ClearDropsEverything) {
  RecordingApi api;
  CQueryMarginRateItem m("rb1705", '1');
  api.GetQueryMarginRate()->AddItem(m);
  AddCommission(api, "rb1705");
  api.GetQueryMarginRate()->Clear();
  api.GetQueryCommissionRate()->Clear();
  EXPECT_TRUE(api.DrainMargin().empty());
  EXPECT_TRUE(api.DrainCommission().empty());
  EXPECT_TRUE(AddCommission(api, "rb1710"));
}

TEST(QueryRate, LongCodesAreCutToThirtyNineBytes) {
  RecordingApi api;
  const std::string longCode(50, 'x');
  CQueryMarginRateItem m(longCode, '1');
  EXPECT_EQ(m.m_szInstrumentId[39], '\0');
  EXPECT_EQ(std::string(m.m_szInstrumentId), std::string(39, 'x'));
  api.GetQueryMarginRate()->AddItem(m);
  auto sent = api.DrainMargin();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, std::string(39, 'x'));

  // An item written without a terminator is read within its 40 bytes.
  CQueryCommissionRateItem raw;
  std::memset(raw.m_szInstrumentId, 'y', sizeof raw.m_szInstrumentId);
  EXPECT_TRUE(api.GetQueryCommissionRate()->AddItem(raw));
  EXPECT_EQ(api.DrainCommission(), (Codes{std::string(40, 'y')}));
}

TEST(QueryRate, QueueWithoutOwnerDropsItems) {
  CQueryMarginRate q(nullptr);
  CQueryMarginRateItem m("rb1705", '1');
  q.AddItem(m);
  EXPECT_TRUE(q.QueryNext());
  EXPECT_FALSE(q.QueryNext());
}

TEST(QueryRate, ConcurrentAddAndDeleteDuringQueryNext) {
  RecordingApi api;
  constexpr int kProducts = 60;
  auto code = [](int i) {
    std::string product;
    for (int n = i; ; n /= 26) {
      product += static_cast<char>('a' + n % 26);
      if (n < 26) break;
    }
    return product + "17" + std::to_string(10 + i % 3);
  };
  std::atomic<bool> stop{false};
  std::atomic<int> sends{0};
  std::thread adder([&] {
    for (int round = 0; round < 20; ++round) {
      for (int i = 0; i < kProducts; ++i) {
        AddCommission(api, code(i));
        CQueryMarginRateItem m(code(i), '1');
        api.GetQueryMarginRate()->AddItem(m);
      }
    }
  });
  std::thread deleter([&] {
    for (int round = 0; round < 20; ++round) {
      for (int i = 0; i < kProducts; i += 2) {
        DelCommission(api, code(i));
        CQueryMarginRateItem m(code(i), '1');
        api.GetQueryMarginRate()->DelItem(m);
      }
    }
  });
  std::thread sender([&] {
    while (!stop.load()) {
      if (api.GetQueryCommissionRate()->QueryNext()) sends.fetch_add(1);
      if (api.GetQueryMarginRate()->QueryNext()) sends.fetch_add(1);
      std::this_thread::yield();
    }
  });
  adder.join();
  deleter.join();
  stop.store(true);
  sender.join();
  std::set<std::string> known;
  for (int i = 0; i < kProducts; ++i) known.insert(code(i));
  Codes commission = api.DrainCommission();
  auto margin = api.DrainMargin();
  EXPECT_GT(sends.load() + static_cast<int>(commission.size() + margin.size()), 0);
  // Every query sent carries a code that was added, whole.
  for (const std::string& c : commission) EXPECT_EQ(known.count(c), 1u) << c;
  for (const auto& [c, flag] : margin) {
    EXPECT_EQ(known.count(c), 1u) << c;
    EXPECT_EQ(flag, '1');
  }
  // Afterwards the queues work as before and hold nothing.
  EXPECT_FALSE(api.GetQueryCommissionRate()->QueryNext());
  EXPECT_FALSE(api.GetQueryMarginRate()->QueryNext());
  EXPECT_TRUE(AddCommission(api, code(1)));
  EXPECT_FALSE(AddCommission(api, code(1)));
}

}  // namespace
