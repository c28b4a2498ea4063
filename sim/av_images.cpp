// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/av_images.h"

#include <algorithm>

#include "platform/byte_reader.h"
#include "platform/byte_writer.h"

namespace corvane::sim {

namespace {

// Builds and checks the two stored modules as plain byte vectors and spans, keeping no state
// between calls. A firmware module is written as a loader image followed by a firmware image, and
// the reader walks the same chain header by header before any version text is taken from it.
// Parameter blocks are filled field by field and stamped last, since the checksum covers the
// earlier fields. Both kinds rest on one XOR checksum, arranged so that sound data including its
// own checksum word comes out as zero.
constexpr std::uint32_t kHeaderVersion = 0x60000000;
constexpr std::uint32_t kLoaderAddress = 0x00001000;
constexpr std::uint32_t kFirmwareAddress = 0x00100000;
constexpr std::size_t kLoaderBytes = 256;
constexpr std::size_t kMaxChainLength = 64;  // more headers than any image holds
constexpr std::size_t kPibKeyEnd = kPibNmkOffset + security::kAvKeyLength;

// Header word positions.
constexpr std::size_t kWordLoadAddress = 2;
constexpr std::size_t kWordImageLength = 3;
constexpr std::size_t kWordImageChecksum = 4;
constexpr std::size_t kWordEntryPoint = 5;
constexpr std::size_t kWordNextHeader = 9;
constexpr std::size_t kWordHeaderChecksum = 10;

// Parameter block fields the content rules look at.
constexpr std::size_t kPibManufacturerText = 116;  // 64 bytes of text, free of rules
constexpr std::size_t kPibRegionCount = 556;       // 32-bit count of 100-byte entries at 784
constexpr std::size_t kPibRegionEntries = 784;
constexpr std::size_t kPibLineCycle = 7824;        // 32-bit, 20..180

// Writes in place and checks no bounds, so the caller must ensure that at + 4 lies within the
// vector.
void putLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void putLe16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Deterministic filler, so that image checksums cover something other than zeros.
std::vector<std::uint8_t> filler(std::size_t length, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(length);
  for (auto& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    // Takes bits 16 to 23 because the low bits of a power-of-two congruential generator repeat
    // after very short periods.
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  return bytes;
}

// nextHeader is an offset from the start of the module, not from this header, so the caller must
// work out where the following image will land; 0 ends the chain.
void appendImage(std::vector<std::uint8_t>& out, std::uint32_t address, const std::vector<std::uint8_t>& image,
                 std::uint32_t nextHeader) {
  std::uint32_t words[kImageHeaderWords] = {};
  words[0] = kHeaderVersion;
  words[kWordLoadAddress] = address;
  words[kWordImageLength] = static_cast<std::uint32_t>(image.size());
  words[kWordImageChecksum] = checksum32(image);
  words[kWordEntryPoint] = address;
  words[kWordNextHeader] = nextHeader;
  std::uint32_t x = 0;
  for (std::size_t i = 0; i < kWordHeaderChecksum; ++i) x ^= words[i];
  // Word 10 holds the complement of the XOR of words 0 to 9, so all eleven words XOR to 0xFFFFFFFF
  // and checksum32 over the header gives 0.
  words[kWordHeaderChecksum] = ~x;
  ByteWriter w(out);
  for (std::uint32_t word : words) w.le32(word);
  w.bytes(image.data(), image.size());
}

bool printable(std::uint8_t c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

// Passing a stored checksum as the seed verifies data: if the words XOR to X, the stored value is
// ~X, ~X ^ X is all ones, and the complement returned is 0. Empty input with seed 0 gives
// 0xFFFFFFFF.
std::uint32_t checksum32(std::span<const std::uint8_t> bytes, std::uint32_t seed) {
  ByteReader r(bytes);
  for (std::size_t i = 0; i < bytes.size() / 4; ++i) seed ^= r.le32();
  return ~seed;
}

// Returns a chain only once a header with nextHeader 0 is reached, so a returned chain has at
// least one entry. If the 64th header still names a successor, the result is nullopt.
std::optional<std::vector<ImageHeader>> readImageChain(std::span<const std::uint8_t> module) {
  std::vector<ImageHeader> chain;
  std::size_t offset = 0;
  while (chain.size() < kMaxChainLength) {
    if (offset + kImageHeaderLength > module.size()) return std::nullopt;
    const auto header = module.subspan(offset, kImageHeaderLength);
    // An all-zero header fails here, because its checksum comes out as 0xFFFFFFFF.
    if (checksum32(header) != 0) return std::nullopt;
    ByteReader r(header);
    std::uint32_t words[kImageHeaderWords];
    for (auto& word : words) word = r.le32();
    ImageHeader h{words[kWordLoadAddress], words[kWordImageLength], words[kWordImageChecksum],
                  words[kWordEntryPoint],  words[kWordNextHeader],  offset};
    const std::size_t imageStart = offset + kImageHeaderLength;
    // Compares with the space left instead of adding the length to an offset; the check at the top
    // of the loop keeps this subtraction from going below zero.
    if (h.imageLength > module.size() - imageStart) return std::nullopt;
    if (checksum32(module.subspan(imageStart, h.imageLength), h.imageChecksum) != 0) return std::nullopt;
    chain.push_back(h);
    if (h.nextHeader == 0) return chain;
    if (h.nextHeader <= offset) return std::nullopt;  // a chain only runs forward
    offset = h.nextHeader;
  }
  return std::nullopt;
}

std::vector<std::uint8_t> makeFirmwareImage(std::string_view versionText, std::size_t firmwareBytes) {
  const std::string text(versionText.substr(0, kMaxVersionText));
  // Leaves room for the text and its NUL, then rounds up to whole words so that checksum32 covers
  // every byte: 64 characters need 65 bytes and give 68.
  firmwareBytes = std::max(firmwareBytes, text.size() + 1);
  firmwareBytes = (firmwareBytes + 3) / 4 * 4;
  std::vector<std::uint8_t> firmware = filler(firmwareBytes, static_cast<std::uint32_t>(text.size()));
  std::copy(text.begin(), text.end(), firmware.begin());
  firmware[text.size()] = 0;

  std::vector<std::uint8_t> out;
  // The second header starts right after the loader, at 44 + 256 = 300.
  appendImage(out, kLoaderAddress, filler(kLoaderBytes, 7), kImageHeaderLength + kLoaderBytes);
  appendImage(out, kFirmwareAddress, firmware, 0);
  return out;
}

std::string versionTextIn(std::span<const std::uint8_t> image) {
  auto printableRun = [&](auto from) {
    std::string text;
    for (auto it = from; it != image.end() && printable(*it) && text.size() < kMaxVersionText; ++it)
      text.push_back(static_cast<char>(*it));
    return text;
  };
  std::string leading = printableRun(image.begin());
  // The run must be followed by a NUL inside the image. A text of 65 or more printable characters
  // stops at 64 without one and falls through to the marker search.
  if (!leading.empty() && leading.size() < image.size() && image[leading.size()] == 0) return leading;
  static constexpr std::string_view kMarker = "INT6";
  // Without a match the search returns the end, which yields an empty text. A match needs no NUL
  // after it and is cut at 64 characters.
  return printableRun(std::search(image.begin(), image.end(), kMarker.begin(), kMarker.end()));
}

std::string firmwareTextOf(std::span<const std::uint8_t> module) {
  const auto chain = readImageChain(module);
  if (!chain) return {};
  const ImageHeader& last = chain->back();
  return versionTextIn(module.subspan(last.offset + kImageHeaderLength, last.imageLength));
}

std::vector<std::uint8_t> makeParameterBlock(const Mac& mac, const security::KeyBlock& nmk, std::uint8_t major,
                                             std::uint8_t minor) {
  std::vector<std::uint8_t> block(kParameterBlockLength, 0);
  block[kPibVersionMajorOffset] = major;
  block[kPibVersionMinorOffset] = minor;
  putLe16(block, kPibLengthOffset, static_cast<std::uint16_t>(kParameterBlockLength));
  std::copy(mac.begin(), mac.end(), block.begin() + kPibMacOffset);
  std::copy(nmk.begin(), nmk.end(), block.begin() + kPibNmkOffset);
  static constexpr std::string_view kMaker = "Corvane Labs simulated adapter";
  std::copy(kMaker.begin(), kMaker.end(), block.begin() + kPibManufacturerText);
  // One sound 100-byte region entry, so the entry rules have something to check.
  putLe32(block, kPibRegionCount, 1);
  const std::size_t entry = kPibRegionEntries;
  block[entry + 76] = 2;                  // entry kind; kind 2 needs no byte 91
  putLe32(block, entry + 80, 100000);     // within 10,000..2,000,000
  putLe16(block, entry + 88, 100);        // within 1..10,000
  putLe32(block, kPibLineCycle, 100);     // within 20..180
  stampParameterBlockChecksum(block);
  return block;
}

bool stampParameterBlockChecksum(std::vector<std::uint8_t>& block) {
  if (block.size() < kPibMacOffset) return false;
  // The checksum word lies within the summed range, so it must be zero first; otherwise the old
  // value would be mixed into the new one.
  putLe32(block, kPibChecksumOffset, 0);
  ByteReader r(block);
  r.seek(kPibLengthOffset);
  const std::size_t length = std::min<std::size_t>(r.le16(), block.size());
  putLe32(block, kPibChecksumOffset, checksum32(std::span(block).first(length)));
  return true;
}

bool parameterBlockChecksumHolds(std::span<const std::uint8_t> block) {
  ByteReader r(block);
  r.seek(kPibLengthOffset);
  const std::size_t length = r.le16();
  // A length of at least 12 ensures that the checksum word at 8 to 11 is itself covered, which the
  // comparison with zero relies on.
  if (!r.ok() || length < kPibMacOffset || length > block.size()) return false;
  return checksum32(block.first(length)) == 0;
}

// Does not verify the checksum; a caller that needs a sound block must call
// parameterBlockChecksumHolds as well.
std::optional<security::KeyBlock> parameterBlockKey(std::span<const std::uint8_t> block) {
  if (block.size() < kPibKeyEnd) return std::nullopt;
  const std::uint8_t major = block[kPibVersionMajorOffset];
  const std::uint8_t minor = block[kPibVersionMinorOffset];
  // Version 1.3 yields no key, while 1.4 and 2.0 do; the minor number matters only for major 1.
  if (major == 0 || (major == 1 && minor < 4)) return std::nullopt;
  security::KeyBlock key{};
  std::copy(block.begin() + kPibNmkOffset, block.begin() + kPibKeyEnd, key.begin());
  return key;
}

}  // namespace corvane::sim
