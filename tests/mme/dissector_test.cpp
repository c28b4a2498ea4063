// An independent decoder: every request the layer builds, written to a
// capture file and dissected by tshark (Wireshark's HomePlug and HomePlug AV
// dissectors), must be the message it was meant to be, without a malformed mark.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "frame_fixtures.h"

namespace corvane::mme::testing {
namespace {

std::string findTshark() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/tshark";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

void put32(std::ofstream& out, std::uint32_t v) {
  const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
  out.write(b, 4);
}

// A classic pcap file of Ethernet frames, each padded to 60 bytes as sent.
void writePcap(const std::filesystem::path& file, const std::vector<Bytes>& frames) {
  std::ofstream out(file, std::ios::binary);
  put32(out, 0xA1B2C3D4);
  put32(out, 0x00040002);  // version 2.4
  put32(out, 0);
  put32(out, 0);
  put32(out, 65535);
  put32(out, 1);  // Ethernet
  for (Bytes frame : frames) {
    if (frame.size() < 60) frame.resize(60, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(frame.size()));
    put32(out, static_cast<std::uint32_t>(frame.size()));
    out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
  }
}

std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
  ::pclose(pipe);
  return output;
}

std::vector<std::string> packets(const std::string& pdml) {
  std::vector<std::string> out;
  for (std::size_t at = pdml.find("<packet>"); at != std::string::npos;) {
    const std::size_t end = pdml.find("</packet>", at);
    out.push_back(pdml.substr(at, end - at));
    at = pdml.find("<packet>", end);
  }
  return out;
}

bool hasField(const std::string& packet, const std::string& name, const std::string& show) {
  const std::string key = "<field name=\"" + name + "\"";
  for (std::size_t at = packet.find(key); at != std::string::npos; at = packet.find(key, at + 1)) {
    const std::size_t end = packet.find('>', at);
    if (packet.substr(at, end - at).find("show=\"" + show + "\"") != std::string::npos) return true;
  }
  return false;
}

TEST(Dissector, TsharkReadsEveryBuiltRequestAsMeant) {
  const std::string tshark = findTshark();
  if (tshark.empty()) GTEST_SKIP() << "tshark is not installed";
  char folder[] = "/tmp/corvane-dissect-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::filesystem::path file = std::filesystem::path(folder) / "requests.pcap";

  ManualClock clock;
  link::SimWire wire(clock);
  link::Link link(wire, clock);
  MessageLayer layer(link);
  const auto fixtures = builderFixtures();
  std::vector<Bytes> frames;
  for (const BuilderFixture& fixture : fixtures) {
    layer.clearTransferState();
    frames.push_back(fixture.build(layer));
  }
  // A frame whose entry states more than it carries is dissected a second
  // time with the stated bytes present (zeros): that copy must be clean.
  std::vector<Bytes> completed;
  for (std::size_t i = 0; i < fixtures.size(); ++i) {
    if (!fixtures[i].statesMoreThanItCarries) continue;
    Bytes full = frames[i];
    full.resize(kHp1HeaderLength + full[kHp1EntryLengthOffset], 0);
    completed.push_back(full);
  }
  std::vector<Bytes> all = frames;
  all.insert(all.end(), completed.begin(), completed.end());
  writePcap(file, all);
  const std::string pdml = run("'" + tshark + "' -r '" + file.string() + "' -T pdml 2>/dev/null");
  std::filesystem::remove_all(folder);

  const auto dissected = packets(pdml);
  ASSERT_EQ(dissected.size(), all.size()) << pdml.substr(0, 400);
  for (std::size_t i = 0; i < fixtures.size(); ++i) {
    SCOPED_TRACE(fixtures[i].name);
    const std::string& packet = dissected[i];
    const bool av = frames[i][12] == 0x88 && frames[i][13] == 0xE1;
    EXPECT_NE(packet.find(av ? "<proto name=\"homeplug-av\"" : "<proto name=\"homeplug\""), std::string::npos);
    EXPECT_TRUE(hasField(packet, fixtures[i].dissectorField, fixtures[i].dissectorValue))
        << fixtures[i].dissectorField << " = " << fixtures[i].dissectorValue;
    if (av) {
      EXPECT_TRUE(hasField(packet, "homeplug_av.vendor.oui", "0x00b052"));
    } else {
      EXPECT_TRUE(hasField(packet, "homeplug.mctrl.ne", "1"));
      EXPECT_TRUE(hasField(packet, "homeplug.melen", std::to_string(frames[i][16])));
    }
    if (fixtures[i].statesMoreThanItCarries) continue;
    EXPECT_EQ(packet.find("_ws.malformed"), std::string::npos);
    EXPECT_EQ(packet.find("Severity level: Error"), std::string::npos);
  }
  for (std::size_t i = fixtures.size(); i < all.size(); ++i) {
    EXPECT_TRUE(hasField(dissected[i], "homeplug.mehdr.metype", "0x1a"));
    EXPECT_EQ(dissected[i].find("_ws.malformed"), std::string::npos) << "with its stated bytes present";
  }
}

}  // namespace
}  // namespace corvane::mme::testing
