#include "sim/spi_engines.h"

#include <algorithm>

namespace zarvex::sim {

void RegisterSpiEngine::UpdateSelect() {
  const bool wanted = (enable_ & 0x80) && chipSelect_ == level_;
  if (wanted == selected_) return;
  selected_ = wanted;
  if (wanted) part_->Select();
  else part_->Deselect();
}

void RegisterSpiEngine::Write(uint16_t reg, uint8_t value) {
  switch (reg) {
    case 0x2020:
      enable_ = value;
      UpdateSelect();
      break;
    case 0x2025:
      chipSelect_ = value;
      UpdateSelect();
      break;
    case 0x2022:
      // With chip select released the bits go nowhere and the input lines float high.
      if (enable_ & 0x80) received_ = selected_ ? part_->Exchange(value) : 0xFF;
      break;
    default:
      break;
  }
}

uint8_t RegisterSpiEngine::Read(uint16_t reg) {
  switch (reg) {
    case 0x2020: return enable_;
    case 0x2021: return 0;
    case 0x2023:
      if (enable_ & 0x80) received_ = selected_ ? part_->Exchange(0x00) : 0xFF;
      return received_;
    case 0x2024: return received_;
    case 0x2025: return chipSelect_;
    default: return 0;
  }
}

void RegisterSpiEngine::Release() {
  enable_ = 0;
  chipSelect_ = static_cast<uint8_t>(2 - level_);
  selected_ = false;
  received_ = 0xFF;
}

void SpiMaster::Write(uint16_t reg, uint8_t value) {
  switch (reg) {
    case 0x2C24:
      if (txCount_ < tx_.size()) tx_[txCount_++] = value;
      break;
    case 0x2C25:
      if (value & 0x10) {
        txCount_ = rxCount_ = rxNext_ = 0;
        busyUntil_ = 0;
        pollMode_ = pollMask_ = pollExpected_ = 0;
      }
      if (value & 0x01) Start();
      break;
    case 0x2C26: readLow_ = value; break;
    case 0x2C27: readHigh_ = value; break;
    case 0x2C2A: pollMode_ = value; break;
    case 0x2C2B: pollMask_ = value; break;
    case 0x2C2C: pollExpected_ = value; break;
    default: break;
  }
}

uint8_t SpiMaster::Read(uint16_t reg) {
  switch (reg) {
    case 0x2C24: return rxNext_ < rxCount_ ? rx_[rxNext_++] : 0xFF;
    case 0x2C25: return time_->Now() < busyUntil_ ? 0x80 : 0x00;
    case 0x2C26: return readLow_;
    case 0x2C27: return readHigh_;
    case 0x2C2A: return pollMode_;
    case 0x2C2B: return pollMask_;
    case 0x2C2C: return pollExpected_;
    default: return 0;
  }
}

void SpiMaster::Start() {
  const uint32_t toRead = std::min<uint32_t>((readHigh_ << 8) | readLow_, static_cast<uint32_t>(rx_.size()));
  const bool poll = pollMode_ == 1 && txCount_ > 0;
  const uint32_t send = poll ? txCount_ - 1 : txCount_;
  rxCount_ = rxNext_ = 0;
  part_->Select();
  part_->Write(tx_.data(), send);
  if (!poll) {
    part_->Read(rx_.data(), toRead);
    rxCount_ = toRead;
  }
  part_->Deselect();
  if (!poll) return;
  // The poll repeats the status instruction until the condition holds: that is the moment
  // the part leaves its busy state. A condition that can never hold keeps the master busy.
  const uint8_t opcode = tx_[txCount_ - 1];
  const uint32_t n = std::max<uint32_t>(toRead, 1);
  part_->Select();
  part_->Exchange(opcode);
  part_->Read(rx_.data(), n);
  part_->Deselect();
  rxCount_ = n;
  if ((rx_[0] & pollMask_) == pollExpected_) busyUntil_ = 0;
  else if (part_->Busy()) busyUntil_ = part_->BusyUntil();
  else busyUntil_ = UINT64_MAX;
}

}  // namespace zarvex::sim
