// A camera's custom data: the 4 KB sector of its flash that holds the USB identity, the
// string table and the module serial number (SN). Where it lies depends on the family: the
// code-bank and prefixed families find it from their code offset, the others at header word 0.
// The camera's reads here feed the same layout code the images use.
#pragma once
#include <cstdint>
#include <span>

#include "camera/flash/code_bank.h"
#include "camera/flash/core_families.h"
#include "camera/flash/my_core_ext_base.h"

namespace zarvex {

inline constexpr uint32_t kCustomDataSize = 0x1000;

// Where the code runs from in the camera's flash (the code-bank family's is the flash layer's,
// camera/flash/code_bank.h, which its sector engine needs too).
Status GetDeviceCodeOffset_FamH(MyCoreExtBase& engine, uint32_t* offset);

// The custom sector's flash address; 0x80004001 (address 0) when the camera has none.
Status GetDeviceCustomSector_FamH(MyCoreExtBase& engine, uint32_t* address);

// Reads the camera's custom data into out (4096 bytes, or, with placeAtAddress, at the
// sector's own flash address in out, which must reach it) and reports its address. The
// header families read with flash type 0, as their header readers do; a camera without a
// header has no custom data (0x80004001).
Status GetDeviceCustomData(MyCoreExtBase& engine, uint8_t flashType, std::span<uint8_t> out, uint32_t* address,
                           bool placeAtAddress);

// Writes 4096 bytes of custom data back to the address GetDeviceCustomData reported. The header
// families write the sector with the sector engine (0x80004001 on a code-bank camera, and for an
// address that is not a sector's start nothing is written: 0x80004005); the code-bank and
// prefixed families unlock the flash, erase the sector and write it block by block, then
// restart the chip and give it 500 ms. Nothing is read back.
Status SetDeviceCustomData(MyCoreExtBaseCustom& engine, uint8_t flashType, std::span<const uint8_t> data,
                           uint32_t address);

}  // namespace zarvex
