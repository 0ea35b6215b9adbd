// The public flash part description API: the INI text that describes a flash part the built-in
// table lacks, how the tool reads it, and sealing it into the extension file that the tool
// reads from the "extension" folder of its program directory.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zarvex/status.h"

namespace zarvex {

inline constexpr size_t kExtensionTextCapacity = 260;
inline constexpr size_t kFlashCommandCount = 13;  // READ .. PP32
// Extension files larger than this are not flash descriptions and are skipped as damaged.
inline constexpr size_t kExtensionFileLimit = 64 * 1024;

// One description as the tool reads it.
struct ExtensionFlashRecord {
  char name[kExtensionTextCapacity] = {};
  char16_t nameW[kExtensionTextCapacity] = {};
  int customFlash = 0;         // the record describes a flash only when this is 1
  uint8_t manufacturerId = 0;  // compared with answer byte 0
  uint8_t command = 0;         // compared with answer byte 1
  uint8_t deviceId = 0;        // compared with answer byte 2
  std::array<uint8_t, kFlashCommandCount> commands{};  // READ, FAST_READ, RDSR, WREN, WRDI, SECTOR_ERASE,
                                                       // BLOCK_ERASE, CHIP_ERASE, PAGE_PROGRAM,
                                                       // AAI_PROGRAM, EWSR, WRSR, PP32
  int32_t statusRegisterCount = 1;
  int32_t size = 0x20000;

  // The three identification bytes the part answers.
  std::array<uint8_t, 3> Id() const { return {manufacturerId, command, deviceId}; }
};

// A flash description is single-byte text with an [EXTENSION_TYPE] section, at most
// kExtensionFileLimit bytes; trailing zero bytes (block padding) are ignored.
bool IsExtensionDescriptionText(std::span<const uint8_t> bytes);

// Reads one description file (plain INI text) into the record; all fields are reset first,
// and a record whose CUSTOM_FLASH is not 1 keeps the "not identified" bytes. Returns 0.
Status ReadExtensionFlashIni(const std::string& path, ExtensionFlashRecord& record);

// The smallest and the largest size of the parts in the built-in table: a description whose
// size lies outside describes no part the chips can address.
struct FlashSizeRange {
  uint32_t smallest = 0;
  uint32_t largest = 0;
};
FlashSizeRange KnownFlashSizes();

namespace extension_cipher {
// Enciphers the text (zero-padded to whole blocks) under the build's extension key: the
// bytes of an extension file.
std::optional<std::vector<uint8_t>> Seal(const std::string& text);
}  // namespace extension_cipher

}  // namespace zarvex
