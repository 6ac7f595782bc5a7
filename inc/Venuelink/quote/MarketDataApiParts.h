// What the market-data adapters do alike with a broker's market-data API
// object: the connection and flow folder, the fronts, bounded buffers for
// the subscription ids, the release, and wiping a login record's secret.
// The object's and the callbacks' classes are the broker's own.
#pragma once
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/util/Common.h"
#include "Venuelink/quote/MarketDataApi.h"
#include "Venuelink/trade/ApiText.h"
#include "wincompat/SafeName.h"
#include "wincompat/UserFolders.h"

namespace Zelv::Venuelink {

// Takes the parameter's connection and makes the flow folder
// "log/md/<user id as a safe file name>/" in the user's state folder
// (wincompat::UserStateFolder; into `flowPath`). False without
// a connection or broker (nothing kept) or when the folder cannot be made.
inline bool TakeMdConnection(CMarketDataApi* api, MarketDataApiConnParam& param, std::string& flowPath) {
  Dealcore::CConnectionInfo* info = param.m_pConnInfo;
  if (!info || !info->m_pBroker) return false;
  api->m_pConnectionInfo = info;
  const std::string folder = wincompat::UserStateFolder() + "log/md/" + wincompat::SafeFileName(info->m_strUserID);
  if (!wincompat::MakeUserFolder(folder, &param.m_strError)) return false;
  flowPath = folder + "/";
  return true;
}

// Registers every market-data front of the connection's broker in list
// order.
template <class Api>
void RegisterMdFronts(Api* api, const Dealcore::CConnectionInfo* info) {
  for (const std::string& front : info->m_pBroker->m_vecQuoteFront) {
    std::string address = front;
    api->RegisterFront(address.data());
  }
}

// Unregisters the callbacks and releases the API object (no callback runs
// after it), after waiting under `lock` for a call in progress (later ones
// find no API); then deletes the callbacks.
template <class Api, class Spi>
void ReleaseMdApi(std::mutex& lock, Api*& api, Spi*& spi) {
  Api* held = nullptr;
  {
    std::lock_guard<std::mutex> lk(lock);
    held = api;
    api = nullptr;
  }
  if (held) {
    held->RegisterSpi(nullptr);
    held->Release();
  }
  delete spi;
  spi = nullptr;
}

// Subscription ids in buffers of `width` bytes each (at most width - 1
// characters and a NUL), as the vendors' id arrays take them. An id that
// is empty or does not fit is left out whole (never cut into another
// instrument's id) and handed to refused(id).
class CMdIdBuffers {
 public:
  template <class Refused>
  CMdIdBuffers(const std::vector<std::string>& ids, std::size_t width, Refused&& refused)
      : m_buffers(ids.size() * width, '\0') {
    m_ptrs.reserve(ids.size());
    for (const std::string& id : ids) {
      char* slot = m_buffers.data() + m_ptrs.size() * width;
      if (id.empty() || id.size() >= width || !CopyGbkText(slot, width, id)) {
        refused(id);
        continue;
      }
      m_ptrs.push_back(slot);
    }
  }
  CMdIdBuffers(const CMdIdBuffers&) = delete;
  CMdIdBuffers& operator=(const CMdIdBuffers&) = delete;

  bool Empty() const { return m_ptrs.empty(); }
  char** Ids() { return m_ptrs.data(); }
  int Count() const { return static_cast<int>(m_ptrs.size()); }

 private:
  std::vector<char> m_buffers;
  std::vector<char*> m_ptrs;
};

// Overwrites a login record's secret once it was sent.
inline void WipeSecret(void* p, std::size_t n) {
  volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i) b[i] = 0;
}

// A login or logout record Rec with the broker id and the user id (the
// connection's first text), handed to send(record, api, request id) under
// `lock`; -1 without the API object. The caller checks the connection.
template <class Rec, class Api, class Send>
int SendMdRecord(CMarketDataApi* adapter, std::mutex& lock, Api* const& api, Send&& send) {
  Dealcore::CConnectionInfo* info = adapter->m_pConnectionInfo;
  std::lock_guard<std::mutex> lk(lock);
  if (!api) return -1;
  Rec f;
  std::memset(&f, 0, sizeof f);
  PutText(f.BrokerID, info->GetBrokerID());
  PutText(f.UserID, info->m_strUserID);
  return send(f, api, adapter->m_nRequestId.fetch_add(1));
}

// The market-data login, sent at once with the password (the connection's
// second text) and what extra(record) adds for the broker; the record is
// wiped once sent. The vendor's result.
template <class Rec, class Api, class Extra>
int SendMdLogin(CMarketDataApi* adapter, std::mutex& lock, Api* const& api, Extra&& extra) {
  return SendMdRecord<Rec>(adapter, lock, api, [&](Rec& f, Api* vendor, int id) {
    PutText(f.Password, adapter->m_pConnectionInfo->m_strPassword);
    extra(f);
    const int result = vendor->ReqUserLogin(&f, id);
    WipeSecret(&f, sizeof f);
    return result;
  });
}

// The market-data logout, sent at once.
template <class Rec, class Api>
int SendMdLogout(CMarketDataApi* adapter, std::mutex& lock, Api* const& api) {
  return SendMdRecord<Rec>(adapter, lock, api, [](Rec& f, Api* vendor, int id) { return vendor->ReqUserLogout(&f, id); });
}

}  // namespace Zelv::Venuelink
