// SPDX-License-Identifier: GPL-3.0-or-later
// The workflows of corvane-cli with known device passwords and network
// names: nothing they print and no file they leave in the working folder
// holds a password or a key, as text, as raw bytes or as hex in either case
// with or without separators. Only the device database may hold them (and
// the AV upgrade's backup of the device's parameter block, which is the
// device's own configuration), and those files are the owner's alone.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <functional>
#include <future>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli_scan/programs.h"
#include "discovery/discovery.h"
#include "platform/atomic_file.h"
#include "security/keys.h"
#include "sim/av_images.h"
#include "sim/scenario.h"
#include "store/database.h"
#include "store/preferences.h"
#include "support/temp_folder.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The simulated adapters' device passwords (docs/simulator.md), and one wrong.
const char* const kPasswords[] = {
    "KQWJ-RMTB-HZEX-PLNA", "DVGH-XSYC-MUFR-TKLB", "NBZE-WQJA-LHPT-CVRY", "SFMU-KDXN-GAWE-ZJHQ",
    "TRBO-LOCL-PASS-0001", "TRBO-RMTE-PASS-0002", "TRBO-RMTE-PASS-0003", "HPLC-LOCL-PASS-0001",
    "HPLC-RMTE-PASS-0002", "HPLC-RMTE-PASS-0003", "WRONG-PASS-WORD-0000",
};
// Every private network the workflows meet or form; their keys are secret.
const char* const kNetworkNames[] = {"Corvane Private", "Secret Apart", "Secret Attic", "Secret Cellar",
                                     "Secret Garage", "Secret Upgrade"};

// Inputs in the workflows' arguments: "@in/" a file of the test's, "@work/" a file in the working folder.
constexpr std::string_view kInput = "@in/";
constexpr std::string_view kWork = "@work/";

struct Workflow {
  const char* name;
  const char* scenario;  // each scenario keeps its own working folder, in table order
  std::vector<std::string> args;
  int status;  // the exit status that shows the workflow did its work
};

// "private-av" with the station 00:B0:52:5C:A0:02 on a network of its own,
// so that add-device finds a new device by its password.
constexpr char kApartAv[] = "@in/apart-av.json";
constexpr char kApartStation[] = "00:B0:52:5C:A0:02";

// One line per workflow.
const Workflow kWorkflows[] = {
    {"scan", kApartAv, {"scan", "--cycles", "2", "--json"}, 0},
    {"add-device", kApartAv, {"add-device", "--name", "Kitchen", "--password", "DVGH-XSYC-MUFR-TKLB"}, 0},
    {"verify-password", kApartAv, {"verify-password", "00:B0:52:5C:A0:03", "NBZE-WQJA-LHPT-CVRY"}, 0},
    {"verify-password, wrong", kApartAv, {"verify-password", "00:B0:52:5C:A0:04", "WRONG-PASS-WORD-0000"}, 0},
    // Devices without a password stay behind: only some join.
    {"set-network --all", kApartAv, {"set-network", "Secret Attic", "--all"}, 1},
    {"set-network --local-only", kApartAv, {"set-network", "Secret Cellar", "--local-only"}, 0},
    {"report", kApartAv, {"report", "--out", "@work/report.txt"}, 0},
    {"upgrade-av", kApartAv, {"upgrade-av", "--nvm", "@in/new.nvm", "--pib", "@in/new.pib", "--yes"}, 0},
    {"scan, Turbo", "turbo", {"scan", "--cycles", "1"}, 0},
    {"add-device, Turbo", "turbo", {"add-device", "--name", "Den", "--password", "TRBO-RMTE-PASS-0003"}, 0},
    {"set-network, Turbo", "turbo", {"set-network", "Secret Garage", "--all"}, 1},
    {"report, Turbo", "turbo", {"report"}, 0},
    {"upgrade-turbo", "turbo", {"upgrade-turbo", "--img", "@in/mac.img", "--cfg", "@in/new.cfg"}, 0},
    {"verify-password, HomePlug 1.0", "hp1", {"verify-password", "00:0B:3B:4E:10:02", "HPLC-RMTE-PASS-0002"}, 0},
    {"set-network, HomePlug 1.0", "hp1", {"set-network", "Secret Garage", "--local-only"}, 0},
};

const Mac kAvLocal{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x01};
constexpr std::size_t kHp1KeyShown = 7;  // a key window carries the first seven bytes of a HomePlug 1.0 key

// A working folder whose preferences keep every log the program can write.
std::unique_ptr<TempFolder> workingFolder() {
  auto folder = std::make_unique<TempFolder>();
  store::Preferences preferences = store::defaultPreferences();
  preferences.diagnosticsLevel = 20;  // scan.log too
  preferences.scanPeriod = 7;         // ticks of 10 ms: the scans take a second
  writeFileAtomically(folder->file(store::kPreferencesFileName), store::encodePreferences(preferences));
  return folder;
}

std::string hexOf(std::string_view bytes, bool upper, std::string_view separator) {
  static constexpr char kUpper[] = "0123456789ABCDEF";
  static constexpr char kLower[] = "0123456789abcdef";
  const char* digits = upper ? kUpper : kLower;
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += separator;
    const auto b = static_cast<unsigned char>(bytes[i]);
    out += digits[b >> 4];
    out += digits[b & 0x0F];
  }
  return out;
}

// One secret in every form it could be written in.
struct Secret {
  std::string what;
  std::vector<std::pair<std::string, std::string>> forms;  // form name, bytes
};

Secret secretOf(std::string what, const std::string& bytes, bool asText) {
  Secret secret{std::move(what), {}};
  secret.forms.push_back({asText ? "text" : "raw bytes", bytes});
  for (const bool upper : {true, false})
    for (const std::string_view separator : {"", ":", "-", " "})
      secret.forms.push_back({std::string(upper ? "upper" : "lower") + "-case hex '" + std::string(separator) + "'",
                              hexOf(bytes, upper, separator)});
  return secret;
}

std::string keyBytes(const security::KeyBlock& key, std::size_t length) {
  return std::string(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(length));
}

std::vector<Secret> allSecrets() {
  std::vector<Secret> secrets;
  for (const char* password : kPasswords) {
    const std::string p = password;
    secrets.push_back(secretOf("password " + p, p, true));
    secrets.push_back(secretOf("device access key of " + p, keyBytes(security::deriveDeviceAccessKey(p), 16), false));
    secrets.push_back(
        secretOf("HomePlug 1.0 key of " + p, keyBytes(security::deriveHomePlug1Key(p), kHp1KeyShown), false));
  }
  for (const char* name : kNetworkNames) {
    const std::string n = name;
    secrets.push_back(
        secretOf("network key of '" + n + "'", keyBytes(security::deriveNetworkMembershipKey(n), 16), false));
    secrets.push_back(
        secretOf("HomePlug 1.0 key of '" + n + "'", keyBytes(security::deriveHomePlug1Key(n), kHp1KeyShown), false));
  }
  return secrets;
}

// What of the secrets `content` holds, each with the form found.
std::vector<std::string> secretsIn(const std::vector<Secret>& secrets, const std::string& content) {
  std::vector<std::string> found;
  for (const Secret& secret : secrets)
    for (const auto& [form, bytes] : secret.forms)
      if (content.find(bytes) != std::string::npos) found.push_back(secret.what + " as " + form);
  return found;
}

void expectNoSecret(const std::vector<Secret>& secrets, const std::string& content, const std::string& where) {
  for (const std::string& found : secretsIn(secrets, content)) ADD_FAILURE() << found << " in " << where;
}

std::string readAll(const fs::path& path) {
  const Bytes bytes = readBytes(path.string());
  return {bytes.begin(), bytes.end()};
}

// The files that may hold secrets: the device database and the parameter block backups.
bool holdsSecretsByDesign(const fs::path& path) {
  const std::string name = path.filename().string();
  return name == store::databaseFileName(store::defaultPreferences().programTitle) || name.ends_with(".PIB");
}

std::vector<std::string> argumentsOf(const Workflow& w, const TempFolder& inputs, const TempFolder& work) {
  const std::string scenario = w.scenario;
  std::vector<std::string> argv{kCli, "--simulate",
                                scenario.starts_with(kInput) ? inputs.file(scenario.substr(kInput.size())) : scenario,
                                "--workdir", work.file("")};
  for (const std::string& arg : w.args) {
    if (arg.starts_with(kInput)) argv.push_back(inputs.file(arg.substr(kInput.size())));
    else if (arg.starts_with(kWork)) argv.push_back(work.file(arg.substr(kWork.size())));
    else argv.push_back(arg);
  }
  return argv;
}

void writeInputs(const TempFolder& inputs) {
  const auto save = [&](const std::string& name, const Bytes& bytes) {
    ASSERT_TRUE(writeFileAtomically(inputs.file(name), bytes)) << name;
  };
  nlohmann::json apart = nlohmann::json::parse(sim::scenarioJson("private-av"));
  for (auto& device : apart["devices"])
    if (device["mac"] == kApartStation) device["network"] = "Secret Apart";
  const std::string apartText = apart.dump(2);
  save(std::string(kApartAv).substr(kInput.size()), Bytes(apartText.begin(), apartText.end()));
  save("new.nvm", sim::makeFirmwareImage("INT6400-MAC-5-2-5203-01-SECRETS", 8192));
  save("new.pib", sim::makeParameterBlock(kAvLocal, security::deriveNetworkMembershipKey("Secret Upgrade")));
  save("mac.img", Bytes(3000, 0x42));
  // A Turbo configuration holding the device's network key.
  Bytes cfg(64, 0x00);
  const security::KeyBlock key = security::deriveHomePlug1Key("Secret Garage");
  std::copy(key.begin(), key.begin() + 8, cfg.begin() + 16);
  save("new.cfg", cfg);
}

void expectOwnerOnly(const fs::path& path) {
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
  EXPECT_EQ(info.st_mode & 0777, 0600u) << path << " must be the owner's alone";
}

// What one scenario's folder held: the database, and the names of the files searched.
struct FolderSeen {
  std::string database;
  std::set<std::string> searched;
};

// After each workflow: its output, and every file in the folder but the holders.
void checkRun(const std::vector<Secret>& secrets, const Workflow& w, const Finished& run, const TempFolder& work,
              FolderSeen& seen) {
  EXPECT_EQ(run.status, w.status) << run.out << run.err;
  expectNoSecret(secrets, run.out, "what " + std::string(w.name) + " printed");
  expectNoSecret(secrets, run.err, "what " + std::string(w.name) + " printed on standard error");
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(work.file(""))) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    if (holdsSecretsByDesign(entry.path())) {
      expectOwnerOnly(entry.path());
      continue;
    }
    seen.searched.insert(name);
    expectNoSecret(secrets, readAll(entry.path()), name + " after " + w.name);
  }
}

// The workflows of one scenario, in table order, in one working folder: what the folder holds at the end.
FolderSeen runScenario(const std::vector<Secret>& secrets, const std::string& scenario, const TempFolder& inputs) {
  const std::unique_ptr<TempFolder> work = workingFolder();
  FolderSeen seen;
  for (const Workflow& w : kWorkflows) {
    if (w.scenario != scenario) continue;
    SCOPED_TRACE(w.name);
    checkRun(secrets, w, runToEnd(argumentsOf(w, inputs, *work)), *work, seen);
  }
  seen.database = readAll(work->file(store::databaseFileName(store::defaultPreferences().programTitle)));
  return seen;
}

TEST(Secrets, WorkflowsLeaveNoPasswordOrKeyOutsideTheDatabase) {
  const std::vector<Secret> secrets = allSecrets();
  TempFolder inputs;
  writeInputs(inputs);
  // Each scenario has its own simulated network and folder: they run side by side.
  std::map<std::string, std::future<FolderSeen>> runs;
  for (const Workflow& w : kWorkflows)
    if (!runs.count(w.scenario))
      runs[w.scenario] = std::async(std::launch::async, runScenario, std::cref(secrets), w.scenario, std::cref(inputs));
  for (auto& [scenario, run] : runs) {
    const FolderSeen seen = run.get();
    EXPECT_TRUE(seen.searched.count(discovery::kScanLogFileName)) << scenario << ": the scan log was searched too";
    const std::vector<std::string> held = secretsIn(secrets, seen.database);
    EXPECT_FALSE(held.empty()) << "the " << scenario << " database holds what its workflows handled";
    if (scenario == kApartAv) {
      // The search finds the secrets where they are by design.
      EXPECT_NE(std::find(held.begin(), held.end(), "password DVGH-XSYC-MUFR-TKLB as text"), held.end());
      EXPECT_NE(std::find(held.begin(), held.end(), "network key of 'Secret Cellar' as raw bytes"), held.end());
    }
  }
}

}  // namespace
}  // namespace corvane::test
