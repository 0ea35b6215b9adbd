#include "camera/flash/family_traits.h"

namespace zarvex {
namespace {

using Id = FlashIdMethod;
using Soft = SoftReset;
using Rom = RomReset;

constexpr FamilyTraits kTraits[] = {
    {Family::A, "CoreFamA::Get_FlashType", Id::kRegisterEngine, "CoreFamA::ResetToROMBeforeDL", Soft::kChipRestart, Rom::kNotSupported, false},
    {Family::B, "CoreFamB::Get_FlashType", Id::kExtensionUnit, "CoreFamB::ResetToROMBeforeDL", Soft::kChipRestartAfterIcRead, Rom::kEraseThenSoftReset, false},
    {Family::C, "CoreFamC::Get_FlashType", Id::kExtensionUnit, "CoreFamC::ResetToROMBeforeDL", Soft::kChipRestart, Rom::kNotSupported, false},
    {Family::D, "CoreFamD::Get_FlashType", Id::kSpiMaster, "CoreFamD::ResetToROMBeforeDL", Soft::kByIcIdentifier, Rom::kBankSwitch, true},
    {Family::E, "CoreFamE::Get_FlashType", Id::kExtensionUnit, "CoreFamE::ResetToROMBeforeDL", Soft::kChipRestart, Rom::kNotSupported, false},
    {Family::F, "CoreFamF::Get_FlashType", Id::kExtensionUnit, "CoreFamF::ResetToROMBeforeDL", Soft::kChipRestart, Rom::kIspEraseRestart, false},
    {Family::G, "CoreFamG::Get_FlashType", Id::kExtensionUnit, "CoreFamG::ResetToROMBeforeDL", Soft::kChipRestart, Rom::kNotSupported, false},
    {Family::H, "CoreFamH::Get_FlashType", Id::kSpiMaster, "CoreFamH::ResetToROMBeforeDL", Soft::kModeRestart, Rom::kByFirstSectorType, false},
    {Family::AF, "CoreFamAF::Get_FlashType", Id::kRegisterEngine, "CoreFamAF::ResetToROMBeforeDL", Soft::kIspDisable, Rom::kNotSupported, false},
};

}  // namespace

const FamilyTraits& TraitsOf(Family family) { return kTraits[static_cast<int>(family)]; }

}  // namespace zarvex
