// A resource library as the terminal's resource library is built: its
// resources in an exported table, and a function to look up.
#include "mfc/resource.h"

namespace {
const unsigned char kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
const unsigned char kBitmap[] = {40, 0, 0, 0, 1, 0, 0, 0};
const ZelvResourceEntry kEntries[] = {
    {nullptr, 6, nullptr, 101, "pack text", 9},
    {nullptr, 6, nullptr, 102, "\xD6\xD0\xCE\xC4\0", 5},  // GBK with its NUL
    {"PNG", 0, nullptr, 200, kPng, sizeof kPng},
    {nullptr, 2, "Logo", 0, kBitmap, sizeof kBitmap},
    {nullptr, 10, nullptr, 300, "raw", 3},
    {nullptr, 10, nullptr, 301, nullptr, 5},  // bad: no data, left out
};
}  // namespace

#ifdef TESTRES_BAD_TABLE
extern "C" __attribute__((visibility("default"))) const ZelvResourceTable zelv_resources = {
    ZELV_RESOURCE_MAGIC, ZELV_RESOURCE_VERSION + 1, 6, kEntries};
#else
extern "C" __attribute__((visibility("default"))) const ZelvResourceTable zelv_resources = {
    ZELV_RESOURCE_MAGIC, ZELV_RESOURCE_VERSION, 6, kEntries};
#endif

extern "C" __attribute__((visibility("default"))) int TestResAnswer() { return 42; }
