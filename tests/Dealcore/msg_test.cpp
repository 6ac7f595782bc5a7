// zelv-sanitize: asan tsan
#include "Dealcore/util/Msg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "Dealcore/basedata/DataObject.h"
#include "wincompat/AssertRecorder.h"
#include "wincompat/Clock.h"

using Zelv::Dealcore::CDataObject;
using Zelv::Util::CMsg;
using Zelv::Util::CTimePoint;

namespace {

// Checks message buffers: their length limits, byte-wise copying, and records constructed in place
// inside a message. The destructors of two record types add 1 and 10 to one global counter, so its
// value tells which records died and how often; 11 means one of each. The fixture zeroes the
// counter and installs a fake clock before each test, which makes time stamps exact. A message
// made by its constructor is a plain buffer, while one made by Emplace destroys its record when it
// is deleted or overwritten.
int g_destroyed = 0;

// A record with the common base (virtual destructor) that owns memory.
struct CountedRecord : CDataObject {
  // The owned int turns a skipped destructor into a leak and a repeated one into a double free, in
  // addition to the count.
  explicit CountedRecord(std::string s) : text(std::move(s)), owned(new int(7)) {}
  ~CountedRecord() override { ++g_destroyed; }
  std::string text;
  std::unique_ptr<int> owned;
};

// A record without the base and without a virtual destructor.
struct PlainRecord {
  PlainRecord(int a, const char* s) : value(a), text(s) {}
  // Without a virtual destructor or common base, the message has to remember the concrete type to
  // get here.
  ~PlainRecord() { g_destroyed += 10; }
  int value;
  std::string text;
};

struct ThrowingRecord {
  // The string is already built when the body throws, so the language destroys it. The record's
  // own destructor does not run, and the message's buffers are left for Emplace to release.
  explicit ThrowingRecord(int) : text(100, 'x') { throw std::runtime_error("no"); }
  std::string text;
};

class MsgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_destroyed = 0;
    clock_.Set(1462410178LL * 10'000'000);
  }
  wincompat::FakeClock clock_;
  // Declared after clock_, so it is destroyed first and the clock outlives its installation.
  wincompat::ScopedClock scoped_{&clock_};
};

TEST_F(MsgTest, Construction) {
  CMsg def;
  EXPECT_EQ(def.GetType(), 0);
  EXPECT_EQ(def.GetData(), nullptr);
  EXPECT_EQ(def.GetExtData(), nullptr);
  EXPECT_TRUE(def.m_bAutoDelete);
  EXPECT_FALSE(def.m_bLast);
  EXPECT_FALSE(def.m_bObject);
  // Exact equality works because the fake clock stands still between the two reads.
  EXPECT_EQ(def.GetTime(), CTimePoint::Now());

  CMsg zero(5, 0, false, 0);
  EXPECT_NE(zero.GetData(), nullptr);  // allocated even for 0 bytes
  // The two buffers treat zero differently: the extra buffer stays null, and the copy below has to
  // keep it so.
  EXPECT_EQ(zero.GetExtData(), nullptr);
  CMsg zeroCopy(zero);
  EXPECT_EQ(zeroCopy.GetExtData(), nullptr);

  CMsg full(7, CMsg::kMaxLen, false, CMsg::kMaxLen);
  EXPECT_EQ(full.m_nDataLen, 32767);
  EXPECT_EQ(full.m_nExtDataLen, 32767);
}

TEST_F(MsgTest, CopyIsAByteCopyWithoutTheLastFlag) {
  CMsg src(42, 8, false, 28);
  std::memcpy(src.GetData(), "abcdefgh", 8);
  std::memset(src.GetExtData(), 0, 28);
  std::strcpy(src.GetExtData() + 8, "investor1");
  src.m_bLast = true;
  src.m_bAutoDelete = false;
  // Half a second passes before the copy, so a copy stamped with the current time would fail the
  // time check below.
  clock_.AdvanceMs(500);
  CMsg copy(src);
  EXPECT_EQ(copy.GetType(), 42);
  EXPECT_EQ(copy.GetTime(), src.GetTime());
  EXPECT_NE(copy.GetData(), src.GetData());
  EXPECT_EQ(std::memcmp(copy.GetData(), "abcdefgh", 8), 0);
  EXPECT_STREQ(copy.GetExtData() + 8, "investor1");
  EXPECT_FALSE(copy.m_bAutoDelete);
  EXPECT_FALSE(copy.m_bLast);

  CMsg target(1, 100, false, 0);
  target.m_bLast = true;
  target = src;
  // The target's 100-byte buffer has to give way to the source's 8 bytes, and an absent extra
  // buffer has to be created.
  EXPECT_EQ(target.m_nDataLen, 8);
  EXPECT_EQ(target.m_nExtDataLen, 28);
  EXPECT_TRUE(target.m_bLast);  // not copied: stays the target's
}

TEST_F(MsgTest, SelfAssignmentChangesNothing) {
  CMsg m(3, 4, false, 4);
  std::memcpy(m.GetData(), "wxyz", 4);
  std::memcpy(m.GetExtData(), "1234", 4);
  char* data = m.GetData();
  CMsg& alias = m;
  m = alias;
  // The same address shows that the buffer was not reallocated. Freeing it before copying would
  // destroy the source as well.
  EXPECT_EQ(m.GetData(), data);
  EXPECT_EQ(std::memcmp(m.GetData(), "wxyz", 4), 0);
  EXPECT_EQ(std::memcmp(m.GetExtData(), "1234", 4), 0);
  EXPECT_EQ(m.m_nDataLen, 4);
}

// 32767 is the largest accepted length and 32768 the first rejected. The check has to see the full
// int: cut to 16 bits, 65536 + 4 would become 4 and pass.
TEST_F(MsgTest, LengthOutsideRangeThrows) {
  struct Case {
    int data, ext;
  } cases[] = {{-1, 0}, {32768, 0}, {70000, 0}, {0, -1}, {0, 32768}, {65536 + 4, 0}};
  for (const Case& c : cases) {
    // A new recorder for each case ties the single assertion to that case.
    wincompat::AssertRecorder rec;
    EXPECT_THROW(CMsg(1, c.data, false, c.ext), std::length_error) << c.data << " " << c.ext;
    EXPECT_EQ(rec.count(), 1u);
  }
  EXPECT_THROW(CMsg::Emplace<PlainRecord>(1, 40000, 1, "a"), std::length_error);
  EXPECT_EQ(g_destroyed, 0);  // nothing was constructed
}

TEST_F(MsgTest, ObjectFlagOnlyThroughEmplace) {
  wincompat::AssertRecorder rec;
  CMsg m(9, 16, true, 0);
  EXPECT_TRUE(rec.saw("!bObject"));
  // The request is refused, so the 16 raw bytes are not later destroyed as if they were a record.
  EXPECT_FALSE(m.m_bObject);
}

// Emplace takes the type, the extra length and then the record's constructor arguments. The data
// length is the size of the record itself.
TEST_F(MsgTest, EmplacedRecordsAreDestroyedExactlyOnce) {
  CMsg* a = CMsg::Emplace<CountedRecord>(54, 28, "order text that is long enough to allocate");
  EXPECT_TRUE(a->m_bObject);
  EXPECT_EQ(a->GetType(), 54);
  EXPECT_EQ(a->m_nDataLen, static_cast<int>(sizeof(CountedRecord)));
  EXPECT_EQ(a->m_nExtDataLen, 28);
  auto* rec = reinterpret_cast<CountedRecord*>(a->GetData());
  EXPECT_EQ(*rec->owned, 7);
  // Through the common base, as consumers see it.
  EXPECT_EQ(static_cast<CDataObject*>(rec), reinterpret_cast<CDataObject*>(a->GetData()));
  delete a;
  EXPECT_EQ(g_destroyed, 1);

  CMsg* b = CMsg::Emplace<PlainRecord>(74, 0, 3, "exchange status text, long enough to allocate");
  EXPECT_EQ(reinterpret_cast<PlainRecord*>(b->GetData())->value, 3);
  EXPECT_EQ(b->GetExtData(), nullptr);
  delete b;
  // One CountedRecord and one PlainRecord: 1 + 10.
  EXPECT_EQ(g_destroyed, 11);
}

TEST_F(MsgTest, ThrowingRecordLeaksNothing) {
  // The exception has to reach the caller unchanged, with the data and the 28 extra bytes released
  // on the way.
  EXPECT_THROW(CMsg::Emplace<ThrowingRecord>(1, 28, 0), std::runtime_error);
}

// A byte copy of the record would give two messages the same string and int to free. The copy
// therefore keeps type, time and extra data but has data length 0 and no object flag.
TEST_F(MsgTest, CopyingAnObjectMessageCopiesNoRecord) {
  CMsg* src = CMsg::Emplace<CountedRecord>(54, 28, "text");
  std::memset(src->GetExtData(), 'e', 28);
  {
    wincompat::AssertRecorder rec;
    CMsg copy(*src);
    EXPECT_TRUE(rec.saw("!m_bObject"));
    EXPECT_EQ(copy.GetType(), 54);
    EXPECT_EQ(copy.GetTime(), src->GetTime());
    EXPECT_EQ(copy.m_nDataLen, 0);
    EXPECT_FALSE(copy.m_bObject);
    ASSERT_EQ(copy.m_nExtDataLen, 28);
    EXPECT_EQ(copy.GetExtData()[27], 'e');
  }
  EXPECT_EQ(g_destroyed, 0);  // the copy destroyed no record

  // Assigning over an object message destroys the target's record first.
  CMsg* target = CMsg::Emplace<PlainRecord>(74, 0, 1, "plain");
  {
    wincompat::AssertRecorder rec;
    *target = CMsg(5, 2, false, 0);
    EXPECT_EQ(rec.count(), 0u);
  }
  EXPECT_EQ(g_destroyed, 10);
  EXPECT_FALSE(target->m_bObject);
  delete target;
  // The count stays at 10 because the target now holds plain bytes, so deleting it runs no record
  // destructor.
  EXPECT_EQ(g_destroyed, 10);
  delete src;
  EXPECT_EQ(g_destroyed, 11);
}

// DeleteSelf has to run the destructor through the base without freeing the memory, since the
// record lives in a stack buffer.
TEST_F(MsgTest, DataObjectCopiesNothingAndDeletesInPlace) {
  alignas(CountedRecord) unsigned char buf[sizeof(CountedRecord)];
  auto* r = ::new (buf) CountedRecord("in place");
  static_cast<CDataObject*>(r)->DeleteSelf();
  EXPECT_EQ(g_destroyed, 1);
}

}  // namespace
