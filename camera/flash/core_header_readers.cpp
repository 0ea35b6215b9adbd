// Readers of the firmware image header in flash. An image of the newer families starts with
// 0x89 and a byte whose high nibble is 1 or 2; the big-endian u16 at offset 4 points to a
// table of big-endian u16 words.
#include "camera/base/byte_order.h"
#include "camera/chip/chip_traits.h"
#include "camera/chip/core.h"
#include "camera/chip/isp_registers.h"
#include "camera/base/trace_log.h"

namespace zarvex {
namespace {

constexpr uint32_t kNoHeader = 0xFFFFFFFF;

bool HasImageSignature(const uint8_t* first2) {
  const int nibble = first2[1] >> 4;
  return first2[0] == 0x89 && (nibble == 1 || nibble == 2);
}

}  // namespace

Status core::ReadFlashWord(uint32_t address, uint32_t* value) {
  uint8_t word[2];
  if (Status s = ReadFlashBlock(address, 2, word)) return s;
  *value = GetBigEndian16(word);
  return status::kOk;
}

Status core::ReadHeaderPointer(bool* valid, uint32_t* pointer) {
  uint8_t first[2];
  if (Status s = ReadFlashBlock(0, 2, first)) return s;
  *valid = HasImageSignature(first);
  if (!*valid) return status::kOk;
  return ReadFlashWord(4, pointer);
}

Status core::GetStringTableBase(uint32_t* value) {
  if (!CheckExt()) return status::kPointer;
  if (!value) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  const HeaderLayout& layout = TraitsOfChip(pExt()->ChipCode).header;
  if (layout.kind != HeaderLayout::Kind::kTable) return status::kOk;
  bool valid = false;
  uint32_t pointer = 0;
  if (Status s = ReadHeaderPointer(&valid, &pointer)) return s;
  if (!valid) {
    *value = kNoHeader;
    return status::kOk;
  }
  return ReadFlashWord(pointer + layout.stringTableField, value);
}

Status core::GetHeaderWord(uint32_t* value, uint32_t n) {
  if (!CheckExt()) return status::kPointer;
  if (!value) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  uint8_t variant = 0;
  if (Status s = ReadRegister(isp_reg::kChipVariant, &variant)) return s;
  // Chips whose image has no such header answer fixed values.
  const HeaderLayout& layout = TraitsOfChip(pExt()->ChipCode).header;
  if (layout.kind == HeaderLayout::Kind::kFixed) {
    *value = layout.fixedWord;
    return layout.fixedMeansNothingToDo ? status::kNothingToDo : status::kOk;
  }
  bool valid = false;
  uint32_t pointer = 0;
  if (Status s = ReadHeaderPointer(&valid, &pointer)) return s;
  if (!valid) {
    *value = kNoHeader;
    return status::kOk;
  }
  if (layout.kind != HeaderLayout::Kind::kTable) {
    *value = pointer;
    return status::kOk;
  }
  return ReadFlashWord(pointer + 2 * (n + layout.firstWord), value);
}

}  // namespace zarvex
