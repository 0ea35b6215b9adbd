// Every change to an image as loaded goes the same way: open the envelope into a copy, change
// the payload (which may grow or shrink), and close it again. An enveloped image is sealed
// anew; a plain one becomes a new buffer of its new length plus one 0xFF byte. The caller's
// buffer and size change only when the whole edit succeeded.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "zarvex/status.h"

namespace zarvex {

// What an edit of the payload answers: its status, and whether it changed anything (an edit
// that had nothing to do leaves the caller's image exactly as it was).
struct EditOutcome {
  Status status = status::kOk;
  bool changed = false;
};

// The payload arrives as a vector of exactly its length; the edit resizes it as it needs.
using PayloadEdit = std::function<EditOutcome(std::vector<uint8_t>& payload)>;

// *image holds the image in its first *size bytes. Null arguments, or a size beyond the
// buffer: 0x80070057. A damaged envelope ends the edit with its status before the edit runs.
Status EditImage(std::vector<uint8_t>* image, size_t* size, const PayloadEdit& edit);

}  // namespace zarvex
