// The camera's boot model: what it runs after power-up and after each restart, the identity
// it then presents, and the restarts and mode switches its mode registers cause, with the
// time the camera spends off the bus for them.
#include "sim/sim_camera.h"

namespace zarvex::sim {

void SimCamera::Boot(bool powerUp, bool romLatch) {
  boot_ = BootFromFlash(config_.chip.family, flash_->Memory(), romLatch);
  // Firmware loads the instruction set of the class its image names; the ROM keeps class 0.
  if (boot_.state == RunState::Firmware)
    controller_.Reset(ClassCommandSet(FirmwareCommandClass(config_.chip.family, flash_->Memory())));
  // A power-up with nothing bootable keeps the entry's registers, as it keeps its identity.
  if (!(powerUp && boot_.state == RunState::Rom)) ApplyStateRegisters();
  Present(powerUp);
}

// The state registers of the 5307 follow what it runs: 0x20D9 bit 7 (code from 0x8000) with
// the PRO version of flash byte 0x6003 in bits 5..0, and 0x20DA bit 0 (chosen through the
// prefix). Other chips keep their preset values.
void SimCamera::ApplyStateRegisters() {
  // The 5305 boot loader keeps itself: its download engine writes only above it.
  if (config_.chip.family == 'l') download_.SetWritableFrom(boot_.state == RunState::BootLoader ? 0x2000 : 0);
  if (config_.chip.family != 'n') return;
  const bool code = boot_.state == RunState::Firmware || boot_.state == RunState::Update;
  uint8_t d9 = registers_[0x20D9] & 0x40;
  if (code && boot_.upperBank) d9 |= 0x80;
  if (code) d9 |= FlashAt(flash_->Memory(), 0x6003) & 0x3F;
  registers_[0x20D9] = d9;
  registers_[0x20DA] = static_cast<uint8_t>((registers_[0x20DA] & ~1u) | (code && boot_.viaPrefix ? 1 : 0));
}

// The identity the host enumerates: the firmware's own when it carries one; the ROM's, the
// boot loader's or the Ext code's when that runs. The bench entry's identity stands for code
// the bench cannot read: firmware without a locatable identity, and, at power-up only, a flash
// with nothing bootable (so a bench entry without flash contents keeps its identity).
void SimCamera::Present(bool powerUp) {
  std::optional<UsbIdentity> id;
  if (boot_.state == RunState::Firmware) id = FirmwareIdentity(config_.chip.family, boot_, flash_->Memory());
  else if (!(powerUp && boot_.state == RunState::Rom)) id = RomIdentity(config_.chip, boot_.state, flash_->Memory());
  presented_ = config_;
  if (!id) return;
  presented_.vid = id->vid;
  presented_.pid = id->pid;
  presented_.bcdDevice = id->bcd;
  presented_.manufacturer = id->manufacturer;
  presented_.product = id->product;
  presented_.serial = id->serial;
}

void SimCamera::ApplyModeChange(const ModeChange& change) {
  using Kind = ModeChange::Kind;
  if (change.kind == Kind::None) return;
  const bool drop = config_.boot.dropBeforeResetAck;
  const bool latch = RomLatch();
  if (change.kind == Kind::ChipReset && !drop && config_.boot.romRestartStaysAttached &&
      BootFromFlash(config_.chip.family, flash_->Memory(), latch).state == RunState::Rom) {
    // Restarted into the ROM on the same connection: the host keeps the identity it saw.
    PowerUp();
    boot_ = BootFromFlash(config_.chip.family, flash_->Memory(), latch);
    ApplyStateRegisters();
    return;
  }
  if ((change.kind == Kind::EnterRom || change.kind == Kind::EnterUpdate) && !change.leavesBus && !drop) {
    SwitchInPlace(change.kind);
    return;
  }
  Schedule(change, latch);
}

void SimCamera::SwitchInPlace(ModeChange::Kind kind) {
  if (kind == ModeChange::Kind::EnterRom) {
    boot_ = BootResult{};
    controller_.Reset(ClassCommandSet(0));
  } else {
    boot_.state = RunState::Update;
  }
  ApplyStateRegisters();
}

void SimCamera::Schedule(const ModeChange& change, bool romLatch) {
  Pending p;
  p.change = change;
  p.romLatch = romLatch;
  p.before = boot_;
  if (config_.boot.dropBeforeResetAck) {
    p.leaveAt = time_->Now();
    connected_ = false;
    answerGone_ = true;
  } else {
    p.leaveAt = time_->Now() + time_->timing.leaveBusMicros;
  }
  p.backAt = p.leaveAt + time_->timing.reEnumerateMicros;
  pending_ = p;
}

void SimCamera::Advance(uint64_t now, bool* left, bool* arrived) {
  *left = *arrived = false;
  if (!pending_) return;
  if (connected_ && now >= pending_->leaveAt) {
    connected_ = false;
    *left = true;
  }
  if (!connected_ && now >= pending_->backAt) {
    ComeBack();
    *arrived = true;
  }
}

// Back on the bus as a new device object: what it runs decides the identity it enumerates with.
void SimCamera::ComeBack() {
  using Kind = ModeChange::Kind;
  const Pending p = *pending_;
  pending_.reset();
  connected_ = true;
  dropped_ = false;
  ++generation_;
  ++enumerations_;
  PowerUp();
  switch (p.change.kind) {
    case Kind::EnterRom:
      boot_ = BootResult{};
      ApplyStateRegisters();
      Present(false);
      break;
    case Kind::EnterUpdate:
      boot_ = p.before;
      if (config_.chip.family != 'l') boot_.state = RunState::Update;  // 5305 keeps its ROM or boot loader
      ApplyStateRegisters();
      break;
    default: Boot(false, p.romLatch); break;
  }
}

}  // namespace zarvex::sim
