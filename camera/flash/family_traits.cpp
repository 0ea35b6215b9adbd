/*
 * Holds one constant trait record per camera family and hands it out by family. The download, soft
 * reset and range download code read these fields to choose their steps, so a family's behavior
 * changes here rather than in those procedures. The table sits in an anonymous namespace, so in
 * this file only TraitsOf reaches it, and the records cannot be altered at run time. Each record
 * names every field with designated initializers, which C++ requires to follow the order the
 * fields are declared in.
 */
#include "camera/flash/family_traits.h"

namespace zarvex {
namespace {

using Id = FlashIdMethod;
using Soft = SoftReset;
using Rom = RomReset;
using Unlock = FlashUnlock;
using Sub = SubVersionSource;
using Sig = SignaturePlace;
using Dl = DownloadProcedure;
using Isp = DownloadIsp;
using Check = FirstBlockCheck;
using Restart = DownloadRestart;

// Nine records in the order A, B, C, D, E, F, G, H, AF, and TraitsOf picks one by position, so the
// order must match the Family values and a new family goes where its value points. Some traced
// effects: CoreFamF's kSkipByte2 lets byte 2 of the first block differ in the final check;
// CoreFamAF's kNone writes that block without reading it back; CoreFamE and CoreFamG, with
// firstBlockWriteChecked false, go on to the read-back even after a failed first write; CoreFamB
// skips its soft reset after status 995; CoreFamC's kChecksum download only logs that it is not
// built.
constexpr FamilyTraits kTraits[] = {
    {.family = Family::A, .name = "CoreFamA", .getFlashType = "CoreFamA::Get_FlashType",
     .flashIdMethod = Id::kRegisterEngine,
     .resetToRom = "CoreFamA::ResetToROMBeforeDL", .softReset = Soft::kChipRestart, .romReset = Rom::kNotSupported, .reEnumerationDecision = false,
     .unlock = Unlock::kRegisterEngine, .writeProtectPinBit = -1,
     .customerPinTag = false, .subVersion = Sub::kHeader, .subVersionBack = 2, .signature = Sig::kFlashStart,
     .signatureNeedsIsp = false, .dumpUpdatesCommands = true, .dumpLogsAccessFail = false,
     .dumpThroughCodeMemory = false, .downloadLogsErase = true, .eraseCountsFromCode = false,
     .erasePreparesFlash = false,
     .download = Dl::kStandard, .downloadIsp = Isp::kSettleOnly, .downloadSetsClockRegisters = false, .downloadEraseSettles = true, .sectorVariantLogs = false, .firstBlockWriteChecked = true, .firstBlockCheck = Check::kAllBytes, .downloadRestart = Restart::kChipRestart},
    {.family = Family::B, .name = "CoreFamB", .getFlashType = "CoreFamB::Get_FlashType",
     .flashIdMethod = Id::kExtensionUnit,
     .resetToRom = "CoreFamB::ResetToROMBeforeDL", .softReset = Soft::kChipRestartAfterIcRead, .romReset = Rom::kEraseThenSoftReset, .reEnumerationDecision = false,
     .unlock = Unlock::kNone, .writeProtectPinBit = -1,
     .customerPinTag = false, .subVersion = Sub::kHeader, .subVersionBack = 4, .signature = Sig::kFlashStart,
     .signatureNeedsIsp = false, .dumpUpdatesCommands = true, .dumpLogsAccessFail = false,
     .dumpThroughCodeMemory = false, .downloadLogsErase = false, .eraseCountsFromCode = false,
     .erasePreparesFlash = false,
     .download = Dl::kStandard, .downloadIsp = Isp::kNone, .downloadSetsClockRegisters = false, .downloadEraseSettles = false, .sectorVariantLogs = false, .firstBlockWriteChecked = true, .firstBlockCheck = Check::kAllBytes, .downloadRestart = Restart::kSoftResetUnless995},
    {.family = Family::C, .name = "CoreFamC", .getFlashType = "CoreFamC::Get_FlashType",
     .flashIdMethod = Id::kExtensionUnit,
     .resetToRom = "CoreFamC::ResetToROMBeforeDL", .softReset = Soft::kChipRestart, .romReset = Rom::kNotSupported, .reEnumerationDecision = false,
     .unlock = Unlock::kNone, .writeProtectPinBit = -1,
     .customerPinTag = false, .subVersion = Sub::kHeader, .subVersionBack = 2, .signature = Sig::kFlashStart,
     .signatureNeedsIsp = false, .dumpUpdatesCommands = true, .dumpLogsAccessFail = false,
     .dumpThroughCodeMemory = false, .downloadLogsErase = true, .eraseCountsFromCode = false,
     .erasePreparesFlash = false,
     .download = Dl::kChecksum, .downloadIsp = Isp::kSwitchOn, .downloadSetsClockRegisters = false, .downloadEraseSettles = true, .sectorVariantLogs = false, .firstBlockWriteChecked = true, .firstBlockCheck = Check::kAllBytes, .downloadRestart = Restart::kChipRestart},
    {.family = Family::D, .name = "CoreFamD", .getFlashType = "CoreFamD::Get_FlashType",
     .flashIdMethod = Id::kSpiMaster,
     .resetToRom = "CoreFamD::ResetToROMBeforeDL", .softReset = Soft::kByIcIdentifier, .romReset = Rom::kBankSwitch, .reEnumerationDecision = true,
     .unlock = Unlock::kSpiMaster, .writeProtectPinBit = 3,
     .customerPinTag = false, .subVersion = Sub::kMemoryWindow, .subVersionBack = 0, .signature = Sig::kCodeBank,
     .signatureNeedsIsp = false, .dumpUpdatesCommands = false, .dumpLogsAccessFail = false,
     .dumpThroughCodeMemory = false, .downloadLogsErase = true, .eraseCountsFromCode = true,
     .erasePreparesFlash = false,
     .download = Dl::kCodeBank, .downloadIsp = Isp::kNone, .downloadSetsClockRegisters = false, .downloadEraseSettles = false, .sectorVariantLogs = false, .firstBlockWriteChecked = true, .firstBlockCheck = Check::kAllBytes, .downloadRestart = Restart::kSoftReset},
    {.family = Family::E, .name = "CoreFamE", .getFlashType = "CoreFamE::Get_FlashType",
     .flashIdMethod = Id::kExtensionUnit,
     .resetToRom = "CoreFamE::ResetToROMBeforeDL", .softReset = Soft::kChipRestart, .romReset = Rom::kNotSupported, .reEnumerationDecision = false,
     .unlock = Unlock::kNone, .writeProtectPinBit = 2,
     .customerPinTag = false, .subVersion = Sub::kHeader, .subVersionBack = 2, .signature = Sig::kFlashStart,
     .signatureNeedsIsp = false, .dumpUpdatesCommands = true, .dumpLogsAccessFail = false,
     .dumpThroughCodeMemory = false, .downloadLogsErase = true, .eraseCountsFromCode = false,
     .erasePreparesFlash = true,
     .download = Dl::kStandard, .downloadIsp = Isp::kSwitchOn, .downloadSetsClockRegisters = true, .downloadEraseSettles = true, .sectorVariantLogs = false, .firstBlockWriteChecked = false, .firstBlockCheck = Check::kAllBytes, .downloadRestart = Restart::kChipRestart},
    {.family = Family::F, .name = "CoreFamF", .getFlashType = "CoreFamF::Get_FlashType",
     .flashIdMethod = Id::kExtensionUnit,
     .resetToRom = "CoreFamF::ResetToROMBeforeDL", .softReset = Soft::kChipRestart, .romReset = Rom::kIspEraseRestart, .reEnumerationDecision = false,
     .unlock = Unlock::kNone, .writeProtectPinBit = 2,
     .customerPinTag = false, .subVersion = Sub::kHeader, .subVersionBack = 2, .signature = Sig::kFlashStart,
     .signatureNeedsIsp = false, .dumpUpdatesCommands = true, .dumpLogsAccessFail = true,
     .dumpThroughCodeMemory = false, .downloadLogsErase = true, .eraseCountsFromCode = false,
     .erasePreparesFlash = false,
     .download = Dl::kStandard, .downloadIsp = Isp::kSwitchOn, .downloadSetsClockRegisters = false, .downloadEraseSettles = true, .sectorVariantLogs = false, .firstBlockWriteChecked = true, .firstBlockCheck = Check::kSkipByte2, .downloadRestart = Restart::kChipRestart},
    {.family = Family::G, .name = "CoreFamG", .getFlashType = "CoreFamG::Get_FlashType",
     .flashIdMethod = Id::kExtensionUnit,
     .resetToRom = "CoreFamG::ResetToROMBeforeDL", .softReset = Soft::kChipRestart, .romReset = Rom::kNotSupported, .reEnumerationDecision = false,
     .unlock = Unlock::kNone, .writeProtectPinBit = -1,
     .customerPinTag = false, .subVersion = Sub::kHeader, .subVersionBack = 2, .signature = Sig::kFlashStart,
     .signatureNeedsIsp = true, .dumpUpdatesCommands = true, .dumpLogsAccessFail = false,
     .dumpThroughCodeMemory = false, .downloadLogsErase = true, .eraseCountsFromCode = false,
     .erasePreparesFlash = true,
     .download = Dl::kStandard, .downloadIsp = Isp::kSwitchOn, .downloadSetsClockRegisters = false, .downloadEraseSettles = true, .sectorVariantLogs = false, .firstBlockWriteChecked = false, .firstBlockCheck = Check::kAllBytes, .downloadRestart = Restart::kRomLatchClearedFirst},
    {.family = Family::H, .name = "CoreFamH", .getFlashType = "CoreFamH::Get_FlashType",
     .flashIdMethod = Id::kSpiMaster,
     .resetToRom = "CoreFamH::ResetToROMBeforeDL", .softReset = Soft::kModeRestart, .romReset = Rom::kByFirstSectorType, .reEnumerationDecision = false,
     .unlock = Unlock::kSpiMaster, .writeProtectPinBit = 0,
     .customerPinTag = true, .subVersion = Sub::kCodeOffset, .subVersionBack = 0, .signature = Sig::kCodeHeader,
     .signatureNeedsIsp = false, .dumpUpdatesCommands = false, .dumpLogsAccessFail = false,
     .dumpThroughCodeMemory = false, .downloadLogsErase = true, .eraseCountsFromCode = false,
     .erasePreparesFlash = false,
     .download = Dl::kCodeSlots, .downloadIsp = Isp::kNone, .downloadSetsClockRegisters = false, .downloadEraseSettles = false, .sectorVariantLogs = false, .firstBlockWriteChecked = true, .firstBlockCheck = Check::kAllBytes, .downloadRestart = Restart::kSoftReset},
    {.family = Family::AF, .name = "CoreFamAF", .getFlashType = "CoreFamAF::Get_FlashType",
     .flashIdMethod = Id::kRegisterEngine,
     .resetToRom = "CoreFamAF::ResetToROMBeforeDL", .softReset = Soft::kIspDisable, .romReset = Rom::kNotSupported, .reEnumerationDecision = false,
     .unlock = Unlock::kRegisterEngine, .writeProtectPinBit = -1,
     .customerPinTag = false, .subVersion = Sub::kNone, .subVersionBack = 0, .signature = Sig::kFlashStart,
     .signatureNeedsIsp = false, .dumpUpdatesCommands = true, .dumpLogsAccessFail = false,
     .dumpThroughCodeMemory = true, .downloadLogsErase = true, .eraseCountsFromCode = false,
     .erasePreparesFlash = false,
     .download = Dl::kStandard, .downloadIsp = Isp::kSettleOnly, .downloadSetsClockRegisters = false, .downloadEraseSettles = true, .sectorVariantLogs = true, .firstBlockWriteChecked = true, .firstBlockCheck = Check::kNone, .downloadRestart = Restart::kSoftReset},
};

}  // namespace

// The family's integer value is the array index, with no range check, so it must be one of the
// nine positions (0 to 8). For example, a Family whose value is 7 gets the CoreFamH record, and
// with it the code-slot download, the mode-register soft reset and the SPI-master unlock. The
// reference points into the static table and stays valid for the whole program.
const FamilyTraits& TraitsOf(Family family) { return kTraits[static_cast<int>(family)]; }

}  // namespace zarvex
