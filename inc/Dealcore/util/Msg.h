// The message that carries everything between threads and components, and the
// small interfaces around it.
#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "Dealcore/util/TimePoint.h"

namespace Zelv::Util {

// A message: a type number, a creation time, a data buffer and an extra-data
// buffer (each at most 32,767 bytes) and three flags.
//
// Object messages (m_bObject set: the data buffer holds a constructed record)
// are built only with Emplace<T>, which remembers how to destroy the record;
// the destructor runs that exactly once before freeing the buffers. Copying an
// object message copies no record: the copy has an empty data buffer.
class CMsg {
 public:
  static constexpr int kMaxLen = 32767;

  // Type 0, time now, no buffers.
  CMsg();
  // Time now; dataLen bytes of data (always allocated, even 0), extLen bytes
  // of extra data (none when extLen is 0); contents not initialised. A length
  // outside 0..32767 reports an assertion and throws std::length_error.
  // bObject must be false: object messages are built with Emplace<T>.
  CMsg(int nType, int nDataLen, bool bObject, int nExtLen);
  CMsg(const CMsg& other);
  CMsg& operator=(const CMsg& other);
  virtual ~CMsg();

  // A new message of the given type whose data area holds a T constructed
  // from args; nExtLen bytes of extra data. The caller owns the message.
  template <class T, class... Args>
  static CMsg* Emplace(int nType, int nExtLen, Args&&... args) {
    static_assert(sizeof(T) <= static_cast<std::size_t>(kMaxLen), "record too large for a message");
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "record over-aligned for a message");
    CheckLength(nExtLen);  // before anything is allocated
    std::unique_ptr<CMsg> msg(new CMsg(nType, static_cast<int>(sizeof(T)), false, nExtLen));
    ::new (static_cast<void*>(msg->m_pData)) T(std::forward<Args>(args)...);
    msg->m_bObject = true;
    msg->m_pfnDestroy = &DestroyAs<T>;
    return msg.release();
  }

  int GetType() const { return m_nType; }
  char* GetData() const { return m_pData; }
  char* GetExtData() const { return m_pExtData; }
  int GetDataLen() const { return m_nDataLen; }
  int GetExtDataLen() const { return m_nExtDataLen; }
  CTimePoint GetTime() const { return m_time; }
  void SetTime(CTimePoint t) { m_time = t; }

  bool m_bObject = false;
  bool m_bAutoDelete = true;
  bool m_bLast = false;
  CTimePoint m_time;
  int m_nType = 0;
  char* m_pData = nullptr;
  char* m_pExtData = nullptr;
  std::int16_t m_nDataLen = 0;
  std::int16_t m_nExtDataLen = 0;

 private:
  using DestroyFn = void (*)(void*);
  template <class T>
  static void DestroyAs(void* p) noexcept {
    static_cast<T*>(p)->~T();
  }
  // A length outside 0..32767 reports an assertion and throws std::length_error.
  static void CheckLength(int nLen);
  void DestroyObject() noexcept;
  void FreeBuffers() noexcept;

  DestroyFn m_pfnDestroy = nullptr;
};

// Receives the system's messages and log lines.
class CMsgLogger {
 public:
  virtual ~CMsgLogger();
  virtual void OnMsg(CMsg* pMsg) = 0;
  virtual void OnLog(std::string text) = 0;
};

// Filter answers false for a message that is to be dropped.
class CMsgFilter {
 public:
  virtual ~CMsgFilter();
  virtual bool Filter(CMsg* pMsg) = 0;
};

// A processing interface; nothing implements or calls it.
class CMsgProcess {
 public:
  virtual void Process(CMsg* pMsg) = 0;

 protected:
  ~CMsgProcess() = default;
};

// A number and a short text; copied whole.
class CMsgInfo {
 public:
  CMsgInfo();
  CMsgInfo(const CMsgInfo& other) = default;
  CMsgInfo& operator=(const CMsgInfo& other) = default;
  virtual ~CMsgInfo();

  int m_nInfo;
  char m_szInfo[20];
};

}  // namespace Zelv::Util
