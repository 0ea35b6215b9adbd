// The strict check of a flash part description before it is sealed. The library reads
// descriptions leniently (a missing key takes a default, a stray character gives an odd
// value), as shipped files need; a description being sealed is new, so a typing mistake is
// refused here with the field's name instead of becoming a part that matches nothing.
#pragma once
#include <optional>
#include <string>

namespace zarvex::cli {

// The first problem of the description at `path`, naming the section and key; none when
// every field is well formed.
std::optional<std::string> FlashDescriptionProblem(const std::string& path);

}  // namespace zarvex::cli
