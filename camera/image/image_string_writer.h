// Writing the descriptor strings and the module serial number into an image's payload. The
// public calls (zarvex/image.h) open and close the envelope around these.
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

#include "camera/image/image_edit.h"

namespace zarvex {

// Puts string kind 1..3 into the payload where its format keeps it: a length-prefixed record
// (word-table, fixed-offset and boot-loader formats) or a bare descriptor named by the custom
// sector's string table (code-bank and prefixed formats). The word-table formats change the
// payload's length with the text's, except for the product string, which keeps its record's
// length. A text longer than its place can hold is refused with 0x80070057, nothing written.
EditOutcome SetStringToBin(std::vector<uint8_t>& payload, int kind, std::string_view text, bool glitch);

// Puts the SN record at 0x300 of the payload's string sector, growing the payload to hold it.
// maxLength is the caller's (it sizes the room made for a first SN). A text of fewer than two
// characters changes nothing; one of more than 126 is refused with 0x80070057.
EditOutcome SetSNToBin(std::vector<uint8_t>& payload, std::string_view text, size_t maxLength);

}  // namespace zarvex
