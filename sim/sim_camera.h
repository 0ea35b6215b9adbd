// One simulated camera: its extension-unit nodes, the register file with the SPI engines,
// the flash controller and flash part, faults, the request log and counters. Not locked:
// the bench serialises every call.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/hresult.h"
#include "sim/camera_config.h"
#include "sim/device_time.h"
#include "sim/download_engine.h"
#include "sim/flash_controller.h"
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

  const CameraConfig& Config() const { return config_; }

  // One kernel-streaming node request. `data` may be null for a length query.
  hr::Status Request(const platform::Guid& propertySet, uint32_t selector, uint32_t node, Direction direction,
                     uint8_t* data, uint32_t length, uint32_t* returned);

  // The bus.
  bool Connected() const { return connected_; }
  uint32_t Generation() const { return generation_; }  // grows each time the camera comes back
  void Disconnect() { connected_ = false; }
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
  void UpdateWriteProtectPin();
  // Whether erase and program requests reach the flash controller: the chips that need the
  // ISP flag ignore them (and still answer success) while it is off.
  bool FlashWrites() const { return isp_ || !config_.chip.flashWritesNeedIsp; }
  void Record(uint32_t node, uint32_t selector, Direction direction, const uint8_t* data, uint32_t length,
              hr::Status status);

  CameraConfig config_;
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

  bool connected_ = true;
  bool dropped_ = false;
  uint32_t generation_ = 0;
  bool logging_ = false;
  std::vector<RequestRecord> log_;
  std::array<std::array<uint64_t, 3>, 64> counts_{};
  uint64_t total_ = 0;
};

}  // namespace zarvex::sim
