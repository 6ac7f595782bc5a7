// The session part every API front over the engine speaks the same way:
// login and logout, market-data subscriptions, the connection events and
// the pushes of returns and errors. A front names its callback class, its
// response-information record and its manners (`FrontStyle`); the records
// it answers with and their conversions stay its own.
#pragma once
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "simbroker/Front.h"
#include "simbroker/RecordFields.h"

namespace simbroker {

// The response information of an error (ErrorID and ErrorMsg).
template <class Info>
Info MakeInfo(const Error& err) {
  Info i{};
  i.ErrorID = err.id;
  Put(i.ErrorMsg, err.msg);
  return i;
}

// Where the brokers' fronts differ in manner.
struct FrontStyle {
  // A silent rule also silences the login and logout answers.
  bool silentSessionAnswers = false;
  // Echoed records (logout, subscriptions, insert and action errors) are
  // overwritten once their callback returned, as returns always are.
  bool scribbleEchoes = false;
  // How many characters of a subscribed id are read.
  std::size_t idLimit = 30;
};

template <class Spi, class Info>
class SessionFront : public FrontBase<Spi> {
  using Base = FrontBase<Spi>;

 public:
  SessionFront(Api api, FrontStyle style) : Base(api), style_(style) {}

  // ---- engine events (engine lock held; post only)
  void OnConnected() override {
    this->Publish();
    this->PostSpi([](Spi* s) { s->OnFrontConnected(); });
  }
  void OnDisconnected(int reason) override {
    this->PostSpi([reason](Spi* s) { s->OnFrontDisconnected(reason); });
  }
  void OnErrorPush(const Error& err, int id) override {
    this->PostSpi([err, id](Spi* s) {
      Info i = MakeInfo<Info>(err);
      s->OnRspError(&i, id, true);
    });
  }

 protected:
  // The login: the secrets leave the copy that is logged and kept, the
  // password is wiped after use; the answer is `toRsp(result)`, or on an
  // error an empty record with the broker and user ids.
  template <class Rsp, class LoginReq, class ToRsp>
  int DoLogin(const LoginReq* f, int id, ToRsp toRsp) {
    if (!this->conn()) return -1;
    LoginReq copy{};
    if (f) copy = *f;
    std::string password = Get(copy.Password);
    std::memset(copy.Password, 0, sizeof copy.Password);
    if constexpr (requires { copy.OneTimePassword; }) std::memset(copy.OneTimePassword, 0, sizeof copy.OneTimePassword);
    if constexpr (requires { copy.AuthCode; }) std::memset(copy.AuthCode, 0, sizeof copy.AuthCode);
    Engine::Held held;
    auto v = this->engine()->Begin(held, *this->conn(), Req::Login, id, &copy, sizeof copy, "", false);
    if (v.code) return v.code;
    LoginResult r;
    Error err = v.error;
    if (!err) err = this->engine()->Login(held, *this->conn(), Get(copy.BrokerID), Get(copy.UserID), password, &r);
    password.assign(password.size(), '\0');
    if (!Silenced(v)) {
      Rsp rec = err ? Rsp{} : toRsp(r);
      if (err) {
        Put(rec.BrokerID, Get(copy.BrokerID));
        Put(rec.UserID, Get(copy.UserID));
      }
      this->PostSpi([rec, err, id](Spi* s) mutable {
        Info i = MakeInfo<Info>(err);
        s->OnRspUserLogin(&rec, &i, id, true);
        Scribble(rec);
      });
    }
    held.unlock();
    this->MaybeWait(v);
    return 0;
  }

  // The login answered with the login record filled by its field table.
  template <class Rsp, class LoginReq>
  int DoLogin(const LoginReq* f, int id) {
    return DoLogin<Rsp>(f, id, [](const LoginResult& r) { return Filled<Rsp>(r); });
  }

  template <class LogoutReq>
  int DoLogout(const LogoutReq* f, int id) {
    if (!this->conn()) return -1;
    LogoutReq copy{};
    if (f) copy = *f;
    Engine::Held held;
    auto v = this->engine()->Begin(held, *this->conn(), Req::Logout, id, &copy, sizeof copy);
    if (v.code) return v.code;
    Error err = v.error;
    if (!err) this->engine()->Logout(held, *this->conn());
    if (!Silenced(v)) {
      this->PostSpi([copy, err, id, scribble = style_.scribbleEchoes](Spi* s) mutable {
        Info i = MakeInfo<Info>(err);
        s->OnRspUserLogout(&copy, &i, id, true);
        if (scribble) Scribble(copy);
      });
    }
    held.unlock();
    this->MaybeWait(v);
    return 0;
  }

  // An order insert: the record is copied, logged and checked, read into
  // the engine's input by `read(copy)` and inserted; the engine answers.
  template <class Rec, class ReadFn>
  int DoInsert(const Rec* f, int id, ReadFn read) {
    return OrderRequest(Req::OrderInsert, f, id, read, &Engine::InsertOrder);
  }

  // An order action, the same way.
  template <class Rec, class ReadFn>
  int DoAction(const Rec* f, int id, ReadFn read) {
    return OrderRequest(Req::OrderAction, f, id, read, &Engine::CancelOrder);
  }

  // A subscription or its end: one answer per id (is-last on the last),
  // each followed by the engine's subscription. With `perExchange` the
  // request names its exchange (logged before the ids and echoed in the
  // answers) and ids of no named exchange subscribe nothing; otherwise
  // `exchange` is where ids are looked up ("" for every exchange).
  template <class Rec>
  int DoSubscription(char* ids[], int count, bool subscribe, const std::string& exchange, bool perExchange) {
    if (!this->conn()) return -1;
    if (!ids || count <= 0) return -1;
    std::vector<std::string> list;
    std::string joined;
    if (perExchange) {
      joined = exchange;
      joined += '\0';
    }
    for (int k = 0; k < count; ++k) {
      if (!ids[k]) continue;
      // An id is read up to its NUL, at most `idLimit` characters; longer
      // ids cannot name an instrument.
      list.emplace_back(ids[k], strnlen(ids[k], style_.idLimit));
      joined += list.back();
      joined += '\0';
    }
    Engine::Held held;
    auto v = this->engine()->Begin(held, *this->conn(), subscribe ? Req::Subscribe : Req::Unsubscribe, 0, joined.data(),
                                   joined.size(), list.empty() ? "" : list.front());
    if (v.code) return v.code;
    for (std::size_t k = 0; k < list.size(); ++k) {
      Rec rec{};
      Put(rec.InstrumentID, list[k]);
      if constexpr (requires { rec.ExchangeID; })
        if (perExchange) Put(rec.ExchangeID, exchange);
      Error err = v.error;
      bool last = k + 1 == list.size();
      this->PostSpi([rec, err, last, subscribe, scribble = style_.scribbleEchoes](Spi* s) mutable {
        Info i = MakeInfo<Info>(err);
        if (subscribe)
          s->OnRspSubMarketData(&rec, &i, 0, last);
        else
          s->OnRspUnSubMarketData(&rec, &i, 0, last);
        if (scribble) Scribble(rec);
      });
      if (err || (perExchange && exchange.empty())) continue;
      // The answer first, then the snapshot.
      if (subscribe)
        this->engine()->Subscribe(held, *this->conn(), {list[k]}, exchange);
      else
        this->engine()->Unsubscribe(held, *this->conn(), {list[k]}, exchange);
    }
    held.unlock();
    this->MaybeWait(v);
    return 0;
  }

  // A return (order, trade, quote, status): the record, overwritten after
  // its callback.
  template <class Rec, class C>
  void PostReturn(Rec rec, void (C::*cb)(Rec*)) {
    this->PostSpi([rec, cb](Spi* s) mutable {
      (s->*cb)(&rec);
      Scribble(rec);
    });
  }

  // A refused insert or action: the answer to the request with the echoed
  // record, then the error return with `errRec`.
  template <class Rec, class ErrRec, class C, class D>
  void PostRefusal(const Rec& rec, void (C::*rsp)(Rec*, Info*, int, bool), const ErrRec& errRec,
                   void (D::*errRtn)(ErrRec*, Info*), const Error& err, int id) {
    bool scribble = style_.scribbleEchoes;
    this->PostSpi([rec = Rec(rec), rsp, err, id, scribble](Spi* s) mutable {
      Info i = MakeInfo<Info>(err);
      (s->*rsp)(&rec, &i, id, true);
      if (scribble) Scribble(rec);
    });
    this->PostSpi([errRec = ErrRec(errRec), errRtn, err, scribble](Spi* s) mutable {
      Info i = MakeInfo<Info>(err);
      (s->*errRtn)(&errRec, &i);
      if (scribble) Scribble(errRec);
    });
  }

  // The engine's trading day, kept for the caller until the next call.
  const char* DoGetTradingDay() {
    std::lock_guard<std::mutex> lock(dayMu_);
    day_ = this->engine() ? this->engine()->TradingDay() : std::string();
    return day_.c_str();
  }

 private:
  template <class Rec, class ReadFn, class Input>
  int OrderRequest(Req kind, const Rec* f, int id, ReadFn read,
                   void (Engine::*send)(Engine::Held&, Connection&, const Input&, const Verdict&)) {
    if (!this->conn() || !f) return -1;
    Rec copy = *f;
    Engine::Held held;
    auto v = this->engine()->Begin(held, *this->conn(), kind, id, &copy, sizeof copy, Base::InstrumentOf(copy));
    if (v.code) return v.code;
    Input in = read(copy);
    in.requestId = id;
    (this->engine()->*send)(held, *this->conn(), in, v);
    held.unlock();
    this->MaybeWait(v);
    return 0;
  }

  bool Silenced(const Verdict& v) const { return style_.silentSessionAnswers && v.rule && v.rule->silent; }

  FrontStyle style_;
  std::mutex dayMu_;
  std::string day_;
};

// The records of a broker's session: the response information, the login
// request and answer, the logout.
template <class InfoRec, class LoginReqRec, class LoginRspRec, class LogoutReqRec>
struct SessionRecords {
  using Info = InfoRec;
  using LoginReq = LoginReqRec;
  using LoginRsp = LoginRspRec;
  using LogoutReq = LogoutReqRec;
};

// An API object over a session front: its life, fronts, callback object,
// login and logout, as every broker's API declares them. `Session` names
// the broker's records (a SessionRecords).
template <class ApiBase, class Spi, class Session>
class ApiFront : public ApiBase, public SessionFront<Spi, typename Session::Info> {
 public:
  ApiFront(Api api, FrontStyle style) : SessionFront<Spi, typename Session::Info>(api, style) {}

  void Release() override {
    this->DoRelease([this] { delete this; });
  }
  void Init() override { this->DoInit(); }
  void RegisterFront(char* address) override { this->DoRegisterFront(address); }
  void RegisterSpi(Spi* spi) override { this->DoRegisterSpi(spi); }
  int ReqUserLogin(typename Session::LoginReq* f, int id) override {
    return this->template DoLogin<typename Session::LoginRsp>(f, id);
  }
  int ReqUserLogout(typename Session::LogoutReq* f, int id) override { return this->DoLogout(f, id); }
};

}  // namespace simbroker
