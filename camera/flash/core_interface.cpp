#include "camera/flash/core_interface.h"

#include <cstring>

namespace zarvex {

CoreInterface::CoreInterface() : MyCoreExtBaseCustom(Family::F) {
  cores_ = {std::make_unique<CoreFamF_Custom>(), std::make_unique<CoreFamD_Custom>(),
            std::make_unique<CoreFamE_Custom>(), std::make_unique<CoreFamG_Custom>(),
            std::make_unique<CoreFamB_Custom>(), std::make_unique<CoreFamC_Custom>(),
            std::make_unique<CoreFamA_Custom>(), std::make_unique<CoreFamAF_Custom>(),
            std::make_unique<CoreFamH_Custom>()};
  for (auto& c : cores_) {
    c->flashId.owner = &flashId;
  }
}

CoreInterface::~CoreInterface() {
  ClearSharedContext();
  for (auto& c : cores_) c.reset();
}

MyCoreExtBaseCustom& CoreInterface::CoreOf(Family family) {
  for (auto& c : cores_)
    if (c->Traits().family == family) return *c;
  return *cores_[0];
}

MyCoreExtBaseCustom& CoreInterface::CoreFor(uint8_t chipCode) { return CoreOf(FamilyForChip(chipCode)); }

void CoreInterface::InitCoreFunctions() {
  for (auto& c : cores_) {
    c->pExt = pExt;
    c->pUart = pUart;
    c->pI2c = pI2c;
    c->filter = filter;
    c->customPropertyPresent = customPropertyPresent;
    std::memcpy(c->friendlyName, friendlyName, sizeof friendlyName);
    std::memcpy(c->devicePath, devicePath, sizeof devicePath);
    // Recognition stored the USB identity in this record; the cores read it as their own.
    c->VID = VID;
    c->PID = PID;
    c->REV = REV;
  }
}

void CoreInterface::ClearSharedContext() {
  for (auto& c : cores_) {
    c->pExt = nullptr;
    c->pUart = nullptr;
    c->pI2c = nullptr;
    c->filter.reset();
    c->customPropertyPresent = false;
  }
}

}  // namespace zarvex
