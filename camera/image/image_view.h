// The one way image parsers read an image: a bounds-checked view. Every position at or past
// the end of the view (or before its start) reads as 0xFF, the value of erased flash, so
// parsers may follow any offset an image holds without checking it first. Positions are
// signed 64-bit so that offsets computed from image fields never wrap. Writers of raw
// buffers use camera/link/byte_order.h.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace zarvex {

class ImageView {
 public:
  using Pos = int64_t;

  constexpr ImageView() = default;
  constexpr ImageView(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
  ImageView(std::span<const uint8_t> bytes) : ImageView(bytes.data(), bytes.size()) {}  // NOLINT: implicit by design
  ImageView(const std::vector<uint8_t>& bytes) : ImageView(bytes.data(), bytes.size()) {}  // NOLINT

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool Contains(Pos pos) const { return pos >= 0 && static_cast<uint64_t>(pos) < size_; }

  uint8_t At(Pos pos) const { return Contains(pos) ? data_[pos] : 0xFF; }
  uint16_t Be16(Pos pos) const { return static_cast<uint16_t>(At(pos) << 8 | At(pos + 1)); }
  uint32_t Be32(Pos pos) const {
    return static_cast<uint32_t>(Be16(pos)) << 16 | Be16(pos + 2);
  }
  uint16_t Le16(Pos pos) const { return static_cast<uint16_t>(At(pos + 1) << 8 | At(pos)); }
  // The three bytes at pos+1..pos+3 of a four-byte field, big-endian, as a 20-bit address
  // (the field's first byte carries flags).
  uint32_t Address20(Pos pos) const { return Be32(pos) & 0xFFFFF; }

  bool Matches(Pos pos, std::initializer_list<uint8_t> bytes) const {
    for (uint8_t b : bytes) {
      if (At(pos++) != b) return false;
    }
    return true;
  }
  bool Matches(Pos pos, std::string_view text) const {
    for (char c : text) {
      if (At(pos++) != static_cast<uint8_t>(c)) return false;
    }
    return true;
  }

  // Copies count bytes from pos into out; positions outside the view give 0xFF.
  void CopyOut(Pos pos, uint8_t* out, size_t count) const {
    for (size_t i = 0; i < count; ++i) out[i] = At(pos + static_cast<Pos>(i));
  }

  // The first n bytes (or the whole view when shorter).
  ImageView Prefix(size_t n) const { return {data_, std::min(n, size_)}; }
  // The bytes from offset on (empty when offset is past the end).
  ImageView From(size_t offset) const {
    return offset >= size_ ? ImageView{} : ImageView{data_ + offset, size_ - offset};
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace zarvex
