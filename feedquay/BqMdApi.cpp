#include <new>

#include <log4cplus/config.hxx>

#include "feedquay/QuayFeeder.h"

CBqMdApi* CBqMdApi::CreateBqMdApi(const char* flow_path, bool, bool) {
  CQuayFeeder* feeder = new (std::nothrow) CQuayFeeder(flow_path);
  return feeder;
}

namespace {

// The library's entry point: logging is ready as soon as the library is loaded.
struct LibraryInit {
  LibraryInit() { log4cplus::initialize(); }
};
LibraryInit g_library_init;

}  // namespace
