// One SPI NOR flash part as the chip's SPI bus sees it: chip select edges and bytes shifted
// in both directions. Models the status register (write in progress, write-enable latch,
// block protection, status-register write disable), the write-protect pin, erase to 0xFF,
// programming that only clears bits inside a wrapping page buffer, SST byte and AAI
// programming, the identification answers and busy time. Unknown opcodes are ignored.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "sim/device_time.h"
#include "sim/flash_table.h"

namespace zarvex::sim {

// Bits to corrupt while programming: every program of the byte at `address` ANDs
// (data XOR mask) instead of data.
struct BitFlip {
  uint32_t address = 0;
  uint8_t mask = 0;
};

// One change the part made to its memory, in the order it made them: an erase of a region, or
// a page program of the bytes sent (address of the first byte sent, count sent).
struct FlashOperation {
  enum class Kind : uint8_t { Erase, Program };
  Kind kind = Kind::Erase;
  uint32_t address = 0;
  uint32_t length = 0;
  bool operator==(const FlashOperation&) const = default;
};

class SpiFlash {
 public:
  SpiFlash(const FlashPartInfo& info, DeviceTime* time);

  const FlashPartInfo& Info() const { return info_; }
  std::vector<uint8_t>& Memory() { return memory_; }
  const std::vector<uint8_t>& Memory() const { return memory_; }
  bool Dirty() const { return dirty_; }
  void ClearDirty() { dirty_ = false; }
  // The status register is non-volatile too; it changes only through WRSR.
  bool StatusDirty() const { return statusDirty_; }
  void ClearStatusDirty() { statusDirty_ = false; }

  // The bus.
  void Select();
  void Deselect();
  uint8_t Exchange(uint8_t mosi);
  void Write(const uint8_t* data, size_t count);  // MISO ignored
  void Read(uint8_t* out, size_t count);          // MOSI 0x00

  bool Busy() const { return time_->Now() < busyUntil_; }
  uint64_t BusyUntil() const { return busyUntil_; }
  uint8_t Status(int index = 0) const { return status_[index]; }
  void SetStatus(uint8_t first, uint8_t second = 0) { status_ = {first, second}; }
  void SetWriteProtectPin(bool high) { wpHigh_ = high; }
  bool WriteProtectPin() const { return wpHigh_; }
  void AddBitFlip(const BitFlip& flip) { flips_.push_back(flip); }
  // The record of erases and programs that reached the memory (refused ones are not), off
  // until asked for; switching it on starts an empty record.
  void RecordOperations(bool on) {
    recording_ = on;
    operations_.clear();
  }
  const std::vector<FlashOperation>& Operations() const { return operations_; }
  // Power lost and back: an instruction whose chip select never rose is dropped, running work
  // ends, and the latches (write enable, EWSR, AAI) start clear. Memory and status stay.
  void PowerCycle();
  // The chip's own erase of a region, bypassing the bus (still refused under block protection).
  void EraseRegion(uint32_t address, uint32_t length) { Erase(address, length, 0); }

 private:
  enum class Phase { Opcode, Address, Dummy, Data, Ignore };
  void Begin(uint8_t opcode);
  void Execute();
  void ByteIn(uint8_t mosi, uint8_t* miso);
  uint8_t DataOut();
  bool Protected() const { return (status_[0] & 0x1C) != 0; }
  void ProgramPage();
  void Erase(uint32_t address, uint32_t length, uint32_t micros);
  void StartBusy(uint32_t micros) { busyUntil_ = time_->Now() + micros; }
  bool Knows(uint8_t opcode, CommandIndex index) const { return opcode != 0xFF && commands_[index] == opcode; }

  FlashPartInfo info_;
  DeviceTime* time_;
  CommandSet commands_;
  std::vector<uint8_t> memory_;
  uint32_t mask_;
  std::array<uint8_t, 2> status_{};
  bool wel_ = false;
  bool ewsr_ = false;        // SST: status write enabled for the next instruction
  bool aai_ = false;         // SST: inside an auto-address-increment sequence
  uint32_t aaiAddress_ = 0;
  bool wpHigh_ = true;
  bool dirty_ = false;
  bool statusDirty_ = false;
  uint64_t busyUntil_ = 0;
  std::vector<BitFlip> flips_;
  bool recording_ = false;
  std::vector<FlashOperation> operations_;

  // The instruction being shifted.
  bool selected_ = false;
  Phase phase_ = Phase::Opcode;
  uint8_t opcode_ = 0;
  int addressBytes_ = 0;
  uint32_t address_ = 0;
  uint32_t dataCount_ = 0;
  std::array<uint8_t, 2> statusIn_{};
  std::vector<uint8_t> page_;  // program buffer, 0xFF where nothing was sent
  uint32_t pageBase_ = 0;
  uint32_t pageOffset_ = 0;
};

}  // namespace zarvex::sim
