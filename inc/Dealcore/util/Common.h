// Shared helpers of the system: text formatting and trimming, the exchange
// APIs' date and time texts, character codes, non-values, instrument codes,
// a sleep and interlocked counters; and CFileSystem, the program folder and
// folders below it.
#pragma once
#include <ctime>
#include <string>
#include <vector>

namespace Zelv::Util {

// ---- text ----------------------------------------------------------------

// printf-style formatting. A null format, an empty result or a formatting
// error gives the empty string. Never pass outside text as the format: use
// StringFormat("%s", text).
std::string StringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces every occurrence of `from` by `to`, left to right; an inserted text
// is never searched again. True when at least one replacement was made; an
// empty `from` replaces nothing.
bool StringReplace(std::string& text, std::string from, std::string to);

// Splits `text` at every character found in `delimiters` and appends the
// pieces to `out`; adjacent delimiters give empty pieces, an empty text gives
// one empty piece.
void SplitString(std::string text, std::vector<std::string>& out, std::string delimiters);

// Removes leading and trailing spaces (the blank only; tabs stay).
void TrimString(std::string& text);

// Remove leading, trailing, or both kinds of white space (isspace); they
// return the same string.
std::string& strltrim(std::string& text);
std::string& strrtrim(std::string& text);
std::string& strtrim(std::string& text);

// Case-insensitive compare: negative, 0 or positive.
int StringCompareIgnoreCase(std::string a, std::string b);

// '0'-'9'; with hex also 'A'-'F' and 'a'-'f'.
bool CharIsNumber(char c, bool hex = false);

// An optionally signed decimal number without leading zeros ("0", "-0.5",
// "12"; not "05", "0.5", "+"); with allowDecimal one '.' after the first
// position is accepted.
bool StringIsNumber(std::string text, bool allowDecimal);

// ---- dates and times (local time) ----------------------------------------

// A trading day ("20160505") and a time ("09:02:58") as a local time_t. An
// empty time gives 0; a day of fewer than 8 characters places the time on
// today's local date.
std::time_t ConvertTime(std::string date, std::string time);

// With 6 fields reads year, month, day, hour, minute and second through the
// sscanf `format`; fields it cannot read count as 0. With 3 fields puts
// today's local date ("yyyymmdd ") in front of `text` (written back) and
// converts that with 6 fields. Other field counts and a time that mktime
// cannot represent give 0.
std::time_t ConvertStringToTime(std::string& text, std::string format, int fields);

// "yyyymmdd" into its parts; false unless the text has exactly 8 characters.
bool ConvertStringToDate(std::string& text, int& year, int& month, int& day);

// Today's local calendar date of the clock seam (month 1-12); always true.
bool GetCurrentDate(int& year, int& month, int& day);

// strftime of the local time of t; a text longer than 29 bytes gives "".
std::string FormatTime(std::time_t t, std::string format);

// ---- character codes -----------------------------------------------------

// Side '0' buy -> '2' long, '1' sell -> '3' short; reverse swaps the answer.
// Another side reports an assertion and gives '2'.
int BuySellToLongShort(int side, bool reverse = false);

// Position direction '1' net and '2' long -> '0' buy, '3' short -> '1' sell.
// Another value reports an assertion and gives '0'.
int PosiDirectionToSide(char direction);

bool IsFutureType(int productClass);  // '1'
bool IsOptionType(int productClass);  // '2' or '6'
bool IsStockType(int productClass);   // '7' to ';'
bool IsClose(int offsetFlag);         // '1' to '4'

// ---- numbers -------------------------------------------------------------

bool IsNan(double value);
// The vendors' non-values: NaN, an infinity, exactly DBL_MAX or DBL_MIN.
bool Is_nan(double value);
// Decimals for showing prices of the tick size: 0 for 1 or more, 1 from 0.1,
// 2 from 0.01, 3 from 0.001, 0 for anything smaller.
int GetMarketDataDecimalLen(double tickSize);

// ---- instrument codes ----------------------------------------------------

// The year-month part: the digit run from the first digit when it reaches the
// end ("IF1606" -> "1606", "SR609" -> "609"); "" otherwise.
std::string GetInstrumentIdYM(std::string& sInstrumentId);
// The code before its year-month part ("IF1606" -> "IF"); "" without one.
std::string GetProductIdByInstrumentIdYM(std::string& sInstrumentId);

// ---- system --------------------------------------------------------------

// Sleeps through the clock seam; true.
bool ThreadSleep(unsigned milliseconds);
// Interlocked add / subtract on a 32-bit counter; the value before.
unsigned AtomAdd(void* counter, unsigned n);
unsigned AtomDec(void* counter, int n);

// ---- folders -------------------------------------------------------------

class CFileSystem {
 public:
  virtual ~CFileSystem() = default;

  // The folder of the running program, without a trailing separator.
  static std::string GetCurrentPath();

  // `sub` (a relative path; '\' is taken as a separator) becomes the program
  // folder, '/' and sub, written back to the caller's string; missing levels
  // are created. True when the folder exists afterwards. An absolute path or
  // one with a ".." component is refused: false, `sub` unchanged, nothing
  // created.
  static bool CreateCurrentSubDir(std::string& sub);
  // The same, and files can be made in the folder; otherwise false with the
  // folder and the reason in `why` (UTF-8 Chinese).
  static bool CreateCurrentSubDir(std::string& sub, std::string& why);

  // Creates one folder; true on success.
  static bool CreateDirectory_T(std::string path);

 private:
  // Creates every missing level of `path`: the topmost missing level first,
  // then the levels below it, of which at most kMaxMissingLevels are kept
  // aside; false for a path with more, or when a level cannot be made.
  static bool CreateMuiltDectory(std::string path);
  static constexpr int kMaxMissingLevels = 260;
};

}  // namespace Zelv::Util
