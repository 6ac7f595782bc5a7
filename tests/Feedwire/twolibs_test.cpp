// zelv-sanitize: asan tsan
// The widget library and the quote client both define CMyAsyncSocketEx and
// CConnectSocket, with other layouts. Linked into one process, each must use
// its own: the quote client exports none of its copies.
#include <dlfcn.h>

#include "FeedwireFixture.h"
#include "Panekit/net/ConnectSocket.h"

using namespace fwtest;
using namespace quotekit;

namespace {
void* Handle(const char* lib) { return ::dlopen(lib, RTLD_NOW | RTLD_NOLOAD); }

class PanekitConn : public CConnectSocket {
 public:
  int packets = 0;
  int ProcessPacket(const char*) override {
    ++packets;
    return 1;
  }
};
}  // namespace

TEST(TwoLibraries, TheQuoteClientExportsNoSocketClass) {
  void* fw = Handle("libFeedwire.so");
  void* pk = Handle("libPanekit.so");
  ASSERT_NE(fw, nullptr);
  ASSERT_NE(pk, nullptr);
  const char* symbols[] = {"_ZN16CMyAsyncSocketEx4InitEv", "_ZN16CMyAsyncSocketEx9OnReceiveEi",
                           "_ZN14CConnectSocket5CloseEt", "_ZTV16CMyAsyncSocketEx", "_ZTV14CConnectSocket"};
  for (const char* s : symbols) {
    SCOPED_TRACE(s);
    void* in_pk = ::dlsym(pk, s);
    EXPECT_NE(in_pk, nullptr);
    Dl_info info{};
    // Whatever the quote client's handle finds comes from the widget library.
    if (void* in_fw = ::dlsym(fw, s)) {
      ASSERT_NE(::dladdr(in_fw, &info), 0);
      EXPECT_NE(std::string(info.dli_fname).find("libPanekit"), std::string::npos);
    }
  }
  EXPECT_NE(::dlsym(fw, "_ZN16CFuturesFeedwire9CreateApiEv"), nullptr);
  ::dlclose(fw);
  ::dlclose(pk);
}

class TwoLibrariesTest : public FeedwireTest {};

TEST_F(TwoLibrariesTest, BothWorkSideBySide) {
  PanekitConn pconn;
  ASSERT_EQ(pconn.ConnectHost("127.0.0.1", static_cast<unsigned short>(server_.Port()), 1, 0, 3, 5), 1);
  ASSERT_TRUE(Pump([&] { return pconn.ISWorking() && server_.Accepted() == 1 && server_.ClientOpen(); }));
  EXPECT_EQ(pconn.GetRecvBufferSize(), 65536u);
  server_.Send(RawLength(12, 8) + KeepAlive() + RawLength(8, 4));
  ASSERT_TRUE(Pump([&] { return pconn.packets == 2; }));

  FuturesSpi spi;
  auto* api = Start<CFuturesFeedwire>(spi);
  LogIn(api, spi, 21051);
  // A message longer than the widget library's buffer fits the quote
  // client's: a table with a large payload.
  std::vector<Code> codes;
  for (std::uint16_t i = 0; i < 4000; ++i) codes.push_back({i, 0, std::string(20, 'c'), std::string(20, 't')});
  std::vector<Ref> refs;
  for (std::uint16_t i = 0; i < 4000; ++i) refs.push_back({i, 0, 0, 0});
  const std::string table = CodeTable(1, codes);
  ASSERT_GT(table.size(), 65536u * 2);
  server_.Send(table + RefTable(1, refs) + DataPush(0, {Compress(Record(3999, {1}))}));
  ASSERT_TRUE(Pump([&] { return spi.quotes.size() == 1; }));
  EXPECT_EQ(spi.ev.Count("disconnected"), 0);
  api->Release();
  pconn.Close(2);
}
