// A proxy client seen through the CTP API interface `Face`, so that the CTP
// adapters' requests, subscriptions and tear-down drive it unchanged. The
// face owns nothing but the client: Release releases the client (which
// destroys it) and then the face. The proxy's callback objects implement
// both callback interfaces, so the CTP callbacks registered on the face are
// the client's `ClientSpi`.
#pragma once

namespace Zelv::Venuelink {

template <class Face, class FaceSpi, class Client, class ClientSpi>
class CClientFace : public Face {
 public:
  explicit CClientFace(Client* pClient) : m_pClient(pClient) {}

  Client* GetClient() const { return m_pClient; }

  void Release() override {
    m_pClient->Release();
    m_pClient = nullptr;
    delete this;
  }
  void Init() override { m_pClient->Init(); }
  void RegisterFront(char* pszFrontAddress) override { m_pClient->RegisterFront(pszFrontAddress); }
  void RegisterSpi(FaceSpi* pSpi) override { m_pClient->RegisterSpi(dynamic_cast<ClientSpi*>(pSpi)); }

 protected:
  ~CClientFace() override = default;
  Client* m_pClient;
};

}  // namespace Zelv::Venuelink
