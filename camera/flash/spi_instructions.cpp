/*
 * Each instruction claims the path and then sends its bytes through SpiPath::Transfer, so the same
 * sequences serve every path. WriteStatus and PageProgram are built from WaitReady and the enable
 * instructions, and PageProgram alone releases the path at its end.
 */
#include "camera/flash/spi_instructions.h"

#include <vector>

#include "camera/base/trace_log.h"
#include "platform/os/clock.h"

namespace zarvex::spi {
namespace {

// Bit 0 of the status byte; WaitReady keeps polling while it is set.
constexpr uint8_t kWriteInProgress = 0x01;

Status Simple(SpiPath& path, uint8_t opcode) {
  if (Status s = path.Claim()) return s;
  const uint8_t out[] = {opcode};
  return path.Transfer(out, {});
}

}  // namespace

Status WriteEnable(SpiPath& path) { return Simple(path, kWriteEnable); }
Status WriteDisable(SpiPath& path) { return Simple(path, kWriteDisable); }
Status EnableWriteStatus(SpiPath& path) { return Simple(path, kEnableWriteStatus); }

Status WaitReady(SpiPath& path, uint8_t* statusByte) {
  if (Status s = path.Claim()) return s;
  const uint8_t out[] = {kReadStatus};
  for (uint32_t poll = 0; poll < core::kSpiWaitReadyLimit; ++poll) {
    if (poll >= core::kSpiWaitReadyFastPolls) platform::Sleep(1);
    uint8_t value = 0;
    if (Status s = path.Transfer(out, {&value, 1})) return s;
    if (statusByte) *statusByte = value;
    if (!(value & kWriteInProgress)) return status::kOk;
  }
  LOG_STATUS(status::kTimeout);
  return status::kTimeout;
}

Status WriteStatus(SpiPath& path, uint8_t value, uint8_t useEnableWriteStatus) {
  uint8_t current = 0;
  if (Status s = WaitReady(path, &current)) return s;
  if (current == value) return status::kOk;
  if (Status s = useEnableWriteStatus == 1 ? EnableWriteStatus(path) : WriteEnable(path)) return s;
  if (Status s = path.Claim()) return s;
  const uint8_t out[] = {kWriteStatus, value};
  if (Status s = path.Transfer(out, {})) return s;
  return WaitReady(path);
}

Status PageProgram(SpiPath& path, const SpiPageRecord& record) {
  // An oversized count is refused before the path is claimed, so the bus is not touched.
  if (record.count > SpiPageRecord::kMaxData) {
    LOG_STATUS(status::kInvalidArg);
    return status::kInvalidArg;
  }
  // Claimed without logging; the WriteEnable that follows claims again with logging.
  if (Status s = path.Claim(false)) return s;
  if (Status s = WriteEnable(path)) return s;
  // Opcode, the three address bytes in record order, then the first count data bytes, all in one
  // transfer.
  std::vector<uint8_t> out = {kPageProgram, record.address[0], record.address[1], record.address[2]};
  out.insert(out.end(), record.data.begin(), record.data.begin() + record.count);
  if (Status s = path.Transfer(out, {})) return s;
  // Write disable comes only after the program completes, and a failure at any step returns
  // without Release.
  if (Status s = WaitReady(path)) return s;
  if (Status s = WriteDisable(path)) return s;
  return path.Release();
}

}  // namespace zarvex::spi
