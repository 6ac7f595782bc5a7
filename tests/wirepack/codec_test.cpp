// zelv-sanitize: asan
// The record codec: byte-exact encodings, the capacity rule, decoding of odd
// and damaged input, and the texts that travel as UTF-8.
#include <gtest/gtest.h>
#include <google/protobuf/stubs/logging.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "wincompat/Codepage.h"
#include "wirepack/ProxyConvert.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Holds ProxyConvert to wire bytes spelled out by hand. Hex and Text build those bytes and
// operator+ joins them, while Encode and Decode call the converters and report a test failure when
// the return value is not the expected one. Records to be encoded start from Zeroed, and records
// to be decoded into start from Junk, so a byte that decoding leaves alone shows up. The encoding
// cases sit in a table of small functions; the decoding tests then cover valid, oversized, damaged
// and refused input, and the last tests cover the text conversion.
Bytes Hex(const char* text) {
  Bytes out;
  unsigned v = 0;
  int digits = 0;
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    if (c == ' ') continue;
    // Setting bit 0x20 lowers a letter, so 'F' and 'f' both give 15, and "3F" becomes 3 * 16 + 15
    // = 63. The text must hold hex digits in pairs and spaces, nothing else.
    v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    if (++digits == 2) {
      out.push_back(static_cast<unsigned char>(v));
      v = 0;
      digits = 0;
    }
  }
  return out;
}

// The left side is taken by value, so a chain of temporaries keeps appending to one vector.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The length goes in as the capacity, 4096, and comes back as the encoded size, which then bounds
// the copy.
template <class R>
Bytes Encode(const R& record) {
  std::vector<char> buf(4096);
  unsigned int length = static_cast<unsigned int>(buf.size());
  EXPECT_EQ(0, ProxyConvert::ToBuffer(&record, buf.data(), length));
  return Bytes(buf.begin(), buf.begin() + length);
}

// memset clears the padding as well, which the whole-object comparison in IsZero depends on.
template <class R>
R Zeroed() {
  R r;
  std::memset(&r, 0, sizeof r);
  return r;
}

// Filled with junk, to show that decoding overwrites every byte.
template <class R>
R Junk() {
  R r;
  std::memset(&r, 0xCC, sizeof r);
  return r;
}

// The expectation does not stop the test, so the record comes back after a refusal too and the
// caller can look at what was left in it.
template <class R>
R Decode(const Bytes& bytes, bool expectParsed = true) {
  R r = Junk<R>();
  EXPECT_EQ(expectParsed,
            ProxyConvert::TryToStruct(r, reinterpret_cast<const char*>(bytes.data()),
                                      static_cast<unsigned int>(bytes.size())));
  return r;
}

// Compares bytes, not members: stray padding counts as a difference, and so would a double of
// -0.0.
template <class R>
bool IsZero(const R& r) {
  const R z = Zeroed<R>();
  return std::memcmp(&r, &z, sizeof r) == 0;
}

// A plain function pointer, so the lambdas in the table cannot capture; each builds its record
// when the test runs.
struct EncodingCase {
  const char* what;
  Bytes (*encode)();
  Bytes expected;
};

// The body of a double 0.0. This and kMinus1 must stay above kEncodings, whose initializers read
// them, because objects in one file are initialized in the order of their definitions.
const Bytes kZero8 = Hex("00 00 00 00 00 00 00 00");
// The varint of -1 widened to 64 bits: nine bytes carry 63 set bits, and the final 01 carries the
// last one.
const Bytes kMinus1 = Hex("FF FF FF FF FF FF FF FF FF 01");

// Zero and empty members are written too. A key is the field number times 8 plus the wire type: 0A
// is field 1 as text, followed by length 00; 08 is field 1 as a varint; 19 is field 3 as a 64-bit
// value, followed by eight bytes.
const EncodingCase kEncodings[] = {
    {"empty logout", [] { return Encode(Zeroed<CThostFtdcUserLogoutField>()); }, Hex("0A 00 12 00")},
    {"zero dissemination", [] { return Encode(Zeroed<CThostFtdcDisseminationField>()); },
     Hex("08 00 10 00")},
    {"empty return result", [] { return Encode(Zeroed<CThostFtdcReturnResultField>()); },
     Hex("0A 00 12 00")},
    {"zero transfer identity", [] { return Encode(Zeroed<CThostFtdcCurrTransferIdentityField>()); },
     Hex("08 00")},
    {"empty account reserve", [] { return Encode(Zeroed<CThostFtdcTradingAccountReserveField>()); },
     Hex("0A 00 12 00 19") + kZero8 + Hex("22 00")},
    {"empty login request", [] { return Encode(Zeroed<CThostFtdcReqUserLoginField>()); },
     Hex("0A 00 12 00 1A 00 22 00 2A 00 32 00 3A 00 42 00 4A 00 52 00")},
    {"empty response information", [] { return Encode(Zeroed<CThostFtdcRspInfoField>()); },
     Hex("08 00 12 00")},
    {"empty index price", [] { return Encode(Zeroed<CThostFtdcIndexPriceField>()); },
     Hex("0A 00 12 00 19") + kZero8},
    {"margin-rate query",
     [] {
       auto r = Zeroed<CThostFtdcQryExchangeMarginRateField>();
       std::strcpy(r.BrokerID, "9999");
       std::strcpy(r.InstrumentID, "rb2405");
       // A char travels as a number: '1' is 0x31, sent behind key 18, which is field 3 as a
       // varint.
       r.HedgeFlag = '1';
       return Encode(r);
     },
     Hex("0A 04") + Text("9999") + Hex("12 06") + Text("rb2405") + Hex("18 31")},
    {"empty specific instrument", [] { return Encode(Zeroed<CThostFtdcSpecificInstrumentField>()); },
     Hex("0A 00")},
    {"specific instrument",
     [] {
       auto r = Zeroed<CThostFtdcSpecificInstrumentField>();
       std::strcpy(r.InstrumentID, "IF2406");
       return Encode(r);
     },
     Hex("0A 06") + Text("IF2406")},
    {"zero best price", [] { return Encode(Zeroed<CThostFtdcMarketDataBestPriceField>()); },
     Hex("09") + kZero8 + Hex("10 00 19") + kZero8 + Hex("20 00")},
    {"average price",
     [] {
       auto r = Zeroed<CThostFtdcMarketDataAveragePriceField>();
       r.AveragePrice = 1.5;  // 0x3FF8000000000000
       return Encode(r);
     },
     Hex("09 00 00 00 00 00 00 F8 3F")},
    {"char 0xB0",
     [] {
       auto r = Zeroed<CThostFtdcFensUserInfoField>();
       // A char is sign-extended to 32 bits, so 0xB0 becomes 0xFFFFFFB0. Its low seven bits, 0x30,
       // go out first as B0 with the continuation bit, then three FF bytes, then 0F for the top
       // four bits.
       r.LoginMode = static_cast<char>(0xB0);
       return Encode(r);
     },
     Hex("0A 00 12 00 18 B0 FF FF FF 0F")},
    {"char 0xFF",
     [] {
       auto r = Zeroed<CThostFtdcFensUserInfoField>();
       r.LoginMode = static_cast<char>(0xFF);
       return Encode(r);
     },
     Hex("0A 00 12 00 18 FF FF FF FF 0F")},
    {"char 0x7F",
     [] {
       auto r = Zeroed<CThostFtdcFensUserInfoField>();
       // The largest char that fits in one varint byte; from 0x80 up, sign extension makes it
       // five.
       r.LoginMode = 0x7F;
       return Encode(r);
     },
     Hex("0A 00 12 00 18 7F")},
    {"int -1",
     [] {
       auto r = Zeroed<CThostFtdcCurrTransferIdentityField>();
       // An int is widened to 64 bits before it is written, so a negative one takes ten bytes
       // where a char stops at five.
       r.IdentityID = -1;
       return Encode(r);
     },
     Hex("08") + kMinus1},
    {"short -2",
     [] {
       auto r = Zeroed<CThostFtdcDisseminationField>();
       r.SequenceSeries = -2;
       return Encode(r);
     },
     Hex("08 FE FF FF FF FF FF FF FF FF 01 10 00")},
    {"text without NUL takes the whole width",
     [] {
       auto r = Zeroed<CThostFtdcUserLogoutField>();
       // All eleven bytes are filled, leaving no terminator. The encoder has to stop at the
       // member's width, or it would run on into the bytes of UserID.
       std::memset(r.BrokerID, 'x', sizeof r.BrokerID);
       std::strcpy(r.UserID, "u1");
       return Encode(r);
     },
     Hex("0A 0B") + Text(std::string(11, 'x')) + Hex("12 02") + Text("u1")},
    {"text stops at its first NUL",
     [] {
       auto r = Zeroed<CThostFtdcUserLogoutField>();
       // memcpy, because strcpy would stop at the NUL. The 'c' and 'd' behind it are really in the
       // record and must not reach the wire.
       std::memcpy(r.BrokerID, "ab\0cd", 5);
       return Encode(r);
     },
     Hex("0A 02") + Text("ab") + Hex("12 00")},
};

TEST(ProxyConvertEncode, ByteExact) {
  for (const auto& c : kEncodings) {
    EXPECT_EQ(c.expected, c.encode()) << c.what;
  }
}

TEST(ProxyConvertEncode, TradingNoticeShortAndTwoByteKeys) {
  auto notice = Zeroed<CThostFtdcTradingNoticeField>();
  notice.SequenceSeries = -1;
  const Bytes bytes = Encode(notice);
  // BrokerID, InvestorRange and InvestorID, then field 4, the short.
  const Bytes head(bytes.begin(), bytes.begin() + 17);
  // Seven bytes of keys and empty values plus the ten of the varint make the 17 compared here.
  EXPECT_EQ(Hex("0A 00 10 00 1A 00 20") + kMinus1, head);
  EXPECT_EQ(-1, Decode<CThostFtdcTradingNoticeField>(bytes).SequenceSeries);

  auto account = Zeroed<CThostFtdcNotifyQueryAccountField>();
  account.CustType = '1';
  const Bytes a = Encode(account);
  // Field 16 is the first whose key needs two bytes: 16 * 8 = 128 no longer fits in seven bits and
  // becomes 80 01. The 31 behind it is the '1'.
  const Bytes key16 = Hex("80 01 31");
  // Searched for rather than compared at a fixed place, so the test does not depend on the fields
  // around it.
  EXPECT_NE(a.end(), std::search(a.begin(), a.end(), key16.begin(), key16.end()));
}

TEST(ProxyConvertEncode, CapacityEqualToSizeSucceedsOneLessTouchesNothing) {
  auto r = Zeroed<CThostFtdcRspUserLoginField>();
  std::strcpy(r.BrokerID, "9999");
  const unsigned int size = static_cast<unsigned int>(Encode(r).size());
  for (unsigned int capacity : {size + 10, size, size - 1, 1u, 0u}) {
    // Ten bytes longer than the encoding, so that buf[size] exists and a write just past the end
    // can be seen.
    std::vector<char> buf(size + 10, '\x5A');
    unsigned int length = capacity;
    const int rc = ProxyConvert::ToBuffer(&r, buf.data(), length);
    if (capacity >= size) {
      EXPECT_EQ(0, rc) << capacity;
      EXPECT_EQ(size, length) << capacity;
      EXPECT_EQ('\x5A', buf[size]) << "wrote past the encoding";
    } else {
      EXPECT_EQ(-1, rc) << capacity;
      // A refusal leaves the length as the caller set it; it does not report the size that would
      // have been needed.
      EXPECT_EQ(capacity, length) << capacity;
      EXPECT_EQ(std::vector<char>(size + 10, '\x5A'), buf) << capacity;
    }
  }
}

TEST(ProxyConvertEncode, NullRecordOrBufferIsRefused) {
  char buf[16];
  unsigned int length = sizeof buf;
  // The cast selects the overload; a bare nullptr would fit the pointer parameter of every
  // record's converter.
  EXPECT_EQ(-1, ProxyConvert::ToBuffer(static_cast<const CThostFtdcUserLogoutField*>(nullptr), buf,
                                       length));
  EXPECT_EQ(sizeof buf, length);
  const auto r = Zeroed<CThostFtdcUserLogoutField>();
  EXPECT_EQ(-1, ProxyConvert::ToBuffer(&r, nullptr, length));
  EXPECT_EQ(sizeof buf, length);
}

TEST(ProxyConvertDecode, ZeroBytesGiveAZeroedRecord) {
  // An empty vector may hand out a null data pointer, so a length of zero has to be accepted
  // whatever the pointer is.
  EXPECT_TRUE(IsZero(Decode<CThostFtdcDepthMarketDataField>({})));
  EXPECT_TRUE(IsZero(Decode<CThostFtdcUserLogoutField>(Hex("0A 00 12 00"))));
  auto r = Junk<CThostFtdcInstrumentField>();
  // Null is fine here because the length is zero; null with a length of 5 is refused in a later
  // test.
  ProxyConvert::ToStruct(r, nullptr, 0);
  EXPECT_TRUE(IsZero(r));
}

TEST(ProxyConvertDecode, OddButValidInput) {
  struct Case {
    const char* what;
    Bytes bytes;
    int errorId;
    const char* errorMsg;
  };
  // ErrorID is field 1 as a varint and ErrorMsg field 2 as text. In the first row, 38 is field 7
  // and 4A is field 9, neither of which the message has. In the last, the bytes are those of a
  // logout: "99" sits in field 1 as text and is skipped, while "u1" in field 2 lands in ErrorMsg.
  const Case cases[] = {
      {"unknown varint and text fields are skipped", Hex("08 05 38 07 4A 02 68 69 12 01 61"), 5, "a"},
      {"a known number with another wire type is skipped", Hex("0A 02 68 69 12 01 61"), 0, "a"},
      {"the last of a repeated field wins", Hex("08 05 12 01 61 08 07 12 01 62"), 7, "b"},
      {"an int of -1", Hex("08") + kMinus1, -1, ""},
      {"a text stops at an embedded NUL", Hex("12 05 61 62 00 63 64"), 0, "ab"},
      {"the other message's bytes decode by field number", Hex("0A 02 39 39 12 02 75 31"), 0, "u1"},
  };
  for (const auto& c : cases) {
    const auto r = Decode<CThostFtdcRspInfoField>(c.bytes);
    EXPECT_EQ(c.errorId, r.ErrorID) << c.what;
    EXPECT_STREQ(c.errorMsg, r.ErrorMsg) << c.what;
    // Bytes behind the text's NUL are zero.
    EXPECT_TRUE(std::all_of(r.ErrorMsg + std::strlen(r.ErrorMsg), r.ErrorMsg + sizeof r.ErrorMsg,
                            [](char ch) { return ch == 0; }))
        << c.what;
  }
}

TEST(ProxyConvertDecode, LongTextIsCutToTheMemberAndEndsInNul) {
  const std::string longId(40, 'B');
  // Length 28 is 40 in hex. The cut must not disturb parsing: the decoder moves on by the 40 bytes
  // on the wire, not the 10 kept, or it would miss the UserID behind them.
  const auto r = Decode<CThostFtdcUserLogoutField>(Hex("0A 28") + Text(longId) + Hex("12 02") +
                                                    Text("u1"));
  EXPECT_EQ(std::string(10, 'B'), r.BrokerID);
  EXPECT_STREQ("u1", r.UserID);

  // A 31-byte id does not fit the 31-byte member: 30 bytes are kept.
  const auto s = Decode<CThostFtdcSpecificInstrumentField>(Hex("0A 1F") + Text(std::string(31, 'x')));
  EXPECT_EQ(std::string(30, 'x'), s.InstrumentID);
}

TEST(ProxyConvertDecode, CharsKeepTheLowByteShortsTheLow16Bits) {
  struct CharCase {
    Bytes varint;
    unsigned char expected;
  };
  // B0 03 is 0x30 + 3 * 128 = 432, or 0x1B0, of which B0 is kept. Both the sign-extended five-byte
  // form and the short form of a high char therefore decode to the same byte.
  const CharCase chars[] = {
      {Hex("31"), '1'},          {Hex("B0 FF FF FF 0F"), 0xB0}, {Hex("80 01"), 0x80},
      {Hex("FF 01"), 0xFF},      {Hex("B0 03"), 0xB0},          {Hex("FF FF FF FF 0F"), 0xFF},
  };
  for (const auto& c : chars) {
    const auto r = Decode<CThostFtdcFensUserInfoField>(Hex("18") + c.varint);
    // The cast keeps the comparison independent of whether plain char is signed.
    EXPECT_EQ(c.expected, static_cast<unsigned char>(r.LoginMode));
  }
  struct ShortCase {
    Bytes varint;
    short expected;
  };
  // Values wrap rather than saturate: F0 A2 04 is 112 + 34 * 128 + 4 * 16384 = 70000, and 70000 -
  // 65536 = 4464.
  const ShortCase shorts[] = {
      {Hex("F0 A2 04"), 4464},         // 70000
      {kMinus1, -1},                   // -1
      {Hex("FE FF FF FF FF FF FF FF FF 01"), -2},
      {Hex("80 80 02"), -32768},       // 0x8000
      {Hex("FF FF 01"), 32767},        // 0x7FFF
      {Hex("80 80 04"), 0},            // 0x10000
  };
  for (const auto& c : shorts) {
    // The same varints go through two records, with the short in field 2 here and in field 1 on
    // the next line.
    EXPECT_EQ(c.expected, Decode<CThostFtdcCommPhaseField>(Hex("10") + c.varint).CommPhaseNo);
    EXPECT_EQ(c.expected, Decode<CThostFtdcDisseminationField>(Hex("08") + c.varint).SequenceSeries);
  }
}

TEST(ProxyConvertDecode, DamagedBytesLeaveTheRecordZeroed) {
  auto full = Zeroed<CThostFtdcDepthMarketDataField>();
  std::strcpy(full.InstrumentID, "rb2405");
  full.LastPrice = 3712.0;
  full.Volume = 12;
  const Bytes good = Encode(full);
  // In the row that lacks only its last byte, the instrument id and the price come before the
  // damage, so a decoder that kept what it had already read would fail. The length in the last row
  // is 2147483647, the largest int, which would overflow a signed position it was added to.
  const Bytes cases[] = {
      Bytes(good.begin(), good.begin() + 5),            // inside the instrument id
      Bytes(good.begin(), good.end() - 1),              // inside the last text
      Bytes(good.begin(), good.begin() + 20),            // inside a double
      Hex("08 05 A8"),                                  // inside a two-byte key
      Hex("08 FF FF FF FF FF FF FF FF FF FF 01"),       // an eleven-byte varint
      Hex("0F 00"),                                     // wire type 7
      Hex("00 01"),                                     // field number 0
      Hex("0C"),                                        // end of a group never started
      Hex("12 FF FF FF FF 07"),                         // a text longer than the input
  };
  for (const auto& bad : cases) {
    EXPECT_TRUE(IsZero(Decode<CThostFtdcDepthMarketDataField>(bad, false)));
    auto r = Junk<CThostFtdcDepthMarketDataField>();
    // ToStruct returns nothing, so the zeroed record is the only sign a caller gets of a refusal.
    ProxyConvert::ToStruct(r, reinterpret_cast<const char*>(bad.data()),
                           static_cast<unsigned int>(bad.size()));
    EXPECT_TRUE(IsZero(r));
  }
}

TEST(ProxyConvertDecode, LengthsAboveIntMaxAndNullDataAreRefused) {
  const Bytes good = Hex("08 05 12 01 61");
  auto r = Junk<CThostFtdcRspInfoField>();
  // Only five bytes stand behind the pointer, so the length must be refused before anything is
  // read on the strength of it. Protobuf's array parsers take the size as an int, which cannot
  // hold this value.
  EXPECT_FALSE(ProxyConvert::TryToStruct(r, reinterpret_cast<const char*>(good.data()),
                                         static_cast<unsigned int>(INT_MAX) + 1u));
  EXPECT_TRUE(IsZero(r));
  // Filled with junk again, since the call before has zeroed the record and would hide a missing
  // reset.
  r = Junk<CThostFtdcRspInfoField>();
  EXPECT_FALSE(ProxyConvert::TryToStruct(r, nullptr, 5));
  EXPECT_TRUE(IsZero(r));
}

// UTF-8 on the wire, GBK in the record; GBK is two bytes per Chinese character.
const std::string kFundsShortUtf8 = "\xE8\xB5\x84\xE9\x87\x91\xE4\xB8\x8D\xE8\xB6\xB3";  // 资金不足
const std::string kFundsShortGbk = "\xD7\xCA\xBD\xF0\xB2\xBB\xD7\xE3";

TEST(ProxyConvertUtf8, TheSixMembersAreConvertedOnDecodingOnly) {
  // Fatal on purpose: the comparisons below rest on this conversion.
  ASSERT_EQ(kFundsShortGbk, wincompat::Utf8ToGbk(kFundsShortUtf8));
  const Bytes t = Text(kFundsShortUtf8);
  // Four characters of three bytes give 12. A single length byte works only below 128.
  const Bytes len = {static_cast<unsigned char>(t.size())};

  const auto info = Decode<CThostFtdcRspInfoField>(Hex("08 01 12") + len + t);
  EXPECT_EQ(kFundsShortGbk, info.ErrorMsg);
  // Encoding the record again carries the GBK bytes.
  EXPECT_EQ(Hex("08 01 12 08") + Text(kFundsShortGbk), Encode(info));

  EXPECT_EQ(kFundsShortGbk, Decode<CThostFtdcRspUserLoginField>(Hex("2A") + len + t).SystemName);
  EXPECT_EQ(kFundsShortGbk, Decode<CThostFtdcExchangeField>(Hex("12") + len + t).ExchangeName);
  EXPECT_EQ(kFundsShortGbk, Decode<CThostFtdcInstrumentField>(Hex("1A") + len + t).InstrumentName);
  EXPECT_EQ(kFundsShortGbk, Decode<CThostFtdcBrokerField>(Hex("1A") + len + t).BrokerName);
  // StatusMsg is field 51 of the order: key 9A 03.
  EXPECT_EQ(kFundsShortGbk, Decode<CThostFtdcOrderField>(Hex("9A 03") + len + t).StatusMsg);

  // The same names elsewhere travel byte for byte.
  EXPECT_EQ(kFundsShortUtf8, Decode<CThostFtdcLoginInfoField>(Hex("5A") + len + t).SystemName);
  EXPECT_EQ(kFundsShortUtf8, Decode<CThostFtdcRspSyncKeyField>(
                                 Encode([] {
                                   auto r = Zeroed<CThostFtdcRspSyncKeyField>();
                                   std::strcpy(r.ErrorMsg, kFundsShortUtf8.c_str());
                                   return r;
                                 }()))
                                 .ErrorMsg);
  auto action = Zeroed<CThostFtdcOrderActionField>();
  std::strcpy(action.StatusMsg, kFundsShortUtf8.c_str());
  EXPECT_EQ(kFundsShortUtf8, Decode<CThostFtdcOrderActionField>(Encode(action)).StatusMsg);
}

TEST(ProxyConvertUtf8, CutFallsOnAWholeCharacter) {
  const std::string zi = "\xE5\xAD\x97";  // 字, D7 D6 in GBK
  struct Case {
    const char* what;
    std::string utf8;
    std::string gbk;
  };
  // c41 and a40 are UTF-8 input at three bytes a character, c40 and a39 the expected GBK at two.
  // ErrorMsg has 81 bytes, so 80 are usable: 40 characters fill them exactly. With a letter in
  // front, 39 characters reach byte 79 and the next would be split, so one byte stays unused.
  std::string c41, c40, a40, a39;
  for (int i = 0; i < 41; ++i) c41 += zi;
  for (int i = 0; i < 40; ++i) c40 += "\xD7\xD6";
  for (int i = 0; i < 40; ++i) a40 += zi;
  for (int i = 0; i < 39; ++i) a39 += "\xD7\xD6";
  const Case cases[] = {
      {"41 characters keep 40 (80 bytes)", c41, c40},
      {"a letter and 40 characters keep the letter and 39", "a" + a40, "a" + a39},
      {"invalid UTF-8 becomes '?'", "ok\xFF", "ok?"},
      {"a character GBK lacks becomes '?'", "x\xF0\x9F\x98\x80y", "x?y"},
      {"the text stops at a NUL before conversion", std::string("\xE5\xAD\x97\0zz", 5), "\xD7\xD6"},
  };
  for (const auto& c : cases) {
    Bytes t = Text(c.utf8);
    // The longest input is 41 * 3 = 123 bytes, which still fits a one-byte length.
    const auto r = Decode<CThostFtdcRspInfoField>(Hex("12") + Bytes{static_cast<unsigned char>(t.size())} + t);
    EXPECT_EQ(c.gbk, r.ErrorMsg) << c.what;
  }
  // The 21-byte instrument name: 10 characters of 2 bytes fit, the 11th does not.
  std::string n11;
  for (int i = 0; i < 11; ++i) n11 += zi;
  const Bytes t = Text(n11);
  const auto ins =
      Decode<CThostFtdcInstrumentField>(Hex("1A") + Bytes{static_cast<unsigned char>(t.size())} + t);
  // The 33 bytes on the wire become 22 in GBK, and the member has room for 20 and the NUL.
  EXPECT_EQ(20u, std::strlen(ins.InstrumentName));
}

// Global because the log handler is a plain function pointer, so its lambda cannot capture a
// counter.
int g_protobufLogs = 0;

TEST(ProxyConvertUtf8, GbkInTextFieldsIsNotCheckedOrLogged) {
  g_protobufLogs = 0;
  auto* previous = google::protobuf::SetLogHandler(
      [](google::protobuf::LogLevel, const char*, int, const std::string&) { ++g_protobufLogs; });
  auto r = Zeroed<CThostFtdcLoginInfoField>();
  // D7 CA, the first two bytes, is not valid UTF-8, so a check of the text during encoding or
  // parsing would have something to object to.
  std::strcpy(r.SystemName, kFundsShortGbk.c_str());
  const auto back = Decode<CThostFtdcLoginInfoField>(Encode(r));
  // The handler is process-wide and has to be put back, or later tests would count their messages
  // here instead of logging them.
  google::protobuf::SetLogHandler(previous);
  EXPECT_EQ(kFundsShortGbk, back.SystemName);
  EXPECT_EQ(0, g_protobufLogs);
}

}  // namespace
