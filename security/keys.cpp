// SPDX-License-Identifier: GPL-3.0-or-later
#include "security/keys.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

namespace corvane::security {

namespace {

// Differs from kNmkSalt in the last byte alone, which is enough to give one text unrelated keys as
// a password and as a network name. Both must have 8 bytes, the number pbkdf1 reads.
constexpr std::uint8_t kDakSalt[8] = {0x08, 0x85, 0x6D, 0xAF, 0x7C, 0xF5, 0x81, 0x85};
constexpr std::uint8_t kNmkSalt[8] = {0x08, 0x85, 0x6D, 0xAF, 0x7C, 0xF5, 0x81, 0x86};
// Counts the first hash over text and salt, so the loop in pbkdf1 adds 999 more.
constexpr int kRounds = 1000;
constexpr std::size_t kMaxAvText = kMaxAvDerivationText;
constexpr std::size_t kMaxHp1Text = kMaxHp1DerivationText;

bool systemRandom(std::uint8_t* bytes, std::size_t n) { return RAND_bytes(bytes, static_cast<int>(n)) == 1; }
// Atomic, so the source can be replaced while another thread is making a key.
std::atomic<RandomSource> randomSource{systemRandom};

// PBKDF1: D = H(text || salt), then D = H(D) for the remaining rounds.
std::vector<std::uint8_t> pbkdf1(const EVP_MD* md, std::string_view text, const std::uint8_t* salt,
                                 std::size_t maxText) {
  // Longer text is cut silently: two texts that agree up to maxText give the same key.
  // deriveCheckedKey refuses such text instead.
  std::vector<std::uint8_t> message(text.begin(), text.begin() + std::min(text.size(), maxText));
  message.insert(message.end(), salt, salt + 8);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(message.data(), message.size(), digest, &length, md, nullptr);
  // Hashing in place works because EVP_Digest takes in all input before it writes the result.
  for (int round = 1; round < kRounds; ++round) EVP_Digest(digest, length, digest, &length, md, nullptr);
  return std::vector<std::uint8_t>(digest, digest + length);
}

// Bit 0 is given up to make the number of set bits odd: 0x03 has one bit set above it and becomes
// 0x02, while 0x06 has two and becomes 0x07.
std::uint8_t withOddParity(std::uint8_t byte) {
  int ones = 0;
  for (int bit = 1; bit < 8; ++bit) ones += (byte >> bit) & 1;
  return static_cast<std::uint8_t>((ones % 2) ? (byte & 0xFE) : (byte | 0x01));
}

KeyBlock avKey(std::string_view text, const std::uint8_t* salt) {
  const auto digest = pbkdf1(EVP_sha256(), text, salt, kMaxAvText);
  KeyBlock key{};
  // Keeps the front of the 32-byte SHA-256 digest, so a KeyBlock must not be larger than that.
  std::memcpy(key.data(), digest.data(), key.size());
  return key;
}

}  // namespace

std::size_t keyLength(Family family) { return family == Family::Av ? kAvKeyLength : kHp1KeyLength; }

void copyKey(std::uint8_t* destination, const KeyBlock& key, Family family) {
  std::memcpy(destination, key.data(), keyLength(family));
}

// Bytes after the family's key length keep their old values in the destination.
void copyKey(KeyBlock& destination, const KeyBlock& key, Family family) {
  copyKey(destination.data(), key, family);
}

KeyBlock deriveHomePlug1Key(std::string_view text) {
  const auto digest = pbkdf1(EVP_md5(), text, kDakSalt, kMaxHp1Text);
  KeyBlock key{};
  // Uses the first 8 of the 16 MD5 bytes; the rest of the block stays zero.
  for (std::size_t i = 0; i < kHp1KeyLength; ++i) key[i] = withOddParity(digest[i]);
  return key;
}

KeyBlock deriveNetworkMembershipKey(std::string_view networkName) { return avKey(networkName, kNmkSalt); }

KeyBlock deriveDeviceAccessKey(std::string_view devicePassword) { return avKey(devicePassword, kDakSalt); }

KeyBlock deriveNetworkKey(std::string_view networkName, Family family) {
  return family == Family::Av ? deriveNetworkMembershipKey(networkName) : deriveHomePlug1Key(networkName);
}

KeyBlock deriveDeviceKey(std::string_view devicePassword, Family family) {
  return family == Family::Av ? deriveDeviceAccessKey(devicePassword) : deriveHomePlug1Key(devicePassword);
}

KeyBlock defaultNetworkKey(Family family) {
  return family == Family::Av ? deriveNetworkMembershipKey(kDefaultAvNetworkName)
                              : deriveHomePlug1Key(kDefaultHp1NetworkName);
}

// A null source brings back the system one, so the stored pointer can always be called.
void setRandomSource(RandomSource source) { randomSource.store(source ? source : systemRandom); }

std::optional<KeyBlock> makeTestNetworkKey(Family family) {
  const KeyBlock publicKey = defaultNetworkKey(family);
  const std::size_t length = family == Family::Turbo ? kHp1KeyLength : kAvKeyLength;
  KeyBlock key{};
  // Draws again while the first 8 bytes equal those of the default network's key, so a test never
  // runs on that publicly known network. Longer keys that differ there differ as a whole.
  do {
    key.fill(0);
    if (!randomSource.load()(key.data(), length)) {
      // A fixed or clock-seeded key would be guessable: no key at all.
      std::fputs("corvane: the system's random source failed, so no test network key could be made\n", stderr);
      return std::nullopt;
    }
  } while (std::memcmp(key.data(), publicKey.data(), kHp1KeyLength) == 0);
  return key;
}

std::size_t derivationTextLimit(KeyKind kind) {
  return kind == KeyKind::HomePlug1 ? kMaxHp1DerivationText : kMaxAvDerivationText;
}

std::optional<KeyBlock> deriveCheckedKey(KeyKind kind, std::string_view text) {
  // The limit is in bytes, not characters, and a text of exactly that length is accepted.
  if (text.empty() || text.size() > derivationTextLimit(kind)) return std::nullopt;
  switch (kind) {
    case KeyKind::NetworkMembership: return deriveNetworkMembershipKey(text);
    case KeyKind::DeviceAccess: return deriveDeviceAccessKey(text);
    case KeyKind::HomePlug1: return deriveHomePlug1Key(text);
  }
  // Reached only by a value outside the enumerators.
  return std::nullopt;
}

bool validatePassword(const char* text) {
  if (!text) {
    std::fputs("No password was entered...exiting\n", stdout);
    return false;
  }
  const std::size_t length = std::strlen(text);
  if (length < 4 || length > 24) {
    std::fputs("Password length illegal, use 4-24 chars\n", stdout);
    return false;
  }
  for (std::size_t i = 0; i < length; ++i) {
    // The signed cast makes the test the same whether plain char is signed or not: 0xC3 becomes
    // -61 and is refused, so UTF-8 letters beyond ASCII fail. 0x7F passes.
    const auto byte = static_cast<signed char>(text[i]);
    if (byte < 0x20) {  // control characters, and bytes from 0x80 (negative)
      std::fputs("Illegal character in password, CTRL and ALT characters not allowed.\n", stdout);
      return false;
    }
  }
  return true;
}

// High digit first, always two per byte, so 0x0A gives "0A" and a length of zero gives an empty
// text.
std::string keyHex(const std::uint8_t* key, std::size_t length) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    text += digits[key[i] >> 4];
    text += digits[key[i] & 15];
  }
  return text;
}

}  // namespace corvane::security
