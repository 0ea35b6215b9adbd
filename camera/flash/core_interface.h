// Owns the nine family cores of a camera and picks one by chip code.
#pragma once
#include <array>
#include <memory>

#include "camera/flash/core_families.h"

namespace zarvex {

class CoreInterface : public MyCoreExtBaseCustom {
 public:
  // Creates the cores in the order F, D, E, G, B, C, A, AF, H; each borrows this object's
  // device context (the cores, being members, go before it) and shares its flash
  // identification state.
  CoreInterface();

  // The core that serves a chip code (the one dispatch rule of the library).
  MyCoreExtBaseCustom& CoreFor(uint8_t chipCode);
  MyCoreExtBaseCustom& CoreOf(Family family) { return *byFamily_[static_cast<size_t>(family)]; }

 private:
  std::array<std::unique_ptr<MyCoreExtBaseCustom>, 9> cores_;  // in creation order
  std::array<MyCoreExtBaseCustom*, 9> byFamily_{};             // indexed by Family
};

}  // namespace zarvex
