/*
 * Finds and reads extension flash descriptions. GetListAndDecrypt scans the program's extension
 * folder. It keeps plain description text where it lies and deciphers sealed files into the list's
 * private copy folder. ExtensionFlashCommandExplore then reads the listed files in order with
 * ReadExtensionFlashIni until one's identification bytes match.
 */
#include "camera/flash/extension_flash.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "camera/flash/extension_cipher.h"
#include "camera/flash/flash_parts.h"
#include "camera/base/trace_log.h"
#include "platform/os/paths.h"
#include "platform/os/profile.h"
#include "platform/os/whole_file.h"

namespace zarvex {
namespace {

namespace fs = std::filesystem;

// Each key's position is the record.commands index its value is stored at.
constexpr const char* kCommandKeys[kFlashCommandCount] = {
    "READ", "FAST_READ", "RDSR", "WREN", "WRDI", "SECTOR_ERASE", "BLOCK_ERASE",
    "CHIP_ERASE", "PAGE_PROGRAM", "AAI_PROGRAM", "EWSR", "WRSR", "PP32"};

// Byte fields are read with at most 3 characters, the size with at most 7.
constexpr size_t kByteFieldChars = 3;
constexpr size_t kSizeFieldChars = 7;

std::string ReadText(const char* section, const char* key, const char* fallback, size_t chars,
                     const std::string& path) {
  std::vector<char> buffer(chars + 1);
  platform::GetPrivateProfileString(section, key, fallback, buffer.data(), buffer.size(), path);
  return buffer.data();
}

uint8_t ReadByteField(const char* section, const char* key, const char* fallback, const std::string& path) {
  // The parse result is cut to 8 bits. An invalid character's 0x10001 becomes 0x01, and a field
  // such as "1FF" becomes 0xFF.
  return static_cast<uint8_t>(ParseExtensionHex(ReadText(section, key, fallback, kByteFieldChars, path)));
}

void SetName(ExtensionFlashRecord& record, const char* name) {
  std::snprintf(record.name, sizeof record.name, "%s", name);
  size_t i = 0;
  // i stays below kExtensionTextCapacity, so the terminator written after the loop lands inside
  // that bound. The name has already been cut by snprintf to fit record.name.
  for (; i + 1 < kExtensionTextCapacity && record.name[i]; ++i)
    record.nameW[i] = static_cast<unsigned char>(record.name[i]);  // single-byte text maps 1:1
  record.nameW[i] = 0;
}

void SetNotIdentified(ExtensionFlashRecord& record) {
  record.manufacturerId = flash_id::kNotIdentified[0];
  record.command = flash_id::kNotIdentified[1];
  record.deviceId = flash_id::kNotIdentified[2];
}

std::optional<std::vector<uint8_t>> ReadExtensionFile(const fs::path& path) {
  const platform::WholeFile f = platform::ReadWholeFile(path.string(), kExtensionFileLimit);
  // An oversized file comes back empty rather than absent. The caller then finds it neither text
  // nor decipherable and logs it as damaged, while an unreadable file is skipped without a log
  // line.
  if (f.outcome == platform::WholeFile::Outcome::kTooLarge) return std::vector<uint8_t>{};  // judged below as damaged
  if (!f.ok()) return std::nullopt;
  return std::vector<uint8_t>(f.bytes.begin(), f.bytes.end());
}

std::vector<uint8_t> WithoutTrailingZeros(std::vector<uint8_t> bytes) {
  while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
  return bytes;
}

bool ContainsNoCase(std::string text, const char* what) {
  // Only the text is lowered, so what must be written in lower case to match.
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return text.find(what) != std::string::npos;
}

}  // namespace

bool IsExtensionDescriptionText(std::span<const uint8_t> bytes) {
  while (!bytes.empty() && bytes.back() == 0) bytes = bytes.first(bytes.size() - 1);
  if (bytes.empty() || bytes.size() > kExtensionFileLimit) return false;
  for (uint8_t b : bytes) {
    // Accepted bytes are tab, CR, LF, printable ASCII and 0xA0 and above. Any other control byte,
    // or a byte from 0x7F to 0x9F, rejects the whole file.
    const bool text = b == '\t' || b == '\r' || b == '\n' || (b >= 0x20 && b < 0x7F) || b >= 0xA0;
    if (!text) return false;
  }
  std::string upper(bytes.begin(), bytes.end());
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  return upper.find("[EXTENSION_TYPE]") != std::string::npos;
}

uint32_t ParseExtensionHex(const std::string& text) {
  // The length is checked before any digit, so 21 spaces give 0x10000 even though each space is a
  // valid digit.
  if (text.size() > 20) return 0x10000;
  uint32_t value = 0;
  for (char c : text) {
    uint32_t digit;
    if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
    else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
    else if (c == ' ') digit = 0;
    else return 0x10001;
    // Example: "1F" gives 1, then 0x1F, and " 5" gives 0x05. More than eight digits wrap modulo
    // 2^32, as unsigned arithmetic does.
    value = value * 16 + digit;
  }
  return value;
}

Status ReadExtensionFlashIni(const std::string& path, ExtensionFlashRecord& record) {
  LOG_IN("MyCoreExtBase::ReadExtensionFlashIni");
  // The record is cleared first, so fields from a file read earlier into the same record never
  // carry over.
  record = ExtensionFlashRecord{};
  SetName(record, ReadText("EXTENSION_TYPE", "NAME", "Unknown Flash", kExtensionTextCapacity - 1, path).c_str());
  record.customFlash = platform::GetPrivateProfileInt("EXTENSION_TYPE", "CUSTOM_FLASH", 0, path);
  // Files without CUSTOM_FLASH=1 stop here, holding only the name and the not-identified bytes.
  if (record.customFlash != 1) {
    SetNotIdentified(record);
    return status::kOk;
  }
  record.manufacturerId = ReadByteField("FLASH_ID", "MANU_ID", "30", path);
  record.command = ReadByteField("FLASH_ID", "INSTRUCTION", "64", path);
  record.deviceId = ReadByteField("FLASH_ID", "DEVICE_ID", "78", path);
  for (size_t i = 0; i < kFlashCommandCount; ++i) record.commands[i] = ReadByteField("FLASH_COMMAND", kCommandKeys[i], "0", path);
  record.statusRegisterCount = platform::GetPrivateProfileInt("OTHERS", "REGISTER_STATUS_COUNT", 1, path);
  record.size = static_cast<int32_t>(ParseExtensionHex(ReadText("OTHERS", "FLASH_SIZE", "20000", kSizeFieldChars, path)));
  return status::kOk;
}

Status GetListAndDecrypt(ExtensionList& list) {
  LOG_IN("MyCoreExtBase::GetListAndDecrypt");
  const fs::path folder = fs::path(platform::ProgramDirectory()) / "extension";
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    const std::string ext = path.extension().string();
    // This is a substring test, so ".dat", ".DAT" and also ".data" count as sealed candidates. By
    // contrast, ".ini" must match in full, in any case.
    const bool sealedKind = ContainsNoCase(ext, "dat");
    const bool plainKind = ContainsNoCase(ext, ".ini") && ext.size() == 4;
    if (path.stem().empty() || (!sealedKind && !plainKind) || !it->is_regular_file(ec)) continue;
    files.push_back(path);
  }
  std::sort(files.begin(), files.end());

  for (const fs::path& path : files) {
    const auto raw = ReadExtensionFile(path);
    if (!raw) continue;  // cannot be opened: skipped
    // Text is checked before deciphering, so a .dat file holding plain text is listed as it is. A
    // .ini file that is not text falls through and is reported as damaged.
    if (IsExtensionDescriptionText(*raw)) {  // plain INI text is used where it lies
      list.push_back(path.string());
      continue;
    }
    std::optional<std::vector<uint8_t>> opened;
    if (ContainsNoCase(path.extension().string(), "dat") && !raw->empty() && raw->size() <= kExtensionFileLimit)
      opened = extension_cipher::Open(*raw);
    if (!opened || !IsExtensionDescriptionText(*opened)) {
      LOG_WRN("Extension file %s is damaged, skipped\r\n", path.filename().string().c_str());
      continue;
    }
    // The folder is made on the first sealed file and shared by the list from then on.
    if (!list.copies_) list.copies_ = ExtensionCopyFolder::Create();
    if (!list.copies_) continue;  // no private place for it: never written where others can read
    const std::string copy = list.copies_->Write(path.filename().string(), WithoutTrailingZeros(std::move(*opened)));
    if (!copy.empty()) list.push_back(copy);
  }
  return status::kOk;
}

Status ExtensionFlashCommandExplore(uint8_t manufacturerId, uint8_t command, uint8_t deviceId,
                                   ExtensionFlashRecord& record, const ExtensionList* list) {
  LOG_IN("MyCoreExtBase::ExtensionFlashCommandExplore");
  record = ExtensionFlashRecord{};
  SetNotIdentified(record);
  SetName(record, "xUnknown Flashx");
  if (!list) return kNoExtensionList;
  if (list->empty()) return status::kNotImplemented;
  const FlashIdAnswer wanted = {manufacturerId, command, deviceId};
  for (const std::string& path : *list) {
    // Each file overwrites the caller's record, so the first match returns with its own fields.
    ReadExtensionFlashIni(path, record);
    if (record.Id() == wanted) return status::kOk;
  }
  return status::kNoInterface;
}

}  // namespace zarvex
