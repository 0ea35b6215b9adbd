// The SPI instructions a bench camera was asked for, read off its request log: the command
// byte put into the extension unit's identification slot, and the first byte shifted out after
// each chip select of the byte engine or each prepare of the SPI master. Written from the
// device's registers and controls, so it shows what the host sent, not what it meant to send.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "sim/sim_camera.h"

namespace zarvex::testing {

// "slot 9F", "engine 04", "master 90" ... in the order the camera saw them.
inline std::vector<std::string> SpiCommandsSeen(const std::vector<sim::RequestRecord>& log, uint8_t level) {
  enum class Armed { kNone, kSlot, kEngine, kMaster } armed = Armed::kNone;
  std::vector<std::string> seen;
  auto add = [&seen](const char* path, uint8_t opcode) {
    char text[16];
    std::snprintf(text, sizeof text, "%s %02X", path, opcode);
    seen.emplace_back(text);
  };
  uint16_t address = 0;
  for (const sim::RequestRecord& r : log) {
    if (r.direction != sim::Direction::Set || r.payload.empty()) continue;
    if (r.selector == 7) armed = r.payload[0] == 13 ? Armed::kSlot : Armed::kNone;
    if (r.selector == 8 && armed == Armed::kSlot) {
      add("slot", r.payload[0]);
      armed = Armed::kNone;
    }
    if (r.selector == 2 && r.payload.size() == 2) address = static_cast<uint16_t>(r.payload[0] | (r.payload[1] << 8));
    if (r.selector != 3) continue;
    const uint8_t value = r.payload[0];
    if (address == 0x2025 && value == level) armed = Armed::kEngine;
    if (address == 0x2C25 && value == 0x10) armed = Armed::kMaster;
    const bool engineByte = address == 0x2022 && armed == Armed::kEngine;
    const bool masterByte = address == 0x2C24 && armed == Armed::kMaster;
    if (engineByte || masterByte) {
      add(engineByte ? "engine" : "master", value);  // the opcode; what follows is its operands
      armed = Armed::kNone;
    }
  }
  return seen;
}

}  // namespace zarvex::testing
