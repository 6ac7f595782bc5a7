// libFuzzer target over ToStruct of every record. The first two bytes of an
// input choose the record, the rest is the payload. Each record is decoded
// into a buffer with guard bytes on both sides; the guards must survive, every
// text member must end in a NUL within its width, a refused payload must leave
// the record zeroed, and a record without UTF-8 members must come back the
// same after encoding and decoding it again.
//
// Run with WIREPACK_FUZZ_SEEDS=<dir>, the target writes one valid encoding of
// every record into <dir> (a seed corpus) and exits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../RecordTable.h"

namespace {

constexpr std::size_t kGuard = 64;
constexpr unsigned char kGuardByte = 0xA5;

[[noreturn]] void Fail(const wirepack::testing::RecordInfo& r, const char* what) {
  std::fprintf(stderr, "tostruct_fuzz: %s: %s\n", r.name, what);
  std::abort();
}

void Check(const wirepack::testing::RecordInfo& r, const std::vector<unsigned char>& buf,
           bool parsed) {
  for (std::size_t i = 0; i < kGuard; ++i) {
    if (buf[i] != kGuardByte || buf[kGuard + r.size + i] != kGuardByte) Fail(r, "guard byte overwritten");
  }
  const unsigned char* rec = buf.data() + kGuard;
  if (!parsed) {
    for (std::size_t i = 0; i < r.size; ++i) {
      if (rec[i] != 0) Fail(r, "refused payload left a member set");
    }
  }
  for (const auto& m : r.members) {
    if (m.kind == wirepack::testing::Kind::kText &&
        std::memchr(rec + m.offset, 0, m.width) == nullptr) {
      Fail(r, "text member without NUL");
    }
  }
}

void WriteSeeds(const char* dir) {
  const auto& records = wirepack::testing::Records();
  std::mt19937 rng(1);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto& r = records[i];
    std::vector<char> rec(r.size, 0);
    for (const auto& m : r.members) {
      char* p = rec.data() + m.offset;
      if (m.kind == wirepack::testing::Kind::kText) {
        const std::size_t n = rng() % m.width;
        for (std::size_t k = 0; k < n; ++k) p[k] = static_cast<char>('a' + rng() % 26);
      } else {
        for (std::size_t k = 0; k < m.width; ++k) p[k] = static_cast<char>(rng());
      }
    }
    std::vector<char> bytes(4096);
    bytes[0] = static_cast<char>(i >> 8);
    bytes[1] = static_cast<char>(i & 0xFF);
    unsigned int n = static_cast<unsigned int>(bytes.size() - 2);
    if (r.toBuffer(rec.data(), bytes.data() + 2, n) != 0) Fail(r, "seed encoding failed");
    const std::string path = std::string(dir) + "/seed-" + r.name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) Fail(r, "cannot write the seed");
    std::fwrite(bytes.data(), 1, n + 2, f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("WIREPACK_FUZZ_SEEDS")) {
    WriteSeeds(dir);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& records = wirepack::testing::Records();
  if (size < 2) return 0;
  const auto& r = records[(static_cast<std::size_t>(data[0]) << 8 | data[1]) % records.size()];
  const char* payload = reinterpret_cast<const char*>(data + 2);
  const unsigned int length = static_cast<unsigned int>(size - 2);

  std::vector<unsigned char> buf(kGuard + r.size + kGuard, kGuardByte);
  r.toStruct(buf.data() + kGuard, payload, length);
  Check(r, buf, true);

  std::fill(buf.begin(), buf.end(), kGuardByte);
  const bool parsed = r.tryToStruct(buf.data() + kGuard, payload, length);
  Check(r, buf, parsed);

  bool utf8 = false;
  for (const auto& m : r.members) utf8 = utf8 || m.utf8;
  if (parsed && !utf8) {
    std::vector<char> bytes(4096);
    unsigned int n = static_cast<unsigned int>(bytes.size());
    if (r.toBuffer(buf.data() + kGuard, bytes.data(), n) != 0) Fail(r, "re-encoding failed");
    std::vector<unsigned char> again(kGuard + r.size + kGuard, kGuardByte);
    if (!r.tryToStruct(again.data() + kGuard, bytes.data(), n)) Fail(r, "re-encoding does not parse");
    Check(r, again, true);
    if (std::memcmp(again.data() + kGuard, buf.data() + kGuard, r.size) != 0) {
      Fail(r, "decode of the re-encoding differs");
    }
  }
  return 0;
}
