// The extension-unit transport against a scripted filter, for what a bench camera never
// answers: the request block itself, a length query that succeeds without a length, and a
// node that never becomes ready.
#include <gtest/gtest.h>

#include <vector>

#include "camera/link/ext_node.h"
#include "camera/link/xu_controls.h"
#include "platform/ks_node_request.h"
#include "platform/os/clock.h"

namespace zarvex {
namespace {

using platform::Guid;

// One node of a scripted filter: its type, the XU GUID it answers and its control lengths.
struct ScriptedNode {
  Guid type = xu::DeviceSpecificNodeType();
  Guid xuGuid = xu::FirstXuGuid();
  uint32_t selector = 2;
  uint32_t length = 2;
  int notReadyAnswers = 0;   // answers not-ready this many times first (-1: always)
  Status lengthAnswer = status::kMoreData;
};

// Implements both interfaces so one object serves as the device's control and its topology. Every
// correctly sized request is recorded before it is answered.
class ScriptedFilter : public platform::KsControl, public platform::KsTopology {
 public:
  std::vector<ScriptedNode> nodes;
  std::vector<platform::KsNodeRequest> requests;

  Status GetNumNodes(uint32_t* count) override {
    *count = static_cast<uint32_t>(nodes.size());
    return status::kOk;
  }
  Status GetNodeType(uint32_t index, Guid* type) override {
    *type = nodes.at(index).type;
    return status::kOk;
  }
  // Checks run in order: request size, node range, GUID, not-ready countdown. A call with data
  // then succeeds, and a length query with id 0 gets kMoreData. Any other id must equal the
  // selector, and then it gets the length with lengthAnswer.
  Status KsProperty(const uint8_t* request, uint32_t requestLength, uint8_t*, uint32_t dataLength,
                    uint32_t* returned) override {
    if (requestLength != platform::kKsNodeRequestSize) return status::kInvalidArg;
    const platform::KsNodeRequest r = platform::KsNodeRequest::Unpack(request);
    requests.push_back(r);
    if (r.node >= nodes.size()) return status::kNotFound;
    ScriptedNode& n = nodes[r.node];
    if (!(r.set == n.xuGuid)) return status::kNotFound;
    if (n.notReadyAnswers != 0) {
      // -1 is never decremented, so such a node is never ready.
      if (n.notReadyAnswers > 0) --n.notReadyAnswers;
      return status::kNotReady;
    }
    // The data buffer is ignored, so a get leaves the caller's byte as it was.
    if (dataLength != 0) return status::kOk;
    if (r.id == 0) return status::kMoreData;  // the node answers its GUID
    if (r.id != n.selector) return status::kNotFound;
    *returned = n.length;
    return n.lengthAnswer;
  }
};

class ExtNodeTest : public ::testing::Test {
 protected:
  std::shared_ptr<ScriptedFilter> filter = std::make_shared<ScriptedFilter>();
  ExtDevice device{filter};

  // dynamic_cast on a reference throws std::bad_cast unless the platform clock is the virtual
  // clock, whose slept time the timing tests read.
  static platform::VirtualClock& Clock() { return dynamic_cast<platform::VirtualClock&>(platform::GetClock()); }
};

TEST_F(ExtNodeTest, RequestBlockCarriesGuidSelectorFlagsAndNode) {
  // Node 0 has an empty type, so only node 1 is device-specific, and the request block must name
  // node 1.
  filter->nodes = {ScriptedNode{.type = Guid{}}, ScriptedNode{}};
  ASSERT_EQ(device.BindXU(filter.get(), 2, 2), status::kOk);
  uint8_t byte = 0x5A;
  ASSERT_EQ(device.SetXU(3, 1, &byte), status::kOk);
  EXPECT_EQ(filter->requests.back(),
            (platform::KsNodeRequest{.set = xu::FirstXuGuid(), .id = 3, .flags = 0x10000002, .node = 1}));
  ASSERT_EQ(device.GetXU(3, 1, &byte), status::kOk);
  // A get differs from the set above only in its flags.
  EXPECT_EQ(filter->requests.back().flags, 0x10000001u);
}

TEST_F(ExtNodeTest, UnboundObjectSendsNothing) {
  ExtDevice unbound;
  uint8_t byte = 0;
  uint32_t length = 0;
  EXPECT_EQ(unbound.GetXU(3, 1, &byte), status::kPointer);
  EXPECT_EQ(unbound.SetXU(3, 1, &byte), status::kPointer);
  EXPECT_EQ(unbound.GetXULength(15, &length), status::kPointer);
  EXPECT_EQ(device.GetXULength(15, nullptr), status::kPointer);
  EXPECT_EQ(unbound.NodeId(), 3u);
  EXPECT_EQ(unbound.dt, 3);
  EXPECT_EQ(unbound.ChipCode, 'd');
  EXPECT_EQ(unbound.ChipSubCode, 'd');
  EXPECT_TRUE(filter->requests.empty());
}

TEST_F(ExtNodeTest, GetLengthReportsOnlyTheMoreDataAnswer) {
  filter->nodes = {ScriptedNode{.selector = 15, .length = 4096}};
  ASSERT_EQ(device.BindXU(filter.get(), 15, 4096), status::kOk);
  uint32_t length = 0;
  EXPECT_EQ(device.GetXULength(15, &length), status::kOk);
  EXPECT_EQ(length, 4096u);

  filter->nodes[0].lengthAnswer = status::kOk;  // success without a length
  length = 0;
  // A success answer is passed on as success, but the length keeps the 0 it was given.
  EXPECT_EQ(device.GetXULength(15, &length), status::kOk);
  EXPECT_EQ(length, 0u);

  length = 7;
  // Selector 16 does not match, so the filter's kNotFound comes back and the length stays at its
  // seeded 7.
  EXPECT_EQ(device.GetXULength(16, &length), status::kNotFound);
  EXPECT_EQ(length, 7u);
}

TEST_F(ExtNodeTest, NodeThatStaysNotReadyIsGivenUp) {
  filter->nodes = {ScriptedNode{.notReadyAnswers = -1}};
  device.SetXuGuid(xu::FirstXuGuid());
  const uint64_t before = Clock().SleptMilliseconds();
  EXPECT_EQ(device.FindXUNode(filter.get(), 2, 2), status::kNothingToDo);
  // One 20 ms pause per not-ready answer, up to the retry limit, after which the search gives up
  // with kNothingToDo.
  EXPECT_EQ(Clock().SleptMilliseconds() - before, uint64_t{ExtNode::kNotReadyRetryLimit} * 20u);
}

TEST_F(ExtNodeTest, FindNodeMatchesTheNodeAnsweringItsGuid) {
  // Node 0 answers only the first XU GUID, so the UART bind must skip it and wait out node 1's
  // single not-ready answer.
  filter->nodes = {ScriptedNode{}, ScriptedNode{.xuGuid = xu::UartNodeGuid(), .notReadyAnswers = 1}};
  ExtNode uart(filter);
  const uint64_t before = Clock().SleptMilliseconds();
  ASSERT_EQ(uart.BindUART(filter.get()), status::kOk);
  EXPECT_EQ(uart.NodeId(), 1u);
  // That one not-ready answer costs exactly one 20 ms pause.
  EXPECT_EQ(Clock().SleptMilliseconds() - before, 20u);
  EXPECT_TRUE(uart.HasControl());
}

}  // namespace
}  // namespace zarvex
