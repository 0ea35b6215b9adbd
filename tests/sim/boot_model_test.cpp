// What a chip runs after a restart, the identity it then reports, and how restarts and mode
// writes meet the bus: which leave it (within the modelled windows) and come back as a new
// device object on the same port, which switch in place.
#include <openssl/sha.h>

#include <functional>

#include "platform/devtree.h"
#include "platform/os/clock.h"
#include "platform/usbhub.h"
#include "sim/boot_model.h"
#include "support/bench_fixture.h"

namespace zarvex::test {
namespace {

using sim::RunState;
using Bytes = std::vector<uint8_t>;

// Copies the listed bytes in order starting at `at`, advancing one byte each time; it does no
// bounds check, so callers keep every offset inside the 0x10000-byte image.
void Put(Bytes& f, uint32_t at, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) f[at++] = b;
}
// Stores `v` most significant byte first, so 0x3000 becomes 00 00 30 00 and 0x400 becomes 00 00 04
// 00.
void PutBe32(Bytes& f, uint32_t at, uint32_t v) {
  Put(f, at, {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
}

// A 5310 flash: prefix with one slot at 0x3000 holding code of `length` bytes; the slot's hash
// is the code's own unless `spoilHash`.
Bytes Prefixed5310(bool spoilHash) {
  // The 0xFF fill is the erased state, so any byte the builder leaves alone reads as blank flash.
  Bytes f(0x10000, 0xFF);
  Put(f, 0, {0x95, 0x28});
  f[6] = 1;     // one slot
  f[7] = 0;     // current: slot 0
  // The slot table starts at offset 12, and slot 0 keeps its code address 4 bytes in.
  // BootFromFlash reports this address as codeAddress, which the last check of
  // EachFamilyOverItsFlashStates compares with 0x3000.
  PutBe32(f, 12 + 4, 0x3000);
  Put(f, 0x3100, {0x95, 0x27});
  // The code length sits 0x12C bytes into the code, so it lies inside the 0x3000..0x33FF range
  // that is hashed below.
  PutBe32(f, 0x3000 + 0x12C, 0x400);
  // Hashing must come after the marker and length writes because both lie inside the hashed range.
  // The 32-byte digest lands in the slot entry at 12 + 12.
  SHA256(f.data() + 0x3000, 0x400, f.data() + 12 + 12);
  // Flipping one bit of the stored digest is enough to make it mismatch, which the table expects
  // to give ExtCode rather than Rom.
  if (spoilHash) f[12 + 12] ^= 1;
  return f;
}

// Builds an erased image with only the first two bytes set; most table rows decide the boot state
// from these two bytes alone.
Bytes Header(uint8_t b0, uint8_t b1) {
  Bytes f(0x10000, 0xFF);
  Put(f, 0, {b0, b1});
  return f;
}

// Each row names a family letter, a flash builder and the ROM latch, boots the image and compares
// the resulting state. A failure prints the row and the state actually reached.
TEST(BootRule, EachFamilyOverItsFlashStates) {
  struct Case {
    const char* what;
    char family;
    std::function<Bytes()> flash;
    bool romLatch;
    RunState expected;
  };
  // The bytes at 0x100 start like a USB device descriptor (length 0x12, type 1, vendor 0x3C71
  // little-endian). The three bytes at 0x2000 decide the row: 'ZEP' boots Firmware and 0xFB 0xF5
  // 0xFE stops at BootLoader.
  auto withBootLoader = [](bool app) {
    Bytes f(0x10000, 0xFF);
    Put(f, 0x100, {0x12, 0x01, 0x00, 0x02, 0xEF, 0x02, 0x01, 0x40, 0x71, 0x3C, 0x05, 0x53, 0xF0, 0xBE});
    if (app) Put(f, 0x2000, {'Z', 'E', 'P'});
    else Put(f, 0x2000, {0xFB, 0xF5, 0xFE});
    return f;
  };
  // The 'CY' block at 0x7000 and the 0x80 0x00 written 0x66 bytes in are the same in both
  // variants. Only the 'DZ' at 0x8100 decides between Firmware and Rom.
  auto bank = [](bool signature) {
    Bytes f(0x10000, 0xFF);
    Put(f, 0x7000, {'C', 'Y'});
    Put(f, 0x7064 + 2, {0x80, 0x00});
    if (signature) Put(f, 0x8100, {'D', 'Z'});
    return f;
  };
  // The two 'p' rows use the same 0x89 0x26 header, so only romLatch separates Rom from Firmware.
  // The half-written row writes byte 0x40 but leaves the signature blank, and still boots Rom.
  const Case cases[] = {
      {"header: valid", 'k', [] { return Header(0x89, 0x16); }, false, RunState::Firmware},
      {"header: blank", 'k', [] { return Header(0xFF, 0xFF); }, false, RunState::Rom},
      {"header: signature cleared", 'm', [] { return Header(0x00, 0x00); }, false, RunState::Rom},
      {"header: half-written (first block last)", 'o', [] { auto f = Header(0xFF, 0xFF); f[0x40] = 0x12; return f; }, false, RunState::Rom},
      {"header: ROM latch", 'p', [] { return Header(0x89, 0x26); }, true, RunState::Rom},
      {"header: latch clear", 'p', [] { return Header(0x89, 0x26); }, false, RunState::Firmware},
      {"oldest: code", 'f', [] { return Header(0x02, 0x40); }, false, RunState::Firmware},
      {"oldest: cleared", 'h', [] { return Header(0x00, 0x00); }, false, RunState::Rom},
      {"5307: bank through the prefix", 'n', [&] { return bank(true); }, false, RunState::Firmware},
      {"5307: bank without its signature", 'n', [&] { return bank(false); }, false, RunState::Rom},
      {"5307: code at 0", 'n', [] { auto f = Header(0x02, 0x00); Put(f, 0x100, {'D', 'Z'}); return f; }, false, RunState::Firmware},
      {"5310: valid slot", 'q', [] { return Prefixed5310(false); }, false, RunState::Firmware},
      {"5310: slot hash does not match", 'q', [] { return Prefixed5310(true); }, false, RunState::ExtCode},
      {"5310: code only", 'q', [] { auto f = Header(0x00, 0x00); Put(f, 0x100, {0x95, 0x27}); return f; }, false, RunState::Firmware},
      {"5310: blank", 'q', [] { return Header(0xFF, 0xFF); }, false, RunState::Rom},
      {"5305: boot loader and application", 'l', [&] { return withBootLoader(true); }, false, RunState::Firmware},
      {"5305: boot loader, application invalid", 'l', [&] { return withBootLoader(false); }, false, RunState::BootLoader},
      {"5305: blank", 'l', [] { return Header(0xFF, 0xFF); }, false, RunState::Rom},
  };
  // Each row calls its builder afresh, so rows never share an image.
  for (const Case& c : cases) {
    const sim::BootResult r = sim::BootFromFlash(c.family, c.flash(), c.romLatch);
    EXPECT_EQ(r.state, c.expected) << c.what << ": " << sim::RunStateName(r.state);
  }
  // Beyond the state, the 5307 bank case must report both upperBank and viaPrefix. The 5310 slot
  // case must report the code address read from slot 0.
  const sim::BootResult b = sim::BootFromFlash('n', bank(true), false);
  EXPECT_TRUE(b.upperBank && b.viaPrefix);
  EXPECT_EQ(sim::BootFromFlash('q', Prefixed5310(false), false).codeAddress, 0x3000u);
}

TEST(BootRule, FirmwareStartsTheInstructionSetItsImageNames) {
  struct Case {
    char family;
    uint32_t at;
    uint8_t code;
    uint8_t expectedClass;
  };
  // Each row gives the family, the offset of the byte FirmwareCommandClass reads, the byte written
  // there, and the class it expects. A byte with no meaning, such as 0xFF on 'k', gives class 0,
  // and 'q' gives 0 even for code 2.
  const Case cases[] = {
      {'k', 2, 2, 2},  {'m', 2, 4, 0},       {'j', 2, 0x46, 0},  {'f', 0xC006, 4, 2}, {'h', 0x501F, 7, 6},
      {'i', 0x6010, 5, 2}, {'i', 0x6010, 1, 0}, {'k', 2, 0xFF, 0}, {'q', 2, 2, 0},
  };
  for (const Case& c : cases) {
    // Every row starts from the same valid header and overwrites only the byte under test.
    Bytes f = Header(0x89, 0x16);
    f[c.at] = c.code;
    EXPECT_EQ(sim::FirmwareCommandClass(c.family, f), c.expectedClass) << c.family << " code " << int(c.code);
  }
}

// A 5304 image whose descriptor record says vendor 0x1D6B, product 0x0104, release 0x0207,
// whose manufacturer string (index 1) is "Acme" and whose flash-class byte names class 2.
Bytes HeaderImageWithIdentity() {
  Bytes f = Header(0x89, 0x16);
  // Byte 2 is the flash-class byte (2 here), which decides the instruction set the camera starts
  // with in the bench test.
  f[2] = 2;
  // Three big-endian pointers chain the layout. Bytes 4..5 point to the table at h = 0x40, h +
  // 0x16 points to t = 0x100, and the descriptor sits 2 bytes past t.
  const uint32_t h = 0x40, t = 0x100, record = 0x200;
  Put(f, 4, {0x00, static_cast<uint8_t>(h)});
  Put(f, h + 0x16, {static_cast<uint8_t>(t >> 8), static_cast<uint8_t>(t)});
  // Vendor, product and release are stored little-endian at descriptor offsets 8..13, for example
  // 0x6B 0x1D gives 0x1D6B.
  Put(f, t + 2, {0x12, 0x01, 0x00, 0x02, 0xEF, 0x02, 0x01, 0x40, 0x6B, 0x1D, 0x04, 0x01, 0x07, 0x02, 1, 0, 0, 1});
  // The entry for string index 1 sits at h + 2 * 17 = 0x62 and points to the record at 0x200.
  Put(f, h + 2 * (1 + 16), {static_cast<uint8_t>(record >> 8), static_cast<uint8_t>(record)});
  // The record holds a big-endian 10, then 0x0003, then "Acme" as UTF-16LE. The 10 equals the 2
  // bytes of 0x0003 plus the 8 text bytes.
  Put(f, record, {0x00, 10, 0x00, 0x03, 'A', 0, 'c', 0, 'm', 0, 'e', 0});
  return f;
}

class BootBenchTest : public BenchTest {
 public:
  void Sleep(uint32_t ms) { platform::Sleep(ms); }
  // Cross-checks three views of the bus: capture inputs, imaging-class devices and port 1 of the
  // root hub. Their counts must agree, and exactly one input must be listed when the port is
  // connected. The result is whether any input is listed.
  bool Listed() {
    std::vector<std::shared_ptr<platform::VideoInputMoniker>> inputs;
    platform::GetServices().capture->EnumerateVideoInputs(&inputs);
    std::vector<platform::DevInst> devices;
    platform::GetServices().devices->GetClassDevices(platform::kImagingDeviceClass, &devices);
    const bool onPort = PortDescriptor().has_value();
    EXPECT_EQ(inputs.size(), devices.size());
    EXPECT_EQ(inputs.size() == 1, onPort);
    return !inputs.empty();
  }
  // The device descriptor on port 1 of the first root hub, as the hub driver reports it.
  std::optional<platform::UsbDeviceDescriptor> PortDescriptor() {
    uint32_t error = 0;
    // Opens the first host controller only to learn its root hub name, then opens that hub. Asking
    // port 1 for its connection information must succeed even when the port is empty.
    auto hcd = platform::GetServices().usb->Open("\\\\.\\HCD0", &error);
    std::string root;
    hcd->GetRootHubName(&root);
    auto hub = platform::GetServices().usb->Open("\\\\.\\" + root, &error);
    platform::UsbConnectionInfo info;
    EXPECT_EQ(hub->GetConnectionInformation(1, &info), 0u);
    if (!info.connected) return std::nullopt;
    return info.descriptor;
  }
  void WriteRegister(uint16_t address, uint8_t value, hr::Status expected = 0) {
    // A failure prints the register address in hex.
    EXPECT_EQ(Xu().WriteRegister(address, value), expected) << std::hex << address;
  }
  void ChipReset(hr::Status expected = 0) {
    // Clears 0x2034 first, then loads 0x2030..0x2033 before the final 0x2034 <- 1. The "alone
    // restarts nothing" row shows the preceding writes are needed.
    for (auto [a, v] : {std::pair<uint16_t, uint8_t>{0x2034, 0}, {0x2030, 0xFF}, {0x2031, 0}, {0x2032, 0}, {0x2033, 2}})
      WriteRegister(a, v);
    // `expected` applies only to this last write, for example kDeviceGone when the camera drops
    // off before answering it.
    WriteRegister(0x2034, 1, expected);
  }
  // Leaves within 20..100 ms and is absent for at least 900 ms, back within 1.6 s.
  void ExpectReEnumeration() {
    const std::string before = Bench().Place(0).devicePath;
    const std::string hubBefore = Bench().Hubs()[Bench().Place(0).hub].instanceId;
    // The sleeps add up to checkpoints at 19 ms (still listed), 101 ms (gone), 1000 ms (still
    // gone) and 1600 ms (back).
    Sleep(19);
    EXPECT_TRUE(Listed()) << "left too early";
    Sleep(82);
    EXPECT_FALSE(Listed()) << "still there after 100 ms";
    Sleep(899);
    EXPECT_FALSE(Listed()) << "back too early";
    Sleep(600);
    ASSERT_TRUE(Listed()) << "not back after 1.6 s";
    // A changed device path shows a new device object. The "&1&" in the instance id, port 1 and
    // the unchanged hub instance show it came back on the same port.
    EXPECT_NE(Bench().Place(0).devicePath, before);
    EXPECT_NE(Bench().Place(0).instanceId.find("&1&"), std::string::npos) << Bench().Place(0).instanceId;
    EXPECT_EQ(Bench().Place(0).port, 1u);
    EXPECT_EQ(Bench().Hubs()[Bench().Place(0).hub].instanceId, hubBefore);
  }
  void ExpectStaysAttached() {
    // An unchanged generation after 2 s means the camera neither left nor came back within the
    // window.
    const uint32_t generation = Bench().Generation(0);
    Sleep(2000);
    EXPECT_TRUE(Listed());
    EXPECT_EQ(Bench().Generation(0), generation);
  }
  RunState Running() {
    return WithCamera([](sim::SimCamera& c) { return c.Running().state; });
  }
};

TEST_F(BootBenchTest, AfterARestartTheCameraReportsTheIdentityOfTheImageInItsFlash) {
  OpenBench(OneCameraBench(CameraJson("5304", 17, R"(, "vid": "0x1BCF", "pid": "0x2C99")")));
  // Rules for the table below and OpenBench: before any image is flashed, the port shows the vid
  // from the bench entry.
  EXPECT_EQ(PortDescriptor()->idVendor, 0x1BCF);  // nothing bootable yet: the entry's identity
  SetFlash(0, HeaderImageWithIdentity());
  // The new flash takes effect only at the restart, so the identity is read again only after
  // re-enumeration.
  ChipReset();
  ExpectReEnumeration();
  const auto d = PortDescriptor();
  EXPECT_EQ(d->idVendor, 0x1D6B);
  EXPECT_EQ(d->idProduct, 0x0104);
  EXPECT_EQ(d->bcdDevice, 0x0207);
  EXPECT_EQ(Bench().Config(0).manufacturer, "Acme");
  // Checks that the path begins with the lowercase vid/pid prefix, since rfind at position 0 can
  // match only there.
  EXPECT_EQ(Bench().Place(0).devicePath.rfind("\\\\?\\usb#vid_1d6b&pid_0104&mi_00#", 0), 0u) << Bench().Place(0).devicePath;
  // Its flash-class byte (2: class 2) chose the instruction set it started with.
  EXPECT_EQ(WithCamera([](sim::SimCamera& c) { return c.Controller().Table()[5]; }), 0xD7);
}

TEST_F(BootBenchTest, AnErasedCameraRestartsIntoItsRomIdentity) {
  OpenBench(OneCameraBench(CameraJson("5310", 17, R"(, "product": "Line Cam")")));
  // Writing 0xA5 to 0x20D8 restarts a 5310. With nothing bootable in its flash, it returns with
  // the ROM identity, not the product named in the bench entry.
  WriteRegister(0x20D8, 0xA5);
  ExpectReEnumeration();
  const auto d = PortDescriptor();
  EXPECT_EQ(d->idVendor, 0x3C71);
  EXPECT_EQ(d->idProduct, 0x0B19);
  EXPECT_EQ(d->bcdDevice, 0x0100);
  EXPECT_EQ(d->iProduct, 0);  // the ROM has no strings
  EXPECT_EQ(Running(), RunState::Rom);
}

TEST_F(BootBenchTest, ModeWritesLeaveTheBusOrSwitchInPlace) {
  struct Case {
    const char* what;
    std::string camera;
    std::function<void(BootBenchTest&)> act;
    bool leaves;
    RunState after;
  };
  // Flashes a code-only 5310 image (cleared header, marker at 0x100), which boots Firmware.
  // Reconnect makes it boot that image before the mode write.
  auto code5310 = [](BootBenchTest& t) {
    Bytes f = Header(0x00, 0x00);
    Put(f, 0x100, {0x95, 0x27});
    t.SetFlash(0, f);
    t.Bench().Reconnect(0);
  };
  // Flashes a valid 5304 header and reconnects, so the camera runs firmware before the row acts.
  auto header = [](BootBenchTest& t) {
    t.SetFlash(0, Header(0x89, 0x16));
    t.Bench().Reconnect(0);
  };
  using T = BootBenchTest;
  // On 5310 't', a 0x20D8 write counts only after 0x6001 has armed it, while 'u' needs no arming.
  // 5307 results depend on 0x20DC/0x20DD and on the IC id in 0x20FF. The 5307 preset's id is odd
  // (0x0F), 5307-10 is even (0x10), and 0x0E is even yet still ignored.
  const Case cases[] = {
      {"5310 't': 0x5A without 0x6001 is ignored", CameraJson("5310"),
       [&](T& t) { code5310(t); t.WriteRegister(0x20D8, 0x5A); }, false, RunState::Firmware},
      {"5310 't': armed 0x5A runs the ROM in place", CameraJson("5310"),
       [&](T& t) { code5310(t); t.WriteRegister(0x6001, 1); t.WriteRegister(0x20D8, 0x5A); }, false, RunState::Rom},
      {"5310 't': armed 0x78 frees the flash in place", CameraJson("5310"),
       [&](T& t) { code5310(t); t.WriteRegister(0x6001, 1); t.WriteRegister(0x20D8, 0x78); }, false, RunState::Update},
      {"5310 'u': needs no arming", CameraJson("5310-u"),
       [&](T& t) { code5310(t); t.WriteRegister(0x20D8, 0x5A); }, false, RunState::Rom},
      {"5310: 0xA5 restarts", CameraJson("5310"),
       [&](T& t) { code5310(t); t.WriteRegister(0x20D8, 0xA5); }, true, RunState::Firmware},
      {"5307: 0x5A in place where 0x20DC says so", CameraJson("5307", 17, R"(, "registers": {"0x20DC": 1, "0x20DD": 2})"),
       [](T& t) { t.WriteRegister(0x20D8, 0x5A); }, false, RunState::Rom},
      {"5307: class C2 always re-enumerates", CameraJson("5307", 17, R"(, "registers": {"0x20DC": 1, "0x20DD": 3})"),
       [](T& t) { t.WriteRegister(0x20D8, 0x5A); }, true, RunState::Rom},
      {"5307: 0x20DA <- 0x78 re-enumerates without 0x20DC", CameraJson("5307"),
       [](T& t) { t.WriteRegister(0x20DA, 0x78); }, true, RunState::Update},
      {"5307 with an odd IC id ignores 0xA5", CameraJson("5307"),
       [](T& t) { t.WriteRegister(0x20D8, 0xA5); }, false, RunState::Rom},
      {"5307 with IC id 0x0E ignores 0xA5", CameraJson("5307", 17, R"(, "registers": {"0x20FF": 14})"),
       [](T& t) { t.WriteRegister(0x20D8, 0xA5); }, false, RunState::Rom},
      {"5307 with an even IC id restarts on 0xA5", CameraJson("5307-10"),
       [](T& t) { t.WriteRegister(0x20D8, 0xA5); }, true, RunState::Rom},
      {"chip reset into firmware re-enumerates", CameraJson("5304"),
       [&](T& t) { header(t); t.ChipReset(); }, true, RunState::Firmware},
      {"chip reset into the ROM stays attached", CameraJson("5306"),
       [](T& t) { t.ChipReset(); }, false, RunState::Rom},
      {"chip reset into the ROM, option: re-enumerates", CameraJson("5306", 17, R"(, "boot": {"romRestart": "re-enumerates"})"),
       [](T& t) { t.ChipReset(); }, true, RunState::Rom},
      {"0x2034 <- 1 alone restarts nothing", CameraJson("5304"),
       [&](T& t) { header(t); t.WriteRegister(0x2034, 1); }, false, RunState::Firmware},
      {"5309: 0x2C0A latches the ROM for the next reset", CameraJson("5309"),
       [&](T& t) { header(t); t.WriteRegister(0x2C0A, 1); t.ChipReset(); }, false, RunState::Rom},
      {"5305: ISP enable stays attached", CameraJson("5305"),
       [](T& t) { EXPECT_EQ(t.Xu().Set(9, {1}), 0); }, false, RunState::Rom},
      {"5305: ISP enable, option: re-enumerates", CameraJson("5305", 17, R"(, "boot": {"afIspEnable": "re-enumerates"})"),
       [](T& t) { EXPECT_EQ(t.Xu().Set(9, {1}), 0); }, true, RunState::Rom},
      {"5305: ISP disable restarts", CameraJson("5305"),
       [](T& t) { EXPECT_EQ(t.Xu().Set(9, {0}), 0); }, true, RunState::Rom},
  };
  for (const Case& c : cases) {
    // Each failure is labelled with the row's description.
    SCOPED_TRACE(c.what);
    // Each row opens a fresh bench, so no register, flash or run state carries over between rows.
    OpenBench(OneCameraBench(c.camera));
    c.act(*this);
    // Leaving rows must pass the full timing window, and staying rows must keep their device
    // generation for 2 s.
    if (c.leaves) ExpectReEnumeration();
    else ExpectStaysAttached();
    EXPECT_EQ(Running(), c.after) << sim::RunStateName(Running());
  }
}

TEST_F(BootBenchTest, UpdateModeKeepsTheBankBitsAndAnswersAStatus) {
  Bytes f(0x10000, 0xFF);
  // Same bank layout as bank(true) in the boot-rule table, plus 0x05 at 0x6003.
  Put(f, 0x7000, {'C', 'Y'});
  Put(f, 0x7064 + 2, {0x80, 0x00});
  Put(f, 0x8100, {'D', 'Z'});
  Put(f, 0x6003, {0x05});
  OpenBench(OneCameraBench(CameraJson("5307", 17, R"(, "registers": {"0x20DC": 1})")));
  SetFlash(0, f);
  Bench().Reconnect(0);
  // 0x20D9 reads 0x85 after a plain reconnect, and bit 0 of 0x20DA is already set.
  EXPECT_EQ(Xu().ReadRegister(0x20D9), 0x85);
  EXPECT_EQ(Xu().ReadRegister(0x20DA) & 1, 1);
  // On this camera, 0x20DA <- 0x78 leaves 0x20D9 as it was and 0x20DA reading exactly 0x01.
  WriteRegister(0x20DA, 0x78);
  EXPECT_EQ(Xu().ReadRegister(0x20D9), 0x85);
  EXPECT_EQ(Xu().ReadRegister(0x20DA), 0x01);
  // With 0x20DC set, 0x5A switches the mode in place. Bit 7 of 0x20D9 and bit 0 of 0x20DA read
  // clear afterwards.
  WriteRegister(0x20D8, 0x5A);
  EXPECT_EQ(Xu().ReadRegister(0x20D9) & 0x80, 0);
  EXPECT_EQ(Xu().ReadRegister(0x20DA) & 1, 0);
}

TEST_F(BootBenchTest, DropBeforeAcknowledgeAnswersDeviceGoneAndComesBack) {
  OpenBench(OneCameraBench(CameraJson("5304", 17, R"(, "boot": {"dropBeforeResetAck": true})")));
  // With dropBeforeResetAck, the final reset write answers kDeviceGone. The camera is unlisted at
  // once and listed again by 1600 ms, the end of the re-enumeration window.
  ChipReset(hr::kDeviceGone);
  EXPECT_FALSE(Listed());
  Sleep(1600);
  EXPECT_TRUE(Listed());
}

}  // namespace
}  // namespace zarvex::test
