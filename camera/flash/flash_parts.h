// The serial-flash parts the library knows, one row per flash type: part name, size,
// command-set class, page size and the identification answers that select the type.
#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace zarvex {

using FlashIdAnswer = std::array<uint8_t, 3>;

namespace flash_type {
inline constexpr uint8_t kUnknown = 0;
inline constexpr uint8_t kUndefined = 33;  // answers 9F with 00 62 06 but has no part name
inline constexpr uint8_t kExtension = 75;  // a part described by an extension file
inline constexpr uint8_t kLast = 75;
}  // namespace flash_type

namespace flash_id {
inline constexpr uint8_t kJedecId = 0x9F;         // manufacturer, memory type, capacity
inline constexpr uint8_t kManufacturerId = 0x90;  // sent with three zero address bytes
inline constexpr uint8_t kSignature = 0xAB;       // sent with three zero dummy bytes
// The answer a failed identification leaves behind; no part answers this.
inline constexpr FlashIdAnswer kNotIdentified = {0x30, 0x64, 0x78};
}  // namespace flash_id

// The answer of a part to one identification command, when an answer selects it.
struct FlashIdEntry {
  bool present = false;
  FlashIdAnswer answer{};
};

// One row of the table. A type without any answer is chosen by number only.
struct FlashPart {
  uint8_t type = 0;
  const char* name = "";  // at most 29 characters; empty for type 33
  uint32_t size = 0;
  int commandClass = 0;    // the instruction set and the image flash-class code
  uint32_t pageSize = 256;  // 32: programs wrap within 32-byte pages
  FlashIdEntry jedec{};               // answer to 0x9F
  FlashIdEntry manufacturerDevice{};  // answer to 0x90
  FlashIdEntry signature{};           // answer to 0xAB

  constexpr const FlashIdEntry& AnswerTo(uint8_t command) const {
    return command == flash_id::kJedecId          ? jedec
           : command == flash_id::kManufacturerId ? manufacturerDevice
                                                  : signature;
  }
};

inline constexpr size_t kFlashNameCapacity = 30;  // 29 characters and the terminator

// Types 1..74 in type order, which is also the matching order.
std::span<const FlashPart> FlashParts();

// The part of a type 1..74, or null.
const FlashPart* FindFlashPart(int type);

// The first type whose answer to `command` is `answer`; 0 when none (other commands never match).
uint8_t LookUpFlashType(const FlashIdAnswer& answer, uint8_t command);

// The width of the part's status register: 2 bytes on the parts with a second status byte
// (types 2, 28, 29, 30, 31, 24, 42, 43, 55, 56, 59), else 1.
int StatusRegisterBytes(uint8_t type);

// 1 when the type is a flash type number (0..75); otherwise logs "CHKInputFlashType error." and answers 0.
int CHKInputFlashType(int type);

}  // namespace zarvex
