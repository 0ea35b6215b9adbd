// Sending an instruction set to the chip's flash controller: entries 1..12 through the index
// and value controls, the program mode through its own control, then the length query of the
// bulk data control, whose status is the upload's answer.
#include "camera/base/trace_log.h"
#include "camera/flash/flash_command_set.h"
#include "camera/link/xu_controls.h"

namespace zarvex {
namespace {

Status SetXuByte(core& context, uint32_t selector, uint8_t value) {
  const Status s = context.pExt()->SetXU(selector, 1, &value);
  if (s != status::kOk) LOG_STATUS(s);
  return s;
}

}  // namespace

Status SendFlashCommandSet(core& context, const FlashCommandSet& set, UploadNarration narration) {
  const bool narrated = narration == UploadNarration::kLogged;
  if (narrated) LOG_DBG("Update flash command\r\n");
  for (uint8_t index = 1; index <= FlashCommandSet::kProgramMode; ++index) {
    Status s = SetXuByte(context, xu::XU_SF_COMMAND_INDEX, index);
    if (s == status::kOk) s = SetXuByte(context, xu::XU_SF_COMMAND_VALUE, set[index - 1]);
    if (s != status::kOk) return s;
  }
  if (narrated) LOG_DBG("Update special command for SST\r\n");
  if (Status s = SetXuByte(context, xu::XU_SF_PROGRAM_MODE, set[FlashCommandSet::kProgramMode])) return s;
  if (narrated) LOG_DBG("Get XU 0x%02X length\r\n", xu::XU_SF_DATA);
  uint32_t length = 0;
  const Status s = context.pExt()->GetXULength(xu::XU_SF_DATA, &length);
  if (s != status::kOk) LOG_STATUS(s);
  return s;
}

}  // namespace zarvex
