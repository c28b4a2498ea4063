// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keys from the texts users type: HomePlug AV network membership keys (NMK)
// and device access keys (DAK), HomePlug 1.0 / Turbo keys, and the password
// rule. Pure functions: no state, safe on any thread.
#include <array>
#include <cstdint>
#include <string>
#include <optional>
#include <string_view>

namespace corvane::security {

// 16 bytes; HomePlug 1.0 and Turbo keys use the first 8.
using KeyBlock = std::array<std::uint8_t, 16>;

// The family of a card's local device, which decides the derivation.
enum class Family { HomePlug1, Turbo, Av };

inline constexpr std::size_t kAvKeyLength = 16;
inline constexpr std::size_t kHp1KeyLength = 8;
inline constexpr const char* kDefaultAvNetworkName = "HomePlugAV";
inline constexpr const char* kDefaultHp1NetworkName = "HomePlug";

// 16 for HomePlug AV, 8 otherwise.
std::size_t keyLength(Family family);
// Copies keyLength(family) bytes.
void copyKey(std::uint8_t* destination, const KeyBlock& key, Family family);
void copyKey(KeyBlock& destination, const KeyBlock& key, Family family);

// PBKDF1-MD5, 1000 rounds, DES odd parity; the key is in bytes 0..7.
KeyBlock deriveHomePlug1Key(std::string_view text);
// PBKDF1-SHA-256, 1000 rounds, 16 bytes, with the NMK salt.
KeyBlock deriveNetworkMembershipKey(std::string_view networkName);
// The same with the DAK salt.
KeyBlock deriveDeviceAccessKey(std::string_view devicePassword);
// By family: the NMK / DAK for HomePlug AV, the HomePlug 1.0 key otherwise.
KeyBlock deriveNetworkKey(std::string_view networkName, Family family);
KeyBlock deriveDeviceKey(std::string_view devicePassword, Family family);
// The public default network key of the family ("HomePlugAV" / "HomePlug").
KeyBlock defaultNetworkKey(Family family);
// Random bytes from the system's secure source (8 for Turbo, 16 otherwise),
// never equal to the family's default key in the first 8 bytes; none, after
// a message on standard error, when the source fails.
std::optional<KeyBlock> makeTestNetworkKey(Family family);

// The secure source: fills n bytes, false when it cannot. Replaceable so that
// a failing source can be tested; nullptr restores the system's.
using RandomSource = bool (*)(std::uint8_t* bytes, std::size_t n);
void setRandomSource(RandomSource source);

// The longest texts the derivations take: text, salt and terminator share a
// 64-byte work area for HomePlug 1.0; the AV text buffer holds 64 bytes.
inline constexpr std::size_t kMaxHp1DerivationText = 55;
inline constexpr std::size_t kMaxAvDerivationText = 64;
enum class KeyKind { NetworkMembership, DeviceAccess, HomePlug1 };
std::size_t derivationTextLimit(KeyKind kind);
// The key of a text given from outside (the command line): none for an empty
// text or one longer than the derivation takes, which is never cut to fit.
// The derivations above take texts the password rules already bounded.
std::optional<KeyBlock> deriveCheckedKey(KeyKind kind, std::string_view text);

// The password rule for device passwords and network names: 4 to 24 bytes,
// each from 0x20 to 0x7F. On failure one message goes to standard output.
// nullptr is an absent text.
bool validatePassword(const char* text);

// Upper-case hex without separators ("50D3E4...").
std::string keyHex(const std::uint8_t* key, std::size_t length);

}  // namespace corvane::security
