// zelv-sanitize: tsan
// The converters share nothing but the protobuf runtime: several threads
// encode and decode at once, the UTF-8 members (per-thread code-page
// conversion) included, and each sees only its own values.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "wirepack/ProxyConvert.h"

namespace {

TEST(ProxyConvertThreads, ConcurrentCallsKeepTheirOwnValues) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 500;
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      char buf[1024];
      for (int i = 0; i < kRounds; ++i) {
        CThostFtdcDepthMarketDataField tick{};
        std::snprintf(tick.InstrumentID, sizeof tick.InstrumentID, "rb%d-%d", t, i);
        tick.LastPrice = t * 1000.0 + i;
        tick.Volume = i;
        unsigned int length = sizeof buf;
        if (ProxyConvert::ToBuffer(&tick, buf, length) != 0) ++failures[t];
        CThostFtdcDepthMarketDataField back;
        if (!ProxyConvert::TryToStruct(back, buf, length) || std::memcmp(&tick, &back, sizeof tick) != 0) {
          ++failures[t];
        }

        // 资金不足 in UTF-8 with the thread's number; GBK after decoding.
        const std::string utf8 = "\xE8\xB5\x84\xE9\x87\x91\xE4\xB8\x8D\xE8\xB6\xB3" + std::to_string(t);
        CThostFtdcRspInfoField info{};
        info.ErrorID = t;
        std::strcpy(info.ErrorMsg, utf8.c_str());
        length = sizeof buf;
        if (ProxyConvert::ToBuffer(&info, buf, length) != 0) ++failures[t];
        ProxyConvert::ToStruct(info, buf, length);
        const std::string gbk = "\xD7\xCA\xBD\xF0\xB2\xBB\xD7\xE3" + std::to_string(t);
        if (info.ErrorID != t || gbk != info.ErrorMsg) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(std::vector<int>(kThreads, 0), failures);
}

}  // namespace
