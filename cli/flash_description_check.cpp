/*
 * An INI flash description is checked key by key, in this order: name, custom flag, three
 * identification bytes, twelve command bytes, status-register count, then size. The first problem
 * found is returned. Each value is read with kMissing as the default, so an absent key can be told
 * apart from an empty one. ReadHex parses strict hexadecimal, CheckByte limits a value to a byte,
 * and CheckSize requires a power of two within the library's known range.
 */
#include "cli/flash_description_check.h"

#include <cstdint>
#include <cstdio>

#include "cli/cli_text.h"
#include "platform/os/profile.h"
#include "zarvex/flash_part.h"

namespace zarvex::cli {
namespace {

constexpr const char* kMissing = "\x01";  // no INI value can hold this byte

// The library reads bytes with at most 3 characters and the size with at most 7; a longer
// value would be cut.
constexpr size_t kByteDigits = 3;
constexpr size_t kSizeDigits = 7;

struct Field {
  const char* section;
  const char* key;
};

std::string Name(const Field& f) { return std::string("[") + f.section + "] " + f.key; }

// Only the digits 0-9 and the letters A-F in either case are accepted, so a prefix such as "0x" or
// a sign is refused. "9F" gives 9 × 16 + 15 = 159.
std::optional<std::string> ReadHex(const Field& f, size_t maxDigits, const std::string& path, uint32_t* value) {
  const std::string text = platform::GetPrivateProfileString(f.section, f.key, kMissing, path);
  if (text == kMissing) return Name(f) + " is missing";
  if (text.empty() || text.size() > maxDigits) {
    return Name(f) + " \"" + text + "\" must be 1 to " + std::to_string(maxDigits) + " hexadecimal digits";
  }
  uint32_t v = 0;
  for (char c : text) {
    const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (!digit) return Name(f) + " \"" + text + "\" is not hexadecimal (0-9, A-F)";
    // OR-ing with 0x20 lowers an upper-case letter, so 'F' and 'f' both give 15.
    v = v * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  *value = v;
  return std::nullopt;
}

std::optional<std::string> CheckByte(const Field& f, const std::string& path) {
  uint32_t value = 0;
  if (auto problem = ReadHex(f, kByteDigits, path, &value)) return problem;
  // Three digits allow values such as "1FF", which are refused here.
  if (value > 0xFF) return Name(f) + " " + Hex(value, 0) + " does not fit in a byte";
  return std::nullopt;
}

std::optional<std::string> CheckSize(const std::string& path) {
  const Field f{"OTHERS", "FLASH_SIZE"};
  uint32_t size = 0;
  if (auto problem = ReadHex(f, kSizeDigits, path, &size)) return problem;
  const FlashSizeRange known = KnownFlashSizes();
  // size & (size - 1) is zero only for a power of two (or zero). So 0x400000 passes, while
  // 0x300000 fails.
  if ((size & (size - 1)) != 0 || size < known.smallest || size > known.largest) {
    return Name(f) + " " + Hex(size, 0) + " must be a power of two from " + Hex(known.smallest, 0) + " to " +
           Hex(known.largest, 0);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FlashDescriptionProblem(const std::string& path) {
  const Field name{"EXTENSION_TYPE", "NAME"};
  const std::string nameText = platform::GetPrivateProfileString(name.section, name.key, kMissing, path);
  // An empty name is refused the same way as an absent one.
  if (nameText == kMissing || nameText.empty()) return Name(name) + " is missing";
  if (nameText.size() >= kExtensionTextCapacity) return Name(name) + " is longer than 259 characters";
  const Field custom{"EXTENSION_TYPE", "CUSTOM_FLASH"};
  // The value must be exactly the text "1".
  if (platform::GetPrivateProfileString(custom.section, custom.key, kMissing, path) != "1") {
    return Name(custom) + " must be 1, or the description describes no part";
  }
  for (const char* key : {"MANU_ID", "INSTRUCTION", "DEVICE_ID"}) {
    if (auto problem = CheckByte({"FLASH_ID", key}, path)) return problem;
  }
  // READ is always 0x03, whatever the description says; every other instruction is needed.
  for (const char* key : {"FAST_READ", "RDSR", "WREN", "WRDI", "SECTOR_ERASE", "BLOCK_ERASE", "CHIP_ERASE",
                          "PAGE_PROGRAM", "AAI_PROGRAM", "EWSR", "WRSR", "PP32"}) {
    if (auto problem = CheckByte({"FLASH_COMMAND", key}, path)) return problem;
  }
  const Field count{"OTHERS", "REGISTER_STATUS_COUNT"};
  const std::string countText = platform::GetPrivateProfileString(count.section, count.key, kMissing, path);
  if (countText == kMissing) return Name(count) + " is missing";
  // The count is compared as text, so "01" is refused.
  if (countText != "1" && countText != "2" && countText != "3") return Name(count) + " \"" + countText + "\" must be 1, 2 or 3";
  return CheckSize(path);
}

}  // namespace zarvex::cli
