/*
 * Drives the flash part from two register paths that share it and the device clock.
 * RegisterSpiEngine moves one byte per register access: a shift first waits out the byte before,
 * and its result shows in 0x2024 only once Settle sees that its shift time has passed. SpiMaster
 * gathers up to 64 bytes to send and runs a whole transfer when started, selecting the part,
 * writing, reading into its receive FIFO and deselecting within the one call. A polled transfer
 * then sends the last byte again as a status instruction and sets how long the busy bit stays on.
 */
#include "sim/spi_engines.h"

#include <algorithm>

namespace zarvex::sim {

// Chip select is on only while 0x2020 bit 7 is set and 0x2025 equals the level. The part is told
// only on a change, so writing the same value again gives it no new select, which would restart
// its instruction.
void RegisterSpiEngine::UpdateSelect() {
  const bool wanted = (enable_ & 0x80) && chipSelect_ == level_;
  if (wanted == selected_) return;
  selected_ = wanted;
  if (wanted) part_->Select();
  else part_->Deselect();
}

void RegisterSpiEngine::Settle() {
  if (time_->Now() >= doneAt_) received_ = incoming_;
}

// The part answers at once, but the answer waits in incoming_ until doneAt_, when Settle moves it
// to received_.
void RegisterSpiEngine::Shift(uint8_t mosi) {
  time_->WaitUntil(doneAt_);
  Settle();
  // With chip select released the bits go nowhere and the input lines float high.
  incoming_ = selected_ ? part_->Exchange(mosi) : 0xFF;
  doneAt_ = time_->Now() + time_->timing.SpiByteMicros();
}

void RegisterSpiEngine::Write(uint16_t reg, uint8_t value) {
  switch (reg) {
    // Enable and chip-select writes wait first, so the byte in flight finishes under the select
    // state it started with.
    case 0x2020:
      time_->WaitUntil(doneAt_);
      enable_ = value;
      UpdateSelect();
      break;
    case 0x2025:
      time_->WaitUntil(doneAt_);
      chipSelect_ = value;
      UpdateSelect();
      break;
    case 0x2022:
      if (enable_ & 0x80) Shift(value);
      break;
    default:
      break;
  }
}

uint8_t RegisterSpiEngine::Read(uint16_t reg) {
  Settle();
  switch (reg) {
    case 0x2020: return enable_;
    case 0x2021: return time_->Now() < doneAt_ ? 1 : 0;
    // The byte clocked in by this read is still in flight, so the value returned is the one
    // received before; the new byte reaches 0x2024 after its shift time.
    case 0x2023:
      if (enable_ & 0x80) Shift(0x00);
      return received_;
    case 0x2024: return received_;
    case 0x2025: return chipSelect_;
    default: return 0;
  }
}

void RegisterSpiEngine::Release() {
  enable_ = 0;
  chipSelect_ = static_cast<uint8_t>(2 - level_);
  // selected_ is cleared without calling Deselect, so an instruction the part had begun is never
  // executed.
  selected_ = false;
  received_ = incoming_ = 0xFF;
  doneAt_ = 0;
}

void SpiMaster::Write(uint16_t reg, uint8_t value) {
  switch (reg) {
    case 0x2C24:
      // Bytes past the 64th are dropped.
      if (txCount_ < tx_.size()) tx_[txCount_++] = value;
      break;
    case 0x2C25:
      // Bit 4 is handled before bit 0, so writing 0x11 clears the FIFOs and poll settings and then
      // starts with nothing to send.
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
    // Reading past the received bytes gives 0xFF.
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
  // Example: 0x2C27 = 0x01 and 0x2C26 = 0x00 ask for 256 bytes, cut to the 64 the receive FIFO
  // holds.
  const uint32_t toRead = std::min<uint32_t>((readHigh_ << 8) | readLow_, static_cast<uint32_t>(rx_.size()));
  // A poll needs at least one byte to send, because the last byte is the poll instruction and is
  // held back from the first transfer.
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
  // At least one status byte is read, so rx_[0] holds a fresh value for the test below.
  const uint32_t n = std::max<uint32_t>(toRead, 1);
  part_->Select();
  part_->Exchange(opcode);
  part_->Read(rx_.data(), n);
  part_->Deselect();
  rxCount_ = n;
  // Only the first status byte is tested. Example: mask 0x01, expected 0x00 while a program runs:
  // the test fails, so bit 7 of 0x2C25 reads 1 until the part's own busy end.
  if ((rx_[0] & pollMask_) == pollExpected_) busyUntil_ = 0;
  else if (part_->Busy()) busyUntil_ = part_->BusyUntil();
  else busyUntil_ = UINT64_MAX;
}

}  // namespace zarvex::sim
