// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Network key setting: loads a network key into the local device of the
// current card and, through it, into a remote device whose device password
// is known, for HomePlug AV, Turbo and plain HomePlug 1.0; and the parameter
// log that records failed read-backs.
//
// Every operation that exchanges frames holds the DeviceLock for its whole
// duration (it nests) and pauses the periodic scan, restoring what it found.
// A caller on the user-interface thread must already hold the lock (taken
// with tryStartUserCommand, user_command.h): it never waits for it there.
// No operation shows a message; results are codes.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/discovery.h"
#include "link/adapter_table.h"
#include "link/device_lock.h"
#include "mme/message_layer.h"
#include "platform/mac.h"
#include "security/key_frames.h"
#include "security/keys.h"

namespace corvane::security {

// Result codes of a key set. Any non-zero remote code counts as success.
inline constexpr int kKeyNotConfirmed = 0;
inline constexpr int kDeviceAnswered = 1;      // answered a parameters request after the set
inline constexpr int kKeySetConfirmed = 2;     // HomePlug 1.0 entry 0x06 arrived
inline constexpr int kAvKeySetConfirmed = 4;   // the AV set-key confirmation arrived

// Time limits, milliseconds.
inline constexpr unsigned kReadBackPauseMs = 100;
inline constexpr int kReadBackAttempts = 3;
inline constexpr unsigned kReadBackWindowMs = 500;
inline constexpr unsigned kKeyConfirmWaitMs = 3700;
inline constexpr unsigned kPresenceWaitMs = 200;

// The local HomePlug 1.0 device's parameter image, as far as it is used here.
inline constexpr std::size_t kImageSlotZeroKeyOffset = 6;  // 8 bytes: the device's own slot-0 key
inline constexpr std::size_t kImageKeySlotOffset = 14;
inline constexpr std::size_t kImageNetworkKeyOffset = 15;  // 8 bytes
inline constexpr std::size_t kImageParameterAOffset = 23;
inline constexpr std::size_t kImageParameterBOffset = 24;
inline constexpr std::size_t kImageParameterCOffset = 25;
inline constexpr std::uint8_t kParameterAKeyBit = 0x40;    // set in byte A of every key-slot frame
inline constexpr std::uint8_t kKeepParametersBit = 0x01;   // in byte B: the stored copy stays

// A parameter reply: entry 0x19 of length 0x33, copy number, then the image.
inline constexpr std::size_t kParameterReplyCopyOffset = 17;
inline constexpr std::size_t kParameterReplyImageOffset = 18;
inline constexpr std::uint8_t kStoredParameterCopy = 1;

// Parameter log kinds.
inline constexpr int kLogEeprom = 0;
inline constexpr int kLogRam = 1;
inline constexpr int kLogSetNek = 2;
inline constexpr char kParameterLogExtension[] = ".log";
inline constexpr int kParameterLogMaxLines = 50;
inline constexpr std::size_t kParameterLogLineLength = 200;
inline constexpr int kParameterLogKeptLines = 20;
// The largest log the program writes, with room for line ends; a larger file is not read.
inline constexpr std::size_t kParameterLogReadLimit = 4 * kParameterLogMaxLines * (kParameterLogLineLength + 2);  // from the third to the twentieth

// How long a workflow looks for stations in the AV local device's network
// information: at most this many reads, this far apart, within this time.
inline constexpr int kStationListReads = 10;
inline constexpr unsigned kStationListPauseMs = 500;
inline constexpr unsigned kStationListWaitMs = 5000;

// Device password texts: 24 characters, or 30 with a marker prefix.
inline constexpr std::size_t kJobPasswordLength = 30;

// One device operation.
struct DeviceKeyJob {
  std::string name;       // the device's record name, for reports
  std::string password;   // as typed or stored, marker prefix included
  Mac mac = kBroadcastMac;  // broadcast: the device is to be found by its password
  std::uint32_t joined = 0;  // 1 = the device took the key
};

// "<programTitle>.log" in the working folder.
std::string parameterLogPath(const std::string& workingFolder, std::string_view programTitle);

// Appends one entry (time line, empty line, data line) and keeps the file at
// most 21 lines. The key fields of a parameter image (bytes 6-13 and 15-22)
// are written as "**". A file that cannot be written loses the entry.
void appendParameterLog(const std::string& path, int kind, std::span<const std::uint8_t> bytes);

struct KeySettingServices {
  // Turns automatic scanning on or off and returns whether it was on. Unset: nothing is paused.
  std::function<bool(bool on)> setAutoScan;
  std::string parameterLogPath;  // empty: read-back mismatches are not logged
};

class KeySetting {
 public:
  KeySetting(link::Link& link, link::DeviceLock& lock, mme::MessageLayer& layer,
             discovery::Discovery& discovery, KeySettingServices services);
  KeySetting(const KeySetting&) = delete;
  KeySetting& operator=(const KeySetting&) = delete;

  // HomePlug 1.0 key-slot frame with its read-back: 1 when the read-back
  // verified the key, else 0. Sends nothing for Turbo.
  int sendKeySlot(const Mac& destination, std::uint8_t slot, const KeyBlock& key, std::uint8_t sendingSlot,
                  bool withParameters, bool keepParameters);
  void sendLocalParameters(const LocalParameters& parameters);
  int sendTurboLocalKey(const KeyBlock& key);
  int sendRemoteKeyViaLocalDevice(Mac& target, const KeyBlock& networkKey, const KeyBlock& deviceKey);
  int awaitKeyConfirmation(Mac& target);
  int probeDevicePresence(Mac& target, bool learn);
  int setLocalNetworkKey(const KeyBlock& key);
  int setRemoteNetworkKey(const KeyBlock& deviceKey, const KeyBlock& networkKey, Mac& target, bool learn);
  void restoreLocalNetwork();
  // No name: a password test on a throw-away network.
  bool joinDeviceToNetwork(DeviceKeyJob& job, const std::optional<std::string>& networkName, bool add);
  void appendParameterLog(int kind, std::span<const std::uint8_t> bytes);

  // The stations (other than the local device) that the AV local device
  // lists in its network information; none when it did not answer.
  std::optional<std::vector<Mac>> readAvStations();
  // Reads the station list until `enough` holds for it, at most
  // kStationListReads times within kStationListWaitMs; the last list read
  // (empty when none was).
  std::vector<Mac> awaitAvStations(const std::function<bool(const std::vector<Mac>&)>& enough);

  // Whether the local device was last put on the current card's network and
  // confirmed it; false after a key set to another network (a password
  // test's) or one that was not confirmed, until a later set puts it back.
  bool localOnCurrentNetwork() const { return localOnCurrentNetwork_.load(); }

  // Whether the local device state that key setting builds on was read: a
  // HomePlug 1.0 device's parameter image, which every key-slot frame and
  // the restore carry from. Without it nothing is sent to that device.
  bool localParametersKnown() const;

  // The family of the current card's local device.
  Family family() const;
  Mac localDeviceMac() const;
  std::string currentNetworkName() const;

  link::DeviceLock& deviceLock() { return lock_; }
  discovery::Discovery& discovery() { return discovery_; }
  link::Link& link() { return link_; }

  // Ends every wait at once and makes later ones return at once (the
  // program is closing). Any thread.
  void halt() { halted_.store(true); }
  bool halted() const { return halted_.load(); }

 private:
  class ScanPause;

  int currentCard() const;
  Mac cardMac() const;
  bool send(const std::vector<std::uint8_t>& frame);
  bool sendAvSetKey(const KeyBlock& networkKey, std::uint8_t protection, const Mac& device,
                    const KeyBlock& deviceKey);
  int setAvLocalKey(const KeyBlock& key);
  bool readBackMatches();
  int setHp1RemoteKey(const KeyBlock& deviceKey, const KeyBlock& networkKey, Mac& target, bool learn);
  bool deadlinePassed(std::uint64_t start, unsigned ms) const;
  // The next management frame of any card, waited for until ms after start
  // (looking up for a halt now and then); false at the deadline or halt.
  bool nextFrame(std::span<std::uint8_t> frame, std::size_t& length, std::uint64_t start, unsigned ms);
  void noteLocalKey(const KeyBlock& key, bool confirmed);

  link::Link& link_;
  link::DeviceLock& lock_;
  mme::MessageLayer& layer_;
  discovery::Discovery& discovery_;
  KeySettingServices services_;
  std::atomic<bool> halted_{false};
  std::atomic<bool> localOnCurrentNetwork_{true};  // as the scan found it
};

}  // namespace corvane::security
