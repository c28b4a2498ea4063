// SPDX-License-Identifier: GPL-3.0-or-later
// Named scenarios, scenario files, and the simulated backend that the GUI
// and the command line take with --simulate.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "av_bench.h"
#include "link/adapter_table.h"
#include "sim/hp1_device.h"
#include "sim/scenario.h"

namespace corvane::test {
namespace {

// The factory returns null when the build has no HomePlug 1.0 models. Asking it lets the
// expectations follow the build instead of a fixed answer.
bool hp1ModelsBuilt() { return sim::makeHp1Device(sim::Hp1DeviceConfig{}) != nullptr; }

class ScenarioFile {
 public:
  // The process id keeps test processes that run side by side apart, and the counter keeps files
  // within one process apart.
  explicit ScenarioFile(const std::string& text)
      : path_(testing::TempDir() + "scenario-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++) +
              ".json") {
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // loader opens the path.
    std::ofstream(path_) << text;
  }
  // The file goes with the object, so the object must live until the scenario has been loaded.
  ~ScenarioFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::string path_;
};

TEST(Scenario, EveryNamedScenarioLoadsWithSimulatedCards) {
  ManualClock clock;
  for (const std::string& name : sim::scenarioNames()) {
    SCOPED_TRACE(name);
    std::string error;
    auto scenario = sim::loadScenario(name, clock, error);
    // The scenario is used right below, so a failed load ends the test and prints the loader's
    // reason.
    ASSERT_TRUE(scenario) << error;
    ASSERT_FALSE(scenario->cards().empty());
    for (std::size_t i = 0; i < scenario->cards().size(); ++i) {
      const sim::SimCard& card = scenario->cards()[i];
      EXPECT_EQ(card.interface, "sim" + std::to_string(i));
      // The mask keeps the two low bits of the first byte: bit 1 must be set and bit 0, the group
      // bit, clear.
      EXPECT_EQ(card.mac[0] & 0x03, 0x02) << "locally administered, unicast";
      // The trailing space is part of the expected text: the cut leaves it in place.
      EXPECT_EQ(link::Link::cutDescription(card.description), "Corvane Simulated Ethernet " + std::to_string(i) + " ");
    }
  }
}

TEST(Scenario, NamedNetworksHoldTheirKeys) {
  ManualClock clock;
  std::string error;
  struct Case {
    const char* name;
    const char* network;
    // Counts AV devices alone; stations of other families may share the scenario.
    std::size_t avDevices;
  } cases[] = {{"home-av", "HomePlugAV", 4}, {"private-av", "Corvane Private", 4}, {"two-cards", "HomePlugAV", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto scenario = sim::loadScenario(c.name, clock, error);
    ASSERT_TRUE(scenario) << error;
    std::size_t av = 0;
    for (const auto& info : scenario->deviceInfo()) {
      // The lookup and the membership key below are for AV devices, so other families are passed
      // over before they are asked for one.
      if (info.family != sim::DeviceFamily::Av) continue;
      ++av;
      EXPECT_EQ(scenario->avDevice(info.mac)->nmk(), security::deriveNetworkMembershipKey(c.network));
      EXPECT_FALSE(info.password.empty());
    }
    EXPECT_EQ(av, c.avDevices);
  }
  auto two = sim::loadScenario("two-cards", clock, error);
  ASSERT_EQ(two->cards().size(), 2u);
  ASSERT_TRUE(two->cards()[1].localDevice);
  EXPECT_EQ(two->cards()[1].localDevice->family(), sim::DeviceFamily::Av);
  // Card 0 holds a HomePlug 1.0 adapter if the build can make one and has no device otherwise.
  // Comparing the two conditions covers both builds.
  EXPECT_EQ(two->cards()[0].localDevice != nullptr, hp1ModelsBuilt());
}

// Sets values unlike one another, so a field read into the wrong place shows up as a wrong number.
TEST(Scenario, FileSetsCardsKeysFaultsAndDeviceSettings) {
  const ScenarioFile file(R"({
    "name": "lab",
    "latencyMs": 3,
    "faults": {"loss": 0.25, "duplication": 0.5, "delayMs": 7, "localToo": true},
    "cards": [{"interface": "lab0", "mac": "02:00:00:00:00:AA", "description": "Lab card"}],
    "devices": [
      {"family": "av", "card": 0, "mac": "00:B0:52:01:02:03", "chip": 1, "password": "LAB-LOCAL-PASS",
       "nmk": "00112233445566778899AABBCCDDEEFF", "configStatus": 2, "firmware": "INT6000-MAC-LAB"},
      {"family": "av", "mac": "00:B0:52:01:02:04", "password": "LAB-REMOTE", "nmk": "00112233445566778899AABBCCDDEEFF"}
    ],
    "rates": [{"from": "00:B0:52:01:02:03", "to": "00:B0:52:01:02:04", "mbps": 99}]
  })");
  ManualClock clock;
  std::string error;
  auto network = sim::makeSimulatedNetwork(file.path(), clock, error);
  ASSERT_TRUE(network) << error;
  auto& scenario = network->scenario();
  EXPECT_EQ(scenario.name(), "lab");
  EXPECT_EQ(scenario.medium().replyLatencyMs(), 3u);
  const sim::MediumFaults faults = scenario.medium().faults();
  // 0.25 and 0.5 have exact binary forms, so plain equality works for these rates.
  EXPECT_EQ(faults.lossRate, 0.25);
  EXPECT_EQ(faults.duplicationRate, 0.5);
  EXPECT_EQ(faults.extraDelayMs, 7u);
  EXPECT_TRUE(faults.localToo);

  std::vector<link::CaptureDevice> devices;
  ASSERT_TRUE(network->listDevices(devices, error));
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].name, "lab0");
  EXPECT_EQ(devices[0].description, "Lab card");
  Mac mac{};
  ASSERT_TRUE(network->queryMac("lab0", mac));
  EXPECT_EQ(formatMac(mac), "02:00:00:00:00:AA");

  auto local = scenario.avDevice(*parseMac("00:B0:52:01:02:03"));
  ASSERT_TRUE(local);
  EXPECT_EQ(local->chipId(), 1);
  EXPECT_EQ(local->firmwareText(), "INT6000-MAC-LAB");
  EXPECT_EQ(security::keyHex(local->nmk().data(), 16), "00112233445566778899AABBCCDDEEFF");
  EXPECT_EQ(local->dak(), security::deriveDeviceAccessKey("LAB-LOCAL-PASS"));
  // The file gives the rate from the local to the remote station. Asking the other way round also
  // shows that one entry serves both directions.
  EXPECT_EQ(scenario.medium().rate(*parseMac("00:B0:52:01:02:04"), local->mac()), 99);
  // Compares pointers: the card must hold the very device that the lookup returns, not a second
  // one with the same address.
  EXPECT_EQ(scenario.cards()[0].localDevice, local);
}

TEST(Scenario, UnsoundFilesAreRefusedWithAReason) {
  // Left without its closing brace so that a row can add fields. The "no such card" row appends a
  // card number of 1 and then closes the object.
  const std::string av = R"({"family": "av", "mac": "00:B0:52:01:02:03", "password": "PW-PW-PW")";
  struct Case {
    const char* name;
    std::string text;
    // A piece of text that the message must contain, so the wording around it may change.
    const char* reason;
  } cases[] = {
      {"not JSON", "{ cards: ", "parse"},
      {"unknown field", R"({"cards": [{}], "colour": 1})", "colour"},
      {"no cards", R"({"cards": []})", "cards"},
      {"nine cards", R"({"cards": [{},{},{},{},{},{},{},{},{}]})", "cards"},
      {"unknown family", R"({"cards": [{}], "devices": [{"family": "wifi", "mac": "00:B0:52:01:02:03", "password": "PW-PW"}]})", "family"},
      {"bad address", R"({"cards": [{}], "devices": [{"family": "av", "mac": "00:B0:52", "password": "PW-PW"}]})", "MAC"},
      {"group address", R"({"cards": [{}], "devices": [{"family": "av", "mac": "01:B0:52:01:02:03", "password": "PW"}]})", "group"},
      {"reserved address", R"({"cards": [{}], "devices": [{"family": "av", "mac": "00:B0:52:00:00:01", "password": "PW"}]})", "reserved"},
      {"address used twice", R"({"cards": [{}], "devices": [)" + av + "}," + av + "}]}", "twice"},
      {"no password", R"({"cards": [{}], "devices": [{"family": "av", "mac": "00:B0:52:01:02:03"}]})", "password"},
      {"no such card", R"({"cards": [{}], "devices": [)" + av + R"(, "card": 1}]})", "card"},
      {"two devices on a card", R"({"cards": [{}], "devices": [)" + av + R"(, "card": 0}, {"family": "av", "mac": "00:B0:52:01:02:05", "password": "PW", "card": 0}]})", "already"},
      {"name and key", R"({"cards": [{}], "devices": [)" + av + R"(, "network": "X", "nmk": "00"}]})", "not both"},
      {"short key", R"({"cards": [{}], "devices": [)" + av + R"(, "nmk": "0011"}]})", "hex digits"},
      {"key not hex", R"({"cards": [{}], "devices": [)" + av + R"(, "nmk": "zz112233445566778899AABBCCDDEEFF"}]})", "not hex"},
      {"unknown chip", R"({"cards": [{}], "devices": [)" + av + R"(, "chip": "INT7500"}]})", "chip"},
      {"loss above one", R"({"cards": [{}], "faults": {"loss": 2}})", "0 to 1"},
      {"negative rate", R"({"cards": [{}], "rates": [{"from": "00:B0:52:01:02:03", "to": "00:B0:52:01:02:04", "mbps": -1}]})", "mbps"},
  };
  ManualClock clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    // The text is parsed directly, with test.json standing as the source name for the messages.
    EXPECT_FALSE(sim::parseScenario(c.text, "test.json", clock, error));
    // Checks that the file was refused for the intended reason and not for some other flaw in the
    // same text.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // Searching backwards from position 0 can match at the start alone, so this requires the
    // message to begin with the source name.
    EXPECT_EQ(error.rfind("test.json", 0), 0u) << error;
  }
}

TEST(Scenario, UnknownNameOrMissingFileNamesTheKnownScenarios) {
  ManualClock clock;
  std::string error;
  EXPECT_FALSE(sim::loadScenario("/nonexistent/home-av.json", clock, error));
  // The names are expected in this order and with these separators, so a change to the list of
  // scenarios shows here.
  EXPECT_NE(error.find("home-av, private-av, turbo, hp1, two-cards"), std::string::npos) << error;
  EXPECT_FALSE(sim::makeSimulatedBackend("no-such-scenario", clock));
}

TEST(Scenario, SimulatedBackendCarriesTheProgramToItsLocalDevices) {
  ManualClock clock;
  auto backend = sim::makeSimulatedBackend("two-cards", clock);
  ASSERT_TRUE(backend);
  // Declared after the backend it uses, so it is destroyed first.
  link::Link link(*backend, clock);
  ASSERT_TRUE(link.openAllCards());
  ASSERT_EQ(link.adapterCount(), 2);
  EXPECT_EQ(link.cardMac(1), sim::simCardMac(1));
  EXPECT_STREQ(link.adapter(1).description, "Corvane Simulated Ethernet 1 ");

  // A get version on card 1 reaches the AV device cabled to it, and only it.
  const Frame request = avRequest(sim::kAvLocalAddress, link.cardMac(1), kGetVersion);
  ASSERT_TRUE(link.sendFrame(1, request.data(), static_cast<std::uint16_t>(request.size())));
  // The clock stands still unless moved, so the answer has to be made due before receiving.
  clock.advance(5);
  std::vector<Mac> sources;
  std::array<std::uint8_t, link::kReceiveBufferSize> buffer{};
  std::size_t length = 0;
  // Takes frames from all cards until none is left, so an answer from card 0 would show up in the
  // list too. Bytes 15 and 16 hold the message type with the low byte first, here 0xA001, and the
  // length check covers both.
  while (link.receiveAnyCard(buffer, length))
    if (length >= 17 && buffer[15] == 0x01 && buffer[16] == 0xA0) sources.push_back(macFromBytes(&buffer[6]));
  EXPECT_EQ(sources, (std::vector<Mac>{*parseMac("00:B0:52:5C:C0:01")}));
  // Confirms that the frame is credited to the card it came in on.
  EXPECT_EQ(link.lastSourceCard(), 1);
}

}  // namespace
}  // namespace corvane::test
