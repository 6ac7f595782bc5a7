// A block of raw bytes: data, capacity and length. Growing allocates whole
// pages of 4096 bytes, zero-filled, and keeps the content.
#pragma once
#include <cstddef>
#include <cstring>
#include <memory>

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  // When the capacity is below n: (n / 4096 + 1) * 4096 bytes.
  void Reserve(std::size_t n) {
    if (cap_ >= n) return;
    const std::size_t cap = (n / 4096 + 1) * 4096;
    std::unique_ptr<char[]> p(new char[cap]());
    if (len_) std::memcpy(p.get(), data_.get(), len_);
    data_ = std::move(p);
    cap_ = cap;
  }
  void Append(const void* src, std::size_t n) {
    if (n == 0) return;
    if (len_ + n > cap_) Reserve(len_ + n);
    std::memcpy(data_.get() + len_, src, n);
    len_ += n;
  }
  // Removes the first n bytes.
  void Consume(std::size_t n) {
    if (n >= len_) {
      len_ = 0;
      return;
    }
    std::memmove(data_.get(), data_.get() + n, len_ - n);
    len_ -= n;
  }
  void SetSize(std::size_t n) { len_ = n <= cap_ ? n : cap_; }
  void Clear() { len_ = 0; }
  // Overwrites the storage with zeros (for bytes that must not linger).
  void Wipe() {
    if (cap_) std::memset(data_.get(), 0, cap_);
    len_ = 0;
  }
  char* Data() { return data_.get(); }
  const char* Data() const { return data_.get(); }
  std::size_t Size() const { return len_; }
  std::size_t Capacity() const { return cap_; }
  bool Empty() const { return len_ == 0; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t cap_ = 0;
  std::size_t len_ = 0;
};
