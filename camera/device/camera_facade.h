// The checks every chip facade of the camera handle starts with, then the operation on the
// family core that serves the camera's chip.
#pragma once
#include "camera/base/trace_log.h"
#include "camera/device/camera_kdata.h"

namespace zarvex {

inline bool HandMissing(const camera::kData* hand) {
  if (hand) return false;
  LOG_ERR("hand is NULL\r\n");
  return true;
}

// A null pExt fails without a log line of its own.
template <class Operation>
Status OnChipCore(camera::kData* hand, Operation operation) {
  if (HandMissing(hand)) return status::kPointer;
  if (!hand->pExt()) return status::kPointer;
  return operation(hand->Core());
}

// A register read whose failure counts as 0, for the state registers a decision reads.
inline uint8_t RegisterOrZero(core& chip, uint16_t address) {
  uint8_t value = 0;
  if (chip.ReadRegister(address, &value) != status::kOk) value = 0;
  return value;
}

}  // namespace zarvex
