// Finding the vendor unit on bench cameras: the GUID order, not-ready answers and topologies
// without device-specific nodes.
#include <gtest/gtest.h>

#include <string>

#include "camera/link/ext_node.h"
#include "camera/link/xu_controls.h"
#include "platform/os/clock.h"
#include "support/bench_fixture.h"

namespace zarvex::test {
namespace {

// Opens a one-camera bench with a 5306 whose JSON is extended by each test, and keeps the filter's
// control and topology for the binds.
class NodeDiscoveryTest : public BenchTest {
 protected:
  void Open(const std::string& extra) {
    OpenBench(OneCameraBench(CameraJson("5306", 17, extra)));
    FilterParts parts = Filter();
    ASSERT_TRUE(parts.control && parts.topology);
    control_ = parts.control;
    topology_ = parts.topology;
  }
  static uint64_t SleptMs() { return dynamic_cast<platform::VirtualClock&>(platform::GetClock()).SleptMilliseconds(); }

  std::shared_ptr<platform::KsControl> control_;
  std::shared_ptr<platform::KsTopology> topology_;
};

TEST_F(NodeDiscoveryTest, SecondGuidBindsAfterTheFirstFailedOnEveryNode) {
  // The vendor unit is the third topology entry and answers only the second GUID, so the search
  // with the first GUID must fail on every node first.
  Open(R"(, "xuGuid": "second", "topology": ["camera-terminal", "device-specific", "vendor-unit", "processing"])");
  ExtDevice device(control_);
  ASSERT_EQ(device.BindXU(topology_.get(), 2, 2), 0);
  EXPECT_EQ(device.XuGuid(), xu::SecondXuGuid());
  EXPECT_EQ(device.NodeId(), 2u);
  uint8_t ic = 0;
  const uint8_t address[2] = {0xFF, 0x20};
  ASSERT_EQ(device.SetXU(2, 2, address), 0);
  ASSERT_EQ(device.GetXU(3, 1, &ic), 0);
  // Selector 2 takes the two address bytes and selector 3 returns one byte. 0xD1 carries the 0xD0
  // high nibble that the CLI test expects from a 5306's register 0x20FF.
  EXPECT_EQ(ic, 0xD1);
}

TEST_F(NodeDiscoveryTest, NotReadyUnitIsFoundAfterOnePausePerNotReadyAnswer) {
  Open(R"(, "notReadyAnswers": 3)");
  ExtDevice device(control_);
  const uint64_t before = SleptMs();
  ASSERT_EQ(device.BindXU(topology_.get(), 2, 2), 0);
  // Three not-ready answers cost three 20 ms pauses, which is 60 ms.
  EXPECT_EQ(SleptMs() - before, 60u);
  EXPECT_EQ(device.XuGuid(), xu::FirstXuGuid());
}

TEST_F(NodeDiscoveryTest, WrongLengthDoesNotMatch) {
  Open("");
  ExtDevice device(control_);
  // The camera's selector-15 length is 4096, so asking for 1024 matches no node and the bind
  // returns 1.
  EXPECT_EQ(device.BindXU(topology_.get(), 15, 1024), 1);
  EXPECT_EQ(device.BindXU(topology_.get(), 15, 4096), 0);
}

TEST_F(NodeDiscoveryTest, TopologyWithoutDeviceSpecificNodesFindsNothing) {
  Open(R"(, "topology": ["camera-terminal", "processing", "output-terminal"])");
  ExtDevice device(control_);
  // With no device-specific node in the topology, the XU, UART and I2C binds all return 1.
  EXPECT_EQ(device.BindXU(topology_.get(), 2, 2), 1);
  ExtNode uart(control_), i2c(control_);
  EXPECT_EQ(uart.BindUART(topology_.get()), 1);
  EXPECT_EQ(i2c.BindI2C(topology_.get()), 1);
  EXPECT_FALSE(uart.HasControl());
}

TEST_F(NodeDiscoveryTest, UartAndI2cNodesAreFoundByTheirGuids) {
  Open(R"(, "topology": ["camera-terminal", "vendor-unit", "i2c", "uart"])");
  ExtNode uart(control_), i2c(control_);
  ASSERT_EQ(uart.BindUART(topology_.get()), 0);
  ASSERT_EQ(i2c.BindI2C(topology_.get()), 0);
  // UART and I2C are matched by GUID, not by position, so each reports its own index in the
  // topology list.
  EXPECT_EQ(uart.NodeId(), 3u);
  EXPECT_EQ(i2c.NodeId(), 2u);
}

}  // namespace
}  // namespace zarvex::test
