// zelv-sanitize: asan
// Every record against its message: the schema checked by reflection against
// the message tables, the record layouts, a round trip with random values
// checked field by field through reflection, sizes of empty and full
// encodings, the capacity rule, and the library's exports.
#include <gtest/gtest.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "RecordTable.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::MessageFactory;
using wirepack::testing::Kind;
using wirepack::testing::Member;
using wirepack::testing::RecordInfo;
using wirepack::testing::Records;

// Runs over the whole record table and compares each record with its protobuf message and with a
// tab-separated message table read by ReadTable. The schema test holds the generated descriptors
// to that table, and the layout test does the same for member names, widths and offsets. In the
// round trip, FillRandom makes a record, EncodeRecord encodes it, protobuf parses the bytes for
// ExpectFieldsMatch, and the record's own decoder must then restore it. The size and capacity
// tests reuse the same helpers, and the last test lists the library's dynamic symbols with nm.
// Fixed seeds repeat the same values in each run.
struct TableField {
  std::string name;
  // For a record's text, 's' and the width in bytes, with "/utf8" behind it if decoding converts
  // it; other codes name a number type.
  std::string code;
};
struct TableMessage {
  std::string file;
  std::string name;
  bool pair;
  std::vector<TableField> fields;
};

std::vector<TableMessage> ReadTable() {
  std::vector<TableMessage> out;
  // A file that cannot be opened yields an empty table, which the count check in the schema test
  // then catches.
  std::ifstream in(WIREPACK_TABLE);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) cells.push_back(cell);
    // at() throws on a line with fewer than three cells, so a malformed line stops the test
    // instead of passing as a message.
    TableMessage m{cells.at(0), cells.at(1), cells.at(2) == "pair", {}};
    for (std::size_t i = 3; i < cells.size(); ++i) {
      // A cell such as BrokerID:s11 splits into the name BrokerID and the code s11.
      const auto colon = cells[i].find(':');
      m.fields.push_back({cells[i].substr(0, colon), cells[i].substr(colon + 1)});
    }
    out.push_back(std::move(m));
  }
  return out;
}

// Searches the messages compiled into the program; null when there is none of that name.
const Descriptor* MessageOf(const std::string& name) {
  return DescriptorPool::generated_pool()->FindMessageTypeByName("Brisquel.Sfit.Api." + name);
}

// Protobuf has no 8-bit or 16-bit types, so a char maps to uint32 and a short shares int32 with
// int.
FieldDescriptor::Type TypeOf(const std::string& code) {
  if (code[0] == 's' || code == "string") return FieldDescriptor::TYPE_STRING;
  if (code == "c" || code == "uint32") return FieldDescriptor::TYPE_UINT32;
  if (code == "d" || code == "double") return FieldDescriptor::TYPE_DOUBLE;
  return FieldDescriptor::TYPE_INT32;  // i, h
}

TEST(ProxySchema, DescriptorsMatchTheMessageTables) {
  const auto table = ReadTable();
  ASSERT_EQ(281u, table.size());
  std::map<std::string, int> perFile;
  int fields = 0;
  for (const auto& m : table) {
    SCOPED_TRACE(m.name);
    const Descriptor* d = MessageOf(m.name);
    // Fatal, because everything below dereferences the descriptor.
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(m.file + ".proto", d->file()->name());
    EXPECT_EQ("Brisquel.Sfit.Api", d->file()->package());
    EXPECT_EQ(google::protobuf::FileDescriptor::SYNTAX_PROTO2, d->file()->syntax());
    ASSERT_EQ(static_cast<int>(m.fields.size()), d->field_count());
    // Counts cannot be negative, so a sum of zero means that each of them is zero.
    EXPECT_EQ(0, d->nested_type_count() + d->enum_type_count() + d->oneof_decl_count());
    for (int i = 0; i < d->field_count(); ++i) {
      const FieldDescriptor* f = d->field(i);
      // Numbers run from 1 without gaps in declaration order. ExpectFieldsMatch relies on this
      // order when it pairs member i with field i.
      EXPECT_EQ(i + 1, f->number());
      EXPECT_EQ(m.fields[i].name, f->name());
      EXPECT_EQ(TypeOf(m.fields[i].code), f->type()) << f->name();
      EXPECT_EQ(FieldDescriptor::LABEL_OPTIONAL, f->label());
      // True only for a default written out in the schema, so each number needs one and no text
      // may have one.
      EXPECT_EQ(f->type() != FieldDescriptor::TYPE_STRING, f->has_default_value()) << f->name();
    }
    ++perFile[m.file];
    fields += d->field_count();
    // A message has a record with converters exactly when the table says so.
    EXPECT_EQ(m.pair, wirepack::testing::FindRecord(m.name.c_str() + 3) != nullptr);
  }
  EXPECT_EQ(3002, fields);
  // These add up to the 281 messages of the table.
  const std::map<std::string, int> expected = {{"SfitApi000", 30}, {"SfitApi050", 51},
                                               {"SfitApi100", 50}, {"SfitApi150", 50},
                                               {"SfitApi200", 50}, {"SfitApi250", 50}};
  EXPECT_EQ(expected, perFile);
  for (const auto& [file, count] : expected) {
    const auto* fd = DescriptorPool::generated_pool()->FindFileByName(file + ".proto");
    ASSERT_NE(nullptr, fd) << file;
    // Counts what the schema file itself declares, so a message missing from the table is noticed
    // here, where the loop above could not see it.
    EXPECT_EQ(count, fd->message_type_count()) << file;
    EXPECT_EQ(0, fd->dependency_count() + fd->enum_type_count() + fd->service_count() +
                     fd->extension_count())
        << file;
  }
  // Two of the 281 messages have no record.
  EXPECT_EQ(279u, Records().size());
}

TEST(CtpRecords, LayoutIsNaturallyAligned) {
  struct Case {
    const char* name;
    std::size_t size;
  };
  // Worked out by hand from the member lists.
  const Case cases[] = {
      {"RspInfo", 88},             // int, char[81], padding to 4
      {"Dissemination", 8},        // short, padding, int
      {"UserLogout", 27},          // char[11], char[16]
      {"DepthMarketData", 408},    // ends with a double at 384 and char[9]
      {"TradingAccountReserve", 40},  // char[11], char[13], double at 24, char[4], pad to 40
      {"CurrTransferIdentity", 4},
      {"MarketDataAveragePrice", 8},
  };
  for (const auto& c : cases) {
    const RecordInfo* r = wirepack::testing::FindRecord(c.name);
    ASSERT_NE(nullptr, r) << c.name;
    EXPECT_EQ(c.size, r->size) << c.name;
  }
  const auto table = ReadTable();
  for (const auto& r : Records()) {
    SCOPED_TRACE(r.name);
    std::size_t end = 0;
    for (const auto& m : r.members) {
      // Numbers align to their own width, while texts and chars may start anywhere.
      const std::size_t align = m.kind == Kind::kText || m.kind == Kind::kChar ? 1 : m.width;
      EXPECT_EQ(0u, m.offset % align) << m.name;
      EXPECT_GE(m.offset, end) << m.name;
      // The gap must be smaller than the alignment: a short ending at 2 and an int at 4 leave 2,
      // which is below 4. With alignment 1 no gap is allowed. An overlap would wrap the unsigned
      // difference to a huge value and fail here too.
      EXPECT_LT(m.offset - end, align == 1 ? 1u : align) << m.name << ": more padding than alignment needs";
      end = m.offset + m.width;
    }
    for (const auto& t : table) {
      // The table's names start with "Ctp" and the records' names do not.
      if (t.name.substr(3) != r.name) continue;
      // Fatal, since the loop below indexes both lists with one counter.
      ASSERT_EQ(t.fields.size(), r.members.size());
      for (std::size_t i = 0; i < t.fields.size(); ++i) {
        EXPECT_EQ(t.fields[i].name, r.members[i].name);
        if (t.fields[i].code[0] == 's') {
          // stoul stops at the first character that is not a digit, so "s81/utf8" gives 81.
          EXPECT_EQ(std::stoul(t.fields[i].code.substr(1)), r.members[i].width);
          EXPECT_EQ(t.fields[i].code.find("/utf8") != std::string::npos, r.members[i].utf8);
        }
      }
    }
  }
}

// Random values within each member's width; texts use bytes 1-255 (ASCII for
// the UTF-8 members, which would be converted).
void FillRandom(const RecordInfo& r, char* rec, std::mt19937_64& rng, bool full) {
  // Clears the padding and the bytes behind each text, so the round trip can compare whole records
  // byte by byte.
  std::memset(rec, 0, r.size);
  for (const auto& m : r.members) {
    char* p = rec + m.offset;
    switch (m.kind) {
      case Kind::kText: {
        // Either way at most width - 1 bytes are filled and the last stays NUL. The bytes written
        // are never 0, so the text is exactly n long.
        const std::size_t n = full ? m.width - 1 : rng() % m.width;
        for (std::size_t i = 0; i < n; ++i) {
          // ASCII is the same in UTF-8 and GBK, so these texts come back from decoding unchanged.
          p[i] = static_cast<char>(m.utf8 ? 1 + rng() % 127 : 1 + rng() % 255);
        }
        break;
      }
      // A full char lies between 0x80 and 0xFF, the range that sign extension turns into a
      // five-byte varint.
      case Kind::kChar:
        *p = static_cast<char>(full ? 0x80 + rng() % 128 : rng());
        break;
      default: {
        std::uint64_t v = rng();
        // Sets the member's own sign bit: for a short the shift is 64 - 16 = 48, which gives
        // 0x8000. Negative integers take the longest varint, ten bytes.
        if (full) v |= 0x8000000000000000ull >> (64 - 8 * m.width);  // negative
        // Takes the first bytes of v, which are its low ones on a little-endian machine; the sign
        // bit set above counts on that.
        std::memcpy(p, &v, m.width);
        break;
      }
    }
  }
}

std::vector<char> EncodeRecord(const RecordInfo& r, const char* rec) {
  std::vector<char> buf(8192);
  unsigned int length = static_cast<unsigned int>(buf.size());
  EXPECT_EQ(0, r.toBuffer(rec, buf.data(), length));
  buf.resize(length);
  return buf;
}

// The parsed message holds each member's value under the type mapping.
void ExpectFieldsMatch(const RecordInfo& r, const char* rec, const Message& msg) {
  const auto* refl = msg.GetReflection();
  const auto* d = msg.GetDescriptor();
  for (std::size_t i = 0; i < r.members.size(); ++i) {
    const Member& m = r.members[i];
    const FieldDescriptor* f = d->field(static_cast<int>(i));
    const char* p = rec + m.offset;
    EXPECT_TRUE(refl->HasField(msg, f)) << m.name << ": every field is written";
    switch (m.kind) {
      case Kind::kText:
        EXPECT_EQ(std::string(p, strnlen(p, m.width)), refl->GetString(msg, f)) << m.name;
        break;
      case Kind::kChar:
        // Goes through int8_t and int32_t to repeat the encoder's sign extension: 0xB0 must arrive
        // as 0xFFFFFFB0, not as 0xB0.
        EXPECT_EQ(static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(*p))),
                  refl->GetUInt32(msg, f))
            << m.name;
        break;
      case Kind::kShort: {
        std::int16_t v;
        std::memcpy(&v, p, 2);
        EXPECT_EQ(v, refl->GetInt32(msg, f)) << m.name;
        break;
      }
      case Kind::kInt: {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        EXPECT_EQ(v, refl->GetInt32(msg, f)) << m.name;
        break;
      }
      case Kind::kDouble: {
        const double got = refl->GetDouble(msg, f);
        // Compares bits, because a random pattern can be a NaN, which is not equal to itself.
        EXPECT_EQ(0, std::memcmp(p, &got, 8)) << m.name;
        break;
      }
    }
  }
}

TEST(ProxyConvert, RoundTripOfEveryRecord) {
  std::mt19937_64 rng(20240607);
  for (const auto& r : Records()) {
    SCOPED_TRACE(r.name);
    const Descriptor* d = MessageOf(std::string("Ctp") + r.name);
    ASSERT_NE(nullptr, d);
    // The factory keeps the prototype; the message made by New() belongs to the caller. One
    // message serves all rounds, since parsing clears it first.
    std::unique_ptr<Message> msg(MessageFactory::generated_factory()->GetPrototype(d)->New());
    for (int round = 0; round < 8; ++round) {
      std::vector<char> rec(r.size), back(r.size, '\xCC');
      // Round 0 uses the full form, so each record meets its longest texts and negative numbers at
      // least once.
      FillRandom(r, rec.data(), rng, round == 0);
      const auto bytes = EncodeRecord(r, rec.data());
      ASSERT_TRUE(msg->ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
      // Checked against protobuf's own parser before the decoder runs, so a mistake shared by
      // encoder and decoder cannot cancel out.
      ExpectFieldsMatch(r, rec.data(), *msg);
      ASSERT_TRUE(r.tryToStruct(back.data(), bytes.data(), static_cast<unsigned int>(bytes.size())));
      // Padding included: the decoded record was zeroed before filling.
      EXPECT_EQ(rec, back);
    }
  }
}

// The largest encodings: every text at N - 1 bytes, every number negative,
// every char 0x80 or above.
std::size_t FullSize(const RecordInfo& r) {
  // The seed does not affect the result: with every value at its longest form, the size depends on
  // the member list alone.
  std::mt19937_64 rng(7);
  std::vector<char> rec(r.size);
  FillRandom(r, rec.data(), rng, true);
  return EncodeRecord(r, rec.data()).size();
}

std::size_t EmptySize(const RecordInfo& r) {
  std::vector<char> rec(r.size, 0);
  return EncodeRecord(r, rec.data()).size();
}

TEST(ProxyConvert, EncodedSizes) {
  struct Case {
    const char* name;
    std::size_t empty;  // 0 when not checked
    std::size_t full;
  };
  // A lone double costs 9 bytes, one for the key and eight for the value, whether zero or not, so
  // its empty and full sizes agree. A 2 is a single field: one key byte and one zero byte.
  const Case cases[] = {
      {"DepthMarketData", 299, 0},   {"Order", 170, 0},
      {"InputOrder", 68, 0},         {"Quote", 122, 632},
      {"MarketData", 159, 0},        {"InvestorProductGroupMargin", 213, 0},
      {"MarketDataStatic", 72, 72},  {"MarketDataAveragePrice", 9, 9},
      {"OpenAccount", 0, 1022},      {"CancelAccount", 0, 1022},
      {"BrokerUserEvent", 0, 1139},  {"RspRepeal", 0, 1001},
      {"QryDepthMarketData", 2, 0},  {"QryBroker", 2, 0},
      {"BrokerSync", 2, 0},          {"QryInvestorGroup", 2, 0},
      {"QrySuperUser", 2, 0},        {"QrySuperUserFunction", 2, 0},
      {"QryExchange", 2, 0},         {"QryFrontStatus", 2, 0},
  };
  for (const auto& c : cases) {
    const RecordInfo* r = wirepack::testing::FindRecord(c.name);
    ASSERT_NE(nullptr, r) << c.name;
    if (c.empty) {
      EXPECT_EQ(c.empty, EmptySize(*r)) << c.name;
    }
    if (c.full) {
      EXPECT_EQ(c.full, FullSize(*r)) << c.name;
    }
  }
  // The largest encoding of each of the first five schema files.
  const std::map<std::string, std::size_t> largest = {
      {"SfitApi000", 1022}, {"SfitApi150", 632}, {"SfitApi200", 1139}, {"SfitApi250", 1001}};
  std::map<std::string, std::size_t> got;
  for (const auto& r : Records()) got[r.file] = std::max(got[r.file], FullSize(r));
  // got[file] is 0 for a file without records, so a missing file fails the comparison.
  for (const auto& [file, size] : largest) EXPECT_EQ(size, got[file]) << file;
}

TEST(ProxyConvert, CapacityRuleForEveryRecord) {
  std::mt19937_64 rng(99);
  for (const auto& r : Records()) {
    SCOPED_TRACE(r.name);
    std::vector<char> rec(r.size);
    FillRandom(r, rec.data(), rng, false);
    const auto bytes = EncodeRecord(r, rec.data());
    const unsigned int size = static_cast<unsigned int>(bytes.size());
    // Exactly as long as the encoding, so the address sanitizer can catch a write one byte past
    // it.
    std::vector<char> buf(size, '\x5A');
    unsigned int length = size - 1;
    EXPECT_EQ(-1, r.toBuffer(rec.data(), buf.data(), length));
    EXPECT_EQ(size - 1, length);
    // Also shows that the check comes before any writing, not partway through.
    EXPECT_EQ(std::vector<char>(size, '\x5A'), buf);
    length = 0;
    EXPECT_EQ(-1, r.toBuffer(rec.data(), buf.data(), length));
    length = size;
    EXPECT_EQ(0, r.toBuffer(rec.data(), buf.data(), length));
    EXPECT_EQ(size, length);
    EXPECT_EQ(bytes, buf);
  }
}

TEST(ProxyConvert, DecodingZeroBytesZeroesEveryRecord) {
  for (const auto& r : Records()) {
    std::vector<char> rec(r.size, '\xCC');
    r.toStruct(rec.data(), nullptr, 0);
    EXPECT_EQ(std::vector<char>(r.size, 0), rec) << r.name;
  }
}

TEST(WirepackLibrary, ExportsOnlyTheConverters) {
  // Asks for defined dynamic symbols with demangled names; error output is dropped so that a
  // missing nm ends in the skip below.
  const std::string cmd = std::string("nm -DC --defined-only '") + WIREPACK_LIBRARY + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(nullptr, p);
  std::set<std::string> symbols;
  std::vector<std::string> others;
  char line[1024];
  while (std::fgets(line, sizeof line, p)) {
    std::string s(line);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    // "<address> <type> <name>"
    const auto pos = s.find(' ', s.find(' ') + 1);
    // The name is everything behind the second space, because a demangled parameter list contains
    // spaces itself.
    const std::string name = s.substr(pos + 1);
    if (name.rfind("ProxyConvert::", 0) == 0) {
      symbols.insert(name);
    } else {
      others.push_back(name);
    }
  }
  const int rc = pclose(p);
  // Skips only when nm failed and printed no converter. An empty list from a successful run goes
  // on and fails the counts.
  if (symbols.empty() && rc != 0) GTEST_SKIP() << "nm is not available";
  EXPECT_EQ(std::vector<std::string>{}, others);
  int pairs = 0;
  int tries = 0;
  for (const auto& s : symbols) {
    if (s.rfind("ProxyConvert::ToBuffer(", 0) == 0 || s.rfind("ProxyConvert::ToStruct(", 0) == 0) ++pairs;
    if (s.rfind("ProxyConvert::TryToStruct(", 0) == 0) ++tries;
  }
  // Two converters for each of the 279 records, with TryToStruct counted apart.
  EXPECT_EQ(558, pairs);
  EXPECT_EQ(279, tries);
  for (const auto& r : Records()) {
    const std::string rec = std::string("CThostFtdc") + r.name + "Field";
    // Spelled as the demangler prints it, with const behind the type; a changed parameter type
    // would make the count 0.
    EXPECT_EQ(1u, symbols.count("ProxyConvert::ToBuffer(" + rec + " const*, char*, unsigned int&)")) << rec;
    EXPECT_EQ(1u, symbols.count("ProxyConvert::ToStruct(" + rec + "&, char const*, unsigned int)")) << rec;
  }
}

}  // namespace
