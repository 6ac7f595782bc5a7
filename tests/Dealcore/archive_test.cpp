// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

#include "Dealcore/util/Archive.h"
#include "wincompat/AssertRecorder.h"

using Zelv::Util::CArchiveEx;
using Zelv::Util::CArchiveExceptionEx;

namespace {

// Takes ints so that values above 127, such as 0xfe, can be listed without a narrowing error. The
// cast keeps the low eight bits.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

// Copies the int as it lies in memory. On a little-endian machine Le32(10) is 0a 00 00 00, the
// form of a stored length.
std::string Le32(std::int32_t v) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &v, 4);
  return s;
}

std::string Le64(double v) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &v, 8);
  return s;
}

TEST(Archive, StoresRawBytes) {
  std::stringstream ss;
  CArchiveEx ar(ss, true);
  EXPECT_TRUE(ar.IsStoring());
  ar << 1 << -2 << true << false << 0.5 << std::string("IF1606") << std::string();
  // Ints take four bytes, bools one and doubles eight, low byte first. A string is a four-byte
  // length and its characters with no terminator, so an empty one is just four zero bytes.
  std::string want = Bytes({1, 0, 0, 0}) + Bytes({0xfe, 0xff, 0xff, 0xff}) + Bytes({1}) + Bytes({0}) +
                     Bytes({0, 0, 0, 0, 0, 0, 0xe0, 0x3f}) + Bytes({6, 0, 0, 0}) + "IF1606" + Bytes({0, 0, 0, 0});
  EXPECT_EQ(ss.str(), want);
}

TEST(Archive, RoundTripTable) {
  const int ints[] = {0, 1, -1, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 48};
  const double doubles[] = {0.0, -0.0, 3500.25, DBL_MAX, DBL_MIN, -1e-300,
                            std::numeric_limits<double>::infinity()};
  // The embedded null shows that the length decides where a string ends, not a terminator. The
  // 70000 characters exceed the 64 * 1024 that a later test calls one chunk.
  const std::string strings[] = {"", "cffex", std::string("a\0b", 3), "\xb2\xe2\xca\xd4", std::string(70000, 'z')};
  std::stringstream ss;
  {
    CArchiveEx out(ss, true);
    for (int v : ints) out << v;
    for (double v : doubles) out << v;
    for (auto& v : strings) out << v;
    out << std::nan("");
  }
  CArchiveEx in(ss, false);
  EXPECT_TRUE(in.IsLoading());
  for (int v : ints) {
    // 7 is not in the table, so a read that stored nothing would fail the check.
    int got = 7;
    in >> got;
    EXPECT_EQ(got, v);
  }
  for (double v : doubles) {
    double got = 7;
    in >> got;
    // Comparing with == would accept 0.0 for -0.0.
    EXPECT_EQ(std::memcmp(&got, &v, sizeof v), 0) << v;  // bit-exact, -0.0 included
  }
  for (auto& v : strings) {
    std::string got = "old";
    in >> got;
    EXPECT_EQ(got, v);
  }
  double nan = 0;
  in >> nan;
  EXPECT_TRUE(std::isnan(nan));
  // Everything stored has been read, so this read meets the end of the stream. It must throw and
  // leave the target alone.
  int past = 11;
  EXPECT_THROW(in >> past, CArchiveExceptionEx);
  EXPECT_EQ(past, 11);
}

TEST(Archive, TruncatedStreams) {
  // Each stream ends inside the value that is read from it.
  struct Case {
    const char* what;
    std::string bytes;
    int kind;  // 0 int, 1 double, 2 string
  } cases[] = {
      {"empty int", "", 0},
      {"3 of 4 int bytes", Bytes({1, 2, 3}), 0},
      {"7 of 8 double bytes", Le64(1.5).substr(0, 7), 1},
      {"empty double", "", 1},
      {"half a length", Bytes({5, 0}), 2},
      {"empty string", "", 2},
  };
  for (auto& c : cases) {
    std::stringstream ss(c.bytes);
    CArchiveEx ar(ss, false);
    // All three targets are set on each pass, so the checks at the end also show that a failed
    // read left its target unchanged.
    int i = 9;
    double d = 9;
    std::string s = "keep";
    if (c.kind == 0) {
      EXPECT_THROW(ar >> i, CArchiveExceptionEx) << c.what;
    } else if (c.kind == 1) {
      EXPECT_THROW(ar >> d, CArchiveExceptionEx) << c.what;
    } else {
      EXPECT_THROW(ar >> s, CArchiveExceptionEx) << c.what;
    }
    EXPECT_EQ(i, 9);
    EXPECT_EQ(d, 9);
    EXPECT_EQ(s, "keep");
  }
}

TEST(Archive, OnlyTheFirstStringStored) {
  std::stringstream ss;
  // The archive is a temporary that ends with this statement. Its bytes stay in the stream, where
  // the second archive finds one string and then nothing.
  CArchiveEx(ss, true) << std::string("IF1606");
  CArchiveEx in(ss, false);
  std::string a, b = "keep";
  in >> a;
  EXPECT_EQ(a, "IF1606");
  EXPECT_THROW(in >> b, CArchiveExceptionEx);
  EXPECT_EQ(b, "keep");
}

TEST(Archive, StoredLengthBeyondTheStream) {
  // A length longer than the characters that follow, negative, or huge: an
  // exception at that string, nothing allocated for characters that are not
  // there, the target left as it was.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"10 announced, 3 there", Le32(10) + "abc"},
      {"1 announced, none there", Le32(1)},
      {"negative", Le32(-1) + "abc"},
      {"most negative", Le32(std::numeric_limits<std::int32_t>::min())},
      {"2 GiB announced", Le32(std::numeric_limits<std::int32_t>::max()) + "abc"},
      {"one chunk and a bit announced", Le32(64 * 1024 + 1) + std::string(64 * 1024, 'q')},
  };
  for (auto& c : cases) {
    std::stringstream ss(c.bytes);
    CArchiveEx ar(ss, false);
    std::string s = "keep";
    // In the last case 65536 of 65537 characters are there, so a whole chunk can be read before
    // the failure. Appending chunks straight to the target would spoil "keep".
    EXPECT_THROW(ar >> s, CArchiveExceptionEx) << c.what;
    EXPECT_EQ(s, "keep") << c.what;
  }
}

// Using an archive against its direction records a failed assertion, yet the transfer still takes
// place. The 5 written by the loading archive is what the storing one reads back.
TEST(Archive, WrongDirectionReportsAndGoesOn) {
  wincompat::AssertRecorder rec;
  std::stringstream ss;
  CArchiveEx loader(ss, false);
  loader << 5;
  EXPECT_TRUE(rec.saw("m_bSerialize"));
  EXPECT_EQ(ss.str(), Le32(5));

  rec.clear();
  CArchiveEx storer(ss, true);
  int v = 0;
  storer >> v;
  EXPECT_TRUE(rec.saw("!m_bSerialize"));
  EXPECT_EQ(v, 5);
}

TEST(Archive, WriteToAFailedStreamThrows) {
  std::stringstream ss;
  // The stream is broken before the archive is built, so the write itself has to notice the
  // failure.
  ss.setstate(std::ios::badbit);
  CArchiveEx ar(ss, true);
  EXPECT_THROW(ar << 1, CArchiveExceptionEx);
  EXPECT_THROW(ar << std::string("x"), CArchiveExceptionEx);
}

}  // namespace
