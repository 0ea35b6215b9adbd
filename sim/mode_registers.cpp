#include "sim/mode_registers.h"

namespace zarvex::sim {
namespace {

using Kind = ModeChange::Kind;

constexpr uint16_t kMode = 0x20D8, kUpdateMode = 0x20DA, kSwitchInPlace = 0x20DC, kReEnumClass = 0x20DD;
constexpr uint16_t kArm = 0x6001, kRestartFirst = 0x2030, kRestartTrigger = 0x2034, kIcId = 0x20FF;

}  // namespace

ModeChange ModeRegisters::OnWrite(uint16_t address, uint8_t value, const std::vector<uint8_t>& registers) {
  if (address >= kRestartFirst && address < kRestartTrigger) {
    loaded_ |= static_cast<uint8_t>(1u << (address - kRestartFirst));
    return {};
  }
  if (address == kRestartTrigger) {
    // The restart fires only with its delay and mode loaded after the trigger was cleared.
    const bool fire = value == 1 && loaded_ == 0xF;
    if (value != 1 || fire) loaded_ = 0;
    return fire ? ModeChange{Kind::ChipReset, false, false} : ModeChange{};
  }
  if (chip_.family == 'q') {
    if (address == kArm && chip_.variant == 't') armed_ = value == 1;
    if (address != kMode) return {};
    if (value == 0xA5) return {Kind::Restart, true, false};
    if (value != 0x5A && value != 0x78) return {};
    // The 't' chip ignores the switch unless it was armed just before.
    if (chip_.variant == 't' && !armed_) return {};
    armed_ = false;
    return {value == 0x5A ? Kind::EnterRom : Kind::EnterUpdate, false, false};
  }
  if (chip_.family == 'n') {
    // Both switches stay on the bus only on chips that say so (0x20DC = 1) outside class C2.
    const bool stays = registers[kSwitchInPlace] == 1 && (registers[kReEnumClass] & 3) != 3;
    if (address == kMode && value == 0x5A) return {Kind::EnterRom, !stays, false};
    if (address == kUpdateMode && value == 0x78) return {Kind::EnterUpdate, !stays, true};
    const uint8_t ic = registers[kIcId];
    if (address == kMode && value == 0xA5 && ic % 2 == 0 && ic != 0x0E) return {Kind::Restart, true, false};
  }
  return {};
}

ModeChange ModeRegisters::OnIspEnable(uint8_t value) const {
  // 5305 restarts when its ISP flag is cleared; every chip stays attached when it is set.
  if (chip_.family == 'l' && value == 0) return {Kind::Restart, true, false};
  return {};
}

}  // namespace zarvex::sim
