// Extension flash files: parts missing from the built-in table, described by INI files in the
// "extension" folder of the program directory. Files are normally sealed (extension_cipher.h);
// plain INI text is accepted as well.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "camera/flash/flash_parts.h"
#include "zarvex/status.h"

namespace zarvex {

inline constexpr size_t kExtensionTextCapacity = 260;
inline constexpr size_t kFlashCommandCount = 13;  // READ .. PP32
// Extension files larger than this are not flash descriptions and are skipped as damaged.
inline constexpr size_t kExtensionFileLimit = 64 * 1024;

// Results of ExtensionFlashCommandExplore besides 0 and the HRESULT values.
inline constexpr Status kNoExtensionList = 110;

struct ExtensionFlashRecord {
  char name[kExtensionTextCapacity] = {};
  char16_t nameW[kExtensionTextCapacity] = {};
  int customFlash = 0;         // the record describes a flash only when this is 1
  uint8_t manufacturerId = 0;  // compared with answer byte 0
  uint8_t command = 0;         // compared with answer byte 1
  uint8_t deviceId = 0;        // compared with answer byte 2
  std::array<uint8_t, kFlashCommandCount> commands{};  // in FlashCommandSet order
  int32_t statusRegisterCount = 1;
  int32_t size = 0x20000;

  FlashIdAnswer Id() const { return {manufacturerId, command, deviceId}; }
};

// The deciphered (or plain) files to search, in search order.
using ExtensionList = std::vector<std::string>;

// Hexadecimal text as these files write numbers: 0-9, A-F, a-f are digits, a space is a 0
// digit, empty text is 0; any other character gives 0x10001, more than 20 characters 0x10000.
uint32_t ParseExtensionHex(const std::string& text);

// A flash description is single-byte text with an [EXTENSION_TYPE] section, at most
// kExtensionFileLimit bytes; trailing zero bytes (block padding) are ignored.
bool IsExtensionDescriptionText(std::span<const uint8_t> bytes);

// Reads one file into the record (all fields are reset first). Returns 0.
Status ReadExtensionFlashIni(const std::string& path, ExtensionFlashRecord& record);

// Appends a readable copy of every "*.dat" (sealed or plain) and "*.ini" (plain) file of the
// program directory's "extension" folder, in name order. Damaged files are skipped with a log
// line. Returns 0.
Status GetListAndDecrypt(ExtensionList& list);

// Finds the first listed file whose identification bytes are (manufacturer, command, device).
// 0 found; 110 without a list; 0x80004001 for an empty list; 0x80004002 when none matches (the
// record then holds the last file read).
Status ExtensionFlashCommandExplore(uint8_t manufacturerId, uint8_t command, uint8_t deviceId,
                                   ExtensionFlashRecord& record, const ExtensionList* list);

}  // namespace zarvex
