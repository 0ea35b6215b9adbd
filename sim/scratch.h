// Benches checked into the repository are templates: tests and demos copy them to a scratch
// folder before anything changes, so the working tree stays clean.
#pragma once
#include <string>

namespace zarvex::sim {

// Copies the bench file `templatePath` (and the flash files beside it that belong to it,
// "<stem>-*.flash" and their ".status" companions) into a new folder under the temporary directory. Returns the copy's path,
// or "" with *error set.
std::string CopyBenchToScratch(const std::string& templatePath, std::string* error);

// Writes a bench given as JSON text into a new scratch folder as "bench.json"; returns its path.
std::string WriteBenchToScratch(const std::string& jsonText, std::string* error);

}  // namespace zarvex::sim
