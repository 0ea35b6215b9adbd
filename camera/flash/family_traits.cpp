#include "camera/flash/family_traits.h"

namespace zarvex {
namespace {

constexpr FamilyTraits kTraits[] = {
    {Family::A, "CoreFamA::Get_FlashType", FlashIdMethod::kRegisterEngine},
    {Family::B, "CoreFamB::Get_FlashType", FlashIdMethod::kExtensionUnit},
    {Family::C, "CoreFamC::Get_FlashType", FlashIdMethod::kExtensionUnit},
    {Family::D, "CoreFamD::Get_FlashType", FlashIdMethod::kSpiMaster},
    {Family::E, "CoreFamE::Get_FlashType", FlashIdMethod::kExtensionUnit},
    {Family::F, "CoreFamF::Get_FlashType", FlashIdMethod::kExtensionUnit},
    {Family::G, "CoreFamG::Get_FlashType", FlashIdMethod::kExtensionUnit},
    {Family::H, "CoreFamH::Get_FlashType", FlashIdMethod::kSpiMaster},
    {Family::AF, "CoreFamAF::Get_FlashType", FlashIdMethod::kRegisterEngine},
};

}  // namespace

const FamilyTraits& TraitsOf(Family family) { return kTraits[static_cast<int>(family)]; }

}  // namespace zarvex
