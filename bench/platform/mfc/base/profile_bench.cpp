// One profile read of a 1 MB file beside its floor, reading the file's
// bytes: a read that finds nothing goes through the whole file. Two files:
// line ends only (the most lines a megabyte holds) and entries.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TestTemp.h"
#include "mfc/profile.h"

namespace {

constexpr std::size_t kBytes = 1u << 20;

// A file of about 1 MB in a temporary folder, removed at the end.
class File {
 public:
  explicit File(bool entries) : path_(dir_ / "bench.ini") {
    std::string text;
    if (entries) {
      for (int s = 0; text.size() < kBytes; ++s) {
        text += "[Section" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 20; ++k) text += "Key" + std::to_string(k) + " = value " + std::to_string(s * 20 + k) + "\r\n";
      }
    } else {
      text.assign(kBytes, '\n');
    }
    text.resize(kBytes);
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    if (f) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
  }
  const char* path() const { return path_.c_str(); }

 private:
  testtemp::Folder dir_{"zelv-profile-bench"};
  std::string path_;
};

void ProfileRead(benchmark::State& state, bool entries) {
  File file(entries);
  char buf[64];
  for (auto _ : state) {
    DWORD n = GetPrivateProfileString("Missing", "Key", "default", buf, sizeof buf, file.path());
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
}

// The floor: open the file, check it and read its bytes into a string, as
// any read of the whole file must.
void ReadBytes(benchmark::State& state, bool entries) {
  File file(entries);
  for (auto _ : state) {
    std::string bytes;
    int fd = ::open(file.path(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0) {
      bytes.resize(static_cast<std::size_t>(st.st_size));
      std::size_t got = 0;
      while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
    }
    if (fd >= 0) ::close(fd);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
}

void BM_ProfileReadLineEnds(benchmark::State& state) { ProfileRead(state, false); }
void BM_ProfileReadEntries(benchmark::State& state) { ProfileRead(state, true); }
void BM_FloorReadBytesLineEnds(benchmark::State& state) { ReadBytes(state, false); }
void BM_FloorReadBytesEntries(benchmark::State& state) { ReadBytes(state, true); }
BENCHMARK(BM_ProfileReadLineEnds);
BENCHMARK(BM_ProfileReadEntries);
BENCHMARK(BM_FloorReadBytesLineEnds);
BENCHMARK(BM_FloorReadBytesEntries);

}  // namespace

BENCHMARK_MAIN();
