// SPDX-License-Identifier: GPL-3.0-or-later
// Bad command lines, secrets on the command line, failed saves and texts
// that would steer a terminal: each run ends with its documented exit status
// and a message that says what is wrong, and changes nothing it should not.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hostile_input/programs_run.h"
#include "platform/atomic_file.h"
#include "platform/scripted_user_interface.h"
#include "platform/terminal_text.h"
#include "security/keys.h"
#include "sim/scenario.h"
#include "store/database.h"
#include "store/preferences.h"
#include "support/netns.h"
#include "support/temp_folder.h"

namespace corvane::test::hostile {
namespace {

using nlohmann::json;

// The exit statuses are part of what the program promises its callers, so they are spelled out
// here as numbers. The password is the one the simulated kRemote accepts: verifying it succeeds
// and stores a record.
constexpr int kExitUsage = 2;
constexpr int kExitNotSaved = 3;
const char kRemote[] = "00:B0:52:5C:A0:02";
const char kRemotePassword[] = "DVGH-XSYC-MUFR-TKLB";

// The records of the working folder's database: MAC text and password.
std::vector<std::pair<std::string, std::string>> records(const TempFolder& work) {
  // Reads the database back from disk, after the run under test has ended, instead of trusting
  // what the run printed. The card number and networks that loading also fills in are not needed.
  // Passwords are copied into strings of their own because the database object is gone once this
  // returns.
  ScriptedUserInterface quiet;
  store::DeviceDatabase db(work.file(store::databaseFileName("Corvane Utility")), quiet);
  std::int32_t card = 0;
  auto cards = std::make_unique<discovery::CardNetworks>();
  db.loadDatabase(card, *cards);
  std::vector<std::pair<std::string, std::string>> found;
  for (int i = 0; i < db.recordCount(); ++i)
    found.emplace_back(formatMac(db.record(i).recordMac), std::string(discovery::fixedText(db.record(i).devicePassword)));
  return found;
}

bool hasRecord(const TempFolder& work, const std::string& mac) {
  for (const auto& [recordMac, password] : records(work))
    if (recordMac == mac) return true;
  return false;
}

TEST(BadCommandLine, EachIsRefusedWithItsStatusAndMessageAndLeavesNoRecord) {
  // One byte over each limit, 55 and 64, so that an off-by-one in the length check shows; the runs
  // after the loop take exactly 55 and 64.
  const std::string hp1Long(56, 'a'), avLong(65, 'a');
  // The addresses refused are the broadcast address, the all-zero address and two multicast ones.
  // FF, 01 and 33 are odd, and the lowest bit of the first byte marks a group address; zero has
  // that bit clear, so it needs a check of its own. Messages are matched as parts of standard
  // error, so the wording around them may change.
  struct Case {
    std::vector<std::string> args;
    std::string input;  // standard input
    int status;
    std::string message;
  } cases[] = {
      {{"verify-password", "FF:FF:FF:FF:FF:FF", "pw-pw-pw"}, "", kExitUsage, "is not the address of one device"},
      {{"verify-password", "00:00:00:00:00:00", "pw-pw-pw"}, "", kExitUsage, "is not the address of one device"},
      {{"verify-password", "01:00:5E:00:00:01", "pw-pw-pw"}, "", kExitUsage, "is not the address of one device"},
      {{"verify-password", "33:33:00:00:00:01", "pw-pw-pw"}, "", kExitUsage, "is not the address of one device"},
      {{"verify-password", kRemote}, "", kExitUsage, "no device password given"},
      {{"verify-password", kRemote, "pw-pw-pw", "--password-file", "/etc/hostname"}, "", kExitUsage, "not both"},
      {{"add-device", "--name", "Den"}, "", kExitUsage, "no device password given"},
      {{"keys", "hp1", hp1Long}, "", kExitUsage, "must be 1 to 55 bytes; it is 56"},
      {{"keys", "nmk", avLong}, "", kExitUsage, "must be 1 to 64 bytes; it is 65"},
      {{"keys", "dak", avLong}, "", kExitUsage, "must be 1 to 64 bytes; it is 65"},
      {{"keys", "nmk", ""}, "", kExitUsage, "must be 1 to 64 bytes; it is 0"},
      {{"keys", "hp1", ""}, "", kExitUsage, "must be 1 to 55 bytes; it is 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    TempFolder work;
    // Standard input comes from a file, empty in these cases, so a run that looks there for a
    // password finds the end at once and cannot wait at a terminal.
    writeBytes(work.file("input"), std::vector<std::uint8_t>(c.input.begin(), c.input.end()));
    std::vector<std::string> args = {"--simulate", "home-av", "--workdir", work.path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Finished run = runCli(args, "< " + shellQuoted(work.file("input")));
    // Checked ahead of the status, so that a run that hung is told apart from one that ended with
    // a wrong status.
    ASSERT_NE(run.status, kTimedOut);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Holds for an untouched folder too: with no database there, the list is empty.
    EXPECT_TRUE(records(work).empty()) << "a record was made";
  }
  // The longest texts each derivation takes are still taken.
  EXPECT_EQ(runCli({"keys", "hp1", std::string(55, 'a')}).status, 0);
  EXPECT_EQ(runCli({"keys", "nmk", std::string(64, 'a')}).status, 0);
}

TEST(DevicePassword, ComesFromStandardInputOrAFileAndNeverNeedsTheCommandLine) {
  // An argument of "@" stands for the password file's path, which is not known until the case's
  // folder exists.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
  } cases[] = {
      {"standard input", {}, std::string(kRemotePassword) + "\n"},
      {"a file", {"--password-file", "@"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder work;
    writeBytes(work.file("input"), std::vector<std::uint8_t>(c.input.begin(), c.input.end()));
    const std::string file = work.file("password.txt");
    // Ends in CR and LF while standard input ends in LF alone. The stored password must equal the
    // bare text, so both line endings have to be stripped.
    writeFileAtomically(file, std::string(kRemotePassword) + "\r\n");
    std::vector<std::string> args = {"--simulate", "home-av", "--workdir", work.path(), "verify-password", kRemote};
    for (const std::string& arg : c.args) args.push_back(arg == "@" ? file : arg);
    const Finished run = runCli(args, "< " + shellQuoted(work.file("input")));
    // In the file case standard input is empty, so success shows that the password came from the
    // file.
    ASSERT_EQ(run.status, 0) << run.err;
    bool stored = false;
    // Address and password must match in the same record; a record for the right device with
    // another password does not count.
    for (const auto& [mac, password] : records(work)) stored |= mac == kRemote && password == kRemotePassword;
    EXPECT_TRUE(stored);
  }
  const Finished help = runCli({"verify-password", "--help"});
  EXPECT_NE(help.out.find("--password-file FILE"), std::string::npos);
  EXPECT_NE(help.out.find("standard input"), std::string::npos);
}

// A save that fails is a failure of its own status, with what was not saved
// named; each folder is made read-only or full in a mount namespace of the run's own.
TEST(FailedSave, ExitsWithItsOwnStatus) {
  // Root ignores a folder's permission bits, so taking away write permission would not make a save
  // fail. A read-only or full file system stops root too, but mounting one needs root.
  if (!isRoot()) GTEST_SKIP() << "needs root (a mount namespace)";
  struct Case {
    const char* name;
    // Binding the folder onto itself first makes it a mount of its own, which the remount can then
    // turn read-only without touching the file system around it. The tmpfs covers the folder with
    // an empty file system of 64 KiB, too small for what the scan and the report write.
    std::string mount;  // %W: the working folder
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"verify-password on a read-only folder", "mount --bind %W %W && mount -o remount,bind,ro %W",
       {"verify-password", kRemote, kRemotePassword}, "the password was not stored"},
      {"scan on a full disk", "mount -t tmpfs -o size=64k corvane-full %W", {"scan"}, "could not be written"},
      {"report on a full disk", "mount -t tmpfs -o size=64k corvane-full %W", {"report"}, "could not be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder work;
    std::string mount = c.mount;
    // Replaces each %W in turn, searching from the start again after every replacement. The loop
    // ends because the folder's path does not itself contain %W.
    for (auto at = mount.find("%W"); at != std::string::npos; at = mount.find("%W"))
      mount.replace(at, 2, shellQuoted(work.path()));
    std::vector<std::string> args = {"--simulate", "home-av", "--workdir", work.path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // With && the program does not start unless the mount succeeded. Then exec puts timeout in the
    // shell's place, so the status seen below is the program's own, or that of timeout if the
    // limit was reached.
    std::string command = mount + " && exec timeout " + std::to_string(kRunTimeLimitSeconds) + " " + shellQuoted(kCli);
    for (const auto& arg : args) command += " " + shellQuoted(arg);
    // Private propagation keeps the mounts out of the host's view, and they vanish with the
    // namespace when the run ends, so nothing has to be unmounted before the folder is deleted.
    const Finished run = runToEnd({"unshare", "--mount", "--propagation", "private", "sh", "-c", command});
    ASSERT_NE(run.status, kTimedOut);
    EXPECT_EQ(run.status, kExitNotSaved) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // A failed save must not also claim success on standard output.
    EXPECT_EQ(run.out.find("The password is stored"), std::string::npos) << run.out;
  }
}

// The home network with one device's firmware text, as a scenario file.
std::string homeWithFirmware(const TempFolder& folder, const std::string& firmware) {
  // Starts from the built-in scenario and changes one device, so the rest of the network answers
  // as usual. Writing the JSON escapes control characters, but it throws on invalid UTF-8, so the
  // firmware text given here must be valid UTF-8.
  json scenario = json::parse(sim::scenarioJson("home-av"));
  for (json& device : scenario["devices"])
    if (device["mac"] == kRemote) device["firmware"] = firmware;
  const std::string path = folder.file("forged.json");
  writeFileAtomically(path, scenario.dump());
  return path;
}

TEST(DeviceTexts, ReachTheTerminalEscaped) {
  TempFolder work;
  // OSC (window title), CSI (clear screen) and the one-character C1 CSI in UTF-8.
  const std::string forged = "INT6400-MAC-\x1b]0;owned\x07\x1b[2J\xc2\x9b" "31m";
  // The literal above is split before "31m" because a \x escape takes in all hex digits that
  // follow it; joined up, 3 and 1 would become part of \x9b.
  const std::string scenario = homeWithFirmware(work, forged);
  for (const std::vector<std::string>& command : {std::vector<std::string>{"scan"}, {"report"}}) {
    SCOPED_TRACE(command[0]);
    std::vector<std::string> args = {"--simulate", scenario, "--workdir", work.path()};
    args.insert(args.end(), command.begin(), command.end());
    const Finished run = runCli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    // The control bytes must be gone and their spelled-out forms present: ESC becomes the four
    // characters \x1B, and the two-byte C1 control becomes \xC2\x9B. The second half matters
    // because output that dropped the text altogether would pass the first.
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.out.find('\x07'), std::string::npos);
    EXPECT_EQ(run.out.find("\xc2\x9b"), std::string::npos);
    EXPECT_NE(run.out.find("\\x1B]0;owned\\x07\\x1B[2J\\xC2\\x9B31m"), std::string::npos) << run.out;
  }
  // JSON keeps the text, escaped by JSON's own rules.
  const Finished json = runCli({"--simulate", scenario, "--workdir", work.path(), "scan", "--json"});
  EXPECT_NE(json.out.find("\\u001b]0;owned\\u0007"), std::string::npos) << json.out;
}

TEST(DeviceTexts, EscapingKeepsPrintableTextAndUtf8) {
  // Tab and line feed are kept, while carriage return and DEL are escaped. Bytes that form no
  // valid character are escaped one by one: E2 82 lacks its third byte, and C0 AF would decode to
  // 0x2F, "/". A backslash stays single, so the result cannot be turned back: a text that already
  // contains \x1B looks the same as an escaped ESC.
  const struct {
    std::string in, out;
  } cases[] = {
      {"Wohnzimmer K\xc3\xbc" "che\tok\n", "Wohnzimmer K\xc3\xbc" "che\tok\n"},
      {"a\rb\x7f", "a\\x0Db\\x7F"},
      {"\xc2\x9b" "C1", "\\xC2\\x9BC1"},           // C1 control written as UTF-8
      {"\xe2\x82", "\\xE2\\x82"},                  // a sequence cut short
      {"\xc0\xaf", "\\xC0\\xAF"},                  // an overlong "/"
      {"back\\slash", "back\\slash"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeControlCharacters(c.in), c.out) << c.in;
}

TEST(ScenarioFile, NumbersOutOfRangeAreRefusedByName) {
  TempFolder work;
  // Each case damages its own copy of this valid scenario, so the refusal can come from the one
  // damaged field alone.
  const json base = json::parse(sim::scenarioJson("home-av"));
  // The field names carry their quotation marks because the error message quotes them. The card
  // number 4294967296 is 2 to the power of 32: cut to 32 bits it would become 0 and pass for a
  // valid card, so the range has to be checked before the conversion.
  struct Case {
    const char* field;
    std::function<void(json&)> damage;
  } cases[] = {
      {"\"mbps\"", [](json& s) { s["rates"][0]["mbps"] = 1e308; }},
      {"\"mbps\"", [](json& s) { s["rates"][0]["mbps"] = -5; }},
      {"\"latencyMs\"", [](json& s) { s["latencyMs"] = -1; }},
      {"\"latencyMs\"", [](json& s) { s["latencyMs"] = 1e12; }},
      {"\"loss\"", [](json& s) { s["faults"] = {{"loss", 2.5}}; }},
      {"\"delayMs\"", [](json& s) { s["faults"] = {{"delayMs", -3}}; }},
      {"\"card\"", [](json& s) { s["devices"][0]["card"] = 4294967296.0; }},
      {"\"rebootMs\"", [](json& s) { s["devices"][0]["rebootMs"] = 0.5; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    json scenario = base;
    c.damage(scenario);
    std::string error;
    EXPECT_FALSE(sim::parseScenario(scenario.dump(), "forged", SystemClock::instance(), error));
    EXPECT_NE(error.find(std::string("field ") + c.field + " must be a number from"), std::string::npos) << error;
  }
}

TEST(Preferences, ValuesOutOfRangeFallBackToTheirDefaultsAndSaySo) {
  store::Preferences preferences = store::defaultPreferences();
  // Encoding does not check ranges, so the bad values reach the file. 65536 must arrive whole,
  // since the note quotes it; a 16-bit field would have held 0. The -30000 would fit in 16 signed
  // bits and is refused all the same, so the limits are those of the setting, not of its storage.
  preferences.scanPeriod = 65536;
  preferences.iconSize = 40000;
  preferences.bigLogoY = -30000;
  TempFolder work;
  writeFileAtomically(work.file(store::kPreferencesFileName), store::encodePreferences(preferences));
  std::vector<std::string> notes;
  const store::Preferences loaded = store::loadPreferences(work.path(), &notes);
  EXPECT_EQ(loaded.scanPeriod, 30);
  EXPECT_EQ(loaded.iconSize, 24);
  EXPECT_EQ(loaded.bigLogoY, 25);
  // One note for each value that fell back, with the scan period's first.
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_NE(notes[0].find("scanPeriod is 65536"), std::string::npos) << notes[0];

  // Through the command line: said on standard error, and a cycle lasts its usual time.
  const Finished scan = runCli({"--simulate", "home-av", "--workdir", work.path(), "scan", "--cycles", "1"});
  ASSERT_NE(scan.status, kTimedOut) << "the scan period was taken";
  EXPECT_EQ(scan.status, 0) << scan.err;
  EXPECT_NE(scan.err.find("scanPeriod is 65536"), std::string::npos) << scan.err;

  // Garbage in place of the record: the defaults, said once.
  std::vector<std::uint8_t> garbage(10 * 1024);
  // A fixed pattern instead of random bytes, so a failure repeats. As 131 is odd, each stretch of
  // 256 bytes holds every byte value once, beginning 7, 138, 13. The 10 KiB exceed the size
  // allowed for the file, which is the reason the note gives.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 131 + 7);
  writeBytes(work.file(store::kPreferencesFileName), garbage);
  // Cleared so that the count below covers this load alone.
  notes.clear();
  EXPECT_EQ(store::loadPreferences(work.path(), &notes).scanPeriod, 30);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("larger than"), std::string::npos) << notes[0];
}

TEST(TestNetworkKey, AFailingRandomSourceGivesNoKey) {
  // The source is set for the whole process, so it must be put back before other tests need keys.
  // The checks in between are EXPECT and not ASSERT for that reason: a failed ASSERT would leave
  // the test with the failing source still in place.
  security::setRandomSource([](std::uint8_t*, std::size_t) { return false; });
  for (const security::Family family : {security::Family::Av, security::Family::Turbo, security::Family::HomePlug1})
    EXPECT_FALSE(security::makeTestNetworkKey(family).has_value());
  security::setRandomSource(nullptr);
  // Shows that the null source brought back a working one.
  EXPECT_TRUE(security::makeTestNetworkKey(security::Family::Av).has_value());
}

}  // namespace
}  // namespace corvane::test::hostile
