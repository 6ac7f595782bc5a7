// Records that cross the quote API. Texts are zero-terminated single-byte
// (GBK) texts. Records handed to a callback live only for the call.
#pragma once
#include <cstdint>

#define FEEDWIRE_API __attribute__((visibility("default")))

// Login request. An empty text counts as absent; each text is sent with at
// most 31 characters.
struct SReqUserLoginField {
  char UserID[32];
  char Password[32];
};

// Outcome of a login: ErrorID 0 success, 1 refusal with the server's reason.
struct SRspInfoField {
  int ErrorID;
  char ErrorMsg[81];
};

// One realtime futures quote. "Word n" is the n-th 32-bit word of the
// server's 52-byte quote record; prices are divided by the divisor of the
// instrument's price class.
struct SFuturesQuoteData {
  int Word1;                 // word 1, unchanged
  char InstrumentID[24];     // code of the instrument (at most 23 characters)
  char InstrumentText[24];   // second text of the instrument (at most 23 characters)
  float RefValue1;           // first reference value of the instrument
  float RefValue2;           // second reference value of the instrument
  float Price2;              // word 2 / divisor
  float Price3;              // word 3 / divisor
  float Price4;              // word 4 / divisor
  float Value5;              // word 5
  float Value6;              // word 6
  float Value11;             // word 11
  float Price12;             // word 12 / divisor
  float Price7;              // word 7 / divisor
  float Value8;              // word 8
  float Price9;              // word 9 / divisor
  float Value10;             // word 10
};

// One 20-level depth record exactly as the server sent it.
struct SLevel20QuoteData {
  unsigned char Data[504];
};
static_assert(sizeof(SLevel20QuoteData) == 504, "20-level record size");

// Argument of OnRtnHistoryData; the library never produces one.
struct SHistoryData {
  unsigned int DataId;
  unsigned int Count;
};
