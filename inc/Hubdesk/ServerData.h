// The broker list: "broker.xml" beside the program names the brokers a
// person can log in to.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <brokers>
//     <broker name="模拟期货" type="2" id="8000">
//       <trade>tcp://127.0.0.1:41205</trade>
//       <marketdata>tcp://127.0.0.1:41213</marketdata>
//       <investor>880001</investor>            (optional: the default account)
//     </broker>
//   </brokers>
//
// type is the client type (1 the maker's proxy, 2 CTP, 3 Femas, 5 LTS
// securities); each broker needs at least one trade and one market-data
// front. Texts in the file are UTF-8; they are kept as GBK.
#pragma once
#include <string>
#include <vector>

struct CBrokerInfo {
  std::string m_strName;      // GBK
  int m_nClientType = 0;
  std::string m_strBrokerId;
  std::vector<std::string> m_vecTradeFront;
  std::vector<std::string> m_vecMarketDataFront;
  std::string m_strInvestorId;  // the default account; may be empty
};

class CServerData {
 public:
  CServerData() = default;

  // Reads the file. True with the brokers listed; false with an empty list
  // and the reason in GetLastError (the file's name, the line and what is
  // wrong) for a file that is missing, unreadable, too large, not
  // well-formed or that names a broker badly.
  bool LoadData(const std::string& path);
  // The same from text (name is what the reason calls it).
  bool ParseData(const std::string& text, const std::string& name);

  const std::vector<CBrokerInfo>& GetBrokers() const { return m_vecBroker; }
  const CBrokerInfo* GetBroker(std::size_t index) const;
  const CBrokerInfo* FindBroker(const std::string& name) const;
  // GBK; empty after a success.
  const std::string& GetLastError() const { return m_strError; }
  bool IsLoaded() const { return m_bLoaded; }

  // The largest file read.
  static constexpr std::size_t kMaxFileBytes = 1 << 20;

 private:
  std::vector<CBrokerInfo> m_vecBroker;
  std::string m_strError;
  bool m_bLoaded = false;
};
