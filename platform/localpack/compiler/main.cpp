// The resource compiler's command line:
//   zelv-rescomp <source> <output.cpp> [--depfile <file>]
#include <cstdio>
#include <cstring>
#include <string>

#include "rescomp.h"

// Parses the arguments for CompileFile and exits with 2 for bad usage, 1 for a failed compilation,
// else 0. A third positional argument clears source so that the check after the loop prints the
// usage; a trailing --depfile counts as positional.
int main(int argc, char** argv) {
  std::string source, output, depfile;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--depfile") == 0 && i + 1 < argc) {
      depfile = argv[++i];
    } else if (source.empty()) {
      source = argv[i];
    } else if (output.empty()) {
      output = argv[i];
    } else {
      source.clear();
      break;
    }
  }
  if (source.empty() || output.empty()) {
    std::fprintf(stderr, "usage: zelv-rescomp <source> <output.cpp> [--depfile <file>]\n");
    return 2;
  }
  std::string error;
  if (!localpack::CompileFile(source, output, depfile, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
