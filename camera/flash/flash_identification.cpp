/*
 * Reads the flash part's identification answers over three SPI paths, maps them to a type through
 * the part table or the extension files, and derives the part's size, name and instruction set
 * from that type. IdentifyFlashType runs the commands through ReadFlashIdBy and
 * Get_FlashType_By_ID. ReadSF_ID and ReadSF_Method form a separate path that tries the
 * extension-unit slot first and then falls back according to the IC identifier.
 * Get_FlashType_By_ID stores the answer in the state and its owner, and GetFlashSizeAndName and
 * UpdateFlashCommand later explore the extension files with that held answer. The extension list
 * is decrypted only on first need.
 */
#include "camera/flash/flash_identification.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "camera/base/trace_log.h"
#include "camera/chip/isp_registers.h"
#include "camera/flash/flash_command_set.h"
#include "camera/flash/spi_instructions.h"
#include "camera/flash/spi_path.h"

namespace zarvex {
namespace {

// The order used by IdentifyFlashType and the SPI-master loop; ReadSF_ID keeps its own order of
// 9F, AB, 90.
constexpr uint8_t kIdCommands[] = {flash_id::kJedecId, flash_id::kManufacturerId, flash_id::kSignature};

// Part names fill at most 29 characters of a 30-byte buffer.
void CopyName(char* out, const std::string& text) {
  if (!out) return;
  // A name longer than the buffer keeps its first kFlashNameCapacity - 1 characters, and the
  // terminator always lands inside the buffer.
  const size_t n = std::min(text.size(), kFlashNameCapacity - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

bool AllEqual(const FlashIdAnswer& a, uint8_t v) { return a[0] == v && a[1] == v && a[2] == v; }
// Only an answer whose three bytes are all 00 or all FF is rejected; {0xEF, 0x40, 0x00} passes
// here.
bool IsGoodAnswer(const FlashIdAnswer& a) { return !AllEqual(a, 0x00) && !AllEqual(a, 0xFF); }
// Stricter than IsGoodAnswer: {0xEF, 0x40, 0x00} counts as blank. Used on extension-unit answers
// so that callers fall back to another path.
bool HasBlankByte(const FlashIdAnswer& a) {
  for (uint8_t b : a)
    if (b == 0x00 || b == 0xFF) return true;
  return false;
}

// 0x9F answers at once; the other commands first take three address or dummy bytes. Without
// them a part does not answer 0x90 or 0xAB at all.
Status ReadAnswer(SpiPath& path, uint8_t command, FlashIdAnswer* answer) {
  const uint8_t out[] = {command, 0x00, 0x00, 0x00};
  // 9F sends just the command byte, while the others send four bytes; Transfer fills the
  // three-byte answer.
  const size_t length = command == flash_id::kJedecId ? 1 : std::size(out);
  return path.Transfer({out, length}, *answer);
}

bool CheckExt(const core& context) {
  if (context.pExt()) return true;
  LOG_ERR("pExt is NULL\r\n");
  return false;
}

// Requests of this file log their failures as the primitives do.
Status Logged(Status s) {
  if (s != status::kOk) LOG_STATUS(s);
  return s;
}

Status ExploreHeld(FlashIdState& state, ExtensionFlashRecord& record) {
  if (state.extensionList.empty()) {
    // A list that stays empty after decryption is fetched again on the next call.
    GetListAndDecrypt(state.extensionList);
    // Copied to the camera state's own copy unless this state is that copy, so later lookups
    // through the owner need no decryption.
    if (state.owner && state.owner != &state) state.owner->extensionList = state.extensionList;
  }
  const FlashIdAnswer& held = state.heldAnswer;
  return ExtensionFlashCommandExplore(held[0], held[1], held[2], record, &state.extensionList);
}

// Types 0 and 75 name a part only through the extension files; an answer that was never read
// (first or second byte 0) is read first, and only a failure of that read matters.
Status RefreshHeldAnswerIfUnread(core& context, const FlashIdState& state) {
  // An answer whose first or second byte is 0 counts as never read. The reread's answer goes to a
  // scratch buffer and is dropped.
  if (state.heldAnswer[0] != 0 && state.heldAnswer[1] != 0) return status::kOk;
  FlashIdAnswer scratch{};
  return Logged(ReadSF_ID(context, &scratch));
}

}  // namespace

Status ReadFlashIdByExtensionUnit(core& context, FlashIdAnswer* answer, uint8_t command) {
  if (!CheckExt(context)) return status::kPointer;
  SpiPathXuSlot slot(context);
  const Status s = ReadAnswer(slot, command, answer);
  if (s != status::kOk) return s;
  return HasBlankByte(*answer) ? status::kFail : status::kOk;
}

Status ReadFlashIdByRegisterEngine(core& context, FlashIdAnswer* answer, uint8_t command) {
  if (!CheckExt(context)) return status::kPointer;
  SpiPathRegisterEngine engine(context);
  // Sent with the part selected, so that it takes effect: a part left inside a byte-programming
  // sequence ignores the identification until a write disable ends it.
  if (Status s = spi::WriteDisable(engine)) return s;
  return ReadAnswer(engine, command, answer);
}

Status ReadSF_Method_FamD(core& context, FlashIdAnswer* answer) {
  LOG_IN("MyCoreExtBase::ReadSF_Method_FamD");
  if (!CheckExt(context)) return status::kPointer;
  SpiPathMaster master(context);
  for (uint8_t command : kIdCommands) {
    // A transfer failure ends the loop at once. When no answer is good, *answer keeps the AB
    // answer.
    if (Status s = ReadAnswer(master, command, answer)) return s;
    if (IsGoodAnswer(*answer)) return status::kOk;
  }
  return kFlashIdNoGoodAnswer;
}

Status ReadFlashIdBy(FlashIdMethod method, core& context, FlashIdAnswer* answer, uint8_t command) {
  switch (method) {
    case FlashIdMethod::kExtensionUnit: return ReadFlashIdByExtensionUnit(context, answer, command);
    case FlashIdMethod::kSpiMaster: return ReadSF_Method_FamD(context, answer);
    case FlashIdMethod::kRegisterEngine: return ReadFlashIdByRegisterEngine(context, answer, command);
  }
  // Reached only for a value outside the enum.
  return status::kInvalidArg;
}

Status ReadSF_Method(core& context, FlashIdAnswer* answer, uint8_t command) {
  if (!CheckExt(context)) return status::kPointer;
  uint8_t ic = 0;
  // A failed IC-identifier read ends the call before any SPI traffic.
  Status s = context.ReadRegister(isp_reg::kIcIdentifier, &ic);
  if (s != status::kOk) return s;
  SpiPathXuSlot slot(context);
  if (ReadAnswer(slot, command, answer) == status::kOk && !HasBlankByte(*answer)) return status::kOk;
  const uint8_t high = ic >> 4;
  if (high == 0xB || high == 0xC || high == 0xD) return kFlashIdNotReadable;
  // Examples: 0xB4 gives 21, 0x0F and 0x24 go to the SPI master, and 0xA2 and 0x13 go to the
  // register engine.
  if (ic == 0x0F || ic == 0x0E || (ic % 2 == 0 && high != 0xA)) return ReadSF_Method_FamD(context, answer);
  return ReadFlashIdByRegisterEngine(context, answer, command);
}

Status ReadSF_ID(core& context, FlashIdAnswer* answer) {
  LOG_IN("MyCoreExtBase::ReadSF_ID");
  // Any failure leaves the not-identified marker, which Get_FlashType_By_ID maps to type 75.
  auto failed = [answer](Status s) {
    *answer = flash_id::kNotIdentified;
    return s;
  };
  Status s = ReadSF_Method(context, answer, flash_id::kJedecId);
  if (s != status::kOk) return failed(s);
  if (IsGoodAnswer(*answer)) return status::kOk;
  if ((s = ReadSF_Method(context, answer, flash_id::kSignature)) != status::kOk) return failed(s);
  if (IsGoodAnswer(*answer)) return status::kOk;
  // 90 is the last try: its answer is returned with 0 even when all of its bytes are 00 or FF.
  if ((s = ReadSF_Method(context, answer, flash_id::kManufacturerId)) != status::kOk) return failed(s);
  return status::kOk;
}

uint8_t Get_FlashType_By_ID(FlashIdState& state, const FlashIdAnswer& answer, uint8_t command) {
  LOG_IN("MyCoreExtBase::Get_FlashType_By_ID");
  uint8_t type = LookUpFlashType(answer, command);
  // The answer is held whatever the lookup finds, so later size, name and command uploads explore
  // with it.
  state.heldAnswer = answer;
  if (state.owner) state.owner->heldAnswer = answer;
  if (type == flash_type::kUnknown) {
    ExtensionFlashRecord record;
    if (ExploreHeld(state, record) == status::kOk) type = flash_type::kExtension;
  }
  // The not-identified marker always becomes 75, overriding even a table hit.
  if (answer == flash_id::kNotIdentified) type = flash_type::kExtension;
  return type;
}

Status GetFlashSizeAndName(core& context, FlashIdState& state, int type, uint32_t* size, char* name) {
  if (!CheckExt(context)) return status::kPointer;
  if (!size) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  // kUndefined is excluded even if the table holds an entry for it, and it falls through to
  // "UNDEFINED".
  if (const FlashPart* part = FindFlashPart(type); part && type != flash_type::kUndefined) {
    CopyName(name, part->name);
    *size = part->size;
    return status::kOk;
  }
  *size = 0x20000;
  if (type != flash_type::kUnknown && type != flash_type::kExtension) {
    CopyName(name, "UNDEFINED");
    return status::kNoInterface;
  }
  Status s = RefreshHeldAnswerIfUnread(context, state);
  if (s != status::kOk) return s;
  ExtensionFlashRecord record;
  if ((s = ExploreHeld(state, record)) != status::kOk) return Logged(s);
  *size = static_cast<uint32_t>(record.size);
  // The leading "*" marks a name taken from an extension file, which leaves 28 characters of the
  // file's name.
  CopyName(name, std::string("*") + record.name);
  return status::kOk;
}

Status UpdateFlashCommand(core& context, FlashIdState& state, uint8_t type, const ExtensionList* list) {
  if (!CheckExt(context)) return status::kPointer;
  const int flashClass = core::GetFlashCommandClass(type);
  FlashCommandSet set = CommandSetToUpload(type, context.pExt()->ChipCode);
  if (flashClass == flash_class::kExtension) {
    Status s = RefreshHeldAnswerIfUnread(context, state);
    if (s != status::kOk) return s;
    ExtensionFlashRecord record;
    if (list) {
      const FlashIdAnswer& held = state.heldAnswer;
      // With a caller's list, the state's own list is neither used nor built.
      s = ExtensionFlashCommandExplore(held[0], held[1], held[2], record, list);
    } else {
      s = ExploreHeld(state, record);
    }
    if (s != status::kOk) return Logged(s);
    // A record whose identification is still the marker was not filled by any file entry.
    if (record.Id() == flash_id::kNotIdentified) return kExtensionRecordUnset;
    // READ stays 0x03; every other instruction comes from the file.
    // The extension set stays as its file wrote it for the rest of the process.
    FlashCommandSet& extension = BuiltInFlashCommandSet(flash_class::kExtension);
    // Starting at kFastRead keeps the class-0 READ and copies the program-mode entry too; the set
    // persists for every later extension upload.
    for (size_t i = FlashCommandSet::kFastRead; i < FlashCommandSet::kEntryCount; ++i) extension[i] = record.commands[i];
    set = extension;
  }

  return SendFlashCommandSet(context, set, UploadNarration::kLogged);
}

Status IdentifyFlashType(core& context, FlashIdState& state, FlashIdMethod method, const char* engineName,
                         uint8_t* type) {
  LOG_IN(engineName);
  if (!type) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  *type = flash_type::kUnknown;
  Status s = status::kOk;
  for (uint8_t command : kIdCommands) {
    FlashIdAnswer answer{};
    if ((s = ReadFlashIdBy(method, context, &answer, command)) != status::kOk) {
      LOG_STATUS(s);
      break;
    }
    // A read failure leaves the type unknown, so the result is 1 rather than the read's status; s
    // is returned only after a type was found, and then it is 0.
    if ((*type = Get_FlashType_By_ID(state, answer, command)) != flash_type::kUnknown) break;
  }
  LOG_OUT(engineName);
  return *type == flash_type::kUnknown ? kFlashTypeNotFound : s;
}

}  // namespace zarvex
