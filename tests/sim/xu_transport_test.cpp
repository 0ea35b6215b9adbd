// The extension unit as the stack presents it: control lengths per chip, the status of
// requests the device or the stack refuses, node discovery with both vendor GUIDs.
#include "support/bench_fixture.h"

namespace zarvex::test {
namespace {

struct LengthCase {
  const char* chip;
  std::vector<std::pair<uint32_t, uint32_t>> present;  // selector, length
  std::vector<uint32_t> absent;
};

class ControlLengths : public BenchTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(ControlLengths, MatchTheChip) {
  const LengthCase& c = GetParam();
  // The flash part is the same in every case, so only the chip preset changes what the unit
  // answers.
  OpenBench(OneCameraBench(CameraJson(c.chip, R"({"part": "W25X10CL"})")));
  XuClient xu = Xu();
  // Each selector comes as a pair (selector, length) from the case's table.
  for (auto [selector, length] : c.present) {
    uint32_t answered = 0;
    // Length sends a get with no buffer. The device answers kMoreData and writes the control's
    // length into `answered`. That starts at 0, so a call that never writes it fails the next
    // check.
    EXPECT_EQ(xu.Length(selector, &answered), hr::kMoreData) << "selector " << selector;
    EXPECT_EQ(answered, length) << "selector " << selector;
  }
  // An absent selector gets kPropertyNotFound, not a length. For example, 23 has length 3 on
  // "older-6x" but is absent on "5302".
  for (uint32_t selector : c.absent) {
    uint32_t answered = 0;
    EXPECT_EQ(xu.Length(selector, &answered), sim::kPropertyNotFound) << "selector " << selector;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Chips, ControlLengths,
    ::testing::Values(LengthCase{"older-6x", {{2, 2}, {3, 1}, {15, 4096}, {23, 3}}, {10, 17, 26}},
                      LengthCase{"5302", {{2, 2}, {3, 1}, {10, 1024}, {15, 1024}}, {23, 17}},
                      LengthCase{"5303", {{10, 1024}, {11, 1}, {12, 1}, {15, 1024}, {22, 64}, {23, 3}}, {17}},
                      LengthCase{"5305", {{10, 1024}, {15, 1024}, {22, 4}, {23, 4096}, {24, 27}}, {17}},
                      LengthCase{"5307", {{15, 4096}, {26, 4}, {27, 4}}, {10, 23, 17}},
                      LengthCase{"5308-car-ctl17", {{15, 4096}, {17, 4}, {23, 3}}, {10}},
                      LengthCase{"5310", {{15, 4096}, {26, 4}, {27, 4}}, {23, 17}}));

TEST_F(BenchTest, RefusedRequestsFailAsTheStackWould) {
  OpenBench(OneCameraBench(R"({"id": "c", "chip": "5306", "flash": {"part": "W25X10CL"}})"));
  XuClient xu = Xu();
  std::vector<uint8_t> one(1), two(2);
  // Selector 2 takes the two-byte register address, as WriteRegister sends it, so a one-byte set
  // stalls. Selector 3 holds one byte, so the two-byte get on the next line stalls too.
  EXPECT_EQ(xu.Set(2, {0x20}), sim::kStall) << "wrong length";
  EXPECT_EQ(xu.Get(3, &two), sim::kStall) << "wrong length";
  // Selector 7 is only ever set, as UploadCommands does, so a get of it stalls.
  EXPECT_EQ(xu.Get(7, &one), sim::kStall) << "set-only control";
  EXPECT_EQ(xu.Set(40, {0}), sim::kPropertyNotFound) << "unknown selector";
  uint32_t length = 0;
  // The unit carries the first GUID. Naming the second one on the bound node finds no property
  // set.
  EXPECT_EQ(xu.Call(2, platform::kKsPropertyGetTopology, nullptr, 0, &length, &kSecondXu), sim::kPropertySetNotFound);
  // Node 0 here is the camera terminal, which has no property set.
  EXPECT_EQ(xu.Call(2, platform::kKsPropertyGetTopology, nullptr, 0, &length, nullptr, 0), sim::kPropertySetNotFound)
      << "the camera terminal has no property set";
  EXPECT_EQ(xu.Call(2, platform::kKsPropertyGetTopology, nullptr, 0, &length, nullptr, 9), sim::kPropertyNotFound)
      << "no such node";
  // After all the refusals, the unit still serves a normal register write and its read-back.
  EXPECT_EQ(xu.WriteRegister(0x1234, 0x5A), 0);
  EXPECT_EQ(xu.ReadRegister(0x1234), 0x5A);
}

// A bench file may shorten a control (to test how the host takes a wrong length); the device
// still needs its whole payload, so a request of the short length stalls instead of being
// served from, or answered into, bytes that are not there.
TEST_F(BenchTest, ShortenedControlsStallRatherThanReachPastThePayload) {
  // Each entry under "controls" maps a selector to the shorter length that the host is told.
  OpenBench(OneCameraBench(R"({"id": "c", "chip": "5307", "flash": {"part": "W25X10CL"},
                               "controls": {"2": 1, "5": 1, "14": 2, "22": 8, "27": 2}})"));
  XuClient xu = Xu(0);
  std::vector<uint8_t> one(1), two(2);
  uint32_t length = 0;
  ASSERT_EQ(xu.Length(27, &length), hr::kMoreData);
  EXPECT_EQ(length, 2u) << "the shortened length is what the host is told";
  // On this chip selector 27 is 4 bytes long, as the length table shows. A get of the advertised 2
  // bytes therefore stalls.
  EXPECT_EQ(xu.Get(27, &two), sim::kStall);
  EXPECT_EQ(xu.Set(2, {0x20}), sim::kStall);
  EXPECT_EQ(xu.Get(5, &one), sim::kStall);
  EXPECT_EQ(xu.Set(14, {0, 0}), sim::kStall);
  EXPECT_EQ(xu.Set(22, std::vector<uint8_t>(8, 0)), sim::kStall);
}

TEST_F(BenchTest, RequestLogRecordsWhatTheHostSentOnlyWhenSwitchedOn) {
  OpenBench(OneCameraBench(R"({"id": "c", "chip": "5306", "flash": {"part": "W25X10CL"}})"));
  XuClient xu = Xu();
  // This write happens before logging is on, so it leaves the log empty.
  xu.WriteRegister(0x2051, 7);
  EXPECT_TRUE(Bench().WithCamera(0, [](sim::SimCamera& c) { return c.RequestLog().empty(); }));
  Bench().WithCamera(0, [](sim::SimCamera& c) { c.EnableRequestLog(true); });
  // ReadRegister sets selector 2 to the address and then gets selector 3. That makes two records,
  // and the stalled get on the next lines adds a third.
  EXPECT_EQ(xu.ReadRegister(0x2051), 7);
  std::vector<uint8_t> wrong(3);
  EXPECT_EQ(xu.Get(3, &wrong), sim::kStall);
  const auto log = Bench().WithCamera(0, [](sim::SimCamera& c) { return c.RequestLog(); });
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].selector, 2u);
  EXPECT_EQ(log[0].direction, sim::Direction::Set);
  // Address 0x2051 is sent low byte first.
  EXPECT_EQ(log[0].payload, (std::vector<uint8_t>{0x51, 0x20}));
  EXPECT_EQ(log[1].direction, sim::Direction::Get);
  EXPECT_EQ(log[1].payload, (std::vector<uint8_t>{7}));
  EXPECT_EQ(log[2].status, sim::kStall);
  // The count includes the stalled get, so it is 2.
  EXPECT_EQ(Bench().WithCamera(0, [](sim::SimCamera& c) { return c.RequestCount(3, sim::Direction::Get); }), 2u);
}

TEST_F(BenchTest, SecondGuidNodeAndNotReadyAnswersDuringDiscovery) {
  OpenBench(OneCameraBench(R"({"id": "c", "chip": "5304", "xuGuid": "second", "notReadyAnswers": 3,
      "topology": ["camera-terminal", "device-specific", "uart", "vendor-unit"], "flash": {"part": "W25X10CL"}})"));
  // No node carries the first GUID, so Xu's search finds none and falls back to node 0.
  XuClient any = Xu(0, kFirstXu);
  uint32_t length = 0;
  for (uint32_t node = 0; node < 4; ++node)
    EXPECT_EQ(any.Call(2, platform::kKsPropertyGetTopology, nullptr, 0, &length, nullptr, node), sim::kPropertySetNotFound)
        << "node " << node;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(any.Call(2, platform::kKsPropertyGetTopology, nullptr, 0, &length, &kSecondXu, 3), hr::kNotReady);
  EXPECT_EQ(any.Call(2, platform::kKsPropertyGetTopology, nullptr, 0, &length, &kSecondXu, 3), hr::kMoreData);
  EXPECT_EQ(length, 2u);
  const platform::Guid uart = platform::Guid::FromString("{D5C2F42C-1808-4D9F-BE56-753E271C9244}");
  // The uart node, at index 2, answers selector 0 under its own GUID.
  EXPECT_EQ(any.Call(0, platform::kKsPropertyGetTopology, nullptr, 0, &length, &uart, 2), hr::kMoreData);
  const platform::Guid i2c = platform::Guid::FromString("{B726ABEA-8E72-4154-BDEA-EAA0940F79C8}");
  // No node in this topology carries this GUID, so none answers with a length.
  for (uint32_t node = 0; node < 4; ++node)
    EXPECT_NE(any.Call(0, platform::kKsPropertyGetTopology, nullptr, 0, &length, &i2c, node), hr::kMoreData);
}

}  // namespace
}  // namespace zarvex::test
