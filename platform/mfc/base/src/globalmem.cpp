/*
 * Provides Win32 global memory blocks on the C++ heap. One map leads from handle values to blocks
 * and a second from a block's address back to its handle; both change together under one mutex. A
 * fixed block's handle is its address, so it cannot move, while a moveable block has an artificial
 * handle and its bytes may be replaced whenever it is not locked.
 */
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "mfc/winbase.h"

namespace {

struct Block {
  std::unique_ptr<char[]> bytes;
  SIZE_T size = 0;
  UINT flags = 0;
  // Counted only for moveable blocks.
  int locks = 0;
};

// Moveable handles are ids with this tag (never a valid user address, since
// they are odd); fixed handles are the block's address.
constexpr std::uintptr_t kMoveableTag = (1ull << 58) | 1;

struct Table {
  std::mutex mu;
  std::unordered_map<std::uintptr_t, Block> blocks;  // by handle value
  std::unordered_map<const void*, std::uintptr_t> byAddress;
  std::uintptr_t next = 0;
};
Table& T() {
  static Table* t = new Table;
  return *t;
}

std::unique_ptr<char[]> Bytes(SIZE_T n, bool zero) {
  // A zero-size block still has an address of its own.
  auto p = std::unique_ptr<char[]>(new (std::nothrow) char[n ? n : 1]);
  if (p && zero) std::memset(p.get(), 0, n ? n : 1);
  return p;
}

Block* Find(Table& t, HGLOBAL h) {
  auto it = t.blocks.find(reinterpret_cast<std::uintptr_t>(h));
  return it == t.blocks.end() ? nullptr : &it->second;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  auto bytes = Bytes(dwBytes, (uFlags & GMEM_ZEROINIT) != 0);
  if (!bytes) return nullptr;
  Table& t = T();
  std::lock_guard<std::mutex> lock(t.mu);
  std::uintptr_t h;
  if (uFlags & GMEM_MOVEABLE) {
    // The shift keeps bit 0 of the tag set: the first handle is 2^58 + 3, the next 2^58 + 5.
    h = kMoveableTag + (++t.next << 1);
  } else {
    h = reinterpret_cast<std::uintptr_t>(bytes.get());
  }
  const void* addr = bytes.get();
  Block& b = t.blocks[h];
  b.bytes = std::move(bytes);
  b.size = dwBytes;
  b.flags = uFlags;
  t.byAddress[addr] = h;
  return reinterpret_cast<HGLOBAL>(h);
}

LPVOID GlobalLock(HGLOBAL hMem) {
  Table& t = T();
  std::lock_guard<std::mutex> lock(t.mu);
  Block* b = Find(t, hMem);
  if (!b) return nullptr;
  if (b->flags & GMEM_MOVEABLE) ++b->locks;
  return b->bytes.get();
}

BOOL GlobalUnlock(HGLOBAL hMem) {
  Table& t = T();
  std::lock_guard<std::mutex> lock(t.mu);
  Block* b = Find(t, hMem);
  if (!b || b->locks == 0) return FALSE;
  // FALSE also marks the last unlock: after two locks the first unlock returns TRUE and the second
  // FALSE.
  return --b->locks > 0;
}

SIZE_T GlobalSize(HGLOBAL hMem) {
  Table& t = T();
  std::lock_guard<std::mutex> lock(t.mu);
  Block* b = Find(t, hMem);
  return b ? b->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
  if (!hMem) return nullptr;
  // Declared before the lock, so it is destroyed after it and the memory is released outside the
  // mutex.
  std::unique_ptr<char[]> doomed;
  Table& t = T();
  std::lock_guard<std::mutex> lock(t.mu);
  auto it = t.blocks.find(reinterpret_cast<std::uintptr_t>(hMem));
  // An unknown handle is returned unchanged; null means success.
  if (it == t.blocks.end()) return hMem;
  t.byAddress.erase(it->second.bytes.get());
  doomed = std::move(it->second.bytes);
  t.blocks.erase(it);
  return nullptr;
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
  Table& t = T();
  std::lock_guard<std::mutex> lock(t.mu);
  Block* b = Find(t, hMem);
  if (!b) return nullptr;
  if (uFlags & GMEM_MODIFY) return hMem;
  // A fixed block's handle is its address, so it cannot move; nor can a
  // locked moveable one.
  if (!(b->flags & GMEM_MOVEABLE) || b->locks > 0) {
    // Shrinking in place changes only the recorded size. Growing fails and leaves the block as it
    // was.
    if (dwBytes <= b->size) {
      b->size = dwBytes;
      return hMem;
    }
    return nullptr;
  }
  auto bytes = Bytes(dwBytes, (uFlags & GMEM_ZEROINIT) != 0);
  if (!bytes) return nullptr;
  // Growing from 4 to 10 bytes copies 4; the other 6 are zero only with GMEM_ZEROINIT.
  std::memcpy(bytes.get(), b->bytes.get(), dwBytes < b->size ? dwBytes : b->size);
  t.byAddress.erase(b->bytes.get());
  t.byAddress[bytes.get()] = reinterpret_cast<std::uintptr_t>(hMem);
  b->bytes = std::move(bytes);
  b->size = dwBytes;
  return hMem;
}

HGLOBAL GlobalHandle(LPCVOID pMem) {
  Table& t = T();
  std::lock_guard<std::mutex> lock(t.mu);
  // Finds only the exact start of a block, not an address inside it.
  auto it = t.byAddress.find(pMem);
  return it == t.byAddress.end() ? nullptr : reinterpret_cast<HGLOBAL>(it->second);
}
