// The firmware sub-version word kept in the camera's flash, read where the family keeps it:
// just before the image header's table, in the current code bank (through the memory window,
// whose four bytes come back reversed), or in the current code slot.
#include <string>
#include <utility>

#include "camera/base/trace_log.h"
#include "camera/flash/code_bank.h"
#include "camera/flash/my_core_ext_base.h"

namespace zarvex {
namespace {

constexpr uint32_t kHeaderPointer = 4;
constexpr uint32_t kBankSubVersion = 0x2092;
constexpr uint32_t kWindow = 0x800000;
constexpr uint32_t kWindowBankWord = 0x2090;  // the four bytes that end with the word
constexpr uint32_t kSlotSubVersion = 0x92;

bool HasImageHeader(const uint8_t first[2]) {
  const uint8_t generation = first[1] >> 4;
  return first[0] == 0x89 && (generation == 1 || generation == 2);
}

}  // namespace

Status MyCoreExtBase::GetSubVersion(uint8_t* out4, CodeSlotFinder findCodeSlot) {
  const std::string name = std::string(traits_->name) + "::GetSubVersion";
  LOG_IN(name.c_str());
  if (!CheckExt()) return status::kPointer;
  if (!out4) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  switch (traits_->subVersion) {
    case SubVersionSource::kNone:
      return status::kNotImplemented;
    case SubVersionSource::kHeader: {
      uint8_t first[2] = {};
      if (Status s = ReadFlashBlock(0, 2, first)) return s;
      if (!HasImageHeader(first)) return status::kNothingToDo;
      uint8_t pointer[2] = {};
      if (Status s = ReadFlashBlock(kHeaderPointer, 2, pointer)) return s;
      const uint32_t header = static_cast<uint32_t>(pointer[0] << 8 | pointer[1]);
      return ReadFlashBlock(header - traits_->subVersionBack, 2, out4);
    }
    case SubVersionSource::kMemoryWindow: {
      uint32_t bank = 0;
      if (Status s = GetDeviceCodeOffset_FamD(*this, &bank)) return s;
      if (ReadMemory32(kWindow + bank + kWindowBankWord, out4) == status::kOk) {
        std::swap(out4[0], out4[1]);
        return status::kOk;
      }
      return ReadFlashBlock(bank + kBankSubVersion, 4, out4);
    }
    case SubVersionSource::kCodeOffset: {
      uint32_t slot = 0;
      if (findCodeSlot)
        if (Status s = findCodeSlot(*this, &slot)) return s;
      return ReadFlashBlock(slot | kSlotSubVersion, 4, out4);
    }
  }
  return status::kNotImplemented;
}

}  // namespace zarvex
