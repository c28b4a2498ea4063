// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A simulated HomePlug AV adapter with an Intellon chip (EtherType 0x88E1,
// vendor messages of 00:B0:52), as a host sees it through its cable.
//
// As a card's local device it answers at 00:B0:52:00:00:01, at its own MAC
// and at broadcast, always with its own MAC as source: get version, network
// information, read configuration block, read and write module, write
// memory, commit, start firmware, set key, reset, factory defaults, the
// tone maps and statistics of its links, and the standard discover list.
// Frames for other addresses are bridged over the medium. As a remote
// station it answers get version and reset sent to its own MAC (or
// broadcast) by an adapter of its network.
//
// Its tone maps follow the link rates of the medium: the carriers near the
// top of the band carry fewer bits. Its link counters grow with the frames
// it bridges to and from each station.
//
// Stored state: the firmware image (module 1, flash), the parameter block in
// use (module 2; the network key lives at offset 100), the running firmware
// text, the device password's access key. Writes are staged and checked;
// only a commit stores them. A commit or a start restarts the adapter: it is
// silent for rebootMs and then reports the firmware it now runs.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/mac.h"
#include "security/keys.h"
#include "sim/medium.h"

namespace corvane::sim {

// Where an AV adapter answers its host as the local device.
inline constexpr Mac kAvLocalAddress{0x00, 0xB0, 0x52, 0x00, 0x00, 0x01};

// How a device with a faulty firmware answers module reads.
enum class ReadFault {
  None,
  RepeatLastChunk,  // every read after the first is answered with the chunk it answered last
  OffsetZero,       // every read is answered with the chunk at offset 0
  EmptyChunks,      // every read is answered with no data
  NeverDone,        // the block states the longest length, and reads past its end get zeros
};
// "repeatLastChunk", "offsetZero", "emptyChunks", "neverDone"; nullopt for another name.
std::optional<ReadFault> readFaultNamed(const std::string& name);

struct AvDeviceConfig {
  Mac mac{};
  int chipId = 3;                 // 1 INT6000, 2 INT6300, 3 INT6400
  std::string firmwareText;       // empty: the chip's usual text; at most 64 characters
  std::string devicePassword;     // printed on the adapter; its access key allows setting the key from afar
  security::KeyBlock nmk{};       // the network membership key it starts with
  int configBlockStatus = 0;      // read configuration block: 0 commit after upgrade, 1 none, 2 start firmware
  unsigned rebootMs = 3000;       // silence after a commit, a start or a reset
  // An adapter of another maker: it answers only the standard messages
  // (the discover list), never the Intellon vendor ones.
  bool standardOnly = false;
  ReadFault readFault = ReadFault::None;
  // The version its parameter block states; the bytes are those of a 3.3 block whatever it says.
  std::uint8_t pibMajor = 3, pibMinor = 3;
};

// The version text a chip's firmware usually reports.
std::string defaultAvFirmwareText(int chipId);
// The rate byte of a station entry for a link rate in Mbit/s (the host
// reads it back as byte * 200 / 151).
std::uint8_t avRateByte(double mbps);

class AvDevice final : public PowerlineDevice {
 public:
  AvDevice(const AvDeviceConfig& config, Clock& clock);

  Mac mac() const override { return mac_; }
  DeviceFamily family() const override { return DeviceFamily::Av; }
  security::KeyBlock networkKey() const override { return nmk(); }
  bool onPowerline() const override { return !rebooting(); }
  void fromEthernet(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& reply) override;
  void fromPowerline(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& reply) override;

  // A key sent over the powerline under a device access key: taken when the
  // access key is this adapter's own.
  bool offerKey(const security::KeyBlock& dak, const security::KeyBlock& nmk);

  // State, for tests and the demo network.
  int chipId() const { return chipId_; }
  const std::string& devicePassword() const { return password_; }
  security::KeyBlock dak() const { return dak_; }
  security::KeyBlock nmk() const;
  std::string firmwareText() const;
  // 1: the firmware image in flash; 2: the parameter block in use.
  std::vector<std::uint8_t> module(int number) const;
  std::vector<std::uint8_t> parameterBlock() const { return module(2); }
  int rebootCount() const;
  bool rebooting() const;
  bool standardOnly() const { return standardOnly_; }
  // Frames bridged to and answered by a station.
  std::uint64_t framesSentTo(const Mac& station) const;

 private:
  using Frame = std::vector<std::uint8_t>;
  struct Request;

  std::optional<Frame> answerLocally(const Request& request);
  Frame getVersion(const Request& request) const;
  Frame networkInformation(const Request& request) const;
  Frame readConfigBlock(const Request& request) const;
  Frame setKey(const Request& request);
  // Hands the key to the station it is meant for, when one takes it.
  void setRemoteKey(const Mac& target, const security::KeyBlock& nmk, const security::KeyBlock& dak);
  Frame readModule(const Request& request);
  Frame writeModule(const Request& request);
  Frame writeMemory(const Request& request);
  Frame commit(const Request& request);
  Frame startFirmware(const Request& request);
  Frame resetDevice(const Request& request);
  Frame factoryDefaults(const Request& request);
  Frame toneMap(const Request& request) const;
  Frame linkStats(const Request& request) const;
  Frame discoverList(const Request& request) const;
  bool hears(const Mac& station) const;
  void countTraffic(const Mac& station, std::size_t length);

  // The callers hold mutex_.
  void takeNmkLocked(const security::KeyBlock& nmk);
  void usePibLocked(std::vector<std::uint8_t> block);
  void restartLocked();
  bool silentLocked() const;
  std::uint8_t commitLocked(std::uint8_t flags);
  std::uint8_t startLocked(std::uint32_t address, std::uint32_t length, std::uint32_t checksum,
                           std::uint32_t entry);
  std::optional<std::string> memoryImageText(std::uint32_t address, std::uint32_t length,
                                             std::uint32_t checksum) const;
  std::optional<std::string> stagedImageText(std::uint32_t address, std::uint32_t length,
                                             std::uint32_t checksum, std::uint32_t entry) const;
  std::uint8_t storeInMemoryLocked(std::uint32_t address, std::span<const std::uint8_t> data);

  const Mac mac_;
  const int chipId_;
  const std::string password_;
  const security::KeyBlock dak_;
  const int configStatus_;
  const unsigned rebootMs_;
  const bool standardOnly_;
  const ReadFault readFault_;
  Clock& clock_;

  mutable std::mutex mutex_;  // guards everything below
  security::KeyBlock nmk_{};
  std::string firmwareText_;
  std::vector<std::uint8_t> firmware_;   // module 1 in flash
  std::vector<std::uint8_t> pib_;        // module 2, the block in use
  std::map<int, std::vector<std::uint8_t>> staged_;           // module writes before the commit
  std::map<std::uint32_t, std::vector<std::uint8_t>> memory_;  // write-memory regions by start address
  std::uint64_t silentUntilMs_ = 0;
  std::uint32_t lastReadOffset_ = 0;  // the chunk a RepeatLastChunk device answers with
  std::uint16_t lastReadLength_ = 0;
  bool readBefore_ = false;
  int rebootCount_ = 0;
  struct Traffic {
    std::uint64_t sent = 0, sentBlocks = 0, received = 0, receivedBlocks = 0;
  };
  std::map<Mac, Traffic> traffic_;  // by station
};

std::shared_ptr<AvDevice> makeAvDevice(const AvDeviceConfig& config, Clock& clock);

}  // namespace corvane::sim
