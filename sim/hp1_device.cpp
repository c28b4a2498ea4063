// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/hp1_device.h"

#include <algorithm>

#include "platform/byte_reader.h"
#include "platform/byte_writer.h"

namespace corvane::sim {
namespace {

// Statistics request: byte 17 of a request is this mark; a reply carries the
// device kind there, with this bit set when a remote station answers.
constexpr std::uint8_t kStatsRequestMark = 0x80;
constexpr std::uint8_t kRemoteKindBit = 0x80;
constexpr std::size_t kMaxStations = 15;      // station entries one reply carries
constexpr std::size_t kStatsHeaderSize = 7;   // kind, count, reserved, two 16-bit counters
constexpr std::size_t kStatsEntrySize = 12;   // address, raw rate, two counters
// 7 + 15 * 12 = 187 = 0xBB bytes. The size does not depend on how many stations there are: entries
// without a station go out as zeros.
constexpr std::size_t kStatsDataSize = kStatsHeaderSize + kMaxStations * kStatsEntrySize;
static_assert(kStatsDataSize == 0xBB, "the statistics entry is as long as the request states");
constexpr std::size_t kStationRateEntrySize = 14;  // address, rate to, rate from, zeros
// 6 + 2 + 2 = 10 of the 14 bytes carry data, so each entry ends in 4 zeros.
constexpr std::size_t kStationRateFilled = 6 + 2 + 2;  // the address and both rates

// Vendor entry: identifier, request code (bit 7 marks the reply), body.
constexpr std::uint8_t kVendorId[3] = {0x00, 0x04, 0x87};
constexpr std::size_t kVendorHeaderSize = 4;
constexpr std::uint8_t kVendorReplyBit = 0x80;
constexpr std::uint8_t kVersionQuery = 0x10;
constexpr std::uint8_t kStationRateQuery = 0x18;
// Entry data starts at frame byte 17, after the 14-byte Ethernet header, the entry count, the type
// and the length. The 4 vendor header bytes then put the body at byte 21.
constexpr std::uint8_t kVersionRemoteBit = 0x01;  // body byte 0 (frame byte 21)
constexpr std::size_t kMaxCountedText = 79;       // what the program's 80-byte fields hold

// Local reads (entry 0x12), by the selector byte.
constexpr std::uint8_t kReadFirmwareText = 0x20;
constexpr std::uint8_t kReadKeyWindow = 0x21;
constexpr std::uint8_t kRestartIntoLoader = 0x67;  // Turbo: the device restarts in its loader
constexpr std::size_t kMaxFirmwareText = 64;

// Set-key entry data: slot, then the 8-byte key; local parameters: A, B, C.
constexpr std::size_t kSetKeyDataSize = 1 + kHp1KeySize;
constexpr std::size_t kLocalParametersSize = 3;
constexpr std::uint8_t kRunningOnlyBit = 0x01;  // in byte B: the stored copy stays as it was
constexpr std::uint8_t kNetworkKeySlot = 1;     // the slot whose key is the network's

// Wrapper entry data: 1, 0, the remote device's key; the wrapped frame
// (EtherType, entry count, set-key entry) follows it in the frame.
constexpr std::size_t kWrapperDataSize = 2 + kHp1KeySize;
constexpr std::size_t kWrapperKeyOffset = 2;

// Parameter read reply: which copy, then the image.
constexpr std::uint8_t kStoredCopy = 1;
constexpr std::uint8_t kRunningCopy = 2;
constexpr std::size_t kImageTailSize = 24;  // bytes 26-49: fixed device data
static_assert(6 + kHp1KeySize + 1 + kHp1KeySize + kLocalParametersSize + kImageTailSize == kHp1ParameterImageSize);

// Loader responses: code, parameter length, status, then for a checksum the
// module, the length and the checksum (frame bytes 29-32).
constexpr std::size_t kChecksumParameterSize = 13;

// Initial local-parameter bytes of a fresh adapter.
constexpr std::uint8_t kInitialParameterA = 0x02;
constexpr std::uint8_t kInitialParameterB = 0x00;

Hp1Key first8(const security::KeyBlock& key) {
  Hp1Key out{};
  std::copy_n(key.begin(), out.size(), out.begin());
  return out;
}

bool addressedTo(const Hp1FrameView& view, const Mac& mac) {
  return view.destination == mac || view.destination == kBroadcastMac;
}

bool isStatsRequest(const Hp1EntryView& entry) {
  return !entry.data.empty() && entry.data[0] == kStatsRequestMark;
}

// The size is tested first, so a true result also means that entry.data[3], the request code, can
// be read.
bool isVendorEntry(const Hp1EntryView& entry) {
  return entry.data.size() >= kVendorHeaderSize && std::equal(kVendorId, kVendorId + 3, entry.data.begin());
}

// Writes a length byte, then the text without a terminator. A text of 100 characters goes out as
// 79 and its first 79 characters, and an empty one as a single 0.
void countedText(ByteWriter& writer, const std::string& text) {
  const std::size_t n = std::min(text.size(), kMaxCountedText);
  writer.u8(static_cast<std::uint8_t>(n));
  writer.bytes(text.data(), n);
}

Hp1Entry entryType(const Hp1EntryView& entry) { return static_cast<Hp1Entry>(entry.type); }

}  // namespace

std::shared_ptr<PowerlineDevice> makeHp1Device(const Hp1DeviceConfig& config) {
  return std::make_shared<Hp1Device>(config);
}

// Slot 0 starts with the device's own key and slot 1 with the network key; C = 1 makes the device
// send with slot 1. stored_ is copied last, so both copies start out equal.
Hp1Device::Hp1Device(const Hp1DeviceConfig& config)
    : config_(config), deviceKey_(first8(security::deriveHomePlug1Key(config.devicePassword))) {
  running_.keySlots[0] = deviceKey_;
  running_.keySlots[kNetworkKeySlot] = first8(config.networkKey);
  running_.a = kInitialParameterA;
  running_.b = kInitialParameterB;
  running_.c = kNetworkKeySlot;
  stored_ = running_;
}

DeviceFamily Hp1Device::family() const { return config_.turbo ? DeviceFamily::Turbo : DeviceFamily::HomePlug1; }

// Slot 1 of the running copy fills the first 8 bytes of the block; the rest stay zero. A key set
// in the running copy alone therefore already moves the device to another network.
security::KeyBlock Hp1Device::networkKey() const {
  std::lock_guard lock(mutex_);
  security::KeyBlock key{};
  std::copy_n(running_.keySlots[kNetworkKeySlot].begin(), kHp1KeySize, key.begin());
  return key;
}

// Any slot other than 0 reads slot 1, so the index stays in range. The lock is taken here and the
// mutex is not recursive: do not call this with mutex_ held.
Hp1Key Hp1Device::slotKey(int slot) const {
  std::lock_guard lock(mutex_);
  return running_.keySlots[slot == 0 ? 0 : 1];
}

// C arrives in frames and is stored without a range check, so it is mapped here: 0 is slot 0, any
// other value is slot 1.
int Hp1Device::sendingSlot() const {
  std::lock_guard lock(mutex_);
  return running_.c == 0 ? 0 : 1;
}

// Any copy number other than 1 gives the running copy.
Hp1ParameterImage Hp1Device::parameterImage(int copy) const {
  std::lock_guard lock(mutex_);
  return imageOf(copy == kStoredCopy ? stored_ : running_);
}

bool Hp1Device::inLoader() const {
  std::lock_guard lock(mutex_);
  return loader_.active();
}

std::vector<std::uint8_t> Hp1Device::flash(std::uint32_t module) const {
  std::lock_guard lock(mutex_);
  return loader_.flash(module);
}

int Hp1Device::resetCount() const {
  std::lock_guard lock(mutex_);
  return resets_;
}

unsigned Hp1Device::latency() const { return medium() ? medium()->replyLatencyMs() : 0; }

// --- Frames from the Ethernet side: the device as a card's local device.

void Hp1Device::fromEthernet(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& reply) {
  const auto view = parseHp1Frame(frame, length);
  if (!view) return;
  // Answers on our own segment take the medium's latency like remote ones.
  const link::ReplyFn local = [&reply, delay = latency()](std::vector<std::uint8_t> answer, unsigned extra) {
    reply(std::move(answer), delay + extra);
  };
  // A device in its loader answers loader requests and nothing else, and it carries no frames to
  // the powerline either.
  if (inLoader()) {
    answerLoader(frame, length, *view, local);
    return;
  }
  // The key in force when the frame arrived carries it, even if it changes the key.
  const Hp1Key sendingKey = slotKey(sendingSlot());
  const bool here = addressedTo(*view, config_.mac);
  // entries[0] exists because parseHp1Frame returns nothing for a frame without entries.
  const bool wrapper = config_.turbo && entryType(view->entries[0]) == Hp1Entry::Wrapper;
  // The wrapper path gets the plain reply, not local: sendWithKey adds the medium's latency
  // itself, and local would add it a second time.
  if (here && wrapper) deliverWrapped(frame, length, *view, reply);
  else if (here) answerLocal(*view, local);
  // A broadcast is both answered here and carried on, while a frame for this adapter's own address
  // stays local. A wrapper is not carried as it stands; deliverWrapped sends out what it contains.
  if (!wrapper && view->destination != config_.mac) carry(frame, length, sendingKey, reply);
}

void Hp1Device::answerLocal(const Hp1FrameView& view, const link::ReplyFn& reply) {
  const Hp1EntryView& entry = view.entries[0];
  switch (entryType(entry)) {
    case Hp1Entry::ParametersRequest: reply(parametersReply(view.source), 0); break;
    case Hp1Entry::NetworkStats:
      if (isStatsRequest(entry)) reply(statisticsReply(view.source, false), 0);
      break;
    case Hp1Entry::ParameterRead: answerParameterRead(view, reply); break;
    case Hp1Entry::LocalRead: answerLocalRead(view, reply); break;
    case Hp1Entry::SetKey:
      // takeKeyEntries has checked the data size by the time entry.data[0] is read, and the
      // confirmation repeats that slot number. A refused key gets no answer.
      if (takeKeyEntries(view)) reply(confirmation(view.source, entry.data[0]), 0);
      break;
    // Taken without any confirmation, unlike a key.
    case Hp1Entry::LocalParameters: takeLocalParameters(entry); break;
    case Hp1Entry::Vendor:
      if (config_.turbo) answerVendor(view, false, reply);
      break;
    default: break;  // replies and entries this adapter does not take
  }
}

void Hp1Device::answerParameterRead(const Hp1FrameView& view, const link::ReplyFn& reply) {
  if (view.entries[0].data.empty()) return;
  Hp1ParameterImage images[2];
  {
    // Both images are taken under one lock, so the two replies describe the same moment. The lock
    // ends before reply runs, because a callback that came back into this device would deadlock on
    // the mutex.
    std::lock_guard lock(mutex_);
    images[0] = imageOf(stored_);
    images[1] = imageOf(running_);
  }
  // One request gives two replies, the stored copy first. Copy numbers start at 1, hence
  // images[copy - 1].
  for (const std::uint8_t copy : {kStoredCopy, kRunningCopy}) {
    std::vector<std::uint8_t> data;
    ByteWriter writer(data);
    writer.u8(copy);
    writer.bytes(images[copy - 1].data(), kHp1ParameterImageSize);
    reply(buildHp1Frame(view.source, config_.mac, Hp1Entry::ParameterRead, data), 0);
  }
}

void Hp1Device::answerLocalRead(const Hp1FrameView& view, const link::ReplyFn& reply) {
  const Hp1EntryView& entry = view.entries[0];
  if (entry.data.empty()) return;
  const std::uint8_t what = entry.data[0];
  std::vector<std::uint8_t> data;
  ByteWriter writer(data);
  if (what == kReadFirmwareText) {
    writer.u8(what);
    // The longest reply is the selector, 64 characters and the closing zero, 66 bytes.
    const std::size_t n = std::min(config_.firmwareText.size(), kMaxFirmwareText);
    writer.bytes(config_.firmwareText.data(), n);
    writer.u8(0);
  } else if (what == kReadKeyWindow) {
    writer.u8(what);
    writer.u8(0);
    writer.u8(kNetworkKeySlot);
    // slotKey takes the lock itself, and this is the running key, which can differ from the stored
    // one.
    const Hp1Key key = slotKey(kNetworkKeySlot);
    writer.bytes(key.data(), key.size());
  } else {
    // Any other selector, and a restart request to a device that is not a Turbo, is dropped
    // without a reply.
    if (what == kRestartIntoLoader && config_.turbo) {
      std::lock_guard lock(mutex_);
      loader_.enter();  // a restarting device answers nothing
    }
    return;
  }
  reply(buildHp1Frame(view.source, config_.mac, Hp1Entry::LocalReadReply, data), 0);
}

void Hp1Device::answerVendor(const Hp1FrameView& view, bool remote, const link::ReplyFn& reply) {
  const Hp1EntryView& entry = view.entries[0];
  if (!isVendorEntry(entry)) return;
  // isVendorEntry has made sure that there are at least 4 bytes, so index 3 is valid.
  const std::uint8_t code = entry.data[3];
  // The version is answered for local and remote askers, the station rates for a local one alone.
  if (code == kVersionQuery) reply(versionReply(view.source, remote), 0);
  else if (code == kStationRateQuery && !remote) reply(stationRateReply(view.source), 0);
}

// Takes a key for slot 0 or 1 and, if the second entry holds local parameters, those too. Returns
// false with nothing changed when the key entry is too short or names another slot; callers
// confirm on true.
bool Hp1Device::takeKeyEntries(const Hp1FrameView& view) {
  const Hp1EntryView& entry = view.entries[0];
  if (entry.data.size() < kSetKeyDataSize || entry.data[0] > kNetworkKeySlot) return false;
  const std::uint8_t slot = entry.data[0];
  Hp1Key key{};
  std::copy_n(entry.data.begin() + 1, kHp1KeySize, key.begin());
  const Hp1EntryView* parameters = nullptr;
  // A second entry of another type, or one shorter than 3 bytes, is ignored, and the key then goes
  // into both copies.
  if (view.entries.size() > 1 && entryType(view.entries[1]) == Hp1Entry::LocalParameters &&
      view.entries[1].data.size() >= kLocalParametersSize)
    parameters = &view.entries[1];
  // With B = 0x01 the key reaches the running copy alone and the next loader reset undoes it; with
  // B = 0x00 or no parameters it is stored as well.
  const bool runningOnly = parameters && (parameters->data[1] & kRunningOnlyBit);
  // The key and the parameters change under one lock, so no reader sees the new key with the old
  // sending slot.
  std::lock_guard lock(mutex_);
  running_.keySlots[slot] = key;
  if (!runningOnly) stored_.keySlots[slot] = key;
  if (parameters) applyParametersLocked(parameters->data[0], parameters->data[1], parameters->data[2]);
  return true;
}

void Hp1Device::takeLocalParameters(const Hp1EntryView& entry) {
  if (entry.data.size() < kLocalParametersSize) return;
  std::lock_guard lock(mutex_);
  applyParametersLocked(entry.data[0], entry.data[1], entry.data[2]);
}

// The caller holds mutex_. The early return means that stored_.b never has bit 0 set, so a reset
// does not bring that bit back.
void Hp1Device::applyParametersLocked(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  running_.a = a;
  running_.b = b;
  running_.c = c;
  if (b & kRunningOnlyBit) return;
  stored_.a = a;
  stored_.b = b;
  stored_.c = c;
}

// The wrapped set-key entry goes out with the remote device's key; only the
// device whose own key that is can take it.
void Hp1Device::deliverWrapped(const std::uint8_t* frame, std::size_t length, const Hp1FrameView& view,
                               const link::ReplyFn& reply) {
  const Hp1EntryView& entry = view.entries[0];
  // This covers the two leading bytes and the 8-byte key; the wrapped frame lies behind the entry
  // data and is checked below.
  if (entry.data.size() < kWrapperDataSize) return;
  Hp1Key remoteKey{};
  std::copy_n(entry.data.begin() + kWrapperKeyOffset, kHp1KeySize, remoteKey.begin());
  ByteReader inner(frame, length);
  // entry.data points into frame, so the difference is its offset there. The first entry's data
  // starts at 17, which puts the wrapped EtherType at 17 + 10 = 27 and the key data at 32.
  inner.seek(static_cast<std::size_t>(entry.data.data() - frame) + kWrapperDataSize);
  const std::uint16_t etherType = inner.be16();
  const std::uint8_t count = inner.u8();
  const std::uint8_t type = inner.u8();
  const std::uint8_t dataLength = inner.u8();
  std::uint8_t data[kSetKeyDataSize];
  inner.bytes(data, sizeof data);
  // ok() is tested once after all the reads and comes first in the condition, so values from a
  // read past the end decide nothing.
  if (!inner.ok() || etherType != kHp1EtherType || count == 0 || type != static_cast<std::uint8_t>(Hp1Entry::SetKey) ||
      dataLength < kSetKeyDataSize)
    return;
  // The new frame goes to broadcast because the wrapper names the target by key, not by address.
  // Keeping the original source sends the confirmation back to the asker. It holds a single
  // set-key entry, so the receiver finds no parameters and stores the key in both copies.
  sendWithKey(buildHp1Frame(kBroadcastMac, view.source, Hp1Entry::SetKey, data), remoteKey, reply);
}

// --- The powerline side.

void Hp1Device::carry(const std::uint8_t* frame, std::size_t length, const Hp1Key& key,
                      const link::ReplyFn& reply) {
  Medium* medium = this->medium();
  if (!medium) return;
  // The comparison uses the slot as it is now. If the frame itself has just changed the network
  // key, the old key no longer matches and the frame goes out through sendWithKey.
  if (key == slotKey(kNetworkKeySlot)) medium->bridge(*this, frame, length, reply);
  else sendWithKey(std::vector<std::uint8_t>(frame, frame + length), key, reply);
}

// A frame under a key other than the network's: the medium's peers are the
// wrong set, so every adapter of the family is offered it and decides itself.
void Hp1Device::sendWithKey(const std::vector<std::uint8_t>& frame, const Hp1Key& key,
                            const link::ReplyFn& reply) {
  Medium* medium = this->medium();
  if (!medium) return;
  // reply is captured by value here, so a copy of this function stays usable after the call.
  const link::ReplyFn delayed = [reply, delay = medium->replyLatencyMs()](std::vector<std::uint8_t> answer,
                                                                         unsigned extra) {
    reply(std::move(answer), delay + extra);
  };
  for (const auto& device : medium->devices()) {
    auto* other = dynamic_cast<Hp1Device*>(device.get());
    // The sender is skipped, as are devices of the other family: a Turbo does not reach a HomePlug
    // 1.0 adapter this way.
    if (!other || other == this || other->family() != family()) continue;
    other->fromPowerlineWithKey(frame.data(), frame.size(), key, delayed);
  }
}

// Frames that come this way count as sent with the network key, so a set-key entry in them is not
// obeyed.
void Hp1Device::fromPowerline(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& reply) {
  if (inLoader()) return;
  if (const auto view = parseHp1Frame(frame, length)) answerRemote(*view, false, reply);
}

void Hp1Device::fromPowerlineWithKey(const std::uint8_t* frame, std::size_t length, const Hp1Key& key,
                                     const link::ReplyFn& reply) {
  if (inLoader()) return;
  const auto view = parseHp1Frame(frame, length);
  if (!view) return;
  // The device key is tested first: if the network key happens to equal it, the sender may still
  // set keys. deviceKey_ comes from the password and does not change when slot 0 is overwritten.
  if (key == deviceKey_) answerRemote(*view, true, reply);
  else if (key == slotKey(kNetworkKeySlot)) answerRemote(*view, false, reply);
}

void Hp1Device::answerRemote(const Hp1FrameView& view, bool withDeviceKey, const link::ReplyFn& reply) {
  // Several adapters may be offered the same frame; those it is not addressed to stay silent.
  if (!addressedTo(view, config_.mac)) return;
  const Hp1EntryView& entry = view.entries[0];
  switch (entryType(entry)) {
    case Hp1Entry::ParametersRequest: reply(parametersReply(view.source), 0); break;
    case Hp1Entry::NetworkStats:
      if (isStatsRequest(entry)) reply(statisticsReply(view.source, true), 0);
      break;
    case Hp1Entry::Vendor:
      if (config_.turbo) answerVendor(view, true, reply);
      break;
    case Hp1Entry::SetKey:
      // Keys are taken only from whoever knows this device's own key.
      if (withDeviceKey && takeKeyEntries(view)) reply(confirmation(view.source, entry.data[0]), 0);
      break;
    default: break;  // the rest is for a local device only
  }
}

// --- The Turbo loader.

void Hp1Device::answerLoader(const std::uint8_t* frame, std::size_t length, const Hp1FrameView& view,
                             const link::ReplyFn& reply) {
  // The destination must be the loader's exact address, so broadcasts are ignored. With
  // loaderAtFixedAddress set, the adapter's own address gets no answer either.
  if (view.destination != loaderMac() || entryType(view.entries[0]) != Hp1Entry::Loader) return;
  LoaderOutcome outcome;
  {
    std::lock_guard lock(mutex_);
    outcome = loader_.handle(frame, length);
    if (outcome.reset) {
      // Changes made to the running copy alone are lost here.
      running_ = stored_;  // the firmware starts again from the stored copy
      ++resets_;
    }
  }
  // The outcome was copied out under the lock, so the reply is built and sent without it. A reset
  // has already taken effect even if there is no response.
  if (!outcome.response) return;
  const LoaderResponse& response = *outcome.response;
  std::vector<std::uint8_t> data;
  ByteWriter writer(data);
  writer.u8(response.code);
  // The parameter length is 1 for the status alone, or 1 + 4 + 4 + 4 = 13 with a checksum. Module
  // and length must be set whenever the checksum is.
  writer.be16(response.checksum ? kChecksumParameterSize : 1);
  writer.u8(response.status);
  if (response.checksum) {
    writer.be32(*response.module);
    writer.be32(*response.length);
    writer.be32(*response.checksum);
  }
  reply(buildHp1Frame(view.source, loaderMac(), Hp1Entry::Loader, data), 0);
}

// --- Replies.

std::vector<std::shared_ptr<PowerlineDevice>> Hp1Device::stationsOnNetwork() const {
  std::vector<std::shared_ptr<PowerlineDevice>> stations;
  if (!medium()) return stations;
  for (auto& peer : medium()->peersOf(*this)) {
    const auto* hp1 = dynamic_cast<const Hp1Device*>(peer.get());
    // A station in its loader is left out, and devices of other classes pass. inLoader locks the
    // peer's mutex, so do not call this with mutex_ held: two devices listing each other could
    // deadlock.
    if (peer.get() == this || (hp1 && hp1->inLoader())) continue;
    // The limit keeps a statistics reply within its fixed size and a station rate reply at 4 + 15
    // * 14 = 214 bytes, which fits the one-byte entry length.
    if (stations.size() == kMaxStations) break;
    stations.push_back(std::move(peer));
  }
  return stations;
}

std::vector<std::uint8_t> Hp1Device::statisticsReply(const Mac& to, bool remote) const {
  const auto stations = stationsOnNetwork();
  std::vector<std::uint8_t> data;
  ByteWriter writer(data);
  // The kind is kept to 7 bits so that it cannot set the remote mark: kind 2 gives 0x02 locally
  // and 0x82 from a remote station.
  writer.u8(static_cast<std::uint8_t>((config_.deviceKind & 0x7F) | (remote ? kRemoteKindBit : 0)));
  writer.u8(static_cast<std::uint8_t>(stations.size()));
  writer.u8(0);
  writer.le16(0);  // network counters: nothing failed or dropped
  writer.le16(0);
  for (const auto& station : stations) {
    const double mbps = medium()->rate(config_.mac, station->mac());
    writer.mac(station->mac());
    // The conversion follows the family of the station listed, not of the device that answers.
    // Rates are little-endian here but big-endian in the station rate reply.
    writer.le16(station->family() == DeviceFamily::Turbo ? turboStatsRawRate(mbps) : hp1RawRate(mbps));
    writer.le16(0);
    writer.le16(0);
  }
  // Two stations take 7 + 24 = 31 bytes, so 156 zeros follow. The subtraction cannot wrap, since
  // there are at most 15 stations.
  writer.zeros(kStatsDataSize - data.size());
  return buildHp1Frame(to, config_.mac, Hp1Entry::NetworkStats, data);
}

std::vector<std::uint8_t> Hp1Device::stationRateReply(const Mac& to) const {
  std::vector<std::uint8_t> data;
  ByteWriter writer(data);
  writer.bytes(kVendorId, sizeof kVendorId);
  writer.u8(kStationRateQuery | kVendorReplyBit);
  // The reply has no station count; its entry length, 4 + 14 * n, tells how many follow.
  for (const auto& station : stationsOnNetwork()) {
    writer.mac(station->mac());
    writer.be16(turboStationRawRate(medium()->rate(config_.mac, station->mac())));
    writer.be16(turboStationRawRate(medium()->rate(station->mac(), config_.mac)));
    writer.zeros(kStationRateEntrySize - kStationRateFilled);
  }
  return buildHp1Frame(to, config_.mac, Hp1Entry::Vendor, data);
}

std::vector<std::uint8_t> Hp1Device::versionReply(const Mac& to, bool remote) const {
  std::vector<std::uint8_t> data;
  ByteWriter writer(data);
  writer.bytes(kVendorId, sizeof kVendorId);
  writer.u8(kVersionQuery | kVendorReplyBit);
  writer.u8(remote ? kVersionRemoteBit : 0);
  writer.u8(0);
  writer.u8(0);  // frame byte 23: the version is in the two bytes after it
  writer.u8(static_cast<std::uint8_t>(config_.versionMajor));
  writer.u8(static_cast<std::uint8_t>(config_.versionMinor));
  // Each text takes at most 80 bytes, so the entry data is at most 9 + 160 = 169 bytes long.
  countedText(writer, config_.vendorText);
  countedText(writer, config_.productText);
  return buildHp1Frame(to, config_.mac, Hp1Entry::Vendor, data);
}

std::vector<std::uint8_t> Hp1Device::parametersReply(const Mac& to) const {
  std::vector<std::uint8_t> data;
  ByteWriter writer(data);
  writer.mac(config_.mac);
  writer.u8(static_cast<std::uint8_t>(config_.deviceKind));
  return buildHp1Frame(to, config_.mac, Hp1Entry::ParametersReply, data);
}

std::vector<std::uint8_t> Hp1Device::confirmation(const Mac& to, std::uint8_t slot) const {
  const std::uint8_t data[2] = {slot, 0x00};
  return buildHp1Frame(to, config_.mac, Hp1Entry::KeySetConfirmation, data);
}

// Takes no lock: callers that pass stored_ or running_ must hold mutex_. The order of the writes
// sets the byte positions in the image.
Hp1ParameterImage Hp1Device::imageOf(const Parameters& parameters) const {
  std::vector<std::uint8_t> bytes;
  ByteWriter writer(bytes);
  writer.mac(config_.mac);
  writer.bytes(parameters.keySlots[0].data(), kHp1KeySize);
  writer.u8(kNetworkKeySlot);
  writer.bytes(parameters.keySlots[kNetworkKeySlot].data(), kHp1KeySize);
  writer.u8(parameters.a);
  writer.u8(parameters.b);
  writer.u8(parameters.c);
  writer.u8(static_cast<std::uint8_t>(config_.deviceKind));
  writer.u8(static_cast<std::uint8_t>(config_.versionMajor));
  writer.u8(static_cast<std::uint8_t>(config_.versionMinor));
  writer.bytes(kVendorId, sizeof kVendorId);
  // The fields above fill 32 bytes, so 18 zeros complete the 50.
  writer.zeros(kHp1ParameterImageSize - bytes.size());
  Hp1ParameterImage image{};
  std::copy_n(bytes.begin(), image.size(), image.begin());
  return image;
}

}  // namespace corvane::sim
