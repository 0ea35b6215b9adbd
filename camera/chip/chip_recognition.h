// Chip recognition: sets ChipCode and ChipSubCode of a camera from its identification and
// variant registers, its USB identity and the overrides in "setting.ini", and chooses the
// process-wide SPI chip-select level. The camera handle's kData::RecognizeISP forwards here.
#pragma once
#include <cstdint>

#include "camera/chip/core.h"
#include "zarvex/status.h"

namespace zarvex {

// How often the "ICType" = 10 override retries its read of the 5310 variant register before
// the codes stand as they are and the read's status is returned.
inline constexpr int kChipOverrideAttempts = 3;

// `ic` is the value of register 0x20FF; vid, pid and rev are the camera's USB identity and are
// stored in the device context. Answers 0, 0x80004003 without pExt, or the status of a failed
// register read (the codes then stay as far as they were set).
Status RecognizeChip(core& context, uint8_t ic, uint16_t vid, uint16_t pid, uint16_t rev);

}  // namespace zarvex
