// A small HTTP/1.1 client that writes its own GET (with an optional byte
// range) over an asynchronous socket and streams the answer's body to a
// receiver as it arrives: CPirateHttp builds the request and drives one
// download, CHttpSocket is its socket (it collects the answer's header of at
// most 1,024 bytes, reads the status and the length and passes body bytes
// on), CHttpReceiveThread is a base for a user-interface thread that
// receives the body and the end of the download.
//
// Everything runs on the thread that started the download (its event loop
// delivers the socket's events). The classes have no timer: the owner calls
// LoopProcess from time to time, which reports the end of a download.
//
// Codes of OnFinishedDownload:
//   0  finished: the body is complete (its announced length arrived, its
//      last chunk arrived, or, without either, the connection ended or the
//      timeout expired after the header)
//   1  failed: the connection could not be made or ended before the body
//      was complete, the answer was empty, its status line unreadable, its
//      header longer than 1,024 bytes or its chunked framing broken
//   2  the timeout expired before the body was complete (or before the
//      header was)
//   3  stopped by StopDownload
//   4  the server answered with a status other than 200 (206 is success for
//      a request that asked for a range)
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "asyncsock/AsyncSocketEx.h"
#include "mfc/afxapp.h"

class CPirateHttp;

class CHttpReceiveThread : public CWinThread {
  DECLARE_DYNCREATE(CHttpReceiveThread)
 public:
  static constexpr int kBufferSize = 102'400;
  CHttpReceiveThread();
  ~CHttpReceiveThread() override;

  // Called on the downloader's thread; both do nothing here.
  virtual void ProcessRecvData(char* data, int length) {}
  virtual void OnFinishedDownload(int code) {}

  // Our own: an object the thread object deletes with itself (it takes
  // over the one given; a previous one is deleted).
  void SetOwnedObject(CObject* object);
  CObject* GetOwnedObject() const { return m_pOwned; }
  char* GetBuffer() { return m_pBuffer; }

 protected:
  CObject* m_pOwned = nullptr;
  int m_nReserved = 0;
  char* m_pBuffer = nullptr;
};

class CHttpSocket : public asyncsock::CAsyncSocketEx {
 public:
  static constexpr int kHeaderSize = 1024;
  static constexpr int kBlock = 1024;

  CHttpSocket();
  explicit CHttpSocket(CPirateHttp* owner);
  ~CHttpSocket() override;

  // 0 for length 0, -1 while bytes of an earlier write are unsent; else the
  // data is copied to the send buffer (enlarged to whole 1,024-byte blocks
  // beyond 1,023 bytes) and the result of AsyncSend.
  int AsyncWrite(const void* data, unsigned long length);
  // One send of the unsent rest: the bytes still to send, or 0xFFFFFFFF on
  // failure. A send that would block, or took part of the rest, leaves the
  // blocked flag set for the owner's LoopProcess to go on.
  unsigned long AsyncSend();
  // Shuts the connection down both ways and closes it (OnClose(0)).
  void MyClose();

  // Header parsing. GetResponseHeader takes a chunk's bytes into the header
  // until it ends in an empty line: the index in the chunk of the last byte
  // taken when the header completed, the chunk's length while it has not,
  // -1 when 1,024 bytes hold no end (the answer is refused).
  int GetResponseHeader(const char* data, int length);
  // The next header line with its LF, at most size - 1 bytes and a NUL; -1 at
  // the end of the header (the next call starts over).
  int GetResponseLine(char* line, int size);
  // The value of the field of that name (matched at the start of a line,
  // without case, spaces after the colon skipped) up to the line's end, at
  // most size - 1 bytes and a NUL: its length, or -1 when the header is
  // incomplete or has no such field.
  int GetField(const char* name, char* value, int size);
  // The status code of a complete header whose status line reads
  // "HTTP/x.y NNN"; -1 otherwise.
  int GetServerState();

  // What has been received so far.
  int ServerState() const { return m_nServerState; }
  int OpenFlag() const { return m_bOpen; }
  bool HeaderComplete() const { return m_bHeaderComplete != 0; }
  int HeaderLength() const { return m_nHeaderLength; }
  const char* Header() const { return m_szHeader; }
  std::int64_t ContentLength() const { return m_nContentLength; }
  std::int64_t BodyReceived() const { return m_nBodyReceived; }
  bool Chunked() const { return chunked_; }
  bool BodyComplete() const;
  bool Failed() const { return failed_; }
  bool Blocked() const { return m_bBlocked != 0; }
  bool RangeSent() const { return range_sent_; }
  std::int64_t CreatedMs() const { return m_nCreatedMs; }

 protected:
  void OnReceive(int error) override;
  void OnConnect(int error) override;
  void OnClose(int error) override;

 private:
  friend class CPirateHttp;
  struct Dechunker;
  // Passes body bytes on (decoded when chunked); false when this socket
  // was deleted meanwhile.
  bool Body(char* data, int length);
  bool Deliver(char* data, int length);
  void OnHeaderComplete();

  int m_nServerState = 0;
  CPirateHttp* m_pOwner = nullptr;
  int m_bOpen = 1;
  std::int64_t m_nCreatedMs = 0;  // on the clock seam's monotonic reading
  int m_nSendBlocks = 0;
  int m_nSendOffset = 0;
  int m_nUnsent = 0;
  std::vector<char> m_sendBuffer;
  int m_bBlocked = 0;
  std::int64_t m_nContentLength = 0;
  std::int64_t m_nBodyReceived = 0;
  char m_szHeader[kHeaderSize + 1] = {};
  int m_bHeaderComplete = 0;
  int m_nHeaderLength = 0;
  int m_nReadPos = 0;

  bool chunked_ = false;
  bool failed_ = false;
  bool range_sent_ = false;
  std::unique_ptr<Dechunker> dechunk_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class CPirateHttp {
 public:
  static constexpr int kRequestSize = 1024;

  CPirateHttp();
  virtual ~CPirateHttp();
  // One socket per downloader: a copy would share it.
  CPirateHttp(const CPirateHttp&) = delete;
  CPirateHttp& operator=(const CPirateHttp&) = delete;

  virtual void ProcessData(char* data, int length);
  virtual void OnFinishedDownload(int code);

  // Starts a download of an http URL (any running one ends unreported): 1
  // when the connection was started (its failure is reported later); 0 for a
  // URL that cannot be parsed, a scheme other than http, a host name over 255
  // characters or a request that cannot be built.
  int Download(const char* url);
  // Writes the data (the request text when null; its text length when
  // length is 0) through the socket: 0 without an open socket, else 1.
  int SendRequest(const char* data = nullptr, long length = 0);
  void LoopProcess();
  // Seconds from the socket's creation after which LoopProcess ends the
  // download (0: never).
  void SetTimeout(int seconds) { m_nTimeout = seconds; }
  void StopDownload();
  unsigned long GetDownloadedSize() const;
  unsigned long GetTotalSize() const;

  // Our own: the receiver (not owned) of the body and the end.
  void SetReceiver(CHttpReceiveThread* receiver) { m_pReceiver = receiver; }
  CHttpReceiveThread* GetReceiver() const { return m_pReceiver; }
  const char* GetRequest() const { return m_szRequest; }
  CHttpSocket* GetSocket() const { return m_pSocket; }

 protected:
  // Builds the request text for server and object (and the port set by
  // Download) into the request buffer and returns it with its length. Null
  // (length 0, the buffer unchanged) when a value holds CR or LF or the
  // request would not fit into 1,024 bytes.
  const char* FormatRequestHeader(const char* server, const char* object, long& length, const char* cookie = nullptr,
                                  const char* referer = nullptr, long rangeStart = 0, long rangeEnd = 0,
                                  int reserved = 0);
  int StartConnect();
  void CloseSocket();

  char m_szRequest[kRequestSize] = {};
  int m_nPort = 80;
  char m_szServer[256] = {};
  int m_nTimeout = 0;
  CHttpSocket* m_pSocket = nullptr;
  CHttpReceiveThread* m_pReceiver = nullptr;

 private:
  void Finish(int code);
  unsigned generation_ = 0;  // counts the sockets closed
};
