/*
 * Models a SPI flash part as a byte-by-byte state machine: Select starts an instruction, each byte
 * moves it through opcode, address, dummy and data phases, and Deselect runs latch, status-write,
 * erase and program instructions at the release. Which opcode is which instruction comes from the
 * part's command set through Knows; identification answers come from the part info. Programs fill
 * a page buffer that is ANDed into memory, erases fill with 0xFF, and both start a busy time
 * during which only status reads are answered. Write and Read are bulk paths for page data and
 * array reads that keep dataCount_ in step with the byte path.
 */
#include "sim/spi_flash.h"

#include <algorithm>
#include <cstring>

namespace zarvex::sim {
namespace {
// These opcodes are compared directly, not looked up in the command set.
constexpr uint8_t kJedecId = 0x9F, kManufacturerDeviceId = 0x90, kSignature = 0xAB, kReadStatus2 = 0x35;
}

// Memory starts erased. mask_ wraps addresses into the array: size 0x80000 gives mask 0x7FFFF, so
// address 0x80010 reaches byte 0x10.
SpiFlash::SpiFlash(const FlashPartInfo& info, DeviceTime* time)
    : info_(info), time_(time), commands_(info.commands.value_or(ClassCommandSet(info.commandClass))), memory_(info.size, 0xFF),
      mask_(info.size - 1), page_(info.pageSize, 0xFF) {}

// Every select starts a new instruction from its opcode byte.
void SpiFlash::Select() {
  selected_ = true;
  phase_ = Phase::Opcode;
  opcode_ = 0;
  address_ = 0;
  addressBytes_ = 0;
  dataCount_ = 0;
}

// Latches, AAI mode and busy time are cleared; memory and the stored status bytes are kept.
void SpiFlash::PowerCycle() {
  selected_ = false;
  phase_ = Phase::Opcode;
  wel_ = ewsr_ = aai_ = false;
  busyUntil_ = 0;
}

void SpiFlash::Deselect() {
  if (!selected_) return;
  selected_ = false;
  // Instructions stopped in the opcode or dummy phase, or ignored, do nothing; erase and program
  // take effect here, once per select.
  if (phase_ == Phase::Data || (phase_ == Phase::Address && addressBytes_ == 0)) Execute();
  phase_ = Phase::Opcode;
}

uint8_t SpiFlash::Exchange(uint8_t mosi) {
  uint8_t miso = 0xFF;
  ByteIn(mosi, &miso);
  return miso;
}

void SpiFlash::Write(const uint8_t* data, size_t count) {
  // Bulk path for page data: the page buffer takes the bytes, the last ones sent win.
  while (count > 0 && !(selected_ && phase_ == Phase::Data && Knows(opcode_, kPageProgram) && info_.commandClass != 1)) {
    uint8_t miso;
    ByteIn(*data++, &miso);
    --count;
  }
  // Page data wraps to the page start; copy it in runs up to the page end.
  const uint32_t pageSize = info_.pageSize;
  while (count > 0) {
    // Example: page size 256, pageOffset_ 0xF0, 0x30 bytes: a run of 0x10 fills 0xF0..0xFF, then
    // 0x20 land at 0x00..0x1F.
    const uint32_t at = (pageOffset_ + dataCount_) & (pageSize - 1);
    const size_t run = std::min<size_t>(count, pageSize - at);
    std::memcpy(page_.data() + at, data, run);
    data += run;
    count -= run;
    dataCount_ += static_cast<uint32_t>(run);
  }
}

void SpiFlash::Read(uint8_t* out, size_t count) {
  // Array reads copy straight from memory, wrapping at its end; any other instruction is clocked
  // with 0x00 per byte through ByteIn.
  if (selected_ && phase_ == Phase::Data && (Knows(opcode_, kRead) || Knows(opcode_, kFastRead))) {
    while (count > 0) {
      uint32_t at = (address_ + dataCount_) & mask_;
      // Example: size 0x80000, address 0x7FFF0, 0x20 bytes: 0x10 from the end, then 0x10 from
      // offset 0.
      size_t run = std::min<size_t>(count, info_.size - at);
      std::memcpy(out, memory_.data() + at, run);
      out += run;
      count -= run;
      dataCount_ += static_cast<uint32_t>(run);
    }
    return;
  }
  for (size_t i = 0; i < count; ++i) ByteIn(0x00, out + i);
}

void SpiFlash::ByteIn(uint8_t mosi, uint8_t* miso) {
  *miso = 0xFF;  // lines undriven
  if (!selected_) return;
  switch (phase_) {
    case Phase::Opcode:
      Begin(mosi);
      break;
    case Phase::Address:
      // The address arrives most significant byte first, kept to 24 bits.
      address_ = ((address_ << 8) | mosi) & 0xFFFFFF;
      if (--addressBytes_ == 0) {
        // A fast read takes one dummy byte before its data.
        phase_ = Knows(opcode_, kFastRead) ? Phase::Dummy : Phase::Data;
        if (Knows(opcode_, kPageProgram) && info_.commandClass != 1) {
          std::fill(page_.begin(), page_.end(), 0xFF);
          // Example: page size 256, address 0x012345 gives page base 0x012300 and offset 0x45.
          pageBase_ = (address_ & mask_) & ~(info_.pageSize - 1);
          pageOffset_ = address_ & (info_.pageSize - 1);
        }
      }
      break;
    case Phase::Dummy:
      phase_ = Phase::Data;
      break;
    case Phase::Data:
      *miso = DataOut();
      if (Knows(opcode_, kPageProgram) && info_.commandClass != 1) {
        page_[(pageOffset_ + dataCount_) & (info_.pageSize - 1)] = mosi;
      } else if (dataCount_ < statusIn_.size()) {
        statusIn_[dataCount_] = mosi;  // status value, or the byte of a byte/AAI program
      }
      // Every data byte is counted, even past the buffers; DataOut indexes by it and Execute
      // checks it.
      ++dataCount_;
      break;
    case Phase::Ignore:
      break;
  }
}

void SpiFlash::Begin(uint8_t opcode) {
  opcode_ = opcode;
  // Ignore is the default, so an unknown or refused opcode lets the rest of the select pass
  // without effect.
  phase_ = Phase::Ignore;
  const bool rdsr = Knows(opcode, kRdsr) || (opcode == kReadStatus2 && info_.statusBytes == 2);
  if (Busy() && !rdsr) return;                 // a busy part answers only status reads
  // While AAI is active only AAI, WRDI and status reads are taken.
  if (aai_ && !rdsr && !Knows(opcode, kAai) && !Knows(opcode, kWrdi)) return;
  // These take no address: chip erase, latch and status instructions, and an AAI that continues a
  // sequence.
  if (rdsr || opcode == kJedecId || Knows(opcode, kWren) || Knows(opcode, kWrdi) || Knows(opcode, kEwsr) ||
      Knows(opcode, kWrsr) || Knows(opcode, kChipErase) || (Knows(opcode, kAai) && aai_)) {
    phase_ = Phase::Data;
  } else if (opcode == kManufacturerDeviceId || opcode == kSignature || Knows(opcode, kRead) || Knows(opcode, kFastRead) ||
             Knows(opcode, kSectorErase) || Knows(opcode, kBlockErase) || Knows(opcode, kPageProgram) || Knows(opcode, kAai)) {
    phase_ = Phase::Address;
    addressBytes_ = 3;
  }
}

uint8_t SpiFlash::DataOut() {
  auto answer = [&](const IdAnswer& a, uint32_t start) -> uint8_t {
    // Identification answers repeat every three bytes: the fourth byte of a JEDEC read is its
    // first again. A part without that answer reads 0xFF.
    return a.present ? a.bytes[(start + dataCount_) % 3] : 0xFF;
  };
  if (opcode_ == kJedecId) return answer(info_.jedec, 0);
  if (opcode_ == kManufacturerDeviceId) return answer(info_.manufacturerDevice, 0);
  if (opcode_ == kSignature) return answer(info_.signature, 0);
  // Bit 1 is the write-enable latch and bit 0 the busy state; the rest come from the stored
  // status.
  if (Knows(opcode_, kRdsr)) return static_cast<uint8_t>((status_[0] & 0xFC) | (wel_ ? 2 : 0) | (Busy() ? 1 : 0));
  if (opcode_ == kReadStatus2) return status_[1];
  if (Knows(opcode_, kRead) || Knows(opcode_, kFastRead)) return memory_[(address_ + dataCount_) & mask_];
  return 0xFF;
}

void SpiFlash::Execute() {
  const uint8_t op = opcode_;
  const bool afterEwsr = ewsr_;
  // Any instruction but a status read ends EWSR, so on SST parts WRSR works only right after it.
  if (!Knows(op, kRdsr)) ewsr_ = false;
  const Timing& t = time_->timing;
  if (Knows(op, kWren)) {
    wel_ = true;
  } else if (Knows(op, kWrdi)) {
    wel_ = false;
    aai_ = false;
  } else if (Knows(op, kEwsr)) {
    ewsr_ = true;
  } else if (Knows(op, kWrsr)) {
    // SST parts take a status write only right after EWSR; the others need the latch.
    const bool enabled = info_.commandClass == 1 ? afterEwsr : wel_;
    // With bit 7 set the status is locked while the write-protect pin is low.
    const bool locked = (status_[0] & 0x80) != 0 && !wpHigh_;
    if (enabled && !locked && dataCount_ > 0) {
      // The low two bits are not stored; DataOut derives them.
      status_[0] = statusIn_[0] & 0xFC;
      if (info_.statusBytes == 2 && dataCount_ > 1) status_[1] = statusIn_[1];
      statusDirty_ = true;
      StartBusy(t.statusWriteMicros);
    }
    wel_ = false;
  } else if (Knows(op, kSectorErase)) {
    if (wel_) Erase(address_ & ~0xFFFu, 4096, t.sectorEraseMicros);
    wel_ = false;
  } else if (Knows(op, kBlockErase)) {
    // 0x52 erases 32 KiB, other block erases 64 KiB, aligned down: 0x012345 under 0x52 erases from
    // 0x010000.
    const uint32_t length = op == 0x52 ? 0x8000 : 0x10000;
    if (wel_) Erase(address_ & ~(length - 1), length, t.blockEraseMicros);
    wel_ = false;
  } else if (Knows(op, kChipErase)) {
    if (wel_) Erase(0, info_.size, t.chipEraseMicros);
    wel_ = false;
  } else if (Knows(op, kPageProgram)) {
    // A page program needs the latch and at least one data byte, and is refused during AAI.
    if (wel_ && dataCount_ > 0 && !aai_) {
      if (info_.commandClass == 1) {
        // SST: one byte per program instruction.
        std::fill(page_.begin(), page_.end(), 0xFF);
        pageBase_ = (address_ & mask_) & ~(info_.pageSize - 1);
        pageOffset_ = address_ & (info_.pageSize - 1);
        page_[pageOffset_] = statusIn_[0];
        dataCount_ = 1;
        ProgramPage();
        StartBusy(t.byteProgramMicros);
      } else {
        ProgramPage();
        StartBusy(info_.pageSize <= 32 ? t.smallPageProgramMicros : t.pageProgramMicros);
      }
    }
    wel_ = false;
  } else if (Knows(op, kAai)) {
    // The first AAI needs the latch and sets the address; each later one programs one byte at the
    // next address, wrapping at the array end.
    if (dataCount_ > 0 && (aai_ || wel_)) {
      if (!aai_) {
        aai_ = true;
        aaiAddress_ = address_ & mask_;
      }
      std::fill(page_.begin(), page_.end(), 0xFF);
      pageBase_ = aaiAddress_ & ~(info_.pageSize - 1);
      pageOffset_ = aaiAddress_ & (info_.pageSize - 1);
      page_[pageOffset_] = statusIn_[0];
      dataCount_ = 1;
      ProgramPage();
      aaiAddress_ = (aaiAddress_ + 1) & mask_;
      StartBusy(t.byteProgramMicros);
    }
  }
}

void SpiFlash::ProgramPage() {
  if (Protected()) return;
  // Bytes that were not sent stay 0xFF in the buffer, so the whole page can be ANDed.
  const uint32_t pageSize = info_.pageSize;
  // sent is capped at the page size, since page data wraps and overwrites the buffer.
  const uint32_t sent = std::min(dataCount_, pageSize);
  for (const BitFlip& f : flips_) {
    const uint32_t offset = f.address - pageBase_;
    if (f.address < pageBase_ || offset >= pageSize) continue;
    // Flips hit only bytes sent: with pageOffset_ 0xF0 and 0x20 sent, offsets 0xF0..0xFF and
    // 0x00..0x0F qualify.
    if (((offset - pageOffset_) & (pageSize - 1)) < sent) page_[offset] ^= f.mask;
  }
  uint8_t* page = memory_.data() + pageBase_;
  const uint8_t* buffer = page_.data();
  // ANDing means programming can only clear bits; unsent bytes are 0xFF and leave memory
  // unchanged.
  for (uint32_t k = 0; k < pageSize; ++k) page[k] &= buffer[k];
  dirty_ = true;
  if (recording_) operations_.push_back({FlashOperation::Kind::Program, pageBase_ + pageOffset_, sent});
}

void SpiFlash::Erase(uint32_t address, uint32_t length, uint32_t micros) {
  if (Protected()) return;
  address &= mask_;
  // The length is clipped to the array end, so a chip erase from 0 covers the whole size.
  length = std::min(length, info_.size - address);
  std::memset(memory_.data() + address, 0xFF, length);
  dirty_ = true;
  if (recording_) operations_.push_back({FlashOperation::Kind::Erase, address, length});
  // A zero time erases without making the part busy.
  if (micros) StartBusy(micros);
}

}  // namespace zarvex::sim
