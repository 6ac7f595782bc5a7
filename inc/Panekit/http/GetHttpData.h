// HTTP downloads through the internet session: CGetHttpData fetches one URL
// synchronously into a file, a byte string or a text; CHttpDownFiles runs
// batches of such fetches on up to five worker threads and tells a window
// when they are done.
//
// Result codes of CGetHttpData (and of each batch item once fetched):
//   0  done
//   2  failed: an empty URL, an answer whose status is not 200, an error of
//      the session (no connection, a timeout, a scheme other than http or
//      https, ...), a file error while writing, or a body to be kept in
//      memory that is larger than the memory limit (nothing is kept then)
//   3  the target file name is empty or the file cannot be created (or,
//      after the transfer, cannot take the place of an earlier file)
//   4  the body's length differs from the answer's non-zero Content-Length
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mfc/afxcoll.h"
#include "mfc/afxstr.h"
#include "mfc/wintypes.h"

class CGetHttpData {
 public:
  CGetHttpData() = default;
  CGetHttpData(const CGetHttpData&) = default;
  CGetHttpData& operator=(const CGetHttpData&) = default;
  virtual ~CGetHttpData();

  // A null header text sends "Accept:*/*\r\nConnection:Close\r\n"; any other
  // is sent as the request's headers. The body is read in chunks of up to
  // 262,144 bytes with a pause of 10 ms after each.
  //
  // Into the file, by mfc::FileReplacement: the body is written to a new
  // file beside it, which takes the file's place (and an existing file's
  // permissions) only when the result is 0; after any other result no
  // partial file remains and a file that was there before is unchanged. A
  // path that is a symbolic link is written through: the file it names gets
  // the body and the link stays.
  unsigned GetFile(CString url, CString filePath, const char* headers = nullptr);
  // Into the byte string (emptied first; empty again after a failure).
  unsigned GetFile(CString url, std::string& data, const char* headers = nullptr);
  // As text, line by line, the line breaks left out (emptied first).
  unsigned GetContent(CString url, CString& content, const char* headers = nullptr);

  // The most body bytes the byte and text forms keep (64 MiB unless set);
  // for every fetch of the process. The string's storage never grows past
  // it: a body with a length gets exactly that much at the start, one
  // without grows by doubling up to 1 MiB and then to the limit at once.
  static void SetMemoryLimit(std::size_t bytes);
  static std::size_t GetMemoryLimit();
  // The connect and receive timeouts of every fetch, in milliseconds (30
  // seconds each unless set; the receive timeout bounds each silence).
  static void SetTimeouts(DWORD connectMs, DWORD receiveMs);
};

enum E_DOWNDATA_TYPE {
  E_DOWNDATA_BYTES = 1,  // the body into the item's data
  E_DOWNDATA_TEXT = 2,   // the body as text into the item's content (any other value too)
};

struct SDownDataItem {
  E_DOWNDATA_TYPE type = E_DOWNDATA_TEXT;
  CString url;
  int result = 1;  // 1 until fetched, then CGetHttpData's result code
  std::string data;
  CString content;
};

struct SThreadInfo {
  int index = -1;            // the slot, -1 when cleared
  HANDLE thread = nullptr;   // null while the slot is free
  DWORD threadId = 0;        // the worker's thread id
};

// Batches of downloads. Each batch runs on a worker of its own; the
// notification message goes to the window by SendMessage (the worker waits
// for it), with wParam = the worker's thread id and lParam = the item's
// index (per-item mode) or 0 (once after the batch). The handler may read
// the items (GetThreadInfo, then GetItem). The object may be used from any
// thread; the destructor ends every running batch at once (a transfer in
// progress is aborted, later items are not fetched, no further
// notification is sent) and waits for the workers, answering a notification
// that one of them is waiting on meanwhile.
class CHttpDownFiles {
 public:
  static constexpr unsigned short kWorkerSlots = 5;

  CHttpDownFiles();
  virtual ~CHttpDownFiles();
  CHttpDownFiles(const CHttpDownFiles&) = delete;
  CHttpDownFiles& operator=(const CHttpDownFiles&) = delete;

  // The notification target and mode: per-item flag 1 notifies after every
  // item, 0 once after the batch; the last value is kept and not used.
  void SetParam(HWND hWnd, UINT message, int perItem, UINT param);
  // Queues a batch on the first free slot and starts its worker; with every
  // slot busy nothing happens. Only non-empty URLs containing "http://" are
  // taken; a batch without any starts nothing.
  void DownDatas(CStringArray& urls, E_DOWNDATA_TYPE type);
  // Switches per-item mode off, then a batch of the one URL.
  void DownData(CString url, E_DOWNDATA_TYPE type);

  // The worker procedure; its argument is the worker's start record, made
  // by DownDatas (it names the object and the worker's slot).
  static DWORD DownloadThread(void* start);

  // The first slot without a worker, or -1.
  int GetNullThreadPos();
  // A copy of the slot entry of that worker thread; FALSE when no slot has it.
  BOOL GetThreadInfo(DWORD threadId, SThreadInfo& info) const;
  // Slots 0 to 4: the entry becomes {-1, no thread, 0}. A worker still
  // running keeps the slot busy until it ends.
  void ClearThreadInfo(int slot);

  // Slot 0's first item when it has type 1 (2 for GetContent) and result 0:
  // its body is copied and 1 returned; else 0 (and the output is emptied).
  int GetFile(std::string& data);
  int GetContent(CString& content);

  // Our own: a copy of an item of a slot; FALSE when there is none. The
  // items of a batch stay until the slot's next batch.
  BOOL GetItem(int slot, int index, SDownDataItem& item) const;
  int GetItemCount(int slot) const;

 private:
  struct SWorkerStart;
  int FreeSlotLocked() const;
  void Notify(DWORD threadId, LPARAM lParam);

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::vector<SDownDataItem>> m_items;
  std::vector<SThreadInfo> m_threads;
  std::vector<std::thread> workers_;
  std::vector<bool> running_;
  HWND m_hWnd = nullptr;
  UINT m_nMessage = 0;
  int m_nPerItem = 0;
  UINT m_nParam = 0;
  unsigned short m_nSlots = kWorkerSlots;
  std::atomic<bool> cancel_{false};
};
