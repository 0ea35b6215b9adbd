/*
 * Runs a payload edit on a copy of the opened image, then seals the result again or, for a plain
 * image, replaces the buffer with it.
 */
#include "camera/image/image_edit.h"

#include "camera/base/trace_log.h"
#include "zarvex/image.h"

namespace zarvex {

Status EditImage(std::vector<uint8_t>* image, size_t* size, const PayloadEdit& edit) {
  if (!image || !size || *size > image->size()) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  OpenedImage opened;
  if (Status s = OpenImage(image->data(), *size, &opened); s != status::kOk) return s;
  const auto whole = opened.Payload();
  std::vector<uint8_t> payload(whole.begin(), whole.end());
  // The opened copy is released once the payload has been copied out of it.
  opened.buffer.clear();

  const EditOutcome outcome = edit(payload);
  // A failed or empty edit returns here, before the image or size is touched.
  if (outcome.status != status::kOk || !outcome.changed) return outcome.status;

  if (opened.enveloped) {
    size_t sealedSize = payload.size();
    std::vector<uint8_t> sealed;
    if (Status s = FWEncryption(payload.data(), &sealedSize, &sealed); s != status::kOk) return s;
    *image = std::move(sealed);
    *size = sealedSize;
    return status::kOk;
  }
  *size = payload.size();
  payload.push_back(0xFF);
  *image = std::move(payload);
  return status::kOk;
}

}  // namespace zarvex
