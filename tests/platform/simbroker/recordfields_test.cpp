// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "simbroker/RecordFields.h"

namespace {

// Two record shapes the fronts meet: one with combined flags and a price
// text, one with plain flags, a numeric price and other names.
struct TextPriceRecord {
  // Text sizes include the closing null, so this one holds ten characters.
  char BrokerID[11];
  char OrderRef[13];
  // The single offset character of the input goes into the first element, with a null after it.
  char CombOffsetFlag[5];
  char LimitPrice[21];
  int VolumeTotalOriginal;
  int IsTrading;
};
struct PlainRecord {
  // Filled from the same orderRef as OrderRef in the other record.
  char UserOrderLocalID[21];
  char OffsetFlag;
  double LimitPrice;
  int Volume;
};

// One input fills both record shapes: each field is found by its name and written by its type, so
// 10.25 becomes text in one and a double in the other.
TEST(RecordFields, FillUsesTheRowsARecordHasAndTheirKinds) {
  simbroker::OrderInput in;
  in.brokerId = "9999";
  in.orderRef = "000000000042";
  in.offset = '3';
  in.limitPrice = 10.25;
  in.volume = 7;
  auto text = simbroker::Filled<TextPriceRecord>(in);
  EXPECT_STREQ(text.BrokerID, "9999");
  EXPECT_STREQ(text.OrderRef, "000000000042");
  EXPECT_EQ(text.CombOffsetFlag[0], '3');
  EXPECT_EQ(text.CombOffsetFlag[1], '\0');
  EXPECT_EQ(std::string(text.LimitPrice), simbroker::PriceText(10.25));
  EXPECT_EQ(text.VolumeTotalOriginal, 7);
  EXPECT_EQ(text.IsTrading, 0);  // no row of the input names it

  auto plain = simbroker::Filled<PlainRecord>(in);
  EXPECT_STREQ(plain.UserOrderLocalID, "000000000042");
  EXPECT_EQ(plain.OffsetFlag, '3');
  EXPECT_DOUBLE_EQ(plain.LimitPrice, 10.25);
  EXPECT_EQ(plain.Volume, 7);
}

TEST(RecordFields, TextsAreCutToTheirFieldAndPriceTextsAreLeftToTheFront) {
  simbroker::OrderInput in;
  in.brokerId = "a-broker-id-longer-than-the-field";
  auto rec = simbroker::Filled<TextPriceRecord>(in);
  // Eleven bytes leave room for "a-broker-i" and the null.
  EXPECT_EQ(std::string(rec.BrokerID), in.brokerId.substr(0, sizeof rec.BrokerID - 1));

  TextPriceRecord back{};
  std::strcpy(back.OrderRef, "12");
  std::strcpy(back.LimitPrice, "99.5");
  back.CombOffsetFlag[0] = '1';
  simbroker::OrderInput read;
  // A value that the record's 99.5 would replace if Read parsed price texts; it must still be -1
  // afterwards.
  read.limitPrice = -1;
  simbroker::Read(back, read);
  EXPECT_EQ(read.orderRef, "12");
  EXPECT_EQ(read.offset, '1');
  EXPECT_DOUBLE_EQ(read.limitPrice, -1);  // a price text is read by the front
}

TEST(RecordFields, BlankEmptiesOnlyTheNamedFields) {
  simbroker::OrderInput in;
  in.brokerId = "1";
  in.orderRef = "2";
  in.volume = 3;
  auto rec = simbroker::Filled<TextPriceRecord>(in);
  // Fields of different types go in one call: the text becomes empty and the integer 0, while
  // BrokerID, not passed, keeps its value.
  simbroker::Blank(rec.OrderRef, rec.VolumeTotalOriginal);
  EXPECT_STREQ(rec.BrokerID, "1");
  EXPECT_STREQ(rec.OrderRef, "");
  EXPECT_EQ(rec.VolumeTotalOriginal, 0);
}

}  // namespace
