// zelv-sanitize: asan tsan
#include <cstring>

#include "FeedwireFixture.h"

using namespace fwtest;
using namespace quotekit;

namespace {
std::string Z(const std::vector<std::string>& records) {
  std::string raw;
  for (auto& r : records) raw += r;
  return Compress(raw);
}
// Words 1..12 with a recognisable price in word 2.
std::vector<std::uint32_t> Words(std::uint32_t price) { return {7, price, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}; }
// The delta from image a to image b: the index of b, the other bits flipped.
std::string Xor(const std::string& a, const std::string& b) {
  std::string d(a.size(), '\0');
  for (size_t i = 0; i < a.size(); ++i) d[i] = static_cast<char>(a[i] ^ b[i]);
  d[0] = b[0];
  d[1] = b[1];
  return d;
}
}  // namespace

class QuotesTest : public FeedwireTest {
 protected:
  FuturesSpi spi_;
  CFuturesFeedwire* api_ = nullptr;
  static constexpr std::uint16_t kSentinel = 999;

  void SetUp() override {
    api_ = Start<CFuturesFeedwire>(spi_);
    server_.Send(CodeTable(1, {{1, 2, "cu2501", "copper"}, {2, 0, "ag2502", "silver"}, {kSentinel, 0, "s", "s"}}) +
                 RefTable(1, {{1, 0, 1.5f, 2.5f}, {2, 0, 3.0f, 4.0f}, {kSentinel, 0, 0, 0}}));
  }
  void TearDown() override { api_->Release(); }

  // Sends the bytes followed by a full record of the sentinel instrument
  // (as a delta, so that no snapshot starts), and waits for the sentinel.
  std::vector<SFuturesQuoteData> Quotes(const std::string& bytes) {
    spi_.quotes.clear();
    server_.Send(bytes + DataPush(1, {Z({Record(kSentinel, {})})}));
    EXPECT_TRUE(Pump([&] {
      return !spi_.quotes.empty() && std::strcmp(spi_.quotes.back().InstrumentID, "s") == 0;
    }));
    auto q = spi_.quotes;
    if (!q.empty()) q.pop_back();
    return q;
  }
  static std::vector<float> Prices(const std::vector<SFuturesQuoteData>& q) {
    std::vector<float> p;
    for (auto& x : q) p.push_back(x.Price2);
    return p;
  }
};

TEST_F(QuotesTest, FullRecordBecomesAQuote) {
  const auto q = Quotes(DataPush(0, {Z({Record(1, {42, 123456, 2000, 3000, 55, 66, 7000, 88, 9000, 1010, 1111,
                                                    0xFFFFFFFFu})})}));
  ASSERT_EQ(q.size(), 1u);
  const SFuturesQuoteData& d = q[0];
  EXPECT_EQ(d.Word1, 42);
  EXPECT_STREQ(d.InstrumentID, "cu2501");
  EXPECT_STREQ(d.InstrumentText, "copper");
  EXPECT_FLOAT_EQ(d.RefValue1, 1.5f);
  EXPECT_FLOAT_EQ(d.RefValue2, 2.5f);
  EXPECT_FLOAT_EQ(d.Price2, 1234.56f);  // price class 2: divisor 100
  EXPECT_FLOAT_EQ(d.Price3, 20.0f);
  EXPECT_FLOAT_EQ(d.Price4, 30.0f);
  EXPECT_FLOAT_EQ(d.Value5, 55.0f);
  EXPECT_FLOAT_EQ(d.Value6, 66.0f);
  EXPECT_FLOAT_EQ(d.Price7, 70.0f);
  EXPECT_FLOAT_EQ(d.Value8, 88.0f);
  EXPECT_FLOAT_EQ(d.Price9, 90.0f);
  EXPECT_FLOAT_EQ(d.Value10, 1010.0f);
  EXPECT_FLOAT_EQ(d.Value11, 1111.0f);
  EXPECT_FLOAT_EQ(d.Price12, 4294967295.0f / 100.0f);  // unsigned, never -1
}

TEST_F(QuotesTest, PriceClassesDivide) {
  struct Case {
    std::uint16_t price_class;
    std::uint32_t word;
    float price;
  } cases[] = {{0, 123456, 123456.0f}, {1, 123456, 12345.6f}, {3, 123456, 123.456f}, {4, 123456, 12.3456f},
               {0, 0xFFFFFFFFu, 4294967295.0f}};
  std::uint32_t stamp = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.price_class);
    ++stamp;  // a new stamp reloads the table with the class under test
    const auto q = Quotes(CodeTable(stamp, {{1, c.price_class, "cu", "c"}, {kSentinel, 0, "s", "s"}}) +
                          DataPush(0, {Z({Record(1, Words(c.word))})}));
    ASSERT_EQ(q.size(), 1u);
    EXPECT_FLOAT_EQ(q[0].Price2, c.price);
  }
}

TEST_F(QuotesTest, DeltasFlipTheStoredImage) {
  const std::string base = Record(1, Words(100000));
  const std::string next = Record(1, {8, 100500, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0});
  const auto q = Quotes(DataPush(0, {Z({base})}) + DataPush(1, {Z({Xor(base, next), Record(1, {})})}));
  // The second delta is all zero but its index: the image stays.
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(Prices(q), (std::vector<float>{1000.0f, 1005.0f, 1005.0f}));
  EXPECT_EQ(q[1].Word1, 8);
  EXPECT_FLOAT_EQ(q[1].Price12, 0.0f);
  // A delta for an index never filled yields the delta's own words.
  const auto fresh = Quotes(DataPush(1, {Z({Record(2, Words(777))})}));
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_FLOAT_EQ(fresh[0].Price2, 777.0f);
}

TEST_F(QuotesTest, ASnapshotInSeveralBlocksKeepsAllItsInstruments) {
  const std::string cu = Record(1, Words(100000)), ag = Record(2, Words(5000));
  const std::string cu2 = Record(1, Words(100100)), ag2 = Record(2, Words(5010));
  struct Case {
    const char* name;
    std::string snapshot;  // cu and ag in separate blocks
  } cases[] = {
      {"two blocks of one message", DataPush(0, {Z({cu}), Z({ag})})},
      {"two messages", DataPush(0, {Z({cu})}) + DataPush(0, {Z({ag})})},
      {"a damaged block between", DataPush(0, {Z({cu}), "garbage", Z({ag})})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A delta block first, so that the snapshot starts afresh.
    Quotes(DataPush(1, {Z({Record(1, {}), Record(2, {})})}));
    Quotes(c.snapshot);
    const auto q = Quotes(DataPush(1, {Z({Xor(cu, cu2), Xor(ag, ag2)})}));
    EXPECT_EQ(Prices(q), (std::vector<float>{1001.0f, 5010.0f}));
  }
}

TEST_F(QuotesTest, ANewSnapshotEmptiesTheTableOnce) {
  const std::string cu = Record(1, Words(100000)), ag = Record(2, Words(5000));
  Quotes(DataPush(0, {Z({cu, ag})}));
  Quotes(DataPush(1, {Z({Record(1, {})})}));    // ends the snapshot
  Quotes(DataPush(0, {Z({Record(1, Words(200000))})}));  // a new one without ag
  // ag's slot was emptied: its delta applies to zeros.
  const auto q = Quotes(DataPush(1, {Z({Record(2, Words(5))})}));
  EXPECT_EQ(Prices(q), (std::vector<float>{5.0f}));
}

TEST_F(QuotesTest, AReconnectionStartsANewSnapshot) {
  const std::string cu = Record(1, Words(100000)), ag = Record(2, Words(5000));
  Quotes(DataPush(0, {Z({cu, ag})}));
  server_.Drop();
  ASSERT_TRUE(Pump([&] { return spi_.ev.Count("disconnected") == 1; }));
  Seconds(30);
  ASSERT_TRUE(Pump([&] { return spi_.ev.Count("connected") == 2 && server_.ClientOpen(); }));
  // The tables survive; the first full block empties the quote table.
  Quotes(DataPush(0, {Z({cu})}));
  const auto q = Quotes(DataPush(1, {Z({Record(1, {}), Record(2, Words(5))})}));
  EXPECT_EQ(Prices(q), (std::vector<float>{1000.0f, 5.0f}));
}

TEST_F(QuotesTest, BadBlocksAreDroppedAndTheRestDecoded) {
  const std::string cu = Z({Record(1, Words(100))});
  std::string two_full(104, '\0');
  std::string huge(1'200'000, '\0');  // uncompresses to more than the buffer holds
  struct Case {
    const char* name;
    std::string msg;
    int quotes;
  } cases[] = {
      {"damaged stream", DataPush(1, {"xyz", cu}), 1},
      {"105 bytes", DataPush(1, {Compress(std::string(105, '\0')), cu}), 1},
      {"zero-length block skipped", DataPush(1, {"", cu}), 1},
      {"too large when uncompressed", DataPush(1, {Compress(huge), cu}), 1},
      {"count larger than the blocks", DataPush(1, {cu}, kBlocksId, 5), 1},
      {"block running past the end", DataPush(1, {cu}, kBlocksId, 2) + "", 1},
      {"snapshot flag 2", DataPush(2, {cu}), 0},
      {"wrong service digit", DataPush(1, {cu}, 20051), 0},
      {"kind 4 is realtime too", DataPush(1, {cu}, 21041), 1},
      {"kind 3 is not", DataPush(1, {cu}, 21031), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Quotes(c.msg).size(), static_cast<size_t>(c.quotes));
  }
  // A length field that points past the message.
  std::string cut = DataPush(1, {cu});
  std::uint32_t bad = 1000;
  std::memcpy(cut.data() + 24, &bad, 4);
  EXPECT_TRUE(Quotes(cut).empty());
  EXPECT_TRUE(server_.ClientOpen());
}

TEST_F(QuotesTest, OnlyInstrumentsWithBothEntriesAndAKnownClassAreDelivered) {
  const auto none = Quotes(CodeTable(1, {{5, 0, "zn", "zinc"}, {6, 9, "pb", "lead"}}) + RefTable(1, {{6, 0, 1, 1}}) +
                           DataPush(1, {Z({Record(5, Words(1)), Record(6, Words(1))})}));
  EXPECT_TRUE(none.empty());  // 5 has no reference entry, 6 a price class of 9
  const auto later = Quotes(RefTable(1, {{5, 0, 1, 1}}) + DataPush(1, {Z({Record(5, {})})}));
  ASSERT_EQ(later.size(), 1u);
  EXPECT_STREQ(later[0].InstrumentID, "zn");
}

TEST_F(QuotesTest, LongTextsAreCutTo23Characters) {
  const std::string code(40, 'C'), text(30, 'T');
  const auto q = Quotes(CodeTable(1, {{7, 0, code, text}}) + RefTable(1, {{7, 0, 0, 0}}) +
                        DataPush(1, {Z({Record(7, Words(1))})}));
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(std::string(q[0].InstrumentID), std::string(23, 'C'));
  EXPECT_EQ(std::string(q[0].InstrumentText), std::string(23, 'T'));
}

TEST_F(QuotesTest, TableStampsAndMerging) {
  const std::string rec = DataPush(0, {Z({Record(1, Words(100000)), Record(2, Words(100000))})});
  // Same stamp: merged; a new price class with the same texts keeps the old class.
  auto q = Quotes(CodeTable(1, {{1, 4, "cu2501", "copper"}}) + rec);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_FLOAT_EQ(q[0].Price2, 1000.0f);  // still class 2
  // Other texts replace the entry, class included.
  q = Quotes(CodeTable(1, {{1, 4, "cu2501", "copper!"}}) + rec);
  EXPECT_FLOAT_EQ(q[0].Price2, 10.0f);
  // A new stamp empties the table: only what it brings stays.
  q = Quotes(CodeTable(2, {{2, 0, "ag", "silver"}, {kSentinel, 0, "s", "s"}}) + rec);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_STREQ(q[0].InstrumentID, "ag");
  // A readable but empty payload with a new stamp empties the table too.
  q = Quotes(CodeTable(3, {}) + rec + CodeTable(3, {{kSentinel, 0, "s", "s"}}));
  EXPECT_TRUE(q.empty());
}

// Pushes of (nearly) every instrument index, highest first (a server's worst
// order for a one-at-a-time insert), are merged whole, again and again as
// the table's stamp changes; entries of one index in one push count in
// payload order.
TEST_F(QuotesTest, TablesOfEveryIndexInDescendingOrderAreMerged) {
  std::vector<Code> codes;
  std::vector<Ref> refs;
  for (int i = 65535; i >= 0; --i) {
    if (i == 2 || i == 3) continue;  // room for two more entries of index 1
    const auto index = static_cast<std::uint16_t>(i);
    codes.push_back({index, 0, index == kSentinel ? "s" : "c" + std::to_string(i), ""});
    refs.push_back({index, 0, 0, 0});
  }
  // Index 1 again: an entry unlike the stored one replaces it, then one
  // that differs only in its class leaves it in place.
  codes.push_back({1, 1, "cu", "copper"});
  codes.push_back({1, 3, "cu", "copper"});
  ServerSends(RefTable(1, refs));
  for (std::uint32_t stamp = 2; stamp < 62; ++stamp) ServerSends(CodeTable(stamp, codes));  // each one reloads
  auto q = Quotes(DataPush(1, {Z({Record(0, Words(100)), Record(1, Words(100)), Record(40000, Words(100)),
                                  Record(65535, Words(100))})}));
  ASSERT_EQ(q.size(), 4u);
  EXPECT_STREQ(q[0].InstrumentID, "c0");
  EXPECT_STREQ(q[1].InstrumentID, "cu");
  EXPECT_FLOAT_EQ(q[1].Price2, 10.0f);  // class 1
  EXPECT_STREQ(q[2].InstrumentID, "c40000");
  EXPECT_STREQ(q[3].InstrumentID, "c65535");
}

// A text is kept up to 255 bytes: entries that differ only beyond them are
// alike (the stored class stays), so no entry holds more than that.
TEST_F(QuotesTest, TextsAreKeptUpTo255Bytes) {
  const std::string head(255, 'C');
  auto q = Quotes(CodeTable(1, {{7, 1, head + "x", "t"}, {7, 3, head + "yyyy", "t"}}) + RefTable(1, {{7, 0, 0, 0}}) +
                  DataPush(1, {Z({Record(7, Words(100))})}));
  ASSERT_EQ(q.size(), 1u);
  EXPECT_FLOAT_EQ(q[0].Price2, 10.0f);
}

TEST_F(QuotesTest, UnreadableTablesChangeNothing) {
  auto bytes = [](std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s.push_back(static_cast<char>(c));
    return s;
  };
  const std::string rec = DataPush(1, {Z({Record(1, Words(100000))})});
  struct Case {
    const char* name;
    std::string payload;
  } cases[] = {
      {"array of 2^32-1 entries", bytes({0xDD, 0xFF, 0xFF, 0xFF, 0xFF, 0x90})},
      {"entry of 2^32-1 elements", bytes({0x91, 0xDD, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
      {"string of 2^32-1 bytes", bytes({0x91, 0x93, 0x01, 0x00, 0xDB, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"five elements", bytes({0x91, 0x95, 0x01, 0x00, 0xA1, 'x', 0xA1, 'y', 0x00})},
      {"index above 65535", bytes({0x91, 0x92, 0xCE, 0x00, 0x01, 0x00, 0x00, 0x00})},
      {"code not a text", bytes({0x91, 0x93, 0x01, 0x00, 0x05})},
      {"map entry", bytes({0x91, 0x81, 0x01, 0x02})},
      {"not an array", bytes({0xA1, 'x'})},
      {"deeper than entries", bytes({0x91, 0x91, 0x91, 0x01})},
      {"more entries than instrument indexes", bytes({0xDD, 0x00, 0x01, 0x00, 0x01}) + std::string(65537, '\x90')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With a new stamp a readable payload would empty the table first.
    const auto q = Quotes(TablePush(kCodeTableId, 77, c.payload) + rec);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_STREQ(q[0].InstrumentID, "cu2501");
  }
  // Entries with fewer elements keep defaults: index 0xFFFF, class 0, empty texts.
  const auto q = Quotes(TablePush(kCodeTableId, 1, bytes({0x92, 0x91, 0x03, 0x90})) + RefTable(1, {{3, 0, 0, 0}}) +
                        DataPush(1, {Z({Record(3, Words(5))})}));
  ASSERT_EQ(q.size(), 1u);
  EXPECT_STREQ(q[0].InstrumentID, "");
  EXPECT_FLOAT_EQ(q[0].Price2, 5.0f);
}

TEST_F(QuotesTest, TwentyLevelRecordsNeverReachAFuturesObject) {
  std::string r(504, 'r');
  const auto q = Quotes(Level20Push({r, r}));
  EXPECT_TRUE(q.empty());
}

class Level20Test : public FeedwireTest {};

TEST_F(Level20Test, RecordsPassThroughWhole) {
  Level20Spi spi;
  auto* api = Start<CShfeLevel20Feedwire>(spi);
  std::vector<std::string> recs;
  for (int i = 0; i < 3; ++i) {
    std::string r(504, '\0');
    for (int k = 0; k < 504; ++k) r[k] = static_cast<char>(i * 31 + k);
    recs.push_back(r);
  }
  // Messages of a wrong length or id, and realtime blocks, give nothing.
  server_.Send(Level20Push({recs[0]}, 20013, 500 - 504 + 504) + Level20Push({recs[0]}, 20023) +
               Msg(4050, std::string("\x2D\x4E", 2) + std::string(20, '\0')) +
               DataPush(0, {Compress(Record(1, Words(1)))}, 20051) + Level20Push(recs));
  ASSERT_TRUE(Pump([&] { return spi.records.size() >= 3; }));
  Settle();
  ASSERT_EQ(spi.records.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(spi.records[i].Data), 504), recs[i]);
  api->Release();
}
