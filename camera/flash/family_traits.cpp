#include "camera/flash/family_traits.h"

namespace zarvex {
namespace {

using Id = FlashIdMethod;
using Unlock = FlashUnlock;
using Sub = SubVersionSource;
using Sig = SignaturePlace;

constexpr FamilyTraits kTraits[] = {
    {.family = Family::A, .name = "CoreFamA", .getFlashType = "CoreFamA::Get_FlashType",
     .flashIdMethod = Id::kRegisterEngine, .unlock = Unlock::kRegisterEngine, .writeProtectPinBit = -1,
     .customerPinTag = false, .subVersion = Sub::kHeader, .subVersionBack = 2, .signature = Sig::kFlashStart,
     .signatureNeedsIsp = false, .dumpUpdatesCommands = true, .dumpLogsAccessFail = false,
     .dumpThroughCodeMemory = false, .downloadLogsErase = true, .eraseCountsFromCode = false,
     .erasePreparesFlash = false},
    {.family = Family::B, .name = "CoreFamB", .getFlashType = "CoreFamB::Get_FlashType",
     .flashIdMethod = Id::kExtensionUnit, .unlock = Unlock::kNone, .writeProtectPinBit = -1,
     .customerPinTag = false, .subVersion = Sub::kHeader, .subVersionBack = 4, .signature = Sig::kFlashStart,
     .signatureNeedsIsp = false, .dumpUpdatesCommands = true, .dumpLogsAccessFail = false,
     .dumpThroughCodeMemory = false, .downloadLogsErase = false, .eraseCountsFromCode = false,
     .erasePreparesFlash = false},
    {.family = Family::C, .name = "CoreFamC", .getFlashType = "CoreFamC::Get_FlashType",
     .flashIdMethod = Id::kExtensionUnit, .unlock = Unlock::kNone, .writeProtectPinBit = -1,
     .customerPinTag = false, .subVersion = Sub::kHeader, .subVersionBack = 2, .signature = Sig::kFlashStart,
     .signatureNeedsIsp = false, .dumpUpdatesCommands = true, .dumpLogsAccessFail = false,
     .dumpThroughCodeMemory = false, .downloadLogsErase = true, .eraseCountsFromCode = false,
     .erasePreparesFlash = false},
    {.family = Family::D, .name = "CoreFamD", .getFlashType = "CoreFamD::Get_FlashType",
     .flashIdMethod = Id::kSpiMaster, .unlock = Unlock::kSpiMaster, .writeProtectPinBit = 3,
     .customerPinTag = false, .subVersion = Sub::kMemoryWindow, .subVersionBack = 0, .signature = Sig::kCodeBank,
     .signatureNeedsIsp = false, .dumpUpdatesCommands = false, .dumpLogsAccessFail = false,
     .dumpThroughCodeMemory = false, .downloadLogsErase = true, .eraseCountsFromCode = true,
     .erasePreparesFlash = false},
    {.family = Family::E, .name = "CoreFamE", .getFlashType = "CoreFamE::Get_FlashType",
     .flashIdMethod = Id::kExtensionUnit, .unlock = Unlock::kNone, .writeProtectPinBit = 2,
     .customerPinTag = false, .subVersion = Sub::kHeader, .subVersionBack = 2, .signature = Sig::kFlashStart,
     .signatureNeedsIsp = false, .dumpUpdatesCommands = true, .dumpLogsAccessFail = false,
     .dumpThroughCodeMemory = false, .downloadLogsErase = true, .eraseCountsFromCode = false,
     .erasePreparesFlash = true},
    {.family = Family::F, .name = "CoreFamF", .getFlashType = "CoreFamF::Get_FlashType",
     .flashIdMethod = Id::kExtensionUnit, .unlock = Unlock::kNone, .writeProtectPinBit = 2,
     .customerPinTag = false, .subVersion = Sub::kHeader, .subVersionBack = 2, .signature = Sig::kFlashStart,
     .signatureNeedsIsp = false, .dumpUpdatesCommands = true, .dumpLogsAccessFail = true,
     .dumpThroughCodeMemory = false, .downloadLogsErase = true, .eraseCountsFromCode = false,
     .erasePreparesFlash = false},
    {.family = Family::G, .name = "CoreFamG", .getFlashType = "CoreFamG::Get_FlashType",
     .flashIdMethod = Id::kExtensionUnit, .unlock = Unlock::kNone, .writeProtectPinBit = -1,
     .customerPinTag = false, .subVersion = Sub::kHeader, .subVersionBack = 2, .signature = Sig::kFlashStart,
     .signatureNeedsIsp = true, .dumpUpdatesCommands = true, .dumpLogsAccessFail = false,
     .dumpThroughCodeMemory = false, .downloadLogsErase = true, .eraseCountsFromCode = false,
     .erasePreparesFlash = true},
    {.family = Family::H, .name = "CoreFamH", .getFlashType = "CoreFamH::Get_FlashType",
     .flashIdMethod = Id::kSpiMaster, .unlock = Unlock::kSpiMaster, .writeProtectPinBit = 0,
     .customerPinTag = true, .subVersion = Sub::kCodeOffset, .subVersionBack = 0, .signature = Sig::kCodeHeader,
     .signatureNeedsIsp = false, .dumpUpdatesCommands = false, .dumpLogsAccessFail = false,
     .dumpThroughCodeMemory = false, .downloadLogsErase = true, .eraseCountsFromCode = false,
     .erasePreparesFlash = false},
    {.family = Family::AF, .name = "CoreFamAF", .getFlashType = "CoreFamAF::Get_FlashType",
     .flashIdMethod = Id::kRegisterEngine, .unlock = Unlock::kRegisterEngine, .writeProtectPinBit = -1,
     .customerPinTag = false, .subVersion = Sub::kNone, .subVersionBack = 0, .signature = Sig::kFlashStart,
     .signatureNeedsIsp = false, .dumpUpdatesCommands = true, .dumpLogsAccessFail = false,
     .dumpThroughCodeMemory = true, .downloadLogsErase = true, .eraseCountsFromCode = false,
     .erasePreparesFlash = false},
};

}  // namespace

const FamilyTraits& TraitsOf(Family family) { return kTraits[static_cast<int>(family)]; }

}  // namespace zarvex
