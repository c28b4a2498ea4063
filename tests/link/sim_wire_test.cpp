#include <gtest/gtest.h>

#include "link/adapter_table.h"
#include "link/sim_wire.h"

namespace corvane::link {
namespace {

TEST(SimWireLink, ShortFrameIsPaddedToSixtyZeroFilledBytes) {
  ManualClock clock;
  SimWire wire(clock);
  wire.addInterface("sim0", Mac{2, 0, 0, 0, 0, 1});
  Link link(wire, clock);
  ASSERT_TRUE(link.openAllCards());
  ASSERT_EQ(link.adapterCount(), 1);
  std::uint8_t frame[17];
  for (int i = 0; i < 17; ++i) frame[i] = static_cast<std::uint8_t>(i + 1);
  ASSERT_TRUE(link.sendFrame(0, frame, 17));
  const auto sent = wire.sentFrames("sim0");
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].size(), 60u);
  for (std::size_t i = 17; i < 60; ++i) EXPECT_EQ(sent[0][i], 0) << i;
}

}  // namespace
}  // namespace corvane::link
