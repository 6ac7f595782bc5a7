#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "simbroker/Registry.h"
#include "Texts.h"
#include "wincompat/Codepage.h"
#include "wincompat/Sys.h"
#include "wincompat/UserFolders.h"

namespace simbroker {

namespace {

struct RegistryState {
  std::mutex mu;
  std::map<std::string, std::shared_ptr<Engine>> fronts;
  std::vector<std::string> defaultFronts;
  std::shared_ptr<Engine> defaultEngine;
  bool defaultFailed = false;  // the last try to install it failed
  SetupProblem defaultProblem;
};

RegistryState& State() {
  static RegistryState state;
  return state;
}

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::vector<std::string> SplitList(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ',')) {
    item = Trim(item);
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

// A number as the set-up writes one: decimal digits with a sign, a point and
// an exponent if need be ("-12", "0.5", "1e6"). Hexadecimal ("0x1p-3"),
// "inf" and "nan" are none, and nor is a text longer than any number
// (strtod would take its time over millions of digits).
bool ToNumber(const std::string& s, double* out) {
  if (s.empty() || s.size() > 64) return false;
  auto digit = [&](std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
  std::size_t i = s[0] == '+' || s[0] == '-' ? 1 : 0, digits = 0;
  for (; digit(i); ++i) ++digits;
  if (i < s.size() && s[i] == '.')
    for (++i; digit(i); ++i) ++digits;
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  if (i != s.size()) return false;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (!end || *end != '\0') return false;
  *out = v;
  return true;
}

// "\\n" in a value stands for a line break.
std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      out += "\r\n";
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A calendar date as YYYYMMDD ("20250610"; never "20250231").
bool IsCalendarDay(const std::string& day) {
  if (day.size() != 8 || day.find_first_not_of("0123456789") != std::string::npos) return false;
  const int year = std::atoi(day.substr(0, 4).c_str());
  const int month = std::atoi(day.substr(4, 2).c_str());
  const int mday = std::atoi(day.substr(6, 2).c_str());
  if (year < 1 || month < 1 || month > 12 || mday < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return mday <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::string PreviousBusinessDay(const std::string& day) {
  if (day.size() != 8) return day;
  std::tm t{};
  t.tm_year = std::atoi(day.substr(0, 4).c_str()) - 1900;
  t.tm_mon = std::atoi(day.substr(4, 2).c_str()) - 1;
  t.tm_mday = std::atoi(day.substr(6, 2).c_str());
  t.tm_hour = 12;
  t.tm_isdst = -1;
  do {
    t.tm_mday -= 1;
    t.tm_isdst = -1;
    std::mktime(&t);
  } while (t.tm_wday == 0 || t.tm_wday == 6);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return buf;
}

// The ranges of the set-up's numbers: wide enough for any market, narrow
// enough that the broker's arithmetic (lots times prices times multiples,
// milliseconds as ticks of the clock) stays exact and in range.
constexpr double kDayMs = 86'400'000;
constexpr double kCount = 1e9;
constexpr double kVolume = 1e8;
constexpr double kPrice = 1e9;
constexpr double kMoney = 1e13;
constexpr double kRatio = 1e3;
// The smallest price tick: a finer one would make every price the same.
constexpr double kMinTick = 0.000001;
// The most lots the set-up's positions of one account hold of an instrument
// on one side (direction and hedge flag) together: as many as one position
// may hold. The broker adds up a side's lots in ints (a side's, its today's
// and earlier days', what its closes hold); from here an int has room for
// twenty times as many again, for the day's opens, each at most its
// instrument's max_limit_volume (itself at most kVolume) when it has one.
// The money of so many lots is figured in doubles.
constexpr long long kSideVolume = static_cast<long long>(kVolume);

// The reasons are GBK, like the texts around them at the login.
// "第 N 行：", the start of a reason about one line of the file.
std::string AtLine(int line) { return "第 " + std::to_string(line) + " 行："; }

// A piece of the file named in a reason (GBK): its first kCitedChars
// characters ("…" after a longer one), a control character as '?', so that
// a reason stays a few short lines whatever the file holds.
constexpr std::size_t kCitedChars = 32;
std::string Cited(std::string_view utf8) {
  // At most four bytes a character, however broken the text.
  std::size_t end = 0;
  for (std::size_t chars = 0; end < utf8.size() && chars < kCitedChars; ++chars) {
    ++end;
    for (int more = 0; more < 3 && end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80; ++more)
      ++end;
  }
  const std::string gbk = wincompat::Utf8ToGbk(utf8.substr(0, end));
  std::string out;
  std::size_t chars = 0, i = 0;
  for (; i < gbk.size() && chars < kCitedChars; ++chars) {
    const unsigned char c = static_cast<unsigned char>(gbk[i]);
    if (c >= 0x81 && i + 1 < gbk.size()) {
      out.append(gbk, i, 2);
      i += 2;
    } else {
      out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
      ++i;
    }
  }
  if (i < gbk.size() || end < utf8.size()) out += "…";
  return out;
}

// Why the date under `key` is none (GBK), empty when it is a calendar date.
std::string NotADate(const char* key, const std::string& date) {
  if (IsCalendarDay(date)) return "";
  return std::string(key) + " 为 " + Cited(date) + "，应为 YYYYMMDD 格式的日期";
}

struct Section {
  std::string type;
  std::string name;
  int line = 0;
  std::vector<std::pair<std::string, std::string>> keys;
  std::vector<int> lines;
};

class Reader {
 public:
  Reader(const Section& s, std::string* error) : s_(s), error_(error) {}
  bool ok() const { return ok_; }
  // Every key must be consumed: unknown keys are errors.
  bool Text(const char* key, std::string* out, bool gbk = false) {
    const int i = Find(key);
    if (i < 0) return false;
    const std::string& v = s_.keys[static_cast<std::size_t>(i)].second;
    *out = gbk ? wincompat::Utf8ToGbk(Unescape(v)) : v;
    return true;
  }
  // A number within [lo, hi]; an integer field takes whole numbers only.
  // Anything else (not a number, nan, an infinity, out of range) fails with
  // the key's line.
  template <class T>
  void Number(const char* key, T* out, double lo, double hi) {
    static_assert(std::is_arithmetic_v<T>);
    if constexpr (std::is_integral_v<T>) {
      lo = std::max(lo, static_cast<double>(std::numeric_limits<T>::min()));
      hi = std::min(hi, static_cast<double>(std::numeric_limits<T>::max()));
    }
    const int i = Find(key);
    if (i < 0) return;
    const std::string& text = s_.keys[static_cast<std::size_t>(i)].second;
    const int line = s_.lines[static_cast<std::size_t>(i)];
    double v = 0;
    const bool number = ToNumber(text, &v);
    const bool whole = !std::is_integral_v<T> || std::floor(v) == v;
    if (!number || !std::isfinite(v) || !whole || v < lo || v > hi) {
      Fail(line, std::string(key) + " 为 " + Cited(text) + "，应为 " + Bound(lo) + " 到 " + Bound(hi) + " 之间的" +
                     (std::is_integral_v<T> ? "整数" : "数"));
      return;
    }
    *out = static_cast<T>(v);
  }
  void Char(const char* key, char* out) {
    std::string v;
    if (!Text(key, &v)) return;
    if (v.size() != 1) {
      Fail(LineOf(key), std::string(key) + " 应为一个字符");
      return;
    }
    *out = v[0];
  }
  void Bool(const char* key, bool* out) {
    std::string v;
    if (!Text(key, &v)) return;
    if (v == "1" || v == "yes" || v == "true") *out = true;
    else if (v == "0" || v == "no" || v == "false") *out = false;
    else Fail(LineOf(key), std::string(key) + " 应为 0 或 1");
  }
  void Prefixed(const std::string& prefix, std::map<std::string, std::string>* out) {
    for (std::size_t i = 0; i < s_.keys.size(); ++i) {
      if (s_.keys[i].first.rfind(prefix, 0) != 0) continue;
      used_.insert(i);
      (*out)[s_.keys[i].first.substr(prefix.size())] = s_.keys[i].second;
    }
  }
  // The line of the key, else of the section.
  int LineOf(const char* key) {
    const int i = Find(key);
    return i < 0 ? s_.line : s_.lines[static_cast<std::size_t>(i)];
  }
  void Finish() {
    for (std::size_t i = 0; i < s_.keys.size() && ok_; ++i)
      if (!used_.count(i)) Fail(s_.lines[i], "未知键 " + Cited(s_.keys[i].first));
  }
  void Fail(int line, const std::string& what) {
    if (!ok_) return;
    ok_ = false;
    if (error_) *error_ = AtLine(line) + what;
  }

 private:
  // The key's index (marked as read), -1 when the section has none.
  int Find(const char* key) {
    for (std::size_t i = 0; i < s_.keys.size(); ++i) {
      if (s_.keys[i].first != key) continue;
      used_.insert(i);
      return static_cast<int>(i);
    }
    return -1;
  }
  // A bound as a plain decimal number ("0.000001", "10000000000000").
  static std::string Bound(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", v);
    std::string out = text;
    out.erase(out.find_last_not_of('0') + 1);
    if (out.back() == '.') out.pop_back();
    return out;
  }

  const Section& s_;
  std::string* error_;
  std::set<std::size_t> used_;
  bool ok_ = true;
};

}  // namespace

void RegisterFront(const std::string& address, std::shared_ptr<Engine> engine) {
  auto& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  s.fronts[address] = std::move(engine);
}

void UnregisterFront(const std::string& address) {
  auto& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  s.fronts.erase(address);
}

namespace {

// Where the default set-up is: ZELV_SIMBROKER_SETUP, else beside the
// program; false (with the reason, UTF-8) when the program's folder is
// unknown.
bool LocateDefaultSetup(std::string* path, std::string* why) {
  if (const char* env = std::getenv("ZELV_SIMBROKER_SETUP"); env && *env) {
    *path = env;
    return true;
  }
  std::string folder;
  if (!wincompat::FindProgramDir(&folder, why)) return false;
  *path = folder + kDefaultSetupName;
  return true;
}

// The file's bytes; false with the reason (GBK) when it cannot be read. A
// path that is no regular file (a FIFO, a device, a folder) is refused
// without waiting for it, and a file over the cap before it takes the
// memory, however it grows while it is read.
bool ReadSetupFile(const std::string& path, std::string* text, std::string* why) {
  int error = 0;
  switch (wincompat::ReadRegularFile(path, kMaxSetupBytes, text, &error)) {
    case wincompat::FileRead::kRead:
      return true;
    case wincompat::FileRead::kNotRegular:
      *why = "不是普通文件";
      return false;
    case wincompat::FileRead::kTooLarge:
      *why = "文件过大（超过 " + std::to_string(kMaxSetupBytes >> 20) + " MiB）";
      return false;
    case wincompat::FileRead::kFailed:
      break;
  }
  *why = wincompat::Utf8ToGbk(wincompat::ReadErrnoText(error));
  return false;
}

// Installs the default set-up into the registry (its lock held): true once
// it is in place. A failed try is remembered with its reason and made again
// at the next call, so a set-up put right is taken without a restart.
bool InstallDefaultLocked(RegistryState& s) {
  if (s.defaultEngine) return true;
  SetupProblem problem;
  std::string text;
  if (!LocateDefaultSetup(&problem.path, &problem.reason)) {
    problem.reason = wincompat::Utf8ToGbk(problem.reason);
    problem.unreadable = true;
  } else if (!ReadSetupFile(problem.path, &text, &problem.reason)) {
    problem.unreadable = true;
  } else {
    Setup setup = ParseSetup(text, &problem.reason);
    if (setup.engine) {
      s.defaultFronts = setup.fronts;
      s.defaultEngine = setup.engine;
      if (setup.driverMs > 0) s.defaultEngine->StartDriver(setup.driverMs);
      s.defaultFailed = false;
      s.defaultProblem = SetupProblem{};
      return true;
    }
  }
  s.defaultFailed = true;
  s.defaultProblem = problem;
  return false;
}

}  // namespace

std::string DefaultSetupPath() {
  std::string path;
  LocateDefaultSetup(&path, nullptr);
  return path;
}

std::shared_ptr<Engine> FindFront(const std::string& address) {
  auto& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.fronts.find(address);
  if (it != s.fronts.end()) return it->second;
  if (!InstallDefaultLocked(s)) return nullptr;
  bool tryDefault = false;
  for (auto& f : s.defaultFronts)
    if (f == address) tryDefault = true;
  if (!tryDefault) return nullptr;
  for (auto& f : s.defaultFronts)
    if (!s.fronts.count(f)) s.fronts[f] = s.defaultEngine;
  return s.fronts[address];
}

bool DefaultSetupFailure(SetupProblem* problem) {
  auto& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  if (!s.defaultFailed) return false;
  if (problem != nullptr) *problem = s.defaultProblem;
  return true;
}

void ForgetDefaultSetupForTesting() {
  std::shared_ptr<Engine> engine;
  {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    for (auto& f : s.defaultFronts) {
      auto it = s.fronts.find(f);
      if (it != s.fronts.end() && it->second == s.defaultEngine) s.fronts.erase(it);
    }
    s.defaultFronts.clear();
    engine.swap(s.defaultEngine);
    s.defaultFailed = false;
    s.defaultProblem = SetupProblem{};
  }
  // The engine (its driver thread) goes outside the lock, once no
  // connection holds it any more.
}

Setup LoadSetup(const std::string& path, std::string* error) {
  std::string text, why;
  if (!ReadSetupFile(path, &text, &why)) {
    if (error) *error = why;
    return {};
  }
  return ParseSetup(text, error);
}

Setup ParseSetup(const std::string& text, std::string* error) {
  std::vector<Section> sections;
  // A byte-order mark, as editors on Windows write one, is no part of the text.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  std::stringstream in(text.compare(0, kBom.size(), kBom) == 0 ? text.substr(kBom.size()) : text);
  std::string line;
  int number = 0;
  auto failAt = [&](int at, const std::string& what) {
    if (error) *error = AtLine(at) + what;
    return Setup{};
  };
  auto fail = [&](const std::string& what) { return failAt(number, what); };
  std::set<std::string> keysOfSection;
  while (std::getline(in, line)) {
    ++number;
    if (line.find('\0') != std::string::npos) return fail("含有空字符");
    // A name in GBK would be taken as something else and shown as '?'.
    if (!wincompat::IsUtf8(line)) return fail("不是 UTF-8 文本（设置文件应以 UTF-8 保存）");
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    if (t[0] == '[') {
      if (t.back() != ']') return fail("节头应以 ] 结尾");
      if (sections.size() == kMaxSetupSections) return fail("节过多（最多 " + std::to_string(kMaxSetupSections) + " 个）");
      std::string head = Trim(t.substr(1, t.size() - 2));
      Section s;
      s.line = number;
      std::size_t sp = head.find(' ');
      s.type = head.substr(0, sp);
      s.name = sp == std::string::npos ? "" : Trim(head.substr(sp + 1));
      sections.push_back(std::move(s));
      keysOfSection.clear();
      continue;
    }
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) return fail("应为 键 = 值");
    if (sections.empty()) return fail("第一个节之前不能有键");
    std::string key = Trim(t.substr(0, eq));
    if (!keysOfSection.insert(key).second) return fail("键 " + Cited(key) + " 重复");
    sections.back().keys.emplace_back(std::move(key), Trim(t.substr(eq + 1)));
    sections.back().lines.push_back(number);
  }
  if (sections.empty()) {
    if (error) *error = "文件是空的";
    return {};
  }

  Setup out;
  Engine::Options options;
  std::string fixedDay;
  // The broker section first: options apply to the engine as built.
  int frontsLine = 0, dayLine = 0;
  bool broker = false;
  for (auto& s : sections) {
    if (s.type != "broker") continue;
    if (broker) return failAt(s.line, "[broker] 节重复");
    broker = true;
    Reader r(s, error);
    std::string list, style;
    if (r.Text("fronts", &list)) {
      frontsLine = r.LineOf("fronts");
      out.fronts = SplitList(list);
    }
    r.Number("reconnect_delay_ms", &options.reconnectDelayMs, 0, kDayMs);
    r.Number("max_pending", &options.maxPending, 0, kCount);
    r.Number("max_per_second", &options.maxPerSecond, 0, kCount);
    r.Number("seed", &options.seed, 0, 4294967295.0);
    r.Number("driver_ms", &out.driverMs, 0, kDayMs);
    r.Bool("auto_match", &options.autoMatch);
    r.Text("system_name", &options.systemName);
    if (r.Text("trading_day", &fixedDay)) dayLine = r.LineOf("trading_day");
    if (r.Text("reject_style", &style)) {
      if (style == "answer") options.rejectStyle = Reject::Answer;
      else if (style == "return") options.rejectStyle = Reject::Return;
      else r.Fail(s.line, "reject_style 应为 answer 或 return");
    }
    r.Finish();
    if (!r.ok()) return {};
  }
  std::set<std::string> frontSet;
  for (const std::string& f : out.fronts)
    if (!frontSet.insert(f).second) return failAt(frontsLine, "前置 " + Cited(f) + " 重复");
  if (!fixedDay.empty())
    if (const std::string wrong = NotADate("trading_day", fixedDay); !wrong.empty()) return failAt(dayLine, wrong);
  auto engine = std::make_shared<Engine>(options);
  if (!fixedDay.empty()) engine->SetTradingDay(fixedDay);
  std::string day = engine->TradingDay();

  struct PendingAccount {
    Account account;
    std::string confirmed;
    int line = 0;
  };
  struct PendingDetail {
    std::string broker, investor;  // no broker: the investor's only one
    PositionDetail detail;
    int accountLine = 0, instrumentLine = 0, volumeLine = 0;
  };
  std::vector<PendingAccount> accounts;
  std::vector<PendingDetail> details;
  std::set<std::string> instruments;
  // What a section names, once each: a second one is a mistake of the file,
  // never a silent replacement of the first.
  std::set<std::pair<std::string, std::string>> named;
  auto once = [&](const Section& s, const char* what, const std::string& key) {
    if (named.emplace(s.type, key).second) return true;
    if (error) *error = AtLine(s.line) + what + " " + Cited(s.name) + " 重复";
    return false;
  };
  for (auto& s : sections) {
    Reader r(s, error);
    if (s.type == "broker") {
      continue;
    } else if (s.type == "exchange") {
      if (!once(s, "交易所", s.name)) return {};
      Exchange e;
      e.id = s.name;
      r.Text("name", &e.name, true);
      r.Char("property", &e.property);
      r.Number("time_offset", &e.timeOffsetSec, -86400, 86400);
      r.Finish();
      if (r.ok()) engine->AddExchange(e);
    } else if (s.type == "account") {
      if (!once(s, "账户", s.name)) return {};
      PendingAccount p;
      p.line = s.line;
      Account& a = p.account;
      a.userId = s.name;
      r.Text("broker", &a.brokerId);
      r.Text("investor", &a.investorId);
      r.Text("password", &a.password);
      r.Text("name", &a.name, true);
      r.Number("pre_balance", &a.funds.preBalance, -kMoney, kMoney);
      r.Number("deposit", &a.funds.deposit, 0, kMoney);
      r.Number("withdraw", &a.funds.withdraw, 0, kMoney);
      r.Number("credit", &a.funds.credit, 0, kMoney);
      r.Number("max_order_ref", &a.maxOrderRef, 0, 999999999999.0);
      r.Text("confirmed", &p.confirmed);
      r.Text("settlement_day", &a.settlementDay);
      r.Text("settlement", &a.settlementText, true);
      bool params = true;
      r.Bool("trading_params", &params);
      if (!params) a.tradingParams.reset();
      r.Prefixed("client.", &a.clientIds);
      r.Finish();
      if (a.userId.empty() || a.brokerId.empty()) r.Fail(s.line, "账户需要用户代码和经纪公司代码");
      if (r.ok()) accounts.push_back(std::move(p));
    } else if (s.type == "instrument") {
      if (!once(s, "合约", s.name)) return {};
      Instrument i;
      i.id = s.name;
      std::string cls;
      r.Text("exchange", &i.exchange);
      r.Text("name", &i.name, true);
      r.Text("product", &i.product);
      r.Char("class", &i.productClass);
      r.Number("tick", &i.tick, kMinTick, kPrice);
      r.Number("multiple", &i.multiple, 1, kCount);
      r.Number("pre_settlement", &i.preSettlement, 0, kPrice);
      r.Number("pre_close", &i.preClose, 0, kPrice);
      r.Number("pre_open_interest", &i.preOpenInterest, 0, kMoney);
      r.Number("upper_limit", &i.upperLimit, 0, kPrice);
      r.Number("lower_limit", &i.lowerLimit, 0, kPrice);
      r.Text("open_date", &i.openDate);
      r.Text("expire_date", &i.expireDate);
      r.Number("delivery_year", &i.deliveryYear, 0, 9999);
      r.Number("delivery_month", &i.deliveryMonth, 0, 12);
      r.Number("max_limit_volume", &i.maxLimitVolume, 0, kVolume);
      r.Number("min_limit_volume", &i.minLimitVolume, 0, kVolume);
      r.Number("max_market_volume", &i.maxMarketVolume, 0, kVolume);
      r.Number("min_market_volume", &i.minMarketVolume, 0, kVolume);
      r.Number("long_margin", &i.longMarginRatio, 0, kRatio);
      r.Number("short_margin", &i.shortMarginRatio, 0, kRatio);
      r.Bool("moving", &i.moving);
      r.Number("step_ms", &i.stepMs, 0, kDayMs);
      r.Text("exchange_inst_id", &i.exchangeInstId);
      r.Finish();
      if (i.id.empty() || i.exchange.empty()) r.Fail(s.line, "合约需要代码和交易所");
      if (r.ok()) {
        instruments.insert(i.id);
        engine->AddInstrument(i);
      }
    } else if (s.type == "position") {
      // Positions need no name; a name given twice is a copy too many.
      if (!s.name.empty() && !once(s, "持仓", s.name)) return {};
      PendingDetail p;
      PositionDetail& d = p.detail;
      std::string direction;
      r.Text("broker", &p.broker);
      r.Text("account", &p.investor);
      r.Text("instrument", &d.instrument);
      r.Text("direction", &direction);
      r.Char("hedge", &d.hedge);
      r.Number("volume", &d.volume, 0, kVolume);
      r.Number("price", &d.openPrice, 0, kPrice);
      r.Bool("today", &d.today);
      r.Text("open_date", &d.openDate);
      r.Text("trade_id", &d.tradeId);
      r.Finish();
      if (p.investor.empty() || d.instrument.empty()) r.Fail(s.line, "持仓需要账户和合约");
      if (direction == "buy" || direction == "0") d.direction = '0';
      else if (direction == "sell" || direction == "1") d.direction = '1';
      else r.Fail(s.line, "direction 应为 buy 或 sell");
      // A lot is today's when it was opened on the trading day (the book
      // knows a lot's kind only by its date): a date that says otherwise
      // than `today` is refused, and so is one after the trading day.
      if (d.openDate.empty()) {
        d.openDate = d.today ? day : PreviousBusinessDay(day);
      } else if (const std::string wrong = NotADate("open_date", d.openDate); !wrong.empty()) {
        r.Fail(r.LineOf("open_date"), wrong);
      } else if (d.today != (d.openDate == day)) {
        r.Fail(r.LineOf("open_date"), "open_date 为 " + Cited(d.openDate) + (d.today ? "，不是" : "，即") + "交易日 " +
                                          day + "，与 today = " + (d.today ? "1" : "0") + " 不符");
      } else if (d.openDate > day) {  // both YYYYMMDD
        r.Fail(r.LineOf("open_date"), "open_date 为 " + Cited(d.openDate) + "，晚于交易日 " + day);
      }
      p.accountLine = r.LineOf("account");
      p.instrumentLine = r.LineOf("instrument");
      p.volumeLine = r.LineOf("volume");
      if (r.ok()) details.push_back(std::move(p));
    } else if (s.type == "margin") {
      MarginRate m;
      m.id = s.name;
      r.Char("hedge", &m.hedge);
      if (r.ok() && !once(s, "保证金率", s.name + '\n' + m.hedge)) return {};
      r.Number("long_by_money", &m.longByMoney, 0, kRatio);
      r.Number("long_by_volume", &m.longByVolume, 0, kPrice);
      r.Number("short_by_money", &m.shortByMoney, 0, kRatio);
      r.Number("short_by_volume", &m.shortByVolume, 0, kPrice);
      r.Finish();
      if (r.ok()) engine->AddMarginRate(m);
    } else if (s.type == "commission") {
      if (!once(s, "手续费率", s.name)) return {};
      CommissionRate c;
      c.id = s.name;
      r.Number("open_by_money", &c.openByMoney, 0, kRatio);
      r.Number("open_by_volume", &c.openByVolume, 0, kPrice);
      r.Number("close_by_money", &c.closeByMoney, 0, kRatio);
      r.Number("close_by_volume", &c.closeByVolume, 0, kPrice);
      r.Number("close_today_by_money", &c.closeTodayByMoney, 0, kRatio);
      r.Number("close_today_by_volume", &c.closeTodayByVolume, 0, kPrice);
      r.Finish();
      if (r.ok()) engine->AddCommissionRate(c);
    } else {
      r.Fail(s.line, "未知节 " + Cited(s.type));
    }
    if (!r.ok()) return {};
  }
  // The broker answers on its fronts and logs in its accounts: a set-up
  // without either serves nothing.
  if (out.fronts.empty()) {
    if (error) *error = "没有交易前置（[broker] 节的 fronts）";
    return {};
  }
  if (accounts.empty()) {
    if (error) *error = "没有账户（[account 用户代码] 节）";
    return {};
  }
  using Investor = std::pair<std::string, std::string>;  // broker, investor
  std::set<Investor> investors;
  std::multimap<std::string, std::string> brokersOf;  // investor: its brokers
  for (auto& p : accounts) {
    Account& a = p.account;
    if (a.investorId.empty()) a.investorId = a.userId;
    if (!investors.emplace(a.brokerId, a.investorId).second)
      return failAt(p.line, "经纪公司 " + Cited(a.brokerId) + " 的投资者 " + Cited(a.investorId) + " 重复");
    brokersOf.emplace(a.investorId, a.brokerId);
  }
  // A position's account and instrument are the set-up's own; an investor
  // that two brokers share names the broker.
  std::map<Investor, std::vector<PositionDetail>> held;
  // The lots of each side: broker, investor, instrument, direction, hedge.
  std::map<std::tuple<std::string, std::string, std::string, char, char>, long long> sides;
  for (auto& p : details) {
    if (p.broker.empty()) {
      const std::size_t brokers = brokersOf.count(p.investor);
      if (brokers == 0) return failAt(p.accountLine, "未知账户 " + Cited(p.investor));
      if (brokers > 1)
        return failAt(p.accountLine, "账户 " + Cited(p.investor) + " 不明确：多个经纪公司有此投资者，应以 broker = 指明经纪公司");
      p.broker = brokersOf.find(p.investor)->second;
    } else if (!investors.count({p.broker, p.investor})) {
      return failAt(p.accountLine, "未知账户 " + Cited(p.investor) + "（经纪公司 " + Cited(p.broker) + "）");
    }
    if (!instruments.count(p.detail.instrument))
      return failAt(p.instrumentLine, "未知合约 " + Cited(p.detail.instrument));
    const PositionDetail& d = p.detail;
    long long& side = sides[{p.broker, p.investor, d.instrument, d.direction, d.hedge}];
    side += d.volume;
    if (side > kSideVolume)
      return failAt(p.volumeLine, "账户 " + Cited(p.investor) + " 的合约 " + Cited(d.instrument) +
                                      (d.direction == '0' ? " 买" : " 卖") + "（hedge " + Cited(std::string(1, d.hedge)) +
                                      "）持仓合计 " + std::to_string(side) + " 手，应不超过 " +
                                      std::to_string(kSideVolume) + " 手");
    held[{p.broker, p.investor}].push_back(p.detail);
  }
  for (auto& p : accounts) {
    Account& a = p.account;
    if (a.settlementDay.empty()) a.settlementDay = PreviousBusinessDay(day);
    if (p.confirmed == "today") {
      a.confirmDate = day;
      a.confirmTime = "08:30:00";
    } else if (p.confirmed != "none" && !p.confirmed.empty()) {
      a.confirmDate = p.confirmed;
      a.confirmTime = "08:30:00";
    }
    const std::vector<PositionDetail>& own = held[{a.brokerId, a.investorId}];
    if (a.settlementText.empty()) a.settlementText = texts::SettlementStatement(a.investorId, a.settlementDay, a.funds, own);
    std::string brokerId = a.brokerId, investor = a.investorId;
    engine->AddAccount(std::move(a));
    for (auto& d : own) engine->AddPositionDetail(brokerId, investor, d);
  }
  out.engine = engine;
  return out;
}

std::shared_ptr<Engine> InstallSetup(const std::string& path, std::string* error) {
  Setup setup = LoadSetup(path, error);
  if (!setup.engine) return nullptr;
  for (auto& f : setup.fronts) RegisterFront(f, setup.engine);
  if (setup.driverMs > 0) setup.engine->StartDriver(setup.driverMs);
  return setup.engine;
}

}  // namespace simbroker
