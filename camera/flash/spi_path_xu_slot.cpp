#include <algorithm>

#include "camera/base/trace_log.h"
#include "camera/flash/flash_parts.h"
#include "camera/flash/spi_path.h"
#include "camera/link/xu_controls.h"

namespace zarvex {
namespace {

// The device adds the three zero bytes itself, so only these shapes can be asked for.
bool SlotCanSend(std::span<const uint8_t> out) {
  if (out.empty()) return false;
  if (out[0] == flash_id::kJedecId) return out.size() == 1;
  return out.size() == 4 && std::all_of(out.begin() + 1, out.end(), [](uint8_t b) { return b == 0; });
}

}  // namespace

Status SpiPathXuSlot::Transfer(std::span<const uint8_t> out, std::span<uint8_t> in) {
  if (!context_.pExt()) {
    LOG_ERR("pExt is NULL\r\n");
    return status::kPointer;
  }
  if (!SlotCanSend(out)) return status::kNotImplemented;
  auto set = [this](uint32_t selector, uint8_t value) { return context_.pExt()->SetXU(selector, 1, &value); };
  Status s = set(xu::XU_SF_COMMAND_INDEX, xu::kCommandIdentificationSlot);
  // The slot index is sent twice: the first selects the slot, the second arms it.
  if (s == status::kOk) s = set(xu::XU_SF_COMMAND_INDEX, xu::kCommandIdentificationSlot);
  if (s == status::kOk) s = set(xu::XU_SF_COMMAND_VALUE, out[0]);
  if (s == status::kOk) s = context_.pExt()->GetXU(xu::XU_DUMP_DATA, static_cast<uint32_t>(in.size()), in.data());
  if (s != status::kOk) LOG_STATUS(s);
  return s;
}

}  // namespace zarvex
