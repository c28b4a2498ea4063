// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>

#include "security/keys.h"

namespace corvane::security {
namespace {

// Checks key derivation against known hex strings and against properties such as parity, then the
// password rule against a table of inputs. Derivations return a KeyBlock, and this helper prints
// its first n bytes so that a mismatch shows as readable hex. Each password row is judged twice,
// by the returned verdict and by the exact text printed to standard output.
std::string hex(const KeyBlock& key, std::size_t n) { return keyHex(key.data(), n); }

// Published default keys of the HomePlug AV specification (the NMK and DAK of
// "HomePlugAV"), and the widely documented factory keys of "HomePlugAV0123".
TEST(KeyDerivation, MatchesPublishedHomePlugAvKeys) {
  struct Case {
    const char* text;
    const char* nmk;
    const char* dak;
  } cases[] = {
      {"HomePlugAV", "50D3E4933F855B7040784DF815AA8DB7", "689F074B8B0275A2710B0B5779AD1630"},
      {"HomePlugAV0123", "B59319D7E8157BA001B018669CCEE30D", "F084B4E8F6069FF1300C9BDB812367FF"},
  };
  for (const auto& c : cases) {
    // Sixteen bytes print as 32 uppercase digits, so the whole key is compared, not a prefix.
    EXPECT_EQ(hex(deriveNetworkMembershipKey(c.text), 16), c.nmk) << c.text;
    EXPECT_EQ(hex(deriveDeviceAccessKey(c.text), 16), c.dak) << c.text;
  }
}

TEST(KeyDerivation, HomePlug1KeysHaveOddParityAndAreCaseSensitive) {
  for (const char* text : {"HomePlug", "homeplug", "My Network 1"}) {
    const KeyBlock key = deriveHomePlug1Key(text);
    // Each of the first eight bytes needs an odd number of set bits, the parity convention of DES
    // keys: 0x01 would pass, 0x03 would not.
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(__builtin_popcount(key[i]) % 2, 1) << text << " byte " << i;
    for (std::size_t i = 8; i < 16; ++i) EXPECT_EQ(key[i], 0);
  }
  EXPECT_NE(deriveHomePlug1Key("HomePlug"), deriveHomePlug1Key("homeplug"));
  EXPECT_NE(deriveNetworkMembershipKey("Secret1"), deriveNetworkMembershipKey("secret1"));
}

TEST(KeyDerivation, TestNetworkKeyNeverStartsLikeTheDefaultKey) {
  for (Family family : {Family::Av, Family::Turbo, Family::HomePlug1}) {
    const KeyBlock publicKey = defaultNetworkKey(family);
    const KeyBlock a = makeTestNetworkKey(family).value();
    const KeyBlock b = makeTestNetworkKey(family).value();
    // Comparing eight bytes is stricter than comparing the block: a key that shares just its start
    // with the default already fails.
    EXPECT_NE(0, std::memcmp(a.data(), publicKey.data(), 8));
    EXPECT_NE(a, b);  // drawn from the secure source, not from the clock
    if (family == Family::Turbo) {
      for (std::size_t i = 8; i < 16; ++i) EXPECT_EQ(a[i], 0);
    }
  }
}

// Both edges are covered on each side: lengths 4 and 24 pass while 3 and 25 fail, and byte 0x7F
// passes while 0x80 fails.
TEST(PasswordRule, AcceptsFourToTwentyFourPrintableBytes) {
  struct Case {
    const char* text;
    bool ok;
    const char* message;
  } cases[] = {
      {nullptr, false, "No password was entered...exiting\n"},
      {"", false, "Password length illegal, use 4-24 chars\n"},
      {"abc", false, "Password length illegal, use 4-24 chars\n"},
      {"abcd", true, ""},
      {"abcdefghijklmnopqrstuvwx", true, ""},
      {"abcdefghijklmnopqrstuvwxy", false, "Password length illegal, use 4-24 chars\n"},
      {"ab cd", true, ""},
      {"abc\x7f", true, ""},
      {"ab\tcd", false, "Illegal character in password, CTRL and ALT characters not allowed.\n"},
      {"abc\x80", false, "Illegal character in password, CTRL and ALT characters not allowed.\n"},
  };
  for (const auto& c : cases) {
    // Capture must start before the call and be collected in the same pass, so that each row sees
    // its own output alone.
    testing::internal::CaptureStdout();
    EXPECT_EQ(validatePassword(c.text), c.ok) << (c.text ? c.text : "(absent)");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
  }
}

}  // namespace
}  // namespace corvane::security
