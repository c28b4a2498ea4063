// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-cli upgrade-av and upgrade-turbo run as programs: on the built-in
// simulated networks, and end to end against corvane-sim over a veth pair.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "security/keys.h"
#include "sim/av_images.h"
#include "support/temp_folder.h"
#include "support/netns.h"
#include "upgrade/pib_backup.h"
#include "upgrade_bench.h"

// Runs the command line program as a child process and judges it by its exit status, its two
// output streams and the files it leaves behind. The fixture puts a firmware image and a parameter
// block in a temporary folder, and runCli starts the program through the shell and waits for it.
// Most tests use networks simulated inside the program. The last one starts corvane-sim as a
// second process, upgrades the device it plays and then scans again. Runs in one test share
// out.txt and err.txt, so they must follow one another, and each result is copied into a
// ProgramRun.
extern char** environ;

namespace corvane::upgrade {
namespace {

const std::string kCli = std::string(CORVANE_BINARY_DIR) + "/cli/corvane-cli";
const std::string kSim = std::string(CORVANE_BINARY_DIR) + "/sim/corvane-sim";
constexpr char kNewText[] = "INT6400-MAC-5-2-5203-01-UPGRADED";
const Mac kHomeLocal{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x01};  // the home-av scenario's local device

struct ProgramRun {
  // Stays -1 when the command could not be started or did not exit normally. A program the shell
  // cannot find gives 127 instead.
  int status = -1;
  std::string out, err;
};

// The shell interprets nothing inside single quotes. A quote in the argument closes the string, is
// added escaped, and opens it again: a'b becomes 'a'\''b'.
std::string quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// `prefix corvane-cli args...`, both streams captured, standard input empty.
ProgramRun runCli(const std::vector<std::string>& args, const test::TempFolder& folder,
                  const std::string& prefix = {}) {
  // The prefix goes in unquoted so that the shell splits it into words, so it must end with a
  // space.
  std::string command = prefix + quoted(kCli);
  for (const auto& arg : args) command += " " + quoted(arg);
  command += " </dev/null >" + quoted(folder.file("out.txt")) + " 2>" + quoted(folder.file("err.txt"));
  ProgramRun run;
  // system() returns only after the command has ended, so both output files are complete when they
  // are read below.
  const int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // A file that cannot be opened reads as an empty string.
  const auto text = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  run.out = text(folder.file("out.txt"));
  run.err = text(folder.file("err.txt"));
  return run;
}

class CliUpgrade : public ::testing::Test {
 protected:
  CliUpgrade() {
    test::writeBytes(folder.file("new.nvm"), test::firmwareOfSize(kNewText, 12'000));
    test::writeBytes(folder.file("new.pib"), sim::makeParameterBlock(kHomeLocal, security::KeyBlock{9}));
  }
  // Callers put their own --simulate or --card in front, because these arguments already contain
  // the subcommand.
  std::vector<std::string> avArgs() const {
    return {"--workdir", folder.file(""), "upgrade-av", "--nvm", folder.file("new.nvm"), "--pib",
            folder.file("new.pib")};
  }
  test::TempFolder folder;
};

TEST_F(CliUpgrade, AvUpgradeOfTheSimulatedLocalDeviceSucceeds) {
  std::vector<std::string> args{"--simulate", "home-av"};
  for (auto& a : avArgs()) args.push_back(a);
  const ProgramRun run = runCli(args, folder);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.err.find("[Success]  Device Upgraded\n Device will now reboot, do not remove power. "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find(std::string("The device answers again with firmware ") + kNewText), std::string::npos)
      << run.out;
  // The file name is the device address without colons, followed by todayText().
  EXPECT_TRUE(std::filesystem::exists(folder.file("00B0525CA001_" + todayText() + ".PIB"))) << run.out;
}

TEST_F(CliUpgrade, RefusalsExitWithoutSuccessAndTheSameMessages) {
  // The parameter block is left out. A missing selection exits with 2, while the failures further
  // down exit with 1.
  ProgramRun run = runCli({"--simulate", "home-av", "upgrade-av", "--nvm", folder.file("new.nvm")}, folder);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("[Stop] Please select a PIB and Firmware files"), std::string::npos) << run.err;

  std::vector<std::uint8_t> broken = test::readBytes(folder.file("new.nvm"));
  // One flipped bit near the start of the image is enough to have its header refused.
  broken[7] ^= 0x40;
  test::writeBytes(folder.file("new.nvm"), broken);
  std::vector<std::string> args{"--simulate", "home-av"};
  for (auto& a : avArgs()) args.push_back(a);
  run = runCli(args, folder);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("[Error] Wrong NVM Block Header"), std::string::npos) << run.err;

  // The damaged image is still in place, yet the message is about the device: home-av offers no
  // Turbo adapter.
  run = runCli({"--simulate", "home-av", "upgrade-turbo", "--img", folder.file("new.nvm")}, folder);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no HomePlug Turbo local device"), std::string::npos) << run.err;
}

TEST_F(CliUpgrade, TurboUpgradeOfTheSimulatedLocalDeviceSucceeds) {
  // Plain filler bytes are accepted, unlike in the AV upgrade, where a damaged header stops the
  // run.
  test::writeBytes(folder.file("mac.img"), std::vector<std::uint8_t>(3000, 0x42));
  const ProgramRun run =
      runCli({"--simulate", "turbo", "upgrade-turbo", "--img", folder.file("mac.img")}, folder);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.err.find("[Success] Firmware Update Successful"), std::string::npos) << run.err;

  // Unlike upgrade-av without its files, this exits with 1.
  const ProgramRun none = runCli({"--simulate", "turbo", "upgrade-turbo"}, folder);
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("[Error] No Image File is selected"), std::string::npos) << none.err;
}

// corvane-sim in the background on the peer end of the pair.
class SimProcess {
 public:
  SimProcess(const std::string& interface) {
    std::vector<std::string> args{kSim, "--interface", interface, "--scenario", "home-av"};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must stay alive and unchanged until the
    // spawn call returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn returns an error number and may leave the pid undefined on failure, hence the
    // reset to -1.
    if (posix_spawn(&pid_, kSim.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~SimProcess() {
    // Without this check a failed start would call kill with -1, which signals every process the
    // user may reach.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  // Tells only that the start succeeded, not that the child is still alive.
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

TEST_F(CliUpgrade, AvUpgradeOverAVethPairShowsTheNewFirmwareInTheNextScan) {
  // Declared before the simulator so that it is destroyed after it, once the child has been
  // stopped and waited for.
  test::VethNamespace ns("up");
  CORVANE_REQUIRE_VETH(ns);
  SimProcess sim(ns.peerEnd());  // this thread is inside the namespace, so is the child
  ASSERT_TRUE(sim.running());
  std::vector<std::string> args{"--card", ns.cardEnd()};
  for (auto& a : avArgs()) args.push_back(a);
  ProgramRun run;
  // corvane-sim takes a moment to open its interface: the first runs may find nobody.
  for (int attempt = 0; attempt < 20; ++attempt) {
    // Only the message about a missing device leads to another try. Any other result ends the
    // loop, so an upgrade that failed for another reason is not repeated and hidden.
    run = runCli(args, folder, "ip netns exec " + ns.name() + " ");
    if (run.err.find("no HomePlug AV local device") == std::string::npos) break;
    ::usleep(100'000);
  }
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Local device 00:B0:52:5C:A0:01 (INT6400)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(std::string("The device answers again with firmware ") + kNewText), std::string::npos)
      << run.out << run.err;

  // The next scan shows the new firmware.
  const ProgramRun scan = runCli({"--card", ns.cardEnd(), "--workdir", folder.file(""), "scan", "--cycles", "0",
                                  "--json"},
                                 folder, "ip netns exec " + ns.name() + " ");
  ASSERT_EQ(scan.status, 0) << scan.err;
  const nlohmann::json cards = nlohmann::json::parse(scan.out, nullptr, false)["cards"];
  // The count must be certain before cards[0] is read, since indexing past the end of a constant
  // array is undefined.
  ASSERT_EQ(cards.size(), 1u) << scan.out;
  EXPECT_EQ(cards[0]["local"]["firmware"], kNewText) << scan.out;
}

}  // namespace
}  // namespace corvane::upgrade
