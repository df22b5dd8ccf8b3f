/*
 * Checks that DecodeTraceBlock reads one fixed-size raw block into TraceData, and that
 * TraceCodeLevel turns a sample code into a level. The first test builds a block by hand to pin
 * the field layout and byte order. The second feeds damaged blocks from MakeTraceBlock: the count
 * must be clamped to the sample area, and bad levels must be reported as faults while the output
 * is left untouched. The third pins the code-to-level line.
 */
#include "manual/trace/trace_block.h"

#include <gtest/gtest.h>

#include "trace_test_blocks.h"

namespace kestrova {
namespace {

using testing::BlockSpec;
using testing::MakeTraceBlock;

TEST(TraceBlock, DecodesEachFieldLittleEndian) {
  std::array<uint8_t, kTraceBlockSize> block{};
  // Byte 0 is the traffic flag, the 20-byte head starts at offset 1, and the sample codes start at
  // offset 21.
  block[0] = 1;
  // bottom -50, top 10, count 3, carrier 890.2 MHz (0x41CA87AFE0000000).
  const uint8_t head[] = {0xCE, 0xFF, 0xFF, 0xFF, 0x0A, 0x00, 0x00, 0x00, 0x03, 0x00,
                          0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0xAF, 0x87, 0xCA, 0x41};
  std::copy(std::begin(head), std::end(head), block.begin() + 1);
  block[21] = 0;
  block[22] = 7;
  block[23] = 255;
  block[24] = 99;  // past the count

  TraceData data;
  ASSERT_EQ(DecodeTraceBlock(block, &data), TraceBlockFault::kNone);
  EXPECT_EQ(data.onTraffic, 1);
  EXPECT_EQ(data.bottom, -50);
  EXPECT_EQ(data.top, 10);
  EXPECT_EQ(data.count, 3);
  EXPECT_DOUBLE_EQ(data.carrierHz, 890.2e6);
  EXPECT_EQ(data.samples[0], 0);
  EXPECT_EQ(data.samples[1], 7);
  EXPECT_EQ(data.samples[2], 255);
  EXPECT_EQ(data.samples[3], 0) << "codes past the count are not copied";
}

TEST(TraceBlock, Issue26_DamagedBlocksNeverOverrunAndLevelsMustRise) {
  struct Case {
    const char* name;
    BlockSpec desc;
    TraceBlockFault fault;
    int count;
  };
  // An expected count of -7 means the decode must fail before it writes anything, so the sentinel
  // set below survives.
  const Case cases[] = {
      {"count past the sample area", {.count = 300}, TraceBlockFault::kNone, 251},
      {"count far past, as a garbled head", {.count = 0x7fffffff}, TraceBlockFault::kNone, 251},
      {"negative count is empty", {.count = -1}, TraceBlockFault::kNone, 0},
      {"single sample", {.count = 1}, TraceBlockFault::kNone, 1},
      {"full trace", {.count = 251}, TraceBlockFault::kNone, 251},
      {"top equal to bottom", {.bottom = 10, .top = 10}, TraceBlockFault::kLevelsInverted, -7},
      {"top below bottom", {.bottom = 10, .top = -50}, TraceBlockFault::kLevelsInverted, -7},
      {"widest levels taken", {.bottom = -1000, .top = 1000}, TraceBlockFault::kNone, 251},
      {"garbled bottom",
       {.bottom = INT32_MIN + 1, .top = 10},
       TraceBlockFault::kLevelsOutOfRange,
       -7},
      {"garbled top", {.bottom = -50, .top = 1001}, TraceBlockFault::kLevelsOutOfRange, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockSpec desc = c.desc;
    // The checks at the last index expect 42 there too, so the whole sample area reads 42 whatever
    // the count.
    desc.samples = {42};
    TraceData data;
    // Any fault case must leave this value in place; a successful decode overwrites it.
    data.count = -7;
    ASSERT_EQ(DecodeTraceBlock(MakeTraceBlock(desc), &data), c.fault);
    EXPECT_EQ(data.count, c.count);
    // 251 is the size of the sample area, so the last copied index is 250 and index 251 must stay
    // zero.
    if (c.count == 251) {
      EXPECT_EQ(data.samples[250], 42);
      EXPECT_EQ(data.samples[251], 0) << "nothing beyond the block's sample area";
    }
  }
}

TEST(TraceBlock, CodeLevelsInDoubles) {
  // Code 1 maps to bottom and code 254 to top, linearly over 253 steps. For example, code 128
  // gives -50 + 60 x 127 / 253, about -19.88.
  EXPECT_DOUBLE_EQ(TraceCodeLevel(-50, 10, 1), -50.0);
  EXPECT_DOUBLE_EQ(TraceCodeLevel(-50, 10, 254), 10.0);
  EXPECT_DOUBLE_EQ(TraceCodeLevel(-50, 10, 128), -50.0 + 60.0 * 127 / 253);
}

}  // namespace
}  // namespace kestrova
