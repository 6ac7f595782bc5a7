// The fetches of CGetHttpData with a cancel flag: a flag that turns true
// aborts the transfer at once and the fetch answers 2. Null: no flag.
#pragma once
#include <atomic>
#include <string>

#include "mfc/afxstr.h"

namespace panekit_http {
unsigned FetchToFile(const CString& url, const CString& path, const char* headers, const std::atomic<bool>* cancel);
unsigned FetchBytes(const CString& url, std::string& data, const char* headers, const std::atomic<bool>* cancel);
unsigned FetchText(const CString& url, CString& content, const char* headers, const std::atomic<bool>* cancel);
}  // namespace panekit_http
