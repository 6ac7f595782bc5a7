/*
 * Downloads batches of addresses on worker threads and tells a window as results arrive. DownDatas
 * copies the wanted addresses into a free slot and starts that slot's worker; DownloadThread
 * fetches them in order, stores each result in the slot and sends the message set by SetParam. The
 * message carries the worker's thread id, by which the handler finds the slot through
 * GetThreadInfo and then reads the items. One mutex guards slots, items and settings, and it is
 * released during fetches and notifications.
 */
#include <chrono>
#include <cstdint>
#include <memory>

#include "Panekit/http/GetHttpData.h"
#include "fetch_internal.h"
#include "mfc/winuser.h"

// What a worker is handed: its object, its slot and the batch's mode.
struct CHttpDownFiles::SWorkerStart {
  CHttpDownFiles* owner;
  int slot;
  bool perItem;
};

CHttpDownFiles::CHttpDownFiles()
    : m_items(kWorkerSlots), m_threads(kWorkerSlots), workers_(kWorkerSlots), running_(kWorkerSlots, false) {}

CHttpDownFiles::~CHttpDownFiles() {
  cancel_.store(true, std::memory_order_release);
  // A worker may be waiting for this thread to answer its notification:
  // answer sent messages while waiting, and hold no lock meanwhile.
  for (;;) {
    {
      std::unique_lock<std::mutex> l(mu_);
      bool any = false;
      for (bool r : running_) any = any || r;
      if (!any) break;
    }
    MSG m;
    ::PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
    std::unique_lock<std::mutex> l(mu_);
    // The wait is bounded because a worker may send its message after the peek above; the loop
    // then gets back to answering it.
    cv_.wait_for(l, std::chrono::milliseconds(2));
  }
  for (auto& w : workers_)
    if (w.joinable()) w.join();
}

void CHttpDownFiles::SetParam(HWND hWnd, UINT message, int perItem, UINT param) {
  std::lock_guard<std::mutex> l(mu_);
  m_hWnd = hWnd;
  m_nMessage = message;
  m_nPerItem = perItem;
  m_nParam = param;
}

// A slot is free only when both are clear: ClearThreadInfo can empty the entry of a worker that
// still runs, and its items must then stay put.
int CHttpDownFiles::FreeSlotLocked() const {
  for (int i = 0; i < static_cast<int>(m_nSlots); ++i)
    if (m_threads[i].thread == nullptr && !running_[i]) return i;
  return -1;
}

int CHttpDownFiles::GetNullThreadPos() {
  std::lock_guard<std::mutex> l(mu_);
  return FreeSlotLocked();
}

void CHttpDownFiles::DownDatas(CStringArray& urls, E_DOWNDATA_TYPE type) {
  if (cancel_.load()) return;
  std::unique_lock<std::mutex> l(mu_);
  const int slot = FreeSlotLocked();
  if (slot < 0) return;
  // The slot's previous worker has ended (it is not running): collect it.
  if (workers_[slot].joinable()) workers_[slot].join();
  auto& items = m_items[slot];
  items.clear();
  for (INT_PTR i = 0; i < urls.GetSize(); ++i) {
    const CString& url = urls[i];
    // The prefix may stand anywhere in the address. Skipped entries leave no gap, so when the
    // second of three is empty, the third becomes item 1.
    if (url.IsEmpty() || url.Find("http://") < 0) continue;
    SDownDataItem item;
    item.type = type == E_DOWNDATA_BYTES ? E_DOWNDATA_BYTES : E_DOWNDATA_TEXT;
    item.url = url;
    // 1 counts as failure until the fetch puts its own answer here; GetFile and GetContent want 0.
    item.result = 1;
    items.push_back(std::move(item));
  }
  if (items.empty()) return;
  auto* start = new SWorkerStart{this, slot, m_nPerItem == 1};
  // Set before the thread starts and under the lock, which the worker needs for its first step;
  // the entry's index and handle are therefore in place before the worker adds its id.
  running_[slot] = true;
  workers_[slot] = std::thread([start] { DownloadThread(start); });
  SThreadInfo& info = m_threads[slot];
  info.index = slot;
  info.thread = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(workers_[slot].native_handle()));
  // The worker enters its own thread id; wait for it so that the entry is
  // whole when this call returns.
  cv_.wait(l, [&] { return info.threadId != 0 || !running_[slot]; });
}

void CHttpDownFiles::DownData(CString url, E_DOWNDATA_TYPE type) {
  {
    std::lock_guard<std::mutex> l(mu_);
    // This stays in force for later DownDatas calls until SetParam sets the mode again.
    m_nPerItem = 0;
  }
  CStringArray one;
  one.Add(url);
  DownDatas(one, type);
}

void CHttpDownFiles::Notify(DWORD threadId, LPARAM lParam) {
  HWND hwnd;
  UINT msg;
  {
    std::lock_guard<std::mutex> l(mu_);
    hwnd = m_hWnd;
    msg = m_nMessage;
  }
  // Synchronous, and without the lock: the handler reads the items.
  if (hwnd && !cancel_.load(std::memory_order_acquire))
    ::SendMessage(hwnd, msg, static_cast<WPARAM>(threadId), lParam);
}

DWORD CHttpDownFiles::DownloadThread(void* param) {
  std::unique_ptr<SWorkerStart> start(static_cast<SWorkerStart*>(param));
  CHttpDownFiles& self = *start->owner;
  const int slot = start->slot;
  const DWORD me = ::GetCurrentThreadId();
  std::size_t count;
  {
    std::lock_guard<std::mutex> l(self.mu_);
    self.m_threads[slot].threadId = me;
    count = self.m_items[slot].size();
  }
  self.cv_.notify_all();
  for (std::size_t i = 0; i < count && !self.cancel_.load(); ++i) {
    E_DOWNDATA_TYPE type;
    CString url;
    {
      // The address is copied out so that the fetch runs without the lock. Items of a running slot
      // are neither added nor removed, so index i still fits afterwards.
      std::lock_guard<std::mutex> l(self.mu_);
      type = self.m_items[slot][i].type;
      url = self.m_items[slot][i].url;
    }
    std::string data;
    CString content;
    const unsigned rc = type == E_DOWNDATA_BYTES ? panekit_http::FetchBytes(url, data, nullptr, &self.cancel_)
                                                 : panekit_http::FetchText(url, content, nullptr, &self.cancel_);
    {
      std::lock_guard<std::mutex> l(self.mu_);
      SDownDataItem& item = self.m_items[slot][i];
      item.result = static_cast<int>(rc);
      item.data = std::move(data);
      item.content = std::move(content);
    }
    // The index goes out only after the result is stored, so the handler can read that item at
    // once.
    if (start->perItem) self.Notify(me, static_cast<LPARAM>(i));
  }
  if (!start->perItem) self.Notify(me, 0);
  {
    std::lock_guard<std::mutex> l(self.mu_);
    // Done after the last notification, so GetThreadInfo can still find this worker while the
    // handler runs.
    self.m_threads[slot] = SThreadInfo{};
    self.running_[slot] = false;
  }
  self.cv_.notify_all();
  return 1;
}

BOOL CHttpDownFiles::GetThreadInfo(DWORD threadId, SThreadInfo& info) const {
  std::lock_guard<std::mutex> l(mu_);
  for (const auto& t : m_threads) {
    if (t.thread != nullptr && t.threadId == threadId) {
      info = t;
      return TRUE;
    }
  }
  return FALSE;
}

void CHttpDownFiles::ClearThreadInfo(int slot) {
  if (slot < 0 || slot >= static_cast<int>(m_nSlots)) return;
  std::lock_guard<std::mutex> l(mu_);
  m_threads[slot] = SThreadInfo{};
}

// Looks at the first item of slot 0 only; a batch in another slot is read through GetItem.
int CHttpDownFiles::GetFile(std::string& data) {
  data.clear();
  std::lock_guard<std::mutex> l(mu_);
  const auto& items = m_items[0];
  if (items.empty() || items[0].type != E_DOWNDATA_BYTES || items[0].result != 0) return 0;
  data = items[0].data;
  return 1;
}

int CHttpDownFiles::GetContent(CString& content) {
  content.Empty();
  std::lock_guard<std::mutex> l(mu_);
  const auto& items = m_items[0];
  if (items.empty() || items[0].type != E_DOWNDATA_TEXT || items[0].result != 0) return 0;
  content = items[0].content;
  return 1;
}

BOOL CHttpDownFiles::GetItem(int slot, int index, SDownDataItem& item) const {
  std::lock_guard<std::mutex> l(mu_);
  if (slot < 0 || slot >= static_cast<int>(m_nSlots) || index < 0 ||
      index >= static_cast<int>(m_items[slot].size()))
    return FALSE;
  item = m_items[slot][index];
  return TRUE;
}

int CHttpDownFiles::GetItemCount(int slot) const {
  std::lock_guard<std::mutex> l(mu_);
  if (slot < 0 || slot >= static_cast<int>(m_nSlots)) return 0;
  return static_cast<int>(m_items[slot].size());
}
