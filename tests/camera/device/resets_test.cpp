// The camera's restarts on the bench: the family soft resets and resets to ROM, the reopen by
// hub and port after the chip left the bus, the code-bank chips' decision whether to re-find
// the camera, and the handle left closed when it never comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/camera_bench_fixture.h"

namespace zarvex {
namespace {

using sim::RunState;
using test::Writes;

// Bench fixture holding the opened camera in cam_ and recording register writes, sleeps, requests
// and the log.
class ResetTest : public test::CameraBenchTest {};

// Bench entry for one camera of the given chip; extra is appended after the chip's fields, as the
// JSON fragments below show.
std::string Camera(const std::string& chip, const std::string& extra = "") { return test::CameraJson(chip, 17, extra); }

// A 5307 flash running the bank at 0x8000, chosen through the prefix.
std::vector<uint8_t> UpperBank() {
  // Every byte not set below stays erased at 0xFF.
  std::vector<uint8_t> f(0x10000, 0xFF);
  f[0x7000] = 'C', f[0x7001] = 'Y';
  f[0x7066] = 0x80, f[0x7067] = 0x00;
  f[0x8100] = 'D', f[0x8101] = 'Z';
  return f;
}

TEST_F(ResetTest, AResetThatLeavesTheBusFindsTheCameraAgainOnItsPort) {
  // With 0x20DD set to 3 the chip takes the path logged as C2, which always finds the camera
  // again.
  Open(Camera("5307", R"(, "registers": {"0x20DD": 3})"));
  const DeviceLocation before = Location();
  EXPECT_EQ(cam_->ResetToROMBeforeDL(), 0);
  ASSERT_NE(cam_->hand, nullptr);
  const DeviceLocation after = Location();
  // The re-found camera has a new instance and path but the same hub, port and interface, which is
  // how it was located.
  EXPECT_STRNE(after.deviceId, before.deviceId);
  EXPECT_STRNE(after.devicePath, before.devicePath);
  EXPECT_STREQ(after.hubId, before.hubId);
  EXPECT_EQ(after.port, before.port);
  EXPECT_EQ(after.MI, before.MI);
  char code = 0;
  EXPECT_EQ(cam_->Get_ASICType(&code), 0);
  EXPECT_EQ(code, 'n');
  EXPECT_EQ(Running(), RunState::Rom);
  EXPECT_TRUE(log_.Logged("RE-ENUM.\r\n"));
}

TEST_F(ResetTest, WhileAwayTheCameraIsNotListed) {
  Open(Camera("5310"));
  EXPECT_EQ(cam_->Reset(), 0);  // 0x20D8 <- 0xA5
  int count = -1;
  auto counted = [&] {
    // Clearing the list makes each count enumerate afresh instead of reusing the previous result.
    ClearCameraFinderList();
    m_cam_finder::Howmany_Vantrel_Camera(&count);
    return count;
  };
  // After the soft reset the camera is absent 200 ms in and listed again 1.7 s in.
  platform::Sleep(200);
  EXPECT_EQ(counted(), 0);
  platform::Sleep(1500);
  EXPECT_EQ(counted(), 1);
}

TEST_F(ResetTest, TenFailedReopensLeaveTheHandleClosed) {
  // On this bench re-enumeration takes 10 s, longer than all the reopen attempts together, so none
  // of them finds the camera.
  OpenBench(R"({"timing": {"reEnumerateMicros": 10000000}, "hostControllers": [{"ports": 4, "attached": [{"port": 1,
               "camera": )" + Camera("5307", R"(, "registers": {"0x20DD": 3})") + "}]}]}");
  ClearCameraFinderList();
  cam_ = std::make_unique<zarvex::camera>();
  ASSERT_EQ(cam_->VantrelCam_Init_IC('e', 0), 0);
  log_.Restart();
  const uint64_t slept = Slept();
  EXPECT_EQ(cam_->ResetToROMBeforeDL(), status::kNoVideoInputs);  // the last open: nothing to list
  EXPECT_EQ(cam_->hand, nullptr);
  // The sleeps add up to 2000 + 10 × 500 = 7000 ms.
  EXPECT_EQ(Slept() - slept, 2000u + 10 * 500u);  // settle, then ten opens each followed by a pause
  uint8_t value = 0;
  // With the handle gone, register calls answer kPointer instead of reaching the chip.
  EXPECT_EQ(cam_->GetRegister(0x20FF, &value), hr::kPointer);
  EXPECT_EQ(cam_->Reset(), hr::kPointer);
}

// A code-bank chip that does not run its flash code is stopped in its boot ROM for the dump,
// restarted and found again on its port, also when the dump failed.
TEST_F(ResetTest, CodeBankDumpStopsTheChipAndFindsItAgain) {
  struct Case {
    const char* what;
    const char* faults;
    Status result;
  } cases[] = {
      {"dump", "", status::kOk},
      {"failed dump", R"(, "faults": [{"selector": 15, "direction": "get", "nth": 5, "status": "0x80004005"}])",
       hr::Value(0x80004005)},
  };
  // In the failing case the fifth get on selector 15 fails, and the dump returns that status.
  for (const Case& c : cases) {
    Open(Camera("5307", std::string(R"(, "registers": {"0x20DD": 3})") + c.faults));
    std::vector<uint8_t> flash(0x10000);
    // The pattern varies with the offset, so a byte read from the wrong place shows up in the
    // comparison.
    for (size_t i = 0; i < flash.size(); ++i) flash[i] = static_cast<uint8_t>(i * 7 + 3);
    flash[0x100] = flash[0x101] = 0;  // no signature: the chip does not run this flash
    SetFlash(0, flash);
    const DeviceLocation before = Location();
    ClearRequests();
    std::vector<uint8_t> out(0x10000, 0);
    EXPECT_EQ(cam_->Upload_FW(out.data(), 17, 0x1000, nullptr), c.result) << c.what;  // still 64 KiB
    if (c.result == status::kOk) {
      EXPECT_TRUE(out == flash) << c.what;
    }
    const Writes writes = RegisterWrites();
    // The restart write 0x20D8 <- 0x5A happens in both cases.
    EXPECT_NE(std::find(writes.begin(), writes.end(), std::make_pair<uint16_t, uint8_t>(0x20D8, 0x5A)), writes.end())
        << c.what;
    ASSERT_NE(cam_->hand, nullptr) << c.what;
    const DeviceLocation after = Location();
    EXPECT_STREQ(after.hubId, before.hubId) << c.what;
    EXPECT_EQ(after.port, before.port) << c.what;
    // Each case opens its own bench, so this one is closed before the next.
    CloseBench();
  }
}

TEST_F(ResetTest, CodeBankChipsDecideWhetherToFindTheCameraAgain) {
  struct Case {
    const char* what;
    std::string camera;
    const char* settings;
    bool shiftCtrl;
    std::vector<std::string> lines;
    bool reFound;
    uint64_t slept;
    Status result;
    RunState after;
  };
  // The chip drops off before it acknowledges the reset; with NoReEnum set this gives kDeviceGone.
  const std::string drop = R"(, "boot": {"dropBeforeResetAck": true})";
  // 0x20DD values 3, 2, 1 and absent lead to the lines C2 to C5. C2 is found again even with
  // 0x20DC = 1, while C3 and C5 with 0x20DC = 1 stay. Finding the camera again sleeps 2000 ms and
  // staying sleeps 1000 ms.
  const Case cases[] = {
      {"C2 is found again whatever 0x20DC says", Camera("5307", R"(, "registers": {"0x20DD": 3, "0x20DC": 1})"), "", false,
       {"<=C2\r\n", "RE-ENUM.\r\n"}, true, 2000, 0, RunState::Rom},
      {"C3 with 0x20DC = 1 stays", Camera("5307", R"(, "registers": {"0x20DD": 2, "0x20DC": 1})"), "", false,
       {"C3.\r\n", "SKIP RE-ENUM.\r\n"}, false, 1000, 0, RunState::Rom},
      {"C4 without 0x20DC is found again", Camera("5307", R"(, "registers": {"0x20DD": 1})"), "", false,
       {"C4.\r\n", "RE-ENUM.\r\n"}, true, 2000, 0, RunState::Rom},
      {"C5 with 0x20DC = 1 stays", Camera("5307", R"(, "registers": {"0x20DC": 1})"), "", false,
       {"C5.\r\n", "SKIP RE-ENUM.\r\n"}, false, 1000, 0, RunState::Rom},
      {"NoReEnum waits even after the chip dropped off", Camera("5307", R"(, "registers": {"0x20DD": 3})" + drop),
       "[DEBUG]\r\nNoReEnum=1\r\n", false, {"NO RE-ENUM.\r\n"}, false, 1000, hr::kDeviceGone, RunState::Rom},
      {"upper bank: 0x20DA <- 0x78 keeps the bank", Camera("5307", R"(, "registers": {"0x20DC": 1})"), "", false,
       {"C5.\r\n", "SKIP RE-ENUM.\r\n"}, false, 1000, 0, RunState::Update},
      {"upper bank with Shift+Ctrl: 0x5A", Camera("5307", R"(, "registers": {"0x20DC": 1})"), "", true,
       {"C5.\r\n", "SKIP RE-ENUM.\r\n"}, false, 1000, 0, RunState::Rom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings(c.settings);
    // Gives this case's Shift+Ctrl state; in the upper-bank cases it picks 0x5A over 0x78.
    platform::SetKeyStateProvider([&] { return c.shiftCtrl; });
    OpenBench(test::OneCameraBench(c.camera));
    // The upper-bank cases put UpperBank's image in flash and reconnect, so the chip runs that
    // bank before the reset.
    if (std::string(c.what).rfind("upper bank", 0) == 0) {
      SetFlash(0, UpperBank());
      Bench().Reconnect(0);
    }
    ClearCameraFinderList();
    cam_ = std::make_unique<zarvex::camera>();
    ASSERT_EQ(cam_->VantrelCam_Init_IC('e', 0), 0);
    // Saved so that a changed path afterwards shows the camera was found again.
    const std::string path = Location().devicePath;
    log_.Restart();
    const uint64_t slept = Slept();
    EXPECT_EQ(cam_->ResetToROMBeforeDL(), c.result);
    for (const std::string& line : c.lines) EXPECT_TRUE(log_.Logged(line)) << line;
    EXPECT_EQ(Slept() - slept, c.slept);
    // The NoReEnum case ends in kDeviceGone, so its handle and run state are not checked.
    if (c.result == 0) {
      ASSERT_NE(cam_->hand, nullptr);
      EXPECT_EQ(Location().devicePath != path, c.reFound);
      EXPECT_EQ(Running(), c.after) << sim::RunStateName(Running());
    }
  }
}

TEST_F(ResetTest, The5310SwitchesToItsExtCodeOrItsRomByTheFirstSector) {
  struct Case {
    const char* what;
    std::function<std::vector<uint8_t>()> sector;
    bool toExt;
  };
  // The secure variant differs from plain code only by the zeros at 0x124 to 0x127.
  auto code = [](bool secure) {
    std::vector<uint8_t> f(0x1000, 0xFF);
    f[0x100] = 0x95, f[0x101] = 0x27;
    if (secure) std::fill(f.begin() + 0x124, f.begin() + 0x128, 0);
    return f;
  };
  // Byte 7 holds the current slot, and 0xFF there means no slot.
  auto prefix = [](uint8_t current) {
    std::vector<uint8_t> f(0x1000, 0xFF);
    f[0] = 0x95, f[1] = 0x28, f[6] = 1, f[7] = current;
    return f;
  };
  // Only secure code and a prefix with a slot switch with 0x78 and leave the chip in its update
  // code. Every other case, including a blank sector, writes 0x5A and ends in ROM.
  const Case cases[] = {
      {"plain code (type 0)", [&] { return code(false); }, false},
      {"secure code (type 1)", [&] { return code(true); }, true},
      {"Ext prefix only (type 2)", [&] { return prefix(0xFF); }, false},
      {"Ext prefix with a slot (type 3)", [&] { return prefix(0); }, true},
      {"blank", [] { return std::vector<uint8_t>(0x1000, 0xFF); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(Camera("5310"));  // 't': the switch needs 0x6001 armed
    SetFlash(0, c.sector());
    const uint64_t slept = Slept();
    EXPECT_EQ(cam_->ResetToROMBeforeDL(), 0);
    EXPECT_TRUE(log_.Logged(c.toExt ? "Set 0x78 to Ext.\r\n" : "Set 0x5A to Ext.\r\n"));
    EXPECT_EQ(Running(), c.toExt ? RunState::Update : RunState::Rom) << sim::RunStateName(Running());
    EXPECT_GE(Slept() - slept, 1000u);
    ASSERT_NE(cam_->hand, nullptr);
  }
}

TEST_F(ResetTest, ACameraWithoutAPortIsNotClosedForAReopenThatCannotWork) {
  // Bus address 0 leaves the camera without a port, so the reset answers kInvalidArg before
  // closing anything, and the handle still reads registers.
  Open(Camera("5304-m3", R"(, "identity": {"busAddress": 0})"));
  EXPECT_EQ(cam_->ResetToROMBeforeDL(), hr::kInvalidArg);
  ASSERT_NE(cam_->hand, nullptr);
  uint8_t ic = 0;
  EXPECT_EQ(cam_->GetRegister(0x20FF, &ic), 0);
}

TEST_F(ResetTest, A5304ResetsThroughItsVariant) {
  // Variant register 2 or more: found again, nothing written.
  Open(Camera("5304-m3"));
  EXPECT_EQ(cam_->ResetToROMBeforeDL(), 0);
  // Any register write at all fails the test.
  for (const auto& [address, value] : RegisterWrites()) ADD_FAILURE() << std::hex << address;
  EXPECT_EQ(WithCamera([](sim::SimCamera& c) { return c.RequestCount(13, sim::Direction::Set); }), 0u);
  ASSERT_NE(cam_->hand, nullptr);

  // Variant 1: ISP on, sector 0 erased, chip restart, and the same handle goes on.
  Open(Camera("5304", R"(, "registers": {"0x2051": 1})"));
  // Two non-erased bytes at flash 0 make the erase visible.
  SetFlash(0, {0x89, 0x16});
  const DeviceLocation before = Location();
  camera::kData* hand = cam_->hand.get();
  EXPECT_EQ(cam_->ResetToROMBeforeDL(), 0);
  EXPECT_EQ(cam_->hand.get(), hand);
  const std::vector<sim::RequestRecord> log = TakeRequests();
  // Index of the first set request with that selector and first payload byte, or log.size() if
  // there is none.
  auto at = [&](uint32_t selector, uint8_t first) {
    return std::find_if(log.begin(), log.end(), [&](const sim::RequestRecord& r) {
             return r.direction == sim::Direction::Set && r.selector == selector && r.payload[0] == first;
           }) - log.begin();
  };
  // ISP on must come before the selector-13 request, and that request must exist, because a
  // missing one would be indexed at log.size().
  EXPECT_LT(at(9, 1), at(13, 0));
  EXPECT_LT(at(13, 0), static_cast<long>(log.size()));
  EXPECT_EQ(Flash(0, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
  EXPECT_EQ(Running(), RunState::Rom);
  // The path is unchanged, so this variant keeps the camera rather than finding it again.
  EXPECT_STREQ(Location().devicePath, before.devicePath);
}

TEST_F(ResetTest, FamiliesWithoutAResetToRomSaySo) {
  // Each family's reset to ROM answers kNotImplemented and logs its entry under its own class
  // name.
  for (const auto& [chip, name] : std::vector<std::pair<std::string, std::string>>{
           {"5302", "CoreFamA"}, {"5303", "CoreFamC"}, {"5305", "CoreFamAF"}, {"5308", "CoreFamE"}, {"5309", "CoreFamG"}}) {
    SCOPED_TRACE(chip);
    Open(Camera(chip));
    EXPECT_EQ(cam_->ResetToROMBeforeDL(), hr::kNotImplemented);
    EXPECT_TRUE(log_.Logged("=====  IN " + name + "::ResetToROMBeforeDL \r\n"));
  }
}

TEST_F(ResetTest, SoftResetsAndTheSectorEngineResetWriteTheirChipsSequences) {
  // Register sequence shared by the 5306 and 5304 soft resets and by the sector-engine resets
  // below.
  const Writes chipReset = {{0x2034, 0}, {0x2030, 0xFF}, {0x2031, 0}, {0x2032, 0}, {0x2033, 2}, {0x2034, 1}};
  struct Case {
    std::string chip;
    bool base;  // the sector engine's reset to ROM instead of camera::Reset
    Writes writes;
    std::string extra = "";  // bench-entry fields after the chip's
  };
  const Case cases[] = {
      {"5307", false, {{0x2030, 0xE8}, {0x2031, 3}, {0x2032, 0}, {0x2033, 6}, {0x2034, 1}, {0x2000, 0x20}, {0x2000, 0}}},
      {"5307", false, {{0x2030, 0xE8}, {0x2031, 3}, {0x2032, 0}, {0x2033, 6}, {0x2034, 1}, {0x2000, 0x20}, {0x2000, 0}},
       R"(, "registers": {"0x20FF": 14})"},
      {"5307-10", false, {{0x20D8, 0xA5}}},
      {"5310", false, {{0x20D8, 0xA5}}},
      {"5306", false, chipReset},
      {"5304", false, chipReset},
      {"5309", true, [&] { Writes w = {{0x2C0A, 1}}; w.insert(w.end(), chipReset.begin(), chipReset.end()); return w; }()},
      {"5307", true, {{0x20D8, 0x5A}}},
      {"5306", true, chipReset},  // after 0xFF 0xFF at flash 0, which programs nothing
      {"5302", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip + c.extra + (c.base ? " (sector engine)" : ""));
    Open(Camera(c.chip, c.extra));
    // base picks the sector engine's reset on the handle's core instead of camera::Reset.
    EXPECT_EQ(c.base ? cam_->hand->Core().ResetToROMBeforeDL() : cam_->Reset(), 0);
    EXPECT_EQ(RegisterWrites(), c.writes);
  }
  // The 5305 reset writes no register but sends exactly one selector-9 set request.
  Open(Camera("5305"));
  EXPECT_EQ(cam_->Reset(), 0);
  EXPECT_EQ(WithCamera([](sim::SimCamera& c) { return c.RequestCount(9, sim::Direction::Set); }), 1u);
}

// The sector engine's reset ends on a failed identifier read: the 5309 is not latched into
// its ROM on a guess.
TEST_F(ResetTest, TheSectorEngineResetEndsOnAFailedIdentifierRead) {
  Open(Camera("5309"));
  WithCamera([](sim::SimCamera& c) {
    sim::FaultRule rule;
    // The fault on selector-3 gets makes the identifier read fail, so the reset returns kFail
    // before writing any register.
    rule.selector = 3;
    rule.direction = sim::Direction::Get;
    c.AddFault(rule);
  });
  EXPECT_EQ(cam_->hand->Core().ResetToROMBeforeDL(), hr::kFail);
  EXPECT_EQ(RegisterWrites(), Writes{});
}

}  // namespace
}  // namespace zarvex
