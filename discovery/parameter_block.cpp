// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/parameter_block.h"

#include <algorithm>

#include "discovery/network_identification.h"
#include "mme/transfer_engine.h"
#include "platform/byte_reader.h"

namespace corvane::discovery {

namespace {

// Validates and patches a parameter block image in the caller's memory. Attaching the image runs
// the version and length tests, then a table of content rules that read through a bounds-checked
// view. Reading the key and changing the address ask just for an attached image of version 1.4 or
// later, so they also work on blocks that validation rejects. A changed byte makes the checksum
// word stale, so the checksum is written after the other edits. The summary and the soundness test
// each attach a ParameterBlock of their own.
constexpr std::size_t kMajorOffset = 0;
constexpr std::size_t kMinorOffset = 1;
constexpr std::size_t kLengthOffset = 4;
constexpr std::size_t kChecksumOffset = 8;

constexpr Mac kReservedAddresses[] = {
    {0x00, 0xB0, 0x52, 0x00, 0x00, 0x01},
    {0x00, 0xB0, 0x52, 0x00, 0x00, 0x02},
    {0x00, 0xB0, 0x52, 0x00, 0x00, 0x03},
};

// Little-endian fields at absolute offsets of a block; anything past the
// block's end reads as zero and fits() says whether a run of bytes is inside.
class BlockView {
 public:
  explicit BlockView(std::span<const std::uint8_t> block) : block_(block) {}
  // The offset is tested first, so the subtraction cannot wrap; testing offset + n instead could
  // overflow and accept a run outside the block.
  bool fits(std::size_t offset, std::size_t n) const { return offset <= block_.size() && n <= block_.size() - offset; }
  std::uint8_t u8(std::size_t offset) const { return at(offset).u8(); }
  std::uint16_t le16(std::size_t offset) const { return at(offset).le16(); }
  std::uint32_t le32(std::size_t offset) const { return at(offset).le32(); }

 private:
  // Each field gets a fresh reader, so a read past the end does not affect the reads after it.
  ByteReader at(std::size_t offset) const {
    ByteReader reader(block_);
    reader.seek(offset);
    return reader;
  }
  std::span<const std::uint8_t> block_;
};

bool between(std::uint32_t value, std::uint32_t low, std::uint32_t high) { return value >= low && value <= high; }

bool notGroupAddress(const BlockView& b) { return (b.u8(12) & 0x01) == 0; }

bool rule2(const BlockView& b) { return b.u8(244) < 4 && b.u8(245) < 3 && b.u8(246) < 3; }

// Together the two tests accept 0x00 to 0x1F: 0x1F gives 1 in bits 4-5 and passes, 0x20 gives 2
// and fails, 0x40 fails on the top bits.
bool rule3(const BlockView& b) {
  const std::uint8_t v = b.u8(254);
  return ((v >> 4) & 0x03) < 2 && (v >> 6) == 0;
}

bool rule4(const BlockView& b) { return b.u8(256) != 1 || b.u8(257) < 2; }

// Applies only when byte 268 is 1. The header at 269 and each 7-byte entry from 278 then follow
// one pattern: the lead byte is neither 0 nor 0xFF, and the byte after it is even.
bool rule5(const BlockView& b) {
  if (b.u8(268) != 1) return true;
  const std::uint8_t first = b.u8(269);
  if (first == 0 || first == 0xFF || (b.u8(270) & 0x01) != 0) return false;
  constexpr std::size_t kEntries = 278, kEntrySize = 7;
  const std::size_t n = b.u8(277);
  if (!b.fits(kEntries, n * kEntrySize)) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t e = kEntries + i * kEntrySize;
    const std::uint8_t lead = b.u8(e);
    if (lead == 0 || lead == 0xFF || (b.u8(e + 1) & 0x01) != 0) return false;
  }
  return true;
}

// Checks the items of the entry at `e`: a 16-bit count at e + 2, then 24-byte items from e + 4.
// The count comes from the image, so the whole run is tested before any item is read.
bool rule6a(const BlockView& b, std::size_t e) {
  if (b.u8(e + 1) >= 2) return false;
  constexpr std::size_t kItemSize = 24;
  const std::size_t k = b.le16(e + 2);
  if (!b.fits(e + 4, k * kItemSize)) return false;
  for (std::size_t i = 0; i < k; ++i) {
    const std::size_t item = e + 4 + i * kItemSize;
    const std::uint32_t code = b.le32(item);
    if (b.le32(item + 4) >= 2 || !(code < 16 || code == 226)) return false;
  }
  return true;
}

// Checks the fixed fields of the same entry. The value at e + 76 steers two others: 0 leaves e +
// 77 unchecked, and 2 lifts the minimum of 4 on e + 91.
bool rule6b(const BlockView& b, std::size_t e) {
  const std::uint8_t x = b.u8(e + 76);
  if (x >= 4 || (x != 0 && b.u8(e + 77) >= 4)) return false;
  if (b.u8(e + 78) >= 2 || b.u8(e + 79) >= 2) return false;
  if (!between(b.le32(e + 80), 10'000, 2'000'000) || !between(b.le16(e + 88), 1, 10'000)) return false;
  return b.u8(e + 90) < 2 && (x == 2 || b.u8(e + 91) >= 4);
}

bool rule6(const BlockView& b) {
  constexpr std::size_t kEntries = 784, kEntrySize = 100;
  // With 7992 bytes the limit is (7992 - 784) / 100 = 72 entries: 72 end at byte 7984, while 73
  // would need 8084.
  const std::uint32_t m = b.le32(556);
  // Compared by division, so that a huge count cannot overflow.
  if (!b.fits(kEntries, 0) || m > (kPibLength - kEntries) / kEntrySize || !b.fits(kEntries, m * kEntrySize))
    return false;
  for (std::size_t i = 0; i < m; ++i) {
    const std::size_t e = kEntries + i * kEntrySize;
    if (!rule6a(b, e) || !rule6b(b, e)) return false;
  }
  return true;
}

bool rule7(const BlockView& b) { return b.u8(2384) <= 8; }

bool rule8(const BlockView& b) { return b.le32(2572) < 2; }

bool rule9(const BlockView& b) {
  if (!between(b.le32(7824), 20, 180)) return false;
  return b.u8(7828) != 1 || b.u8(7829) <= b.u8(7830);
}

// Any failing rule gives the same result code, so the order here does not affect the outcome.
constexpr bool (*kContentRules[])(const BlockView&) = {
    notGroupAddress, rule2, rule3, rule4, rule5, rule6, rule7, rule8, rule9,
};

// Writes without a bounds check, so the caller must first make sure that offset + 4 bytes exist.
void putLe32(std::span<std::uint8_t> image, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

int ParameterBlock::attachParameterBlock(std::span<std::uint8_t> image) {
  image_ = image;
  return validateParameterBlock();
}

int ParameterBlock::validateParameterBlock() {
  if (image_.data() == nullptr) return kPibNoImage;
  validated_ = false;
  const BlockView whole(image_);
  if (whole.u8(kMajorOffset) != 3 || whole.u8(kMinorOffset) != 3) return kPibNotVersion33;
  const std::size_t stated = whole.le16(kLengthOffset);
  if (stated != kPibLength || image_.size() < stated) return kPibLengthWrong;
  // The image may be longer than the block; cutting the view to the stated length keeps the rules
  // from reading the bytes behind it.
  const BlockView block(std::span<const std::uint8_t>(image_.data(), stated));
  for (auto rule : kContentRules)
    if (!rule(block)) return kPibContentFails;
  validated_ = true;
  return kPibOk;
}

// Versions 1.4 and 2.0 pass, 1.3 and 0.9 do not. An attached image too short to hold a version
// reads as 0.0 and counts as too old.
int ParameterBlock::checkVersionAtLeast14() const {
  if (image_.data() == nullptr) return kPibNoImage;
  const BlockView block(image_);
  const std::uint8_t major = block.u8(kMajorOffset);
  const std::uint8_t minor = block.u8(kMinorOffset);
  if (major == 0 || (major == 1 && minor < 4)) return kPibTooOld;
  return kPibOk;
}

// `key` is written only on success; on any other result it keeps what the caller had in it.
int ParameterBlock::readNetworkKey(std::array<std::uint8_t, kPibNetworkKeyLength>& key) const {
  if (const int version = checkVersionAtLeast14(); version != kPibOk) return version;
  if (image_.size() < kPibNetworkKeyOffset + kPibNetworkKeyLength) return kPibLengthWrong;
  std::copy_n(image_.begin() + kPibNetworkKeyOffset, key.size(), key.begin());
  return kPibOk;
}

// All tests come before the copy, so a refused address leaves the image unchanged. The checksum
// word is not updated here; call setParameterBlockChecksum afterwards.
int ParameterBlock::setDeviceMac(const Mac& address) {
  if (const int version = checkVersionAtLeast14(); version != kPibOk) return version;
  const bool reserved = std::find(std::begin(kReservedAddresses), std::end(kReservedAddresses), address) !=
                        std::end(kReservedAddresses);
  if ((address[0] & 0x01) != 0 || reserved) return kPibAddressRefused;
  if (image_.size() < kPibMacOffset + address.size()) return kPibLengthWrong;
  std::copy(address.begin(), address.end(), image_.begin() + kPibMacOffset);
  return kPibOk;
}

int ParameterBlock::setParameterBlockChecksum(std::span<std::uint8_t> image) {
  const int validation = attachParameterBlock(image);
  // Results 2 and 3 go on, so a block of another version or with failing content still gets a
  // checksum; 5 and 7 stop here.
  if (validation >= 4) return validation;
  if (image_.size() < kChecksumOffset + 4) return kPibLengthWrong;
  putLe32(image_, kChecksumOffset, 0);
  // For a block that is not version 3.3 validation ended before the length test, so the stated
  // length must be checked before it bounds the sum.
  const std::size_t length = BlockView(image_).le16(kLengthOffset);
  if (length > kPibMaxChecksumLength || length > image_.size()) return kPibLengthWrong;
  // The checksum word counts as 0 in its own sum.
  putLe32(image_, kChecksumOffset, mme::checksum32(image_.first(length), 0));
  return validation;
}

bool parameterBlockSound(std::span<std::uint8_t> block) {
  ParameterBlock pib;
  // Validation accepts an image longer than the block, hence the separate test for the exact size.
  if (pib.attachParameterBlock(block) != kPibOk || block.size() != kPibLength) return false;
  // A block with its checksum word in place sums to zero.
  return mme::checksum32(block, 0) == 0;
}

ParameterBlockSummary summarizeParameterBlock(std::span<const std::uint8_t> image) {
  ParameterBlockSummary summary;
  // Attaching needs writable bytes, and `block` refers to this copy, which must outlive it.
  std::vector<std::uint8_t> copy(image.begin(), image.end());
  ParameterBlock block;
  summary.validation = block.attachParameterBlock(copy);
  // Too short for the fields summarised: not a block, whatever its first bytes say.
  if (image.size() < kPibManufacturerOffset + kPibManufacturerLength) summary.validation = kPibLengthWrong;
  ByteReader r(image);
  summary.majorVersion = r.u8();
  summary.minorVersion = r.u8();
  r.seek(kLengthOffset);
  summary.statedLength = r.le16();
  r.seek(kPibMacOffset);
  summary.mac = r.mac();
  std::array<std::uint8_t, kPibNetworkKeyLength> key{};
  r.seek(kPibNetworkKeyOffset);
  r.bytes(key.data(), key.size());
  // r.ok() keeps a short image, whose key was not fully read, from being compared.
  summary.publicNetwork = r.ok() && std::equal(key.begin(), key.end(), kPublicAvNetworkKey.begin());
  char text[kPibManufacturerLength]{};
  r.seek(kPibManufacturerOffset);
  r.bytes(text, sizeof text);
  for (const char c : text) {
    if (c == 0) break;
    if (c >= 0x20 && c < 0x7F) summary.manufacturer += c;
  }
  // A length that is no multiple of 4 would leave tail bytes out of the word loop, so such a block
  // is reported as not holding.
  if (summary.statedLength >= kPibManufacturerOffset && summary.statedLength <= image.size() &&
      summary.statedLength % 4 == 0) {
    ByteReader words(image.first(summary.statedLength));
    std::uint32_t x = 0;
    while (words.remaining() >= 4) x ^= words.le32();
    // If the other words XOR to 0x0000000F, the stored word must be 0xFFFFFFF0: x is then
    // 0xFFFFFFFF and its complement 0.
    summary.checksumHolds = ~x == 0;
  }
  return summary;
}

}  // namespace corvane::discovery
