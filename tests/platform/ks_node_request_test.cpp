// The node request on the wire: the transport packs it, the bench backend and the test rigs
// unpack it, so its byte layout is checked here against bytes written out by hand.
#include <gtest/gtest.h>

#include "platform/ks_node_request.h"

namespace zarvex::platform {
namespace {

TEST(KsNodeRequest, PacksLittleEndianFieldsAfterTheGuidAndUnpacksThemBack) {
  const KsNodeRequest request{.set = Guid::FromString("{63610682-5070-49AB-B8CC-B3855E8D221D}"),
                              .id = 0x0F,
                              .flags = kKsPropertySetTopology,
                              .node = 0x01020304,
                              .reserved = 0xA0B0C0D0};
  const KsNodeRequest::Bytes expected = {
      0x82, 0x06, 0x61, 0x63, 0x70, 0x50, 0xAB, 0x49, 0xB8, 0xCC, 0xB3, 0x85, 0x5E, 0x8D, 0x22, 0x1D,  // set
      0x0F, 0x00, 0x00, 0x00,                                                                          // id
      0x02, 0x00, 0x00, 0x10,                                                                          // flags
      0x04, 0x03, 0x02, 0x01,                                                                          // node
      0xD0, 0xC0, 0xB0, 0xA0};                                                                         // reserved
  EXPECT_EQ(request.Pack(), expected);
  EXPECT_EQ(KsNodeRequest::Unpack(expected.data()), request);
  EXPECT_EQ(kKsPropertyGetTopology, 0x10000001u);
}

}  // namespace
}  // namespace zarvex::platform
