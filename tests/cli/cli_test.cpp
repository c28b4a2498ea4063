// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-cli run as a program: its command line, and `cards` on a veth
// pair in a namespace of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/mac.h"
#include "support/netns.h"

namespace corvane::cli {
namespace {

// Starts the built corvane-cli through the shell and checks its exit status, standard output and
// standard error. runProgram builds one quoted command line, sends both streams to temporary files
// and hands back a ProgramRun, which the tests search as text or parse as JSON. The command-line
// tests need no network. The card tests first set up a veth pair and pass an `ip netns exec`
// prefix, so the program sees the interfaces of that namespace alone. The statuses expected are 0
// for success, 1 for a card that is not there, 2 for a wrong command line and 4 for missing
// permission.
const std::string kProgram = std::string(CORVANE_BINARY_DIR) + "/cli/corvane-cli";

struct ProgramRun {
  // Stays outside the range of real exit codes, 0 to 255, until a run has ended normally.
  int status = -1;
  std::string out;
  std::string err;
};

// A single quote cannot be escaped between single quotes, so each one closes the quoting, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'. An empty argument becomes '' and still
// reaches the program as an argument.
std::string quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A file that cannot be opened reads as an empty string, just like a stream the program never
// wrote to.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `prefix corvane-cli args...` through the shell, capturing both streams.
ProgramRun runProgram(const std::vector<std::string>& args, const std::string& prefix = {}) {
  // mkstemp writes the final name over the X's, so these must be writable arrays. The shell later
  // opens the files again by name.
  char outPath[] = "/tmp/corvane-cli-out-XXXXXX";
  char errPath[] = "/tmp/corvane-cli-err-XXXXXX";
  ::close(::mkstemp(outPath));
  ::close(::mkstemp(errPath));
  // The prefix stays unquoted because the shell has to split it into words, so it must end with a
  // space.
  std::string command = prefix + quoted(kProgram);
  for (const auto& arg : args) command += " " + quoted(arg);
  // The redirections cover the whole command, so complaints of `ip` or `capsh` from the prefix
  // land in the same files.
  command += " >" + std::string(outPath) + " 2>" + errPath;
  ProgramRun run;
  const int status = std::system(command.c_str());
  // std::system returns a wait status that must be decoded first. A shell that cannot find the
  // program exits with 127, which arrives here as an ordinary status.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = readFile(outPath);
  run.err = readFile(errPath);
  ::unlink(outPath);
  ::unlink(errPath);
  return run;
}

// Matches do not overlap, because the search goes on behind the whole match: "aa" counts once in
// "aaa". The part must not be empty, or the position would never advance.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + part.size())) ++n;
  return n;
}

TEST(CliCommandLine, WrongCommandLinesFailOnStandardError) {
  // None of these reaches the cards: each fails before a command opens anything.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Options stand before and after the command and come as `--card eth1` and `--card=eth0`, so
  // both places and both spellings are covered. In `--card --json` the second option is not
  // swallowed as the value.
  const Case cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command \"frobnicate\""},
      {{"--bogus", "cards"}, "unknown option --bogus"},
      {{"cards", "--card"}, "option --card needs a value"},
      {{"cards", "--card", "--json"}, "option --card needs a value"},
      {{"--card=eth0", "cards", "--card", "eth1"}, "option --card is given twice"},
      {{"cards", "--json", "extra"}, "unexpected argument \"extra\""},
      {{"cards", "--verbose"}, "unknown option --verbose"},
      {{"cards", "--workdir", "/nonexistent/folder"}, "\"/nonexistent/folder\" is not a folder"},
      {{"--simulate", "no-such-scenario", "cards"}, "unknown scenario \"no-such-scenario\""},
      {{"cards", "--simulate=no-such-scenario"}, "unknown scenario \"no-such-scenario\""},
      {{"upgrade-av", "--nvm", "x.nvm"}, "Please select a PIB and Firmware files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProgramRun run = runProgram(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Standard output stays empty even in the cases that ask for --json.
    EXPECT_EQ(run.out, "");
  }
}

TEST(CliCommandLine, HelpDescribesEveryCommand) {
  const ProgramRun run = runProgram({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Commands are matched together with their argument syntax, so changing an option in the help
  // means changing it here too.
  for (const char* command : {"cards [--json]", "scan [--cycles N] [--json]", "keys nmk|dak|hp1 TEXT",
                              "set-network NAME --local-only|--all", "add-device --name NAME [--password-file FILE | --password PW]",
                              "verify-password MAC [--password-file FILE | PW]", "report [--out FILE]", "upgrade-av --nvm FILE --pib FILE",
                              "upgrade-turbo --img FILE [--cfg FILE]", "--card IFNAME", "--workdir DIR",
                              "--simulate SCENARIO"})
    EXPECT_NE(run.out.find(command), std::string::npos) << command;

  const ProgramRun scanHelp = runProgram({"scan", "-h"});
  EXPECT_EQ(scanHelp.status, 0);
  EXPECT_NE(scanHelp.out.find("Usage: corvane-cli scan [--cycles N] [--json]"), std::string::npos);
  EXPECT_EQ(scanHelp.out.find("not available yet"), std::string::npos);
}

// Output that is not JSON gives a discarded value instead of an exception, and that value equals
// no expected document.
nlohmann::json cardsJson(const ProgramRun& run) {
  return nlohmann::json::parse(run.out, nullptr, /*allow_exceptions=*/false);
}

TEST(CliCards, ListsExactlyTheVethEndWithItsMac) {
  test::VethNamespace ns("cl", test::VethLayout::SeparatePeer);
  CORVANE_REQUIRE_VETH(ns);
  const std::string inNamespace = "ip netns exec " + ns.name() + " ";
  const std::string mac = formatMac(test::VethNamespace::kCardMac);

  const ProgramRun json = runProgram({"cards", "--json"}, inNamespace);
  ASSERT_EQ(json.status, 0) << json.err;
  // The whole document is compared, so an added field fails too, while field order does not
  // matter. The extra pair of braces makes `cards` an array holding one object. A namespace also
  // has a loopback interface, which must not be listed.
  const nlohmann::json expected = {{"schema", 1},
                                   {"cards",
                                    {{{"index", 0},
                                      {"interface", ns.cardEnd()},
                                      {"description", ns.cardEnd()},
                                      {"mac", mac},
                                      {"open", true},
                                      {"error", nullptr},
                                      {"detail", nullptr},
                                      {"warning", nullptr}}}}};
  EXPECT_EQ(cardsJson(json), expected);

  const ProgramRun text = runProgram({"--workdir", "/tmp", "cards"}, inNamespace);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "Card 0: " + ns.cardEnd() + "\n  Description: " + ns.cardEnd() +
                          "\n  MAC address: " + mac + "\n  Opened:      yes\n");
}

TEST(CliCards, CardOptionKeepsOnlyThatInterface) {
  test::VethNamespace ns("cs");  // both ends in one namespace
  CORVANE_REQUIRE_VETH(ns);
  const std::string inNamespace = "ip netns exec " + ns.name() + " ";

  // Seeing both ends first proves that the single card below is the work of --card and not of the
  // layout.
  const ProgramRun both = runProgram({"cards", "--json"}, inNamespace);
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(cardsJson(both)["cards"].size(), 2u);

  const ProgramRun one = runProgram({"cards", "--json", "--card", ns.peerEnd()}, inNamespace);
  ASSERT_EQ(one.status, 0) << one.err;
  const nlohmann::json cards = cardsJson(one)["cards"];
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0]["interface"], ns.peerEnd());
  EXPECT_EQ(cards[0]["mac"], formatMac(test::VethNamespace::kPeerMac));

  // A name that fits no interface fails with 1, not with the 2 of a wrong command line.
  const ProgramRun none = runProgram({"--card", "nosuch0", "cards"}, inNamespace);
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no Ethernet card named \"nosuch0\""), std::string::npos) << none.err;
}

TEST(CliCards, PermissionIsItsOwnOutcomeWithItsFix) {
  test::VethNamespace ns("cp", test::VethLayout::SeparatePeer);
  CORVANE_REQUIRE_VETH(ns);
  // Without cap_net_raw in the bounding set even root's capture helper may
  // not open a capture socket; the build folder's helper is the one to fix.
  const std::string withoutRawCapture =
      "ip netns exec " + ns.name() + " capsh --drop=cap_net_raw -- -c 'exec \"$0\" \"$@\"' ";
  // In the prefix the inner shell expands $0 to the program's path and $@ to its arguments, then
  // exec replaces that shell with the program.
  const ProgramRun run = runProgram({"cards", "--json"}, withoutRawCapture);
  EXPECT_EQ(run.status, 4) << run.err;
  const nlohmann::json cards = cardsJson(run)["cards"];
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0]["open"], false);
  EXPECT_EQ(cards[0]["error"], "permission");
  EXPECT_TRUE(cards[0]["detail"].is_string());
  // canonical resolves links and throws if the helper does not exist. The advice must name this
  // resolved path.
  const std::string helper = std::filesystem::canonical(std::string(CORVANE_BINARY_DIR) +
                                                        "/libexec/corvane/corvane-capture").string();
  EXPECT_EQ(count(run.err, "sudo setcap cap_net_raw+ep " + helper), 1u) << run.err;

  const ProgramRun scan = runProgram({"--workdir", "/tmp", "scan"}, withoutRawCapture);
  EXPECT_EQ(scan.status, 4) << scan.err;
  // Without permission to capture, the scan cannot know whether adapters are there, so it must not
  // claim that none answered.
  EXPECT_EQ(scan.err.find("no powerline adapter answered"), std::string::npos) << scan.err;
  EXPECT_EQ(count(scan.err, "sudo setcap cap_net_raw+ep " + helper), 1u) << scan.err;
}

}  // namespace
}  // namespace corvane::cli
