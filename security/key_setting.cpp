// SPDX-License-Identifier: GPL-3.0-or-later
#include "security/key_setting.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <sstream>
#include <mutex>
#include <vector>

#include "mme/av_encoders.h"
#include "mme/frame_layout.h"
#include "platform/atomic_file.h"

namespace corvane::security {

namespace {

using Frame = std::array<std::uint8_t, link::kReceiveBufferSize>;

constexpr std::size_t kImageSize = discovery::kParameterImageSize;
// Counted from the start of the frame, so a shorter frame cannot hold a whole image. This is not
// mme::kParameterReplyLength, which is the length the entry itself states.
constexpr std::size_t kParameterReplyLength = kParameterReplyImageOffset + kImageSize;
constexpr std::uint8_t kParameterReadAll = 0x00;  // the selector of a full parameter read
constexpr std::uint8_t kSlotZero = 0;
constexpr std::uint8_t kNetworkSlot = 1;

// Indexed by the log kind, so the order must follow kLogEeprom, kLogRam and kLogSetNek (0, 1, 2).
constexpr const char* kLogTags[] = {"**EEPROM**", "** RAM  **", "**SETNEK**"};
// Bytes of a parameter image that hold keys: never written to the log.
constexpr std::size_t kMaskedRanges[][2] = {
    {kImageSlotZeroKeyOffset, kImageSlotZeroKeyOffset + kHp1KeyLength},
    {kImageNetworkKeyOffset, kImageNetworkKeyOffset + kHp1KeyLength}};

// The length is tested first because callers reuse one buffer for many receives: bytes beyond the
// received length may belong to an earlier frame.
bool isHp1Frame(const Frame& frame, std::size_t length) {
  return length > mme::kHp1EntryLengthOffset &&
         ((frame[mme::kEtherTypeOffset] << 8) | frame[mme::kEtherTypeOffset + 1]) == mme::kEtherTypeHomePlug;
}

Mac sourceOf(const Frame& frame) { return macFromBytes(frame.data() + mme::kSourceOffset); }

bool isStoredParameterReply(const Frame& frame, std::size_t length) {
  return isHp1Frame(frame, length) && length >= kParameterReplyLength &&
         frame[mme::kHp1EntryTypeOffset] == mme::kEntryParameterRead &&
         frame[mme::kHp1EntryLengthOffset] == mme::kParameterReplyLength &&
         frame[kParameterReplyCopyOffset] == kStoredParameterCopy;
}

// The ranges are half-open: 6 to 13 and 15 to 22 are hidden, while byte 14, the key slot, is
// printed. Indexes are image offsets, so logged data must begin at the start of an image.
bool masked(std::size_t index) {
  return std::any_of(std::begin(kMaskedRanges), std::end(kMaskedRanges),
                     [index](const auto& range) { return index >= range[0] && index < range[1]; });
}

std::string timeLine() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64] = "\n";
  asctime_r(&local, text);  // ends with its own line break
  // The added break makes an empty line after the time, so with its data line each entry takes
  // three lines of the log.
  return std::string("Time ") + text + "\n";
}

std::string dataLine(int kind, std::span<const std::uint8_t> bytes) {
  // A kind outside the table is moved to the nearest tag instead of indexing past the end: 7 is
  // logged like kLogSetNek.
  std::string line = kLogTags[std::clamp(kind, kLogEeprom, kLogSetNek)];
  char hex[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (masked(i)) {
      line += " **";
      continue;
    }
    std::snprintf(hex, sizeof hex, " %.2x", bytes[i]);
    line += hex;
  }
  return line + "\n";
}

std::vector<std::string> readLogLines(const std::string& path) {
  std::vector<std::string> lines;
  std::vector<std::uint8_t> bytes;
  // A log the program wrote is at most that many lines of that length; a bigger one is started anew.
  if (!readWholeFile(path, bytes, kParameterLogReadLimit)) return lines;
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string line;
  // The count is tested before getline, so reading stops once the limit is reached, and overlong
  // lines are cut rather than refused.
  while (lines.size() < static_cast<std::size_t>(kParameterLogMaxLines) && std::getline(in, line))
    lines.push_back(line.substr(0, kParameterLogLineLength));
  return lines;
}

// The offset plus 8 must lie within the image. Bytes of the block after the first 8 stay zero.
KeyBlock keyFromImage(const discovery::ParameterImage& image, std::size_t offset) {
  KeyBlock key{};
  std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(offset), kHp1KeyLength, key.begin());
  return key;
}

}  // namespace

std::string parameterLogPath(const std::string& workingFolder, std::string_view programTitle) {
  std::string name = fileNameFromTitle(programTitle) + kParameterLogExtension;
  // Without a folder the bare name is returned, which is relative to the process's current
  // directory. Below, "/a" and "/a/" give the same path.
  if (workingFolder.empty()) return name;
  return workingFolder + (workingFolder.back() == '/' ? "" : "/") + name;
}

// Adds an entry by reading the old lines and rewriting the whole file. With 18 lines present all
// are kept and the file grows to 21; with 21 present, 18 are kept and the three new ones make 21
// again.
void appendParameterLog(const std::string& path, int kind, std::span<const std::uint8_t> bytes) {
  if (path.empty()) return;
  const std::vector<std::string> lines = readLogLines(path);
  const bool full = lines.size() >= static_cast<std::size_t>(kParameterLogKeptLines);
  // A full log keeps its third to twentieth lines, so a log in use settles at 21.
  const std::size_t first = full ? 2 : 0;
  const std::size_t last = full ? static_cast<std::size_t>(kParameterLogKeptLines) : lines.size();
  std::string text;
  for (std::size_t i = first; i < last; ++i) text += lines[i] + "\n";
  text += timeLine() + dataLine(kind, bytes);
  writeFileAtomically(path, text);
}

// Pauses automatic scanning for one operation and restores what it found.
class KeySetting::ScanPause {
 public:
  // Pauses nest: an inner one finds scanning already off, remembers false and restores false, so
  // only the outermost turns it on again. Callers declare it after the lock guard, so scanning is
  // restored while the lock is still held.
  explicit ScanPause(const std::function<bool(bool)>& setAutoScan)
      : setAutoScan_(setAutoScan), wasOn_(setAutoScan ? setAutoScan(false) : false) {}
  ~ScanPause() {
    if (setAutoScan_) setAutoScan_(wasOn_);
  }
  // A copy would restore the scan state a second time, possibly in the middle of another
  // operation.
  ScanPause(const ScanPause&) = delete;
  ScanPause& operator=(const ScanPause&) = delete;

 private:
  // Only a reference is kept, so the function must outlive the pause; callers pass the member in
  // services_.
  const std::function<bool(bool)>& setAutoScan_;
  bool wasOn_;
};

KeySetting::KeySetting(link::Link& link, link::DeviceLock& lock, mme::MessageLayer& layer,
                       discovery::Discovery& discovery, KeySettingServices services)
    : link_(link), lock_(lock), layer_(layer), discovery_(discovery), services_(std::move(services)) {}

// AV is asked first, then Turbo. A card that reports neither counts as HomePlug 1.0, so that
// branch cannot assume its parameters were read.
Family KeySetting::family() const {
  if (discovery_.currentIsAv()) return Family::Av;
  if (discovery_.currentIsTurbo()) return Family::Turbo;
  return Family::HomePlug1;
}

int KeySetting::currentCard() const { return discovery_.currentCard(); }
Mac KeySetting::cardMac() const { return link_.cardMac(currentCard()); }
Mac KeySetting::localDeviceMac() const { return discovery_.localDevice(currentCard()).deviceMac; }

std::string KeySetting::currentNetworkName() const {
  return std::string(discovery::fixedText(discovery_.currentNetwork().networkName));
}

bool KeySetting::send(const std::vector<std::uint8_t>& frame) {
  // The narrowing to 16 bits loses nothing, as the longest key frame is 41 bytes.
  return link_.sendFrame(currentCard(), frame.data(), static_cast<std::uint16_t>(frame.size()));
}

bool KeySetting::deadlinePassed(std::uint64_t start, unsigned ms) const {
  // A halt counts as a passed deadline, which is how the loops built on nextFrame end early.
  // Otherwise elapsed time decides: start 1000 with a limit of 200 passes at 1200.
  return halted() || link_.clock().nowMs() - start >= ms;
}

// Callers hand in the same start for each frame of one wait, so unrelated traffic uses up the
// window and never extends it.
bool KeySetting::nextFrame(std::span<std::uint8_t> frame, std::size_t& length, std::uint64_t start, unsigned ms) {
  // One frame taken or one bounded wait per pass, until the deadline.
  while (!deadlinePassed(start, ms)) {
    length = 0;
    if (link_.receiveAnyCard(frame, length)) return true;
    // Waits to the deadline or one stop-check interval, whichever comes first, so that halted() is
    // looked at again during a long quiet wait.
    link_.waitForAnyCard(std::min(start + ms, link_.clock().nowMs() + mme::kStopCheckMs));
  }
  return false;
}

void KeySetting::appendParameterLog(int kind, std::span<const std::uint8_t> bytes) {
  // The qualification is needed: the member of the same name hides the free function here.
  security::appendParameterLog(services_.parameterLogPath, kind, bytes);
}

// Returns 1 only when a broadcast key for a slot other than 0 was read back and matched. 0 can
// also mean that no check applied, so setHp1RemoteKey ignores the result and waits for a
// confirmation instead.
int KeySetting::sendKeySlot(const Mac& destination, std::uint8_t slot, const KeyBlock& key,
                            std::uint8_t sendingSlot, bool withParameters, bool keepParameters) {
  if (family() == Family::Turbo) return 0;
  std::unique_lock hold(lock_);
  ScanPause pause(services_.setAutoScan);
  discovery::ParameterImage& image = discovery_.parameterImage();
  // Bytes A and B are carried over from the image with bits only added: A 0x03 goes out as 0x43,
  // and B 0x10 as 0x11 when the stored parameters are to be kept. Without keepParameters, B goes
  // out as the image has it.
  const LocalParameters sent{
      static_cast<std::uint8_t>(image[kImageParameterAOffset] | kParameterAKeyBit),
      static_cast<std::uint8_t>(image[kImageParameterBOffset] | (keepParameters ? kKeepParametersBit : 0)),
      sendingSlot};
  send(makeKeySlotFrame(cardMac(), destination, slot, key, withParameters ? &sent : nullptr));
  // The image mirrors what the device has stored. When the stored copy is to stay, the image must
  // stay too, or a later read-back would compare against values the device never saved.
  if (withParameters && !keepParameters) {
    image[kImageParameterAOffset] = sent.a;
    image[kImageParameterBOffset] = sent.b;
    image[kImageParameterCOffset] = sent.c;
  }
  // Only a broadcast network key changes the image. A slot 0 key, or one addressed to a single
  // device, leaves it as it was, so the image goes on holding the local device's own slot 0 key.
  const bool networkKeyForAll = slot != kSlotZero && destination == kBroadcastMac;
  if (networkKeyForAll) {
    image[kImageKeySlotOffset] = slot;
    std::copy_n(key.begin(), kHp1KeyLength, image.begin() + kImageNetworkKeyOffset);
  }
  // The image was patched above, before this point, because the read-back compares it as a whole,
  // parameters and key together.
  if (!networkKeyForAll || !discovery_.localDevice(currentCard()).parametersReadable) return 0;
  link_.pauseMs(kReadBackPauseMs);
  return readBackMatches() ? 1 : 0;
}

// The device's stored parameters must equal the image as patched; every
// differing reply is logged and the read is tried again.
bool KeySetting::readBackMatches() {
  const discovery::ParameterImage& image = discovery_.parameterImage();
  Frame frame{};
  // Each attempt sends one request and listens for its full window, so three attempts last up to
  // 1500 ms. A differing reply does not end the window; a later matching one still succeeds.
  for (int attempt = 0; attempt < kReadBackAttempts; ++attempt) {
    layer_.sendParameterRead(currentCard(), cardMac(), kBroadcastMac, kParameterReadAll);
    const std::uint64_t start = link_.clock().nowMs();
    std::size_t length = 0;
    while (nextFrame(frame, length, start, kReadBackWindowMs)) {
      if (!isStoredParameterReply(frame, length)) continue;
      // The subspan stays within the received bytes because isStoredParameterReply has already
      // checked the length.
      const auto reply = std::span(frame).subspan(kParameterReplyImageOffset, kImageSize);
      if (std::equal(reply.begin(), reply.end(), image.begin())) return true;
      appendParameterLog(kLogSetNek, reply);
    }
  }
  return false;
}

// Pauses no scan itself; setHp1RemoteKey calls it under the pause its own caller holds.
void KeySetting::sendLocalParameters(const LocalParameters& parameters) {
  std::unique_lock hold(lock_);
  send(makeLocalParametersFrame(cardMac(), parameters));
}

int KeySetting::sendTurboLocalKey(const KeyBlock& key) {
  std::unique_lock hold(lock_);
  ScanPause pause(services_.setAutoScan);
  // A copy, because awaitKeyConfirmation takes its target by reference and writes the answering
  // address to it. Naming the local device makes its own confirmation the one accepted.
  Mac local = localDeviceMac();
  send(makeTurboLocalKeyFrame(cardMac(), local, key));
  return awaitKeyConfirmation(local);
}

// False covers a refusal, a failed encoding and a failed send alike. Callers then report
// kKeyNotConfirmed at once instead of waiting for an answer that cannot come.
bool KeySetting::sendAvSetKey(const KeyBlock& networkKey, std::uint8_t protection, const Mac& device,
                              const KeyBlock& deviceKey) {
  mme::SetKeyArguments arguments;
  std::copy(networkKey.begin(), networkKey.end(), arguments.networkMembershipKey.begin());
  arguments.keyProtection = protection;
  arguments.device = device;
  std::copy(deviceKey.begin(), deviceKey.end(), arguments.deviceAccessKey.begin());
  // A key goes only to a local device that the latest full step confirmed:
  // the one device answering for the card, and the one whose parameter block
  // answered the step's own reads (a host that only claims to be the local
  // device cannot do that).
  const discovery::LocalDevice& local = discovery_.localDevice(currentCard());
  if (!local.present || local.deviceMac == kZeroMac || !discovery_.avNetworkKeyRead()) return false;
  std::array<std::uint8_t, mme::kAvMinMessageLength> frame{};
  // Always to the local device, which delivers a remote key itself.
  // A key that was never read or derived is all zero: it never goes out.
  if (networkKey == KeyBlock{}) return false;
  const std::size_t length = mme::encodeSetKey(cardMac(), localDeviceMac(), frame, arguments);
  return length != 0 && layer_.sendRequest(currentCard(), std::span(frame.data(), length));
}

int KeySetting::setAvLocalKey(const KeyBlock& key) {
  std::unique_lock hold(lock_);
  ScanPause pause(services_.setAutoScan);
  if (!sendAvSetKey(key, mme::kKeyProtectionNone, localDeviceMac(), KeyBlock{})) return kKeyNotConfirmed;
  mme::AvResult confirmation;
  return layer_.waitForConfirm(mme::kMsgSetKey, confirmation) ? kAvKeySetConfirmed : kKeyNotConfirmed;
}

// The target is both input and output: for Turbo, a broadcast target is replaced by the address of
// the device that answered. For AV it is named in the message and stays unchanged.
int KeySetting::sendRemoteKeyViaLocalDevice(Mac& target, const KeyBlock& networkKey, const KeyBlock& deviceKey) {
  std::unique_lock hold(lock_);
  ScanPause pause(services_.setAutoScan);
  if (family() == Family::Av) {
    if (!sendAvSetKey(networkKey, mme::kKeyProtectionWithDak, target, deviceKey)) return kKeyNotConfirmed;
  } else {
    send(makeTurboWrappedKeyFrame(cardMac(), deviceKey, networkKey));
  }
  const int code = awaitKeyConfirmation(target);
  // Without a confirmation, a reply to a parameters request still counts, as the weaker result
  // kDeviceAnswered. A broadcast target lets the probe learn the address.
  if (code == kKeyNotConfirmed && probeDevicePresence(target, target == kBroadcastMac)) return kDeviceAnswered;
  return code;
}

int KeySetting::awaitKeyConfirmation(Mac& target) {
  std::unique_lock hold(lock_);
  const std::uint64_t start = link_.clock().nowMs();
  if (family() == Family::Av) {
    // The local device answers the set-key it was sent; a halt ends the wait.
    mme::ExchangeOptions options;
    options.stopRequested = [this] { return halted(); };
    mme::AvResult confirmation;
    // This branch never touches the target, so an AV confirmation teaches the caller no address.
    return layer_.awaitAnswer(kKeyConfirmWaitMs, confirmation, options).accepted(confirmation) ? kAvKeySetConfirmed
                                                                                               : kKeyNotConfirmed;
  }
  const Mac local = localDeviceMac();
  Frame frame{};
  std::size_t length = 0;
  while (nextFrame(frame, length, start, kKeyConfirmWaitMs)) {
    if (isHp1Frame(frame, length) && frame[mme::kHp1EntryTypeOffset] == mme::kEntryKeySetConfirm) {
      const Mac source = sourceOf(frame);
      // With a broadcast target any station but the local device may answer, since the local
      // device's own confirmation says nothing about the remote one. A named target accepts only
      // its own address.
      if (target == kBroadcastMac ? source != local : source == target) {
        target = source;
        return kKeySetConfirmed;
      }
    }
  }
  return kKeyNotConfirmed;
}

int KeySetting::probeDevicePresence(Mac& target, bool learn) {
  std::unique_lock hold(lock_);
  ScanPause pause(services_.setAutoScan);
  switch (family()) {
    case Family::HomePlug1: layer_.sendParametersRequest(currentCard(), cardMac(), target); break;
    case Family::Turbo: layer_.sendParametersRequest(currentCard(), cardMac(), kBroadcastMac); break;
    // AV stations never send the HomePlug 1.0 reply waited for below, so
    // this probe never counts for them: a get-version answer would come
    // from any station, not from the one whose key was set.
    case Family::Av: layer_.sendAvRequest(currentCard(), kBroadcastMac, mme::kMsgGetVersion); break;
  }
  const Mac local = localDeviceMac();
  const std::uint64_t start = link_.clock().nowMs();
  Frame frame{};
  std::size_t length = 0;
  while (nextFrame(frame, length, start, kPresenceWaitMs)) {
    if (!isHp1Frame(frame, length) || frame[mme::kHp1EntryTypeOffset] != mme::kEntryParametersReply) continue;
    const Mac source = sourceOf(frame);
    if (source == target || (learn && source != local)) {
      target = source;
      return 1;
    }
  }
  return 0;
}

void KeySetting::noteLocalKey(const KeyBlock& key, bool confirmed) {
  localOnCurrentNetwork_.store(confirmed && key == deriveNetworkKey(currentNetworkName(), family()));
}

int KeySetting::setLocalNetworkKey(const KeyBlock& key) {
  std::unique_lock hold(lock_);
  ScanPause pause(services_.setAutoScan);
  int code = kKeyNotConfirmed;
  switch (family()) {
    case Family::Turbo: code = sendTurboLocalKey(key); break;
    case Family::Av: code = setAvLocalKey(key); break;
    case Family::HomePlug1:
      // The image takes the new parameters and key, and the read-back must match them.
      if (!localParametersKnown()) return kKeyNotConfirmed;
      code = sendKeySlot(kBroadcastMac, kNetworkSlot, key, kNetworkSlot, true, false);
      break;
  }
  noteLocalKey(key, code != kKeyNotConfirmed);
  return code;
}

int KeySetting::setRemoteNetworkKey(const KeyBlock& deviceKey, const KeyBlock& networkKey, Mac& target,
                                    bool learn) {
  std::unique_lock hold(lock_);
  ScanPause pause(services_.setAutoScan);
  if (family() == Family::HomePlug1) return setHp1RemoteKey(deviceKey, networkKey, target, learn);
  // Works on a copy, so the caller's target changes only when learning succeeded. The HomePlug 1.0
  // path above gets the target itself, so a caller that wants to learn must set it to broadcast
  // first.
  Mac address = learn ? kBroadcastMac : target;
  const int code = sendRemoteKeyViaLocalDevice(address, networkKey, deviceKey);
  if (learn && code != kKeyNotConfirmed) target = address;
  return code;
}

// The local device sends with the remote device's key from slot 0 while the
// network key goes out, then returns to its network slot.
int KeySetting::setHp1RemoteKey(const KeyBlock& deviceKey, const KeyBlock& networkKey, Mac& target, bool learn) {
  // Slot 0 with the keep bit leaves the image untouched, so the parameters read from it below are
  // still the stored ones.
  sendKeySlot(kBroadcastMac, kSlotZero, deviceKey, kSlotZero, true, true);
  sendKeySlot(target, kNetworkSlot, networkKey, kNetworkSlot, false, true);
  const discovery::ParameterImage& image = discovery_.parameterImage();
  sendLocalParameters({static_cast<std::uint8_t>(image[kImageParameterAOffset] | kParameterAKeyBit),
                       static_cast<std::uint8_t>(image[kImageParameterBOffset] | kKeepParametersBit),
                       kNetworkSlot});
  // Waits only after the local device was told to send from its network slot again, so that
  // happens whether or not the remote device answers.
  int code = awaitKeyConfirmation(target);
  if (code == kKeyNotConfirmed && probeDevicePresence(target, learn)) code = kDeviceAnswered;
  return code;
}

void KeySetting::restoreLocalNetwork() {
  std::unique_lock hold(lock_);
  ScanPause pause(services_.setAutoScan);
  const KeyBlock networkKey = deriveNetworkKey(currentNetworkName(), family());
  switch (family()) {
    case Family::Turbo: noteLocalKey(networkKey, sendTurboLocalKey(networkKey) != kKeyNotConfirmed); return;
    case Family::Av: noteLocalKey(networkKey, setAvLocalKey(networkKey) != kKeyNotConfirmed); return;
    case Family::HomePlug1: break;
  }
  // Without the device's own parameters there is nothing to put back.
  if (!localParametersKnown()) return;
  const KeyBlock ownKey = keyFromImage(discovery_.parameterImage(), kImageSlotZeroKeyOffset);
  sendKeySlot(kBroadcastMac, kSlotZero, ownKey, kNetworkSlot, true, true);
  noteLocalKey(networkKey, sendKeySlot(kBroadcastMac, kNetworkSlot, networkKey, kNetworkSlot, true, false) != 0);
}

// Picks a network key, gives it to the local device except on AV, then to the remote one. A
// successful password test leaves the test key in place; only the failure path below puts the
// current network back.
bool KeySetting::joinDeviceToNetwork(DeviceKeyJob& job, const std::optional<std::string>& networkName, bool add) {
  std::unique_lock hold(lock_);
  ScanPause pause(services_.setAutoScan);
  // Cleared first, so that every early return reports a device that did not join.
  job.joined = 0;
  const Family kind = family();
  KeyBlock networkKey;
  if (!networkName) {
    const std::optional<KeyBlock> testKey = makeTestNetworkKey(kind);
    if (!testKey) return false;  // never a fixed key in its place
    networkKey = *testKey;
  } else if (kind == Family::Av && add) {
    // The device joins the network the local device is on: a key not read is no key.
    if (!discovery_.avNetworkKeyRead()) return false;
    networkKey = discovery_.avNetworkKey();
  } else {
    networkKey = deriveNetworkKey(*networkName, kind);
  }

  // If the local device did not take the key, the remote device is left alone.
  if (kind != Family::Av && setLocalNetworkKey(networkKey) == kKeyNotConfirmed) return false;
  const KeyBlock deviceKey = deriveDeviceKey(job.password, kind);
  // With a broadcast address, the setting that follows can learn which device the password belongs
  // to.
  if (add) job.mac = kBroadcastMac;
  const int code = setRemoteNetworkKey(deviceKey, networkKey, job.mac, add);
  if (code != kKeyNotConfirmed) job.joined = 1;

  if (!networkName && code == kKeyNotConfirmed) {
    // A failed password test: put both back on the current network.
    const KeyBlock current = deriveNetworkKey(currentNetworkName(), kind);
    setLocalNetworkKey(current);
    // A copy, so that the retry cannot alter the address in the job.
    Mac address = job.mac;
    // On AV, a confirmation for the current network counts as a passed test, since it was obtained
    // with the same device key. For the other families this step only restores.
    if (setRemoteNetworkKey(deviceKey, current, address, add) != kKeyNotConfirmed && kind == Family::Av)
      job.joined = 1;
  }
  return job.joined == 1;
}

}  // namespace corvane::security
