#include "sim/flash_controller.h"

#include <algorithm>

namespace zarvex::sim {

void FlashController::SetValue(uint8_t value) {
  if (index_ >= 1 && index_ <= 12) table_[index_ - 1] = value;
  else if (index_ == 13) identify_ = value;
}

void FlashController::Simple(uint8_t opcode) {
  part_->Select();
  part_->Exchange(opcode);
  part_->Deselect();
}

bool FlashController::WaitReady() {
  // The interval between two status reads of the controller's poll loop.
  constexpr uint64_t kPollMicros = 10;
  const uint64_t deadline = time_->Now() + time_->timing.readyPollLimitMicros;
  for (;;) {
    part_->Select();
    part_->Exchange(table_[kRdsr]);
    const uint8_t status = part_->Exchange(0x00);
    part_->Deselect();
    if (!(status & 0x01)) return true;
    if (time_->Now() >= deadline) return false;
    // The status changes only when the part's work ends: skip the polls that read the same.
    time_->WaitUntil(std::min(std::max(part_->BusyUntil(), time_->Now() + kPollMicros), deadline));
  }
}

void FlashController::AddressedWrite(uint8_t opcode, uint32_t address, const uint8_t* data, uint32_t count) {
  const uint8_t head[4] = {opcode, static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 8),
                           static_cast<uint8_t>(address)};
  part_->Select();
  part_->Write(head, 4);
  if (count) part_->Write(data, count);
  part_->Deselect();
}

bool FlashController::EraseSector(uint32_t address) {
  Simple(table_[kWren]);
  AddressedWrite(table_[kSectorErase], address, nullptr, 0);
  return WaitReady();
}

bool FlashController::Program(uint32_t address, const uint8_t* data, uint32_t count, bool unitsFromStart) {
  const uint8_t mode = table_[kProgramMode];
  if (mode == 0x01) {
    // Byte-wise auto-address-increment programming, left with WRDI.
    if (count == 0) return true;
    Simple(table_[kWren]);
    AddressedWrite(table_[kAai], address, data, 1);
    if (!WaitReady()) return false;
    for (uint32_t i = 1; i < count; ++i) {
      const uint8_t next[2] = {table_[kAai], data[i]};
      part_->Select();
      part_->Write(next, 2);
      part_->Deselect();
      if (!WaitReady()) return false;
    }
    Simple(table_[kWrdi]);
    return true;
  }
  // The chips that need it program 64-byte operations from the start address whatever the
  // mode (their host writes 32-byte-page parts in the split layout after uploading mode 02).
  // Elsewhere mode 02 means 32-byte operations aligned to 32, mode 00 256-byte page operations.
  const bool fromStart = unitsFromStart;
  const uint32_t step = unitsFromStart ? 64 : (mode == 0x02 ? 32 : 256);
  uint32_t done = 0;
  while (done < count) {
    uint32_t n = std::min(step, count - done);
    if (!fromStart) n = std::min(n, step - ((address + done) & (step - 1)));
    Simple(table_[kWren]);
    AddressedWrite(table_[kPageProgram], address + done, data + done, n);
    if (!WaitReady()) return false;
    done += n;
  }
  return true;
}

void FlashController::Read(uint32_t address, uint8_t* out, uint32_t count) {
  const uint8_t head[4] = {table_[kRead], static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 8),
                           static_cast<uint8_t>(address)};
  part_->Select();
  part_->Write(head, 4);
  part_->Read(out, count);
  part_->Deselect();
}

void FlashController::Identify(uint8_t answer[3]) {
  part_->Select();
  part_->Exchange(identify_);
  if (identify_ != 0x9F)
    for (int i = 0; i < 3; ++i) part_->Exchange(0x00);
  part_->Read(answer, 3);
  part_->Deselect();
}

}  // namespace zarvex::sim
