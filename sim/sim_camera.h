// One simulated camera: its extension-unit nodes, the register file with the SPI engines,
// the flash controller and flash part, faults, the request log and counters. Not locked:
// the bench serialises every call.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/hresult.h"
#include "sim/boot_model.h"
#include "sim/camera_config.h"
#include "sim/device_time.h"
#include "sim/download_engine.h"
#include "sim/firmware_identity.h"
#include "sim/flash_controller.h"
#include "sim/mode_registers.h"
#include "sim/spi_engines.h"
#include "sim/spi_flash.h"

namespace zarvex::sim {

// The status values the bench answers for requests the stack would refuse.
inline constexpr hr::Status kPropertySetNotFound = hr::Value(0x80070492);  // GUID is not the node's
inline constexpr hr::Status kPropertyNotFound = hr::kNotFound;             // no such selector or node
inline constexpr hr::Status kStall = hr::kIoDevice;                        // wrong length or direction

struct RequestRecord {
  uint32_t node = 0;
  uint32_t selector = 0;
  Direction direction = Direction::Get;
  uint32_t length = 0;
  std::vector<uint8_t> payload;  // set: bytes sent; get: bytes answered
  hr::Status status = 0;
};

class SimCamera {
 public:
  SimCamera(CameraConfig config, DeviceTime* time);

  // The camera as it presents itself now: the bench entry with the USB identity (vendor,
  // product, release, strings) of the code it runs.
  const CameraConfig& Config() const { return presented_; }
  // The bench entry as the file gave it.
  const CameraConfig& Entry() const { return config_; }

  // Boots from the flash as at power-up; the bench calls it once the flash is loaded.
  void PowerOn();
  // What the chip runs now.
  const BootResult& Running() const { return boot_; }
  // Re-enumerations so far (each one a new device object on the same port).
  uint32_t Enumerations() const { return enumerations_; }
  // Moves a pending restart on to `now` (device time): the camera leaves the bus, and comes
  // back as a new device; true for each step taken, in *left / *arrived.
  void Advance(uint64_t now, bool* left, bool* arrived);

  // One kernel-streaming node request. `data` may be null for a length query.
  hr::Status Request(const platform::Guid& propertySet, uint32_t selector, uint32_t node, Direction direction,
                     uint8_t* data, uint32_t length, uint32_t* returned);

  // The bus.
  bool Connected() const { return connected_; }
  uint32_t Generation() const { return generation_; }  // grows each time the camera comes back
  void Disconnect() {
    connected_ = false;
    pending_.reset();
  }
  void Reconnect();

  // Observation and control.
  SpiFlash& Flash() { return *flash_; }
  uint8_t Register(uint16_t address) const { return registers_[address]; }
  void SetRegister(uint16_t address, uint8_t value) { registers_[address] = value; }
  uint8_t ReadRegister(uint16_t address);  // as the host would see it, side effects included
  void EnableRequestLog(bool on) { logging_ = on; }
  const std::vector<RequestRecord>& RequestLog() const { return log_; }
  void ClearRequestLog() { log_.clear(); }
  uint64_t RequestCount(uint32_t selector, Direction direction) const;
  uint64_t TotalRequests() const { return total_; }
  void AddFault(const FaultRule& rule) { faults_.push_back(rule); }
  const FlashController& Controller() const { return controller_; }
  const DownloadEngine& Download() const { return download_; }
  bool DroppedByFault() const { return dropped_; }

 private:
  hr::Status Serve(const NodeConfig& node, uint32_t selector, Direction direction, uint8_t* data, uint32_t length,
                   uint32_t* returned);
  hr::Status ServeVendorUnit(uint32_t selector, Direction direction, uint8_t* data, uint32_t length);
  bool CheckFault(uint32_t selector, Direction direction, hr::Status* status);
  void WriteRegister(uint16_t address, uint8_t value);
  void PowerUp();  // the volatile state of a fresh start
  void Boot(bool powerUp, bool romLatch);
  void ApplyStateRegisters();
  void Present(bool powerUp);
  void ApplyModeChange(const ModeChange& change);
  void SwitchInPlace(ModeChange::Kind kind);
  void Schedule(const ModeChange& change, bool romLatch);
  void ComeBack();
  bool RomLatch() const { return registers_[kRomLatch] != 0; }
  static constexpr uint16_t kRomLatch = 0x2C0A;
  void UpdateWriteProtectPin();
  // Whether erase and program requests reach the flash controller: the chips that need the
  // ISP flag ignore them (and still answer success) while it is off.
  // 5305 needs the flag only in its ROM and boot loader.
  bool FlashWrites() const {
    return isp_ || !config_.chip.flashWritesNeedIsp || (config_.chip.family == 'l' && boot_.state == RunState::Firmware);
  }
  void Record(uint32_t node, uint32_t selector, Direction direction, const uint8_t* data, uint32_t length,
              hr::Status status);

  CameraConfig config_;
  CameraConfig presented_;
  DeviceTime* time_;
  std::unique_ptr<SpiFlash> flash_;
  FlashController controller_;
  RegisterSpiEngine engine_;
  SpiMaster master_;
  DownloadEngine download_;
  std::array<uint32_t, 64> controlLength_{};  // 0: the selector does not exist
  std::vector<uint8_t> registers_;
  std::vector<uint16_t> sensor_;
  std::vector<FaultRule> faults_;

  uint16_t registerAddress_ = 0;
  uint16_t sensorAddress_ = 0;
  uint32_t flashAddress_ = 0;
  uint32_t codeAddress_ = 0;
  uint32_t memoryAddress_ = 0;
  uint8_t isp_ = 0;

  ModeRegisters mode_;
  BootResult boot_;
  struct Pending {
    uint64_t leaveAt = 0, backAt = 0;
    ModeChange change;
    bool romLatch = false;
    BootResult before;
  };
  std::optional<Pending> pending_;
  bool answerGone_ = false;  // the request being served dropped the camera before its answer
  uint32_t enumerations_ = 0;

  bool connected_ = true;
  bool dropped_ = false;
  uint32_t generation_ = 0;
  bool logging_ = false;
  std::vector<RequestRecord> log_;
  std::array<std::array<uint64_t, 3>, 64> counts_{};
  uint64_t total_ = 0;
};

}  // namespace zarvex::sim
