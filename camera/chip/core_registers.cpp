// Register, sensor-register and memory-window access, and the chip restart.
#include "camera/base/byte_order.h"
#include "camera/chip/core.h"
#include "camera/chip/isp_registers.h"
#include "camera/base/trace_log.h"
#include "camera/link/xu_controls.h"

namespace zarvex {

// Callers turn false into status::kPointer, so every operation fails before touching the link when
// the context has no extension node.
bool core::CheckExt() const {
  if (pExt()) return true;
  LOG_ERR("pExt is NULL\r\n");
  return false;
}

// Logs only on failure and returns the status unchanged, so it can wrap any link call.
Status core::Checked(Status s) {
  if (s != status::kOk) LOG_STATUS(s);
  return s;
}

// Sent as four little-endian bytes, for example 0x12345 goes out as 45 23 01 00.
Status core::SetAddress(uint32_t selector, uint32_t address) {
  uint8_t bytes[4];
  PutLittleEndian32(bytes, address);
  return SetBytes(selector, 4, bytes);
}

Status core::QueryLength(uint32_t selector, uint32_t* length) {
  return Checked(pExt()->GetXULength(selector, length));
}

// Two requests: the address goes to the address control, then one byte is read from the value
// control, so that read returns the register just addressed.
Status core::ReadRegister(uint16_t address, uint8_t* value) {
  if (!CheckExt()) return status::kPointer;
  if (!value) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  uint8_t a[2];
  PutLittleEndian16(a, address);
  // Status is tested as a value: any nonzero status means a failure and is returned at once,
  // skipping the read.
  if (Status s = SetBytes(xu::XU_ISP_REGISTER_ADDRESS, 2, a)) return s;
  return GetBytes(xu::XU_ISP_REGISTER_VALUE, 1, value);
}

Status core::WriteRegister(uint16_t address, uint8_t value) { return SendRegisterWrite(address, value, true); }

Status core::WriteRegisterUnlogged(uint16_t address, uint8_t value) {
  return SendRegisterWrite(address, value, false);
}

// The same two-request pattern as ReadRegister. logFailure only decides whether Checked logs; the
// status is returned in both cases.
Status core::SendRegisterWrite(uint16_t address, uint8_t value, bool logFailure) {
  if (!CheckExt()) return status::kPointer;
  uint8_t a[2];
  PutLittleEndian16(a, address);
  auto send = [&](uint32_t selector, uint32_t length, const uint8_t* data) {
    const Status s = pExt()->SetXU(selector, length, data);
    return logFailure ? Checked(s) : s;
  };
  if (Status s = send(xu::XU_ISP_REGISTER_ADDRESS, 2, a)) return s;
  return send(xu::XU_ISP_REGISTER_VALUE, 1, &value);
}

// Sensor values are 16-bit and move as two little-endian bytes in each direction.
Status core::ReadSensorRegister(uint16_t address, uint16_t* value) {
  if (!CheckExt()) return status::kPointer;
  if (!value) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  uint8_t a[2];
  PutLittleEndian16(a, address);
  if (Status s = SetBytes(xu::XU_SENSOR_REGISTER_ADDRESS, 2, a)) return s;
  uint8_t v[2];
  if (Status s = GetBytes(xu::XU_SENSOR_REGISTER_VALUE, 2, v)) return s;
  *value = GetLittleEndian16(v);
  return status::kOk;
}

Status core::WriteSensorRegister(uint16_t address, uint16_t value) {
  if (!CheckExt()) return status::kPointer;
  uint8_t a[2];
  PutLittleEndian16(a, address);
  if (Status s = SetBytes(xu::XU_SENSOR_REGISTER_ADDRESS, 2, a)) return s;
  uint8_t v[2];
  PutLittleEndian16(v, value);
  return SetBytes(xu::XU_SENSOR_REGISTER_VALUE, 2, v);
}

Status core::ReadMemory32(uint32_t address, uint8_t* out4) {
  if (!CheckExt()) return status::kPointer;
  if (!out4) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  uint8_t a[4];
  PutLittleEndian32(a, address);
  // The flag is ORed into the third address byte, bits 16..23, before the address is sent.
  a[2] |= xu::kMemoryWindowFlag;
  if (Status s = SetBytes(xu::XU_MEMORY_ADDRESS, 4, a)) return s;
  return GetBytes(xu::XU_MEMORY_VALUE, 4, out4);
}

Status core::ResetChip() {
  if (!CheckExt()) return status::kPointer;
  // The restart values are loaded first; the write of 1 to the trigger fires it.
  static constexpr struct {
    uint16_t address;
    uint8_t value;
  } kSequence[] = {{isp_reg::kRestartTrigger, 0}, {0x2030, 0xFF}, {0x2031, 0},
                   {0x2032, 0},                    {0x2033, 2},    {isp_reg::kRestartTrigger, 1}};
  // The writes must go in this order. If one fails, the loop stops and later writes are skipped,
  // so the trigger may be left at 0 without firing.
  for (const auto& w : kSequence)
    if (Status s = WriteRegister(w.address, w.value)) return s;
  return status::kOk;
}

}  // namespace zarvex
