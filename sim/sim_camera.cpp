/*
 * Simulates a camera answering extension-unit property requests. Request turns away disconnected
 * devices, unknown nodes and wrong property sets. It then counts the request, applies the first
 * matching fault rule and charges simulated time. Serve checks the direction and exact length, and
 * ServeVendorUnit dispatches each selector to its target: the register file, the sensor array, the
 * flash controller, the download state or the code and memory windows. Register writes pass
 * through ModeRegisters, whose ModeChange ApplyModeChange carries out. PowerUp clears all volatile
 * state and keeps only the flash contents and status.
 */
#include "sim/sim_camera.h"

#include "sim/write_protect.h"

#include <algorithm>
#include <cstring>

namespace zarvex::sim {
namespace {

// Bit flags, so a selector can allow both directions (3) or neither (0).
constexpr uint8_t kGet = 1, kSet = 2;

// Which directions each selector of the vendor unit takes (its length comes from the chip).
uint8_t Capabilities(uint32_t selector, bool codeMemoryReads) {
  // Selector 22 is set-only on code-memory chips, where it only loads the code address. Selector
  // 17 allows no direction, so every get or set of it stalls.
  switch (selector) {
    case 3: case 5: case 9: case 15: return kGet | kSet;
    case 22: return codeMemoryReads ? kSet : (kGet | kSet);
    case 11: case 23: case 27: return kGet;
    case 17: return 0;
    default: return kSet;
  }
}

// The bytes the device reads or writes for a selector; a control that a bench file made
// shorter than this cannot be served.
uint32_t PayloadSize(uint32_t selector, bool codeMemoryReads) {
  // Minimum bytes each selector reads or writes. Address selectors 13, 14, 26 and 27 need 4 for
  // Le32. With count-byte programming, 64 covers the count plus up to 63 data bytes.
  switch (selector) {
    case 2: case 4: case 5: return 2;
    case 13: case 14: case 26: case 27: return 4;
    case 22: return codeMemoryReads ? 4 : 64;
    case 23: return codeMemoryReads ? 1 : 3;
    case 24: return 3;
    default: return 1;
  }
}

// Little-endian: {0x00, 0x10, 0x00, 0x00} gives 0x1000. The top byte is widened first because
// shifting an int-promoted byte left by 24 could overflow.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

}  // namespace

const char* DirectionName(Direction d) {
  switch (d) {
    case Direction::Get: return "get";
    case Direction::Set: return "set";
    default: return "length";
  }
}

SimCamera::SimCamera(CameraConfig config, DeviceTime* time)
    : config_(std::move(config)), time_(time), flash_(std::make_unique<SpiFlash>(config_.flash, time)),
      controller_(flash_.get(), time), engine_(flash_.get(), time, config_.chip.chipSelectLevel), master_(flash_.get(), time),
      download_(config_.chip.download, flash_.get(), &controller_, time),
      registers_(0x10000, 0), sensor_(0x10000, 0), faults_(config_.faults), mode_(config_.chip) {
  presented_ = config_;
  for (const auto& [sel, len] : config_.chip.controls)
    if (sel < controlLength_.size()) controlLength_[sel] = len;
  // The flash status and bit flips are set only here, not in PowerUp, so a later power cycle keeps
  // them.
  flash_->SetStatus(config_.flashStatus, config_.flashStatus2);
  for (const BitFlip& f : config_.bitFlips) flash_->AddBitFlip(f);
  PowerUp();
}

void SimCamera::PowerUp() {
  // Registers are rebuilt in order: zero, then the chip's preset values, then the firmware tags.
  // Each step may overwrite the one before.
  std::fill(registers_.begin(), registers_.end(), 0);
  for (const auto& [reg, value] : config_.chip.registers) registers_[reg] = value;
  // Hook for the boot model: only firmware sets these, a boot ROM leaves them 0.
  WriteFirmwareTags(config_, registers_);
  std::fill(sensor_.begin(), sensor_.end(), 0);
  registerAddress_ = sensorAddress_ = 0;
  flashAddress_ = codeAddress_ = memoryAddress_ = 0;
  isp_ = 0;
  flash_->PowerCycle();
  engine_.Release();
  master_.Reset();
  // The controller goes back to the class-0 table with an empty identification slot. The host must
  // upload its table again after every power-up.
  controller_.Reset(ClassCommandSet(0));
  download_.Leave();
  mode_.PowerUp();
  // Runs last because the pin level depends on the register values just loaded.
  UpdateWriteProtectPin();
}

void SimCamera::PowerOn() { Boot(true, RomLatch()); }

void SimCamera::Reconnect() {
  connected_ = true;
  dropped_ = false;
  pending_.reset();
  ++generation_;
  // Plugging back in powers the chip up again: only the flash (and its status register) keeps
  // what it held.
  PowerUp();
  PowerOn();
}

uint64_t SimCamera::RequestCount(uint32_t selector, Direction direction) const {
  // Selectors beyond the counter table report 0 instead of indexing out of range.
  return selector < counts_.size() ? counts_[selector][static_cast<int>(direction)] : 0;
}

hr::Status SimCamera::Request(const platform::Guid& propertySet, uint32_t selector, uint32_t node, Direction direction,
                              uint8_t* data, uint32_t length, uint32_t* returned) {
  *returned = 0;
  // A dropped or unplugged device answers nothing else and counts nothing until Reconnect.
  if (!connected_) return hr::kDeviceGone;
  if (node >= config_.topology.size()) return kPropertyNotFound;
  const NodeConfig& n = config_.topology[node];
  const bool answersSets = n.kind == NodeKind::VendorUnit || n.kind == NodeKind::Uart || n.kind == NodeKind::I2c ||
                           n.kind == NodeKind::OtherDeviceSpecific;
  if (!answersSets || !(n.propertySet == propertySet)) return kPropertySetNotFound;

  // Counted before the fault check, so requests a fault rule answers still appear in the totals.
  ++total_;
  if (selector < counts_.size()) ++counts_[selector][static_cast<int>(direction)];
  hr::Status status = 0;
  if (CheckFault(selector, direction, &status)) {
    if (logging_) Record(node, selector, direction, nullptr, 0, status);
    return status;
  }
  // Time grows with length: a 4096-byte request costs requestMicros plus four times
  // requestMicrosPerKiB.
  time_->Spend(time_->timing.requestMicros + static_cast<uint64_t>(time_->timing.requestMicrosPerKiB) * length / 1024);
  status = Serve(n, selector, direction, data, length, returned);
  // Lets a served request finish its effects while the caller sees the device as gone, with no
  // bytes returned.
  if (answerGone_) {
    answerGone_ = false;
    status = hr::kDeviceGone;
    *returned = 0;
  }
  // Length queries log no payload.
  if (logging_) Record(node, selector, direction, data, direction == Direction::Length ? 0 : length, status);
  return status;
}

bool SimCamera::CheckFault(uint32_t selector, Direction direction, hr::Status* status) {
  for (FaultRule& rule : faults_) {
    if (rule.selector && *rule.selector != selector) continue;
    if (rule.direction && *rule.direction != direction) continue;
    // Every matching rule counts the request, up to the first that fires; rules after it do not
    // see it.
    const uint32_t index = ++rule.seen;
    // Fires for matching requests nth to nth + times - 1. With nth 3 and times 2, the third and
    // fourth fire. Subtracting avoids the overflow of nth + times when times is the largest value.
    if (index < rule.nth || index - rule.nth >= rule.times) continue;  // no overflow for endless rules
    if (rule.dropOff) {
      // A power cut: the request is not served and the flash stays as it is.
      connected_ = false;
      dropped_ = true;
      *status = hr::kDeviceGone;
    } else {
      *status = rule.status;
    }
    return true;
  }
  return false;
}

void SimCamera::Record(uint32_t node, uint32_t selector, Direction direction, const uint8_t* data, uint32_t length,
                       hr::Status status) {
  // Payloads are copied only when data is given, so fault records have an empty payload.
  RequestRecord r;
  r.node = node;
  r.selector = selector;
  r.direction = direction;
  r.length = length;
  if (data && length) r.payload.assign(data, data + length);
  r.status = status;
  log_.push_back(std::move(r));
}

hr::Status SimCamera::Serve(const NodeConfig& node, uint32_t selector, Direction direction, uint8_t* data,
                            uint32_t length, uint32_t* returned) {
  if (node.kind != NodeKind::VendorUnit) {
    // UART and I2C nodes answer the presence probe (property 0); other nodes know nothing.
    if ((node.kind == NodeKind::Uart || node.kind == NodeKind::I2c) && selector == 0 && direction != Direction::Set &&
        length == 0) {
      *returned = 8;
      return hr::kMoreData;
    }
    return kPropertyNotFound;
  }
  // A length of 0, from the chip preset or out of range, means the control does not exist.
  const uint32_t expected = selector < controlLength_.size() ? controlLength_[selector] : 0;
  if (expected == 0) return kPropertyNotFound;
  if (direction == Direction::Length) {
    *returned = expected;
    return hr::kMoreData;
  }
  const uint8_t caps = Capabilities(selector, config_.chip.codeMemoryReads);
  const uint8_t wanted = direction == Direction::Get ? kGet : kSet;
  // The length must equal the control's exact size, not merely fit it.
  if (!(caps & wanted) || length != expected || data == nullptr) return kStall;
  // Catches a bench file that shortened a control below what the handler touches.
  if (length < PayloadSize(selector, config_.chip.codeMemoryReads)) return kStall;
  const hr::Status status = ServeVendorUnit(selector, direction, data, length);
  // Sets return no bytes. On failure *returned stays 0.
  if (status == 0) *returned = direction == Direction::Get ? length : 0;
  return status;
}

hr::Status SimCamera::ServeVendorUnit(uint32_t selector, Direction direction, uint8_t* data, uint32_t length) {
  const bool get = direction == Direction::Get;
  switch (selector) {
    // The register and sensor addresses arrive little-endian and select the cell that selectors 3
    // and 5 then access.
    case 2: registerAddress_ = static_cast<uint16_t>(data[0] | (data[1] << 8)); return 0;
    case 3:
      if (get) data[0] = ReadRegister(registerAddress_);
      else WriteRegister(registerAddress_, data[0]);
      return 0;
    case 4: sensorAddress_ = static_cast<uint16_t>(data[0] | (data[1] << 8)); return 0;
    case 5:
      if (get) {
        data[0] = static_cast<uint8_t>(sensor_[sensorAddress_]);
        data[1] = static_cast<uint8_t>(sensor_[sensorAddress_] >> 8);
      } else {
        sensor_[sensorAddress_] = static_cast<uint16_t>(data[0] | (data[1] << 8));
      }
      return 0;
    case 7: controller_.SetIndex(data[0]); return 0;
    case 8: controller_.SetValue(data[0]); return 0;
    case 16: controller_.SetProgramMode(data[0]); return 0;
    case 9:
      if (get) {
        data[0] = isp_;
        return 0;
      }
      isp_ = data[0] ? 1 : 0;
      if (isp_) download_.Enter();
      else download_.Leave();
      // On 'l' chips setting the flag leaves the bus for update mode, unless the boot model keeps
      // them attached. Otherwise ModeRegisters decides, which restarts an 'l' chip when the flag
      // is cleared.
      if (isp_ && config_.chip.family == 'l' && !config_.boot.afIspEnableStaysAttached)
        ApplyModeChange({ModeChange::Kind::EnterUpdate, true, false});
      else
        ApplyModeChange(mode_.OnIspEnable(isp_));
      return 0;
    case 10: return download_.Chunk(data, length) ? 0 : kStall;
    case 11: data[0] = download_.Checksum(); return 0;
    case 12: return download_.Finish(data[0]) ? 0 : kStall;
    case 24: return download_.CommandList(data, length) ? 0 : kStall;
    // && binds before ?:. With flash writes off, the erase is skipped and the request succeeds;
    // with writes on, only a failed erase stalls.
    case 13: return FlashWrites() && !controller_.EraseSector(Le32(data)) ? kStall : 0;
    case 14: flashAddress_ = Le32(data); return 0;
    case 15: {
      bool done = true;
      if (get) controller_.Read(flashAddress_, data, length);
      else if (FlashWrites()) done = controller_.Program(flashAddress_, data, length, config_.chip.programUnitsFromStart);
      // A camera with 4096-byte blocks moves on by itself; 1024-byte ones wait for control 14.
      if (length == 4096) flashAddress_ += 4096;
      return done ? 0 : kStall;
    }
    case 22:
      if (config_.chip.codeMemoryReads) {
        codeAddress_ = Le32(data);
      } else if (get) {
        controller_.Read(flashAddress_, data, length);
      } else if (!FlashWrites()) {
        // With flash writes off the set succeeds without programming.
        return 0;
      } else if (config_.chip.countByteInPageProgram) {
        // The first byte is the count and the data follows it. A count of 64 is capped to 63, the
        // most that fits after it in 64 bytes.
        const uint32_t count = std::min<uint32_t>(data[0], 63);
        return controller_.Program(flashAddress_, data + 1, count, config_.chip.programUnitsFromStart) ? 0 : kStall;
      } else {
        return controller_.Program(flashAddress_, data, length, config_.chip.programUnitsFromStart) ? 0 : kStall;
      }
      return 0;
    case 23:
      if (config_.chip.codeMemoryReads) {
        controller_.Read(codeAddress_, data, length);
      } else {
        controller_.Identify(data);
      }
      return 0;
    case 26: memoryAddress_ = Le32(data); return 0;
    case 27:
      // Bit 23 selects the flash window. Other addresses read as zeros.
      if (memoryAddress_ & 0x800000) {
        // The flash window answers the four bytes in reverse order.
        const auto& mem = flash_->Memory();
        // The mask wraps addresses into the flash image. With 0x800010 the bytes are mem[0x13],
        // mem[0x12], mem[0x11], mem[0x10].
        const uint32_t mask = static_cast<uint32_t>(mem.size() - 1);
        const uint32_t a = memoryAddress_ & 0x7FFFFF;
        for (uint32_t i = 0; i < 4; ++i) data[i] = mem[(a + 3 - i) & mask];
      } else {
        std::memset(data, 0, 4);
      }
      return 0;
    default:
      return kPropertyNotFound;
  }
}

uint8_t SimCamera::ReadRegister(uint16_t address) {
  // Addresses owned by the SPI engine or SPI master never reach the register array; those blocks
  // answer them.
  if (RegisterSpiEngine::Owns(address)) return engine_.Read(address);
  if (SpiMaster::Owns(address)) return master_.Read(address);
  // The pin-level register is computed from the stored value and the flash's write-protect pin.
  if (address == kPinLevels) return PinLevels(config_, registers_[address], flash_->WriteProtectPin());
  return registers_[address];
}

void SimCamera::WriteRegister(uint16_t address, uint8_t value) {
  if (RegisterSpiEngine::Owns(address)) {
    engine_.Write(address, value);
    return;
  }
  if (SpiMaster::Owns(address)) {
    master_.Write(address, value);
    return;
  }
  // ModeRegisters sees the values before this write because the register is stored only
  // afterwards. A keepRegister change leaves the old value in place.
  const ModeChange change = mode_.OnWrite(address, value, registers_);
  if (!change.keepRegister) registers_[address] = value;
  ApplyModeChange(change);
  // The write-protect pin follows the pin registers only after they are stored.
  if (address == kPinOutputEnable || address == kPinOutputLevel) UpdateWriteProtectPin();
  // During a command-list download these two addresses also set the download pointer, one byte
  // each.
  if (download_.Kind() == DownloadKind::CommandList && address == 0x0C) download_.SetPointerHigh(value);
  if (download_.Kind() == DownloadKind::CommandList && address == 0x0D) download_.SetPointerLow(value);
}

void SimCamera::UpdateWriteProtectPin() { flash_->SetWriteProtectPin(WriteProtectPinHigh(config_, registers_)); }

}  // namespace zarvex::sim
