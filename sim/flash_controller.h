// The chip's flash controller behind the extension-unit flash controls. It knows no part: it
// issues the instructions of the table the host uploaded (index 1..12 through controls 7/8,
// the program mode through 16, the identification command in slot 13), so an instruction
// the fitted part does not have simply does nothing, as on the chip. After each erase or
// program operation it polls the part with the table's status-read instruction until the
// write-in-progress bit clears; a part that never reports ready makes it give up.
#pragma once
#include <cstdint>

#include "sim/flash_table.h"
#include "sim/spi_flash.h"

namespace zarvex::sim {

class FlashController {
 public:
  FlashController(SpiFlash* part, DeviceTime* time) : part_(part), time_(time) { Reset(ClassCommandSet(0)); }

  // The table the chip starts with. The identification slot starts empty: its 0x00 is no
  // instruction of any part, so control 23 answers nothing until the host fills the slot.
  void Reset(const CommandSet& table) {
    table_ = table;
    index_ = 0;
    identify_ = 0x00;
  }
  const CommandSet& Table() const { return table_; }
  uint8_t IdentificationCommand() const { return identify_; }

  void SetIndex(uint8_t index) { index_ = index; }
  void SetValue(uint8_t value);
  void SetProgramMode(uint8_t mode) { table_[kProgramMode] = mode; }

  // Erase and program return false when the part did not report ready within the poll
  // limit; the operations after that one are not issued.
  bool EraseSector(uint32_t address);
  // Programs `count` bytes at `address` cut into page operations as the program mode says.
  // `unitsFromStart`: mode 00 cuts 64-byte operations from the start address (the chips
  // whose host writes the 32-byte-page split layout) instead of page-aligned ones.
  bool Program(uint32_t address, const uint8_t* data, uint32_t count, bool unitsFromStart);
  void Read(uint32_t address, uint8_t* out, uint32_t count);
  void Identify(uint8_t answer[3]);

 private:
  void Simple(uint8_t opcode);
  bool WaitReady();
  void AddressedWrite(uint8_t opcode, uint32_t address, const uint8_t* data, uint32_t count);

  SpiFlash* part_;
  DeviceTime* time_;
  CommandSet table_{};
  uint8_t index_ = 0;
  uint8_t identify_ = 0x00;
};

}  // namespace zarvex::sim
