/*
 * Builds the nine family cores on this object's device context and files each one under the family
 * it reports, so that a chip code leads through FamilyForChip to the core that serves it.
 */
#include "camera/flash/core_interface.h"

namespace zarvex {

CoreInterface::CoreInterface() : MyCoreExtBaseCustom(Family::F) {
  DeviceContext& device = Device();
  cores_ = {std::make_unique<CoreFamF_Custom>(device), std::make_unique<CoreFamD_Custom>(device),
            std::make_unique<CoreFamE_Custom>(device), std::make_unique<CoreFamG_Custom>(device),
            std::make_unique<CoreFamB_Custom>(device), std::make_unique<CoreFamC_Custom>(device),
            std::make_unique<CoreFamA_Custom>(device), std::make_unique<CoreFamAF_Custom>(device),
            std::make_unique<CoreFamH_Custom>(device)};
  for (auto& c : cores_) {
    c->flashId.owner = &flashId;
    // Each core is filed by the family it reports, not by its place in creation order.
    byFamily_[static_cast<size_t>(c->Traits().family)] = c.get();
  }
}

MyCoreExtBaseCustom& CoreInterface::CoreFor(uint8_t chipCode) { return CoreOf(FamilyForChip(chipCode)); }

}  // namespace zarvex
