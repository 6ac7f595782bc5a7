#include <algorithm>
#include <cerrno>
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

bool ToNumber(const std::string& s, double* out) {
  if (s.empty()) return false;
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
    if (!ToNumber(text, &v)) {
      Fail(line, std::string("'") + key + "' is not a number");
      return;
    }
    const bool whole = !std::is_integral_v<T> || std::floor(v) == v;
    if (!std::isfinite(v) || !whole || v < lo || v > hi) {
      Fail(line, std::string("'") + key + "' is " + text + ", not " + (std::is_integral_v<T> ? "a whole number" : "a number") +
                     " from " + Bound(lo) + " to " + Bound(hi));
      return;
    }
    *out = static_cast<T>(v);
  }
  void Char(const char* key, char* out) {
    std::string v;
    if (!Text(key, &v)) return;
    if (v.size() != 1) {
      Fail(LineOf(key), std::string("'") + key + "' is not one character");
      return;
    }
    *out = v[0];
  }
  void Bool(const char* key, bool* out) {
    std::string v;
    if (!Text(key, &v)) return;
    if (v == "1" || v == "yes" || v == "true") *out = true;
    else if (v == "0" || v == "no" || v == "false") *out = false;
    else Fail(LineOf(key), std::string("'") + key + "' is not 0 or 1");
  }
  void Prefixed(const std::string& prefix, std::map<std::string, std::string>* out) {
    for (std::size_t i = 0; i < s_.keys.size(); ++i) {
      if (s_.keys[i].first.rfind(prefix, 0) != 0) continue;
      used_.insert(i);
      (*out)[s_.keys[i].first.substr(prefix.size())] = s_.keys[i].second;
    }
  }
  void Finish() {
    for (std::size_t i = 0; i < s_.keys.size() && ok_; ++i)
      if (!used_.count(i)) Fail(s_.lines[i], "unknown key '" + s_.keys[i].first + "'");
  }
  void Fail(int line, const std::string& what) {
    if (!ok_) return;
    ok_ = false;
    if (error_) *error_ = "line " + std::to_string(line) + ": " + what;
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
  int LineOf(const char* key) {
    const int i = Find(key);
    return i < 0 ? s_.line : s_.lines[static_cast<std::size_t>(i)];
  }
  static std::string Bound(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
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

// The file's bytes; false with the system's reason (UTF-8) when it cannot
// be read.
bool ReadSetupFile(const std::string& path, std::string* text, std::string* why) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) {
    *why = wincompat::ReadErrnoText(errno);
    return false;
  }
  std::string bytes;
  char buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) bytes.append(buf, n);
  if (std::ferror(f.get())) {
    *why = wincompat::ReadErrnoText(errno);
    return false;
  }
  *text = std::move(bytes);
  return true;
}

// Installs the default set-up into the registry (its lock held): true once
// it is in place. A failed try is remembered with its reason and made again
// at the next call, so a set-up put right is taken without a restart.
bool InstallDefaultLocked(RegistryState& s) {
  if (s.defaultEngine) return true;
  SetupProblem problem;
  std::string text;
  if (!LocateDefaultSetup(&problem.path, &problem.reason) || !ReadSetupFile(problem.path, &text, &problem.reason)) {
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
    if (error) *error = "cannot read the set-up file";
    return {};
  }
  return ParseSetup(text, error);
}

Setup ParseSetup(const std::string& text, std::string* error) {
  std::vector<Section> sections;
  std::stringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& what) {
    if (error) *error = "line " + std::to_string(number) + ": " + what;
    return Setup{};
  };
  while (std::getline(in, line)) {
    ++number;
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    if (t[0] == '[') {
      if (t.back() != ']') return fail("a section header must end with ']'");
      std::string head = Trim(t.substr(1, t.size() - 2));
      Section s;
      s.line = number;
      std::size_t sp = head.find(' ');
      s.type = head.substr(0, sp);
      s.name = sp == std::string::npos ? "" : Trim(head.substr(sp + 1));
      sections.push_back(std::move(s));
      continue;
    }
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) return fail("expected key = value");
    if (sections.empty()) return fail("a key before the first section");
    sections.back().keys.emplace_back(Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)));
    sections.back().lines.push_back(number);
  }

  Setup out;
  Engine::Options options;
  std::string fixedDay;
  // The broker section first: options apply to the engine as built.
  for (auto& s : sections) {
    if (s.type != "broker") continue;
    Reader r(s, error);
    std::string fronts, style;
    if (r.Text("fronts", &fronts)) out.fronts = SplitList(fronts);
    r.Number("reconnect_delay_ms", &options.reconnectDelayMs, 0, kDayMs);
    r.Number("max_pending", &options.maxPending, 0, kCount);
    r.Number("max_per_second", &options.maxPerSecond, 0, kCount);
    r.Number("seed", &options.seed, 0, 4294967295.0);
    r.Number("driver_ms", &out.driverMs, 0, kDayMs);
    r.Bool("auto_match", &options.autoMatch);
    r.Text("system_name", &options.systemName);
    r.Text("trading_day", &fixedDay);
    if (r.Text("reject_style", &style)) {
      if (style == "answer") options.rejectStyle = Reject::Answer;
      else if (style == "return") options.rejectStyle = Reject::Return;
      else r.Fail(s.line, "reject_style is answer or return");
    }
    r.Finish();
    if (!r.ok()) return {};
  }
  auto engine = std::make_shared<Engine>(options);
  if (!fixedDay.empty()) engine->SetTradingDay(fixedDay);
  std::string day = engine->TradingDay();

  struct PendingAccount {
    Account account;
    std::string confirmed;
  };
  std::vector<PendingAccount> accounts;
  std::vector<std::pair<std::string, PositionDetail>> details;  // investor, detail
  for (auto& s : sections) {
    Reader r(s, error);
    if (s.type == "broker") {
      continue;
    } else if (s.type == "exchange") {
      Exchange e;
      e.id = s.name;
      r.Text("name", &e.name, true);
      r.Char("property", &e.property);
      r.Number("time_offset", &e.timeOffsetSec, -86400, 86400);
      r.Finish();
      if (r.ok()) engine->AddExchange(e);
    } else if (s.type == "account") {
      PendingAccount p;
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
      if (a.userId.empty() || a.brokerId.empty()) r.Fail(s.line, "an account needs a user id and a broker id");
      if (r.ok()) accounts.push_back(std::move(p));
    } else if (s.type == "instrument") {
      Instrument i;
      i.id = s.name;
      std::string cls;
      r.Text("exchange", &i.exchange);
      r.Text("name", &i.name, true);
      r.Text("product", &i.product);
      r.Char("class", &i.productClass);
      r.Number("tick", &i.tick, 0, kPrice);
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
      if (i.id.empty() || i.exchange.empty()) r.Fail(s.line, "an instrument needs an id and an exchange");
      if (i.tick <= 0) r.Fail(s.line, "tick must be above 0");
      if (r.ok()) engine->AddInstrument(i);
    } else if (s.type == "position") {
      PositionDetail d;
      std::string investor, direction;
      r.Text("account", &investor);
      r.Text("instrument", &d.instrument);
      r.Text("direction", &direction);
      r.Char("hedge", &d.hedge);
      r.Number("volume", &d.volume, 0, kVolume);
      r.Number("price", &d.openPrice, 0, kPrice);
      r.Bool("today", &d.today);
      r.Text("open_date", &d.openDate);
      r.Text("trade_id", &d.tradeId);
      r.Finish();
      if (direction == "buy" || direction == "0") d.direction = '0';
      else if (direction == "sell" || direction == "1") d.direction = '1';
      else r.Fail(s.line, "direction is buy or sell");
      if (d.openDate.empty()) d.openDate = d.today ? day : PreviousBusinessDay(day);
      if (r.ok()) details.emplace_back(investor, d);
    } else if (s.type == "margin") {
      MarginRate m;
      m.id = s.name;
      r.Char("hedge", &m.hedge);
      r.Number("long_by_money", &m.longByMoney, 0, kRatio);
      r.Number("long_by_volume", &m.longByVolume, 0, kPrice);
      r.Number("short_by_money", &m.shortByMoney, 0, kRatio);
      r.Number("short_by_volume", &m.shortByVolume, 0, kPrice);
      r.Finish();
      if (r.ok()) engine->AddMarginRate(m);
    } else if (s.type == "commission") {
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
      r.Fail(s.line, "unknown section '" + s.type + "'");
    }
    if (!r.ok()) return {};
  }
  for (auto& p : accounts)
    if (p.account.investorId.empty()) p.account.investorId = p.account.userId;
  for (auto& [investor, d] : details) {
    bool known = false;
    for (auto& p : accounts)
      if (p.account.investorId == investor) known = true;
    if (!known) {
      if (error) *error = "a position names an unknown account";
      return {};
    }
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
    std::vector<PositionDetail> own;
    for (auto& [investor, d] : details)
      if (investor == a.investorId) own.push_back(d);
    if (a.settlementText.empty()) a.settlementText = texts::SettlementStatement(a.investorId, a.settlementDay, a.funds, own);
    std::string broker = a.brokerId, investor = a.investorId;
    engine->AddAccount(std::move(a));
    for (auto& d : own) engine->AddPositionDetail(broker, investor, d);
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
