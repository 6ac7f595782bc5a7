/*
 * Keeps an account's commission and margin rates in a MessagePack file and loads them back, so
 * that rates are there before the broker answers. On the way out, SaveProviderCommissionMargin
 * copies a provider's rows, PackCommissionMargin turns them into bytes and WriteFileReplacing
 * swaps the file in. On the way in, LoadCommissionMargin reads and unpacks the account's own file
 * or a shared fallback, saves the rates and queues a message for those saved. Packing, the two
 * member tables, ToCommission and ToMargin share one field order, so a change to one must be made
 * in the others.
 */
#include "Venuelink/database/CommissionMarginFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <msgpack.hpp>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/QueryRate.h"
#include "Dealcore/util/Msg.h"
#include "Venuelink/database/DBCommon.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/DatabaseHelperBase.h"
#include "Venuelink/trade/TradeApi.h"
#include "wincompat/Codepage.h"
#include "wincompat/SafeName.h"
#include "wincompat/Sys.h"
#include "wincompat/UserFolders.h"

namespace Zelv::Venuelink {

using memdb::Cursor;
using memdb::Query;

namespace {

// ---- packing: the exact bytes of the file ------------------------------------

class Packer {
 public:
  explicit Packer(std::string& out) : out_(out) {}
  void Byte(unsigned v) { out_.push_back(static_cast<char>(v & 0xFF)); }
  // Big-endian, as MessagePack asks: the highest of the n bytes goes first, so Be(18, 2) appends
  // 00 12 in hex.
  void Be(std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) Byte(static_cast<unsigned>(v >> (8 * i)));
  }
  // Picks the shortest header for the length. Up to 31 bytes the length sits in the header byte
  // itself, so a 6-byte symbol starts with A6; longer texts take a length of 1, 2 or 4 bytes after
  // D9, DA or DB.
  void Str(const std::string& s) {
    const std::size_t n = s.size();
    if (n <= 31) {
      Byte(0xA0 + static_cast<unsigned>(n));
    } else if (n <= 0xFF) {
      Byte(0xD9);
      Be(n, 1);
    } else if (n <= 0xFFFF) {
      Byte(0xDA);
      Be(n, 2);
    } else {
      Byte(0xDB);
      Be(n, 4);
    }
    out_.append(s);
  }
  // Writes just the header. The caller must then append exactly n values, or the reader takes
  // whatever follows as members of this array.
  void Array(std::size_t n) {
    if (n <= 15) {
      Byte(0x90 + static_cast<unsigned>(n));
    } else if (n <= 0xFFFF) {
      Byte(0xDC);
      Be(n, 2);
    } else {
      Byte(0xDD);
      Be(n, 4);
    }
  }
  void Double(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    Byte(0xCB);
    Be(bits, 8);
  }
  // Uses the smallest MessagePack integer for the value: 5 is the single byte 05, 200 becomes CC
  // C8 and -100 becomes D0 9C. The widest forms here carry four bytes, which is enough for an int
  // such as the hedge flag.
  void Int(long long v) {
    if (v >= -32 && v <= 127) {
      Byte(static_cast<unsigned>(static_cast<std::int8_t>(v)) & 0xFF);
    } else if (v >= 128 && v <= 0xFF) {
      Byte(0xCC);
      Be(static_cast<std::uint64_t>(v), 1);
    } else if (v >= 256 && v <= 0xFFFF) {
      Byte(0xCD);
      Be(static_cast<std::uint64_t>(v), 2);
    } else if (v > 0xFFFF) {
      Byte(0xCE);
      Be(static_cast<std::uint64_t>(v), 4);
    } else if (v >= -128) {
      Byte(0xD0);
      Be(static_cast<std::uint64_t>(v), 1);
    } else if (v >= -32768) {
      Byte(0xD1);
      Be(static_cast<std::uint64_t>(v), 2);
    } else {
      Byte(0xD2);
      Be(static_cast<std::uint64_t>(v), 4);
    }
  }

 private:
  std::string& out_;
};

// ---- unpacking ----------------------------------------------------------------------

bool AsText(const msgpack::object& o, std::string& out) {
  if (o.type == msgpack::type::STR) {
    out.assign(o.via.str.ptr, o.via.str.size);
    return true;
  }
  if (o.type == msgpack::type::BIN) {
    out.assign(o.via.bin.ptr, o.via.bin.size);
    return true;
  }
  return false;
}

bool AsDouble(const msgpack::object& o, double& out) {
  switch (o.type) {
    case msgpack::type::FLOAT32:
    // msgpack keeps both float widths in f64. Whole numbers are accepted below because a writer
    // may pack 0.0 as the integer 0.
    case msgpack::type::FLOAT64: out = o.via.f64; return true;
    case msgpack::type::POSITIVE_INTEGER: out = static_cast<double>(o.via.u64); return true;
    case msgpack::type::NEGATIVE_INTEGER: out = static_cast<double>(o.via.i64); return true;
    default: return false;
  }
}

bool AsInt(const msgpack::object& o, int& out) {
  if (o.type == msgpack::type::POSITIVE_INTEGER && o.via.u64 <= 0x7FFFFFFF) {
    out = static_cast<int>(o.via.u64);
    return true;
  }
  if (o.type == msgpack::type::NEGATIVE_INTEGER && o.via.i64 >= -0x7FFFFFFFLL - 1) {
    out = static_cast<int>(o.via.i64);
    return true;
  }
  return false;
}

// The position in this table is the position in the file: entry i is member i + 2 of a packed row,
// after the two ids. Reordering it would load existing files into the wrong fields.
double CCommissionRateTable::*const kCommissionDoubles[16] = {
    &CCommissionRateTable::m_dBuyOpenRatioByMoney,        &CCommissionRateTable::m_dBuyOpenRatioByVolume,
    &CCommissionRateTable::m_dBuyCloseRatioByMoney,       &CCommissionRateTable::m_dBuyCloseRatioByVolume,
    &CCommissionRateTable::m_dBuyCloseTodayRatioByMoney,  &CCommissionRateTable::m_dBuyCloseTodayRatioByVolume,
    &CCommissionRateTable::m_dBuyReserve1,                &CCommissionRateTable::m_dBuyReserve2,
    &CCommissionRateTable::m_dSellOpenRatioByMoney,       &CCommissionRateTable::m_dSellOpenRatioByVolume,
    &CCommissionRateTable::m_dSellCloseRatioByMoney,      &CCommissionRateTable::m_dSellCloseRatioByVolume,
    &CCommissionRateTable::m_dSellCloseTodayRatioByMoney, &CCommissionRateTable::m_dSellCloseTodayRatioByVolume,
    &CCommissionRateTable::m_dSellReserve1,               &CCommissionRateTable::m_dSellReserve2,
};

double CMarginRateTable::*const kMarginDoubles[4] = {
    &CMarginRateTable::m_dLongMarginRatioByMoney,
    &CMarginRateTable::m_dLongMarginRatioByVolume,
    &CMarginRateTable::m_dShortMarginRatioByMoney,
    &CMarginRateTable::m_dShortMarginRatioByVolume,
};

// Fills r from one array of the file and returns false at a member of the wrong type. Members past
// the 18th are ignored. A refused row may be partly filled, so the caller gives up the whole
// result.
bool ToCommission(const msgpack::object& o, CCommissionRateTable& r) {
  if (o.type != msgpack::type::ARRAY) return false;
  const auto& a = o.via.array;
  // An element with fewer members fills its leading members only.
  if (a.size > 0 && !AsText(a.ptr[0], r.m_strInstrumentId)) return false;
  if (a.size > 1 && !AsText(a.ptr[1], r.m_strExchangeId)) return false;
  for (std::uint32_t i = 2; i < a.size && i < 18; ++i)
    if (!AsDouble(a.ptr[i], r.*kCommissionDoubles[i - 2])) return false;
  return true;
}

bool ToMargin(const msgpack::object& o, CMarginRateTable& r) {
  if (o.type != msgpack::type::ARRAY) return false;
  const auto& a = o.via.array;
  if (a.size > 0 && !AsText(a.ptr[0], r.m_strInstrumentId)) return false;
  if (a.size > 1 && !AsInt(a.ptr[1], r.m_nHedgeFlag)) return false;
  for (std::uint32_t i = 2; i < a.size && i < 6; ++i)
    if (!AsDouble(a.ptr[i], r.*kMarginDoubles[i - 2])) return false;
  return true;
}

}  // namespace

std::string PackCommissionMargin(const std::string& tradingDay, const std::vector<CCommissionRateTable>& commissions,
                                 const std::vector<CMarginRateTable>& margins) {
  std::string out;
  out.reserve(8192);
  Packer p(out);
  // Three values follow each other with no outer array: day, commissions, margins.
  // UnpackCommissionMargin reads them back in that order.
  p.Str(tradingDay);
  p.Array(commissions.size());
  for (const CCommissionRateTable& r : commissions) {
    // Always the two-byte count form.
    p.Byte(0xDC);
    p.Be(18, 2);
    p.Str(r.m_strInstrumentId);
    p.Str(r.m_strExchangeId);
    for (auto m : kCommissionDoubles) p.Double(r.*m);
  }
  p.Array(margins.size());
  for (const CMarginRateTable& r : margins) {
    p.Byte(0x96);
    p.Str(r.m_strInstrumentId);
    p.Int(r.m_nHedgeFlag);
    for (auto m : kMarginDoubles) p.Double(r.*m);
  }
  return out;
}

bool UnpackCommissionMargin(const char* pData, std::size_t size, std::string& tradingDay,
                            std::vector<CCommissionRateTable>& commissions, std::vector<CMarginRateTable>& margins,
                            bool* beyondBounds) {
  // Set before the other checks, so the caller can tell an oversized file from a damaged one on a
  // false return.
  if (beyondBounds) *beyondBounds = size > kCommissionMarginMaxBytes;
  if (!pData || size == 0 || size > kCommissionMarginMaxBytes) return false;
  // No count or length can exceed the bytes there are, nor an array the
  // rates there can be: such a count is refused before anything is
  // allocated for it.
  const std::size_t n = size;
  const std::size_t items = std::min(n, kCommissionMarginMaxRates);
  // The arguments bound arrays, maps, str, bin, ext and nesting depth. An array member takes at
  // least one byte, so the bound n does not refuse a file that is whole.
  const msgpack::unpack_limit limit(items, items, n, n, n, 4);
  std::string day;
  std::vector<CCommissionRateTable> c;
  std::vector<CMarginRateTable> m;
  try {
    // offset moves past each value, so the three calls read one after the other. Bytes after the
    // third value are not looked at.
    std::size_t offset = 0;
    msgpack::object_handle h0 = msgpack::unpack(pData, size, offset, nullptr, nullptr, limit);
    msgpack::object_handle h1 = msgpack::unpack(pData, size, offset, nullptr, nullptr, limit);
    msgpack::object_handle h2 = msgpack::unpack(pData, size, offset, nullptr, nullptr, limit);
    if (!AsText(h0.get(), day)) return false;
    const msgpack::object& oc = h1.get();
    const msgpack::object& om = h2.get();
    if (oc.type != msgpack::type::ARRAY || om.type != msgpack::type::ARRAY) return false;
    c.resize(oc.via.array.size);
    for (std::uint32_t i = 0; i < oc.via.array.size; ++i)
      if (!ToCommission(oc.via.array.ptr[i], c[i])) return false;
    m.resize(om.via.array.size);
    for (std::uint32_t i = 0; i < om.via.array.size; ++i)
      if (!ToMargin(om.via.array.ptr[i], m[i])) return false;
  } catch (const msgpack::size_overflow&) {
    // size_overflow derives from std::exception, so its handler must come first. A length larger
    // than the data lands here too and counts as beyond the bounds; data that simply stops early
    // goes to the handler below.
    if (beyondBounds) *beyondBounds = true;
    return false;
  } catch (const std::exception&) {
    return false;
  }
  // Swapped in after everything has parsed: on a false return the caller's day and lists keep what
  // they had.
  tradingDay.swap(day);
  commissions.swap(c);
  margins.swap(m);
  return true;
}

std::string CommissionMarginFolder() {
  const std::string state = wincompat::UserStateFolder();
  return state.empty() ? std::string() : state + "user/";
}

// Reader and writer both build the name here, so they meet at the same file. Type 1, broker B and
// user U give 1-B-U-CommissionMargin.Dat, provided SafeFileName leaves both ids as they are.
std::string CommissionMarginFileName(int clientType, const std::string& brokerId, const std::string& userId) {
  char type[16];
  std::snprintf(type, sizeof type, "%d", clientType);
  return std::string(type) + "-" + wincompat::SafeFileName(brokerId) + "-" + wincompat::SafeFileName(userId) +
         "-CommissionMargin.Dat";
}

namespace {
// UTF-8 text whatever this file's narrow literals are (GBK): the reasons
// below are read as UTF-8, as paths are.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }
}  // namespace

// Writes a temporary file beside the target and renames it over the target, so that a reader finds
// the old file or the new one but not half of one. On failure why gets the step and the system's
// reason.
bool WriteFileReplacing(const std::string& path, const std::string& bytes, std::string* why) {
  static std::atomic<unsigned> serial{0};
  // Process id and counter keep two processes, or two threads, from writing the same temporary
  // file. The same folder means the same file system, which rename needs.
  const std::string tmp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
  auto fail = [&](const char8_t* step, int error) {
    if (why) *why = U8(u8"文件 ") + path + U8(u8" 无法写入（") + U8(step) + U8(u8"：") + wincompat::ErrnoText(error) + U8(u8"）");
    return false;
  };
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(u8"创建", errno);
  // A disk that fills up shows in a short write, the flush or the close:
  // the temporary file goes and the old file stays as it was.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved before close and unlink, which can change errno. A write of 0 bytes sets no errno
      // and is reported as a full disk.
      const int error = n < 0 ? errno : ENOSPC;
      ::close(fd);
      ::unlink(tmp.c_str());
      return fail(u8"写入", error);
    }
    done += static_cast<std::size_t>(n);
  }
  // Flushed before the rename: after a crash the final name must not stand for data that had not
  // reached the disk.
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return fail(u8"刷新", error);
  }
  // After a failed close the descriptor is not closed again, since its number may already belong
  // to another file.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(tmp.c_str());
    return fail(u8"关闭", error);
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(tmp.c_str());
    return fail(u8"改名", error);
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, bool* tooBig) {
  if (tooBig) *tooBig = false;
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  f.seekg(0, std::ios::end);
  const std::streamoff len = f.tellg();
  if (len < 0) return false;
  if (static_cast<std::size_t>(len) > kCommissionMarginMaxBytes) {
    if (tooBig) *tooBig = true;
    return false;
  }
  f.seekg(0, std::ios::beg);
  bytes.resize(static_cast<std::size_t>(len));
  if (len > 0) f.read(bytes.data(), len);
  // A file that got shorter in the meantime sets the fail state and gives false, with bytes
  // already resized. An empty file gives true and is refused later by UnpackCommissionMargin.
  return static_cast<bool>(f);
}

// ---- the writer: at shut-down and when an adapter goes ---------------------------

bool CDataBase::SaveProviderCommissionMargin(int provider, int clientType, const std::string& brokerId,
                                             const std::string& userId, const std::string& tradingDay,
                                             std::string* why) {
  if (!m_bOpen) return false;
  const std::string folder = CommissionMarginFolder();
  if (!wincompat::MakeUserFolder(folder, why)) return false;
  std::vector<CCommissionRateTable> commissions;
  std::vector<CMarginRateTable> margins;
  {
    // The rows are copied out within this block, so the attachment is over before the file is
    // written. An account without rates still gets a file, with two empty arrays.
    CDatabaseAttach attach(this);
    Cursor<CCommissionRateTable> c(m_database);
    Query<CCommissionRateTable> qc;
    qc.eq(&CCommissionRateTable::m_nProviderId, provider);
    if (c.select(qc) > 0) {
      do {
        commissions.push_back(*c);
      } while (c.next());
    }
    Cursor<CMarginRateTable> m(m_database);
    Query<CMarginRateTable> qm;
    qm.eq(&CMarginRateTable::m_nProviderId, provider);
    if (m.select(qm) > 0) {
      do {
        margins.push_back(*m);
      } while (m.next());
    }
  }
  return WriteFileReplacing(folder + CommissionMarginFileName(clientType, brokerId, userId),
                            PackCommissionMargin(tradingDay, commissions, margins), why);
}

void CDataBase::SaveCommissionMargin() {
  if (!m_bOpen || !m_bRateChanged.load()) return;
  std::vector<CAccountDataTable> accounts;
  {
    // The accounts are copied first because SaveProviderCommissionMargin attaches by itself. One
    // account's failure does not keep the next from being written.
    CDatabaseAttach attach(this);
    Cursor<CAccountDataTable> c(m_database);
    if (c.select() > 0) {
      do {
        if (c->m_nApiType == Dealcore::atTrade) accounts.push_back(*c);
      } while (c.next());
    }
  }
  // The database outlives every logger: its last words go to the standard
  // error.
  for (const CAccountDataTable& a : accounts) {
    std::string why;
    if (!SaveProviderCommissionMargin(a.m_nProviderId, a.m_nClientType, a.m_strBrokerID, a.m_strUserID,
                                      a.m_tradingDay, &why) &&
        !why.empty())
      std::fprintf(stderr, "%s\n", RateCacheNotWritten(why).c_str());
  }
}

std::string RateCacheNotWritten(const std::string& why) {
  return U8(u8"费率缓存未能保存：") + why + U8(u8"；原文件保留");
}

// ---- the reader: once an account's instrument list is complete ---------------------

void CDatabaseHelperBase::LoadCommissionMargin(CTradeApi* pApi) {
  if (!pApi || !IsOpen()) return;
  CDatabaseAttach attach(m_pDataBase);
  Dealcore::CAccountData account;
  if (!m_pDBCommon->GetAccountData(pApi->m_nProviderId, account)) return;
  const std::string folder = CommissionMarginFolder();
  if (folder.empty()) return;  // no home folder: no cache
  // A file past the reader's bounds is set aside (it would cost far more
  // memory than any real cache): the rates are then queried from the broker
  // and the file is written anew from its answers.
  auto setAside = [&](const std::string& path) {
    const bool moved = std::rename(path.c_str(), (path + ".bad").c_str()) == 0;
    // One log line holds 255 bytes: the path comes first.
    Log(pApi, wincompat::Utf8ToGbk(U8(u8"费率缓存 ") + path + U8(u8" 超出上限（") +
                                   std::to_string(kCommissionMarginMaxBytes) + U8(u8" 字节，") +
                                   std::to_string(kCommissionMarginMaxRates) + U8(u8" 条费率），") +
                                   (moved ? U8(u8"已改名为 .bad") : U8(u8"无法改名")) + U8(u8"，费率改向经纪商查询")));
  };
  std::string bytes;
  bool tooBig = false;
  std::string path =
      folder + CommissionMarginFileName(account.m_nClientType, account.m_strBrokerID, account.m_strUserID);
  // own decides below whether pending queries are dropped. ReadWholeFile resets tooBig on entry,
  // so the fallback's result does not mix with this one.
  bool own = ReadWholeFile(path, bytes, &tooBig);
  if (tooBig) setAside(path);
  if (!own) {
    path = folder + kCommissionMarginFallback;
    if (!ReadWholeFile(path, bytes, &tooBig)) {
      if (tooBig) setAside(path);
      return;
    }
  }
  std::string day;  // not compared: rates of an earlier day are taken as they are
  std::vector<CCommissionRateTable> commissions;
  std::vector<CMarginRateTable> margins;
  bool beyond = false;
  // A file that was read but does not unpack ends the load here. The fallback is not tried after a
  // damaged own file, and no pending query has been dropped yet.
  if (!UnpackCommissionMargin(bytes.data(), bytes.size(), day, commissions, margins, &beyond)) {
    if (beyond) setAside(path);
    return;
  }

  for (CCommissionRateTable& r : commissions) {
    // Another account's rates (the fallback file) stand in until the broker
    // answers: its queries stay pending.
    if (own) pApi->DelQueryCommission(r.m_strInstrumentId);
    Util::CMsg* msg = NewRecordMsg<CCommissionRateTable>(kMsgCommissionRate, pApi);
    auto* rec = reinterpret_cast<CCommissionRateTable*>(msg->GetData());
    *rec = r;
    // The file holds no provider id, so the row gets it here, before SaveCommissionRate sees it.
    rec->m_nProviderId = pApi->m_nProviderId;
    if (!SaveCommissionRate(pApi, rec)) {
      // A message that was not queued is still ours to free; after AddTradeMsg it is not touched
      // again here.
      delete msg;
      continue;
    }
    pApi->AddTradeMsg(msg, false);
  }
  for (CMarginRateTable& r : margins) {
    if (own) pApi->DelQueryMargin(r.m_strInstrumentId, Dealcore::hfSpeculation);
    Util::CMsg* msg = NewRecordMsg<CMarginRateTable>(kMsgMarginRate, pApi);
    auto* rec = reinterpret_cast<CMarginRateTable*>(msg->GetData());
    *rec = r;
    rec->m_nProviderId = pApi->m_nProviderId;
    if (!SaveMarginRate(pApi, rec)) {
      delete msg;
      continue;
    }
    pApi->AddTradeMsg(msg, false);
  }
  // Comes after both loops have stored their rows, so that loading the cache does not by itself
  // leave this provider marked as changed.
  m_pDataBase->ClearRatesChanged(pApi->m_nProviderId);
}

}  // namespace Zelv::Venuelink
