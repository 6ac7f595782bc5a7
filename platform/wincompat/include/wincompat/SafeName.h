// Turns outside text (a user id, an instrument code) into one safe file-name
// component: ASCII letters, digits, '.', '_' and '-' are kept, every other
// byte becomes "%XX"; the result is never empty, "." or "..".
#pragma once
#include <string>
#include <string_view>

namespace wincompat {
std::string SafeFileName(std::string_view text);
}
