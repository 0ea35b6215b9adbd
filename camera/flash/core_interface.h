// Owns the nine family cores of a camera and picks one by chip code.
#pragma once
#include <array>
#include <memory>

#include "camera/flash/core_families.h"

namespace zarvex {

class CoreInterface : public MyCoreExtBaseCustom {
 public:
  // Creates the cores in the order F, D, E, G, B, C, A, AF, H; each shares this object's
  // flash identification state.
  CoreInterface();
  ~CoreInterface() override;

  // The core that serves a chip code (the one dispatch rule of the library).
  MyCoreExtBaseCustom& CoreFor(uint8_t chipCode);
  MyCoreExtBaseCustom& CoreOf(Family family);

  // Copies the bound context (transport objects, filter, custom-property presence, friendly
  // name, device path) into every core; the cores never own it.
  void InitCoreFunctions();
  // Clears what InitCoreFunctions shared, so nothing is used after its owner released it.
  void ClearSharedContext();

 private:
  std::array<std::unique_ptr<MyCoreExtBaseCustom>, 9> cores_;
};

}  // namespace zarvex
