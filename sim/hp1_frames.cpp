// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/hp1_frames.h"

#include <algorithm>
#include <cmath>

#include "platform/byte_reader.h"
#include "platform/byte_writer.h"

namespace corvane::sim {
namespace {

// The program's HomePlug 1.0 conversion: raw / 42 * kHp1Slope - kHp1Offset.
constexpr double kHp1Slope = 1.1434511434511434;
constexpr double kHp1Offset = 0.12978912978912938;
constexpr double kRawPerUnit = 42.0;
constexpr double kHp1MaxMbps = 14.0;
// The program caps a Turbo station's statistics rate and scales it by 85/14.
constexpr std::uint16_t kTurboStatsRawCap = 519;
constexpr double kTurboStatsScale = 85.0 / 14.0;
constexpr double kTurboMaxMbps = 85.0;
// Knees of the program's Turbo rate curve (x = raw / 42).
constexpr double kTurboKnee1 = 6.0;
// 6 + 6.357142857142858, so the second and third parts of the curve meet here. Times 42 this is
// raw 519.
constexpr double kTurboKnee2 = 12.357142857142858;
constexpr double kTurboSpan2 = 6.357142857142858;
constexpr double kTurboSpan3 = 54.59523809523809;
// Lets an exact value round to itself rather than one step up.
constexpr double kEpsilon = 1e-9;

// Rounds up, since rounding down could show a rate one lower than asked for. The clamp comes
// before the cast, which is undefined for a double outside the 16-bit range.
std::uint16_t ceilRaw(double raw) {
  const double up = std::ceil(raw - kEpsilon);
  return static_cast<std::uint16_t>(std::clamp(up, 0.0, 65535.0));
}

// The raw value, unbounded, whose HomePlug 1.0 conversion truncates to mbps.
double hp1RawUnbounded(double mbps) { return (mbps + kHp1Offset) / kHp1Slope * kRawPerUnit; }

}  // namespace

// The entries point into frame and copy nothing, so the buffer must outlive the view. A returned
// view has at least one entry.
std::optional<Hp1FrameView> parseHp1Frame(const std::uint8_t* frame, std::size_t length) {
  ByteReader reader(frame, length);
  Hp1FrameView view;
  view.destination = reader.mac();
  view.source = reader.mac();
  const std::uint16_t etherType = reader.be16();
  const std::uint8_t count = reader.u8();
  if (!reader.ok() || etherType != kHp1EtherType || count == 0) return std::nullopt;
  // The count bounds the loop, so padding after the last entry is not read as another one.
  for (std::uint8_t i = 0; i < count && reader.remaining() >= kEntryHeaderSize; ++i) {
    Hp1EntryView entry;
    entry.type = reader.u8();
    entry.length = reader.u8();
    // An entry that claims more than the frame holds is cut to what is there; entry.length keeps
    // the claimed value.
    const std::size_t held = std::min<std::size_t>(entry.length, reader.remaining());
    entry.data = {frame + reader.offset(), held};
    reader.skip(held);
    view.entries.push_back(entry);
    if (held < entry.length) break;  // a short entry ends the list
  }
  if (view.entries.empty()) return std::nullopt;
  return view;
}

// data may be at most 255 bytes long, because its length is written as one byte.
std::vector<std::uint8_t> buildHp1Frame(const Mac& destination, const Mac& source, Hp1Entry type,
                                        std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> out;
  ByteWriter writer(out);
  writer.mac(destination);
  writer.mac(source);
  writer.be16(kHp1EtherType);
  writer.u8(1);
  writer.u8(static_cast<std::uint8_t>(type));
  writer.u8(static_cast<std::uint8_t>(data.size()));
  writer.bytes(data.data(), data.size());
  if (out.size() < kMinEthernetFrame) writer.zeros(kMinEthernetFrame - out.size());
  return out;
}

// 10 Mbps gives 372.08, so 373, which converts back to 10.02; 372 would give 9.998 and show as 9.
std::uint16_t hp1RawRate(double mbps) {
  if (mbps <= 0) return 0;
  return ceilRaw(hp1RawUnbounded(std::min(mbps, kHp1MaxMbps)));
}

std::uint16_t turboStatsRawRate(double mbps) {
  if (mbps <= 0) return 0;
  // Rounded up twice, before and after the scaling: 85 Mbps gives 3127, and 3127 / (85 / 14) =
  // 515.04 becomes 516.
  const double scaled = std::ceil(hp1RawUnbounded(std::min(mbps, kTurboMaxMbps)) - kEpsilon);
  return std::min(ceilRaw(scaled / kTurboStatsScale), kTurboStatsRawCap);
}

std::uint16_t turboStationRawRate(double mbps) {
  if (mbps <= 0) return 0;
  const double m = std::min(mbps, kTurboMaxMbps);
  double x;
  // Three straight parts that meet at the knees: 6 Mbps gives raw 252, 10 gives 386, 14 gives 519
  // and 85 gives 2812.
  if (m <= kTurboKnee1) x = m;
  else if (m <= 14.0) x = (m - kTurboKnee1) / 8.0 * kTurboSpan2 + kTurboKnee1;
  else x = (m - 14.0) / 71.0 * kTurboSpan3 + kTurboKnee2;
  return ceilRaw(x * kRawPerUnit);
}

}  // namespace corvane::sim
