// A 16-byte GUID in its wire (little-endian Data1..Data3) layout, and its textual form.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zarvex::platform {

struct Guid {
  std::array<uint8_t, 16> bytes{};
  bool operator==(const Guid&) const = default;

  // "{63610682-5070-49AB-B8CC-B3855E8D221D}" (braces optional, any case); nullopt when malformed.
  static std::optional<Guid> Parse(const std::string& text);
  // For constant GUIDs written in the code; aborts on a malformed text.
  static Guid FromString(const char* text);
  std::string ToString() const;  // upper case, with braces
};

}  // namespace zarvex::platform
