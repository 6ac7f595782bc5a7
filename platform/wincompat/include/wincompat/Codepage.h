// GBK (code page 936) <-> UTF-8 conversion. Never fails: bytes that cannot be
// read and characters that the target cannot hold become '?'.
#pragma once
#include <string>
#include <string_view>

namespace wincompat {

std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

// True when the bytes are UTF-8 as written: no stray or missing continuation
// byte, no overlong form, no surrogate, nothing past U+10FFFF.
bool IsUtf8(std::string_view text);

}  // namespace wincompat
