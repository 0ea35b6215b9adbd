// Identification of the camera's SPI-flash part: reading the part's answers to the standard
// identification commands by the chip family's method, looking them up in the part table and
// the extension files, the part's size and name, and the upload of its instruction set. The
// flash engines (MyCoreExtBase and the family cores) forward to these functions with their
// own FlashIdState.
#pragma once
#include <cstdint>

#include "camera/chip/core.h"
#include "camera/flash/extension_flash.h"
#include "camera/flash/flash_parts.h"
#include "zarvex/status.h"

namespace zarvex {

// Results of the identification reads besides 0 and the HRESULT values.
inline constexpr Status kFlashIdNotReadable = 21;  // base read on the chips without a fallback
inline constexpr Status kFlashIdNoGoodAnswer = 1;  // SPI-master read: every command answered 00s or FFs
inline constexpr Status kFlashTypeNotFound = 1;    // identification ended without a type
inline constexpr Status kExtensionRecordUnset = 87;

// How a family reads an identification answer.
enum class FlashIdMethod {
  kExtensionUnit,   // CoreFamF, G, E, B, C: the identification slot of the extension unit
  kSpiMaster,       // CoreFamD, H: the SPI master; the first good answer of 9F, 90, AB
  kRegisterEngine,  // CoreFamA, AF: the register-driven SPI engine
};

// What each engine object keeps: the answer last looked up and its extension list (built on
// first need). `owner` is the camera state's own copy, which every lookup also updates.
struct FlashIdState {
  FlashIdAnswer heldAnswer{};
  ExtensionList extensionList;
  FlashIdState* owner = nullptr;
};

// One answer by the extension unit: set 7 with 13 (twice), set 8 with the command, get 23. An
// answer holding a 0x00 or 0xFF byte fails with 0x80004005.
Status ReadFlashIdByExtensionUnit(core& context, FlashIdAnswer* answer, uint8_t command);
// One answer by the register SPI engine, without any check of the answer.
Status ReadFlashIdByRegisterEngine(core& context, FlashIdAnswer* answer, uint8_t command);
// The SPI master: 9F, 90 and AB in turn until one answer is neither all 00 nor all FF (1 when
// none is). 90 and AB are sent with their three zero address bytes.
Status ReadSF_Method_FamD(core& context, FlashIdAnswer* answer);
// The family's method; the SPI master ignores the command.
Status ReadFlashIdBy(FlashIdMethod method, core& context, FlashIdAnswer* answer, uint8_t command);

// The shared read: the extension unit first, then by the IC identifier 21 (0xB-, 0xC-, 0xD-
// chips), the SPI master (0x0E, 0x0F, even identifiers outside 0xA-) or the register engine.
Status ReadSF_Method(core& context, FlashIdAnswer* answer, uint8_t command);
// 9F, then AB, then 90 by ReadSF_Method; a failed read leaves the not-identified marker.
Status ReadSF_ID(core& context, FlashIdAnswer* answer);

// The type that answers `answer` to `command` (0 when unknown; 75 for an extension part or the
// not-identified marker). Holds the answer in the state and its owner.
uint8_t Get_FlashType_By_ID(FlashIdState& state, const FlashIdAnswer& answer, uint8_t command);

// The part's size and name (`name`: 30 bytes, or null). Unknown and undefined types answer
// 0x80004002 with "UNDEFINED" and 128 KiB; types 0 and 75 come from the extension files.
Status GetFlashSizeAndName(core& context, FlashIdState& state, int type, uint32_t* size, char* name);

// Uploads the instruction set of the type; an extension part (75) first rewrites the shared
// set with its file's instructions. `list` null: the state's own list.
Status UpdateFlashCommand(core& context, FlashIdState& state, uint8_t type, const ExtensionList* list);

// A family's Get_FlashType: 9F, 90, AB in turn by the family's method until the table or the
// extension files know the answer. `engineName` is logged on entry and exit. Answers 1 when no
// type was found, else 0.
Status IdentifyFlashType(core& context, FlashIdState& state, FlashIdMethod method, const char* engineName,
                         uint8_t* type);

}  // namespace zarvex
