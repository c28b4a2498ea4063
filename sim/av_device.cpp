// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/av_device.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cmath>

#include "mme/link_quality.h"
#include "platform/byte_reader.h"
#include "platform/byte_writer.h"
#include "sim/av_images.h"

namespace corvane::sim {

namespace {

using Frame = std::vector<std::uint8_t>;

// Plays a powerline adapter in memory: it takes raw Ethernet frames, keeps the state a real one
// would keep and builds the confirmations. Frames enter through fromEthernet() or fromPowerline(),
// are parsed into a Request, and those from the host side are dispatched by type in
// answerLocally(). Writes go to staging areas first; a commit or a start checks them, takes them
// over and begins a silent period that stands for the reboot. The state is guarded by mutex_:
// methods ending in Locked expect it held, and the medium must be asked without it, since the
// medium takes the devices' locks itself.
constexpr std::uint16_t kEtherTypeAv = 0x88E1;
constexpr std::uint8_t kMmeVersion = 0;
constexpr std::uint8_t kVendorId[3] = {0x00, 0xB0, 0x52};
constexpr std::size_t kHeaderLength = 20;  // Ethernet header, version, type, vendor
// The smallest Ethernet frame without its four check bytes; shorter replies are filled up with
// zeros.
constexpr std::size_t kMinFrameLength = 60;

// Requests; each confirmation is the request + 1.
constexpr std::uint16_t kGetVersion = 0xA000;
constexpr std::uint16_t kWriteMemory = 0xA004;
constexpr std::uint16_t kStartFirmware = 0xA00C;
constexpr std::uint16_t kWriteModule = 0xA020;
constexpr std::uint16_t kReadModule = 0xA024;
constexpr std::uint16_t kCommit = 0xA028;
constexpr std::uint16_t kNetworkInfo = 0xA038;
constexpr std::uint16_t kSetKey = 0xA050;
constexpr std::uint16_t kReadConfigBlock = 0xA058;
constexpr std::uint16_t kResetDevice = 0xA01C;
constexpr std::uint16_t kLinkStats = 0xA030;
constexpr std::uint16_t kToneMapTx = 0xA070;
constexpr std::uint16_t kFactoryDefaults = 0xA07C;
constexpr std::uint16_t kToneMapRx = 0xA090;
// The one standard message answered: the discover list (version 1, no vendor identifier).
constexpr std::uint16_t kDiscoverList = 0x0014;
constexpr std::uint8_t kStandardVersion = 1;
constexpr std::size_t kStandardHeaderLength = 19;  // Ethernet header, version, type, fragment fields

// Status bytes of the confirmations.
constexpr std::uint8_t kStatusOk = 0x00;
constexpr std::uint8_t kStatusRefused = 0x01;
// The same byte as a refusal; the two names only tell the cases apart in this code.
constexpr std::uint8_t kStatusUnknownStation = 0x01;  // tone maps and statistics of a station not heard
constexpr std::uint8_t kStatusBadModule = 0x10;
constexpr std::uint8_t kStatusBadLength = 0x12;
constexpr std::uint8_t kStatusBadChecksum = 0x14;
constexpr std::uint8_t kStatusBadOffset = 0x18;

constexpr std::size_t kMaxChunk = 1024;
constexpr std::size_t kFirmwareCapacity = 1 << 20;   // flash room for module 1
constexpr std::size_t kPibCapacity = 16384;          // room for module 2
constexpr std::size_t kMemoryRegionCapacity = 4 << 20;
constexpr std::uint32_t kPibMemoryAddress = 0x01F00000;  // where a started firmware finds its block
constexpr std::uint8_t kCommitImageFlag = 0x01;          // commit flags: an image was written

// Get version confirmation: status, device id, text length, 64 text bytes, one reserved byte.
constexpr std::size_t kVersionTextField = 64;
// 20 header bytes, 3 bytes before the text, 64 of text and 1 reserved make 88.
constexpr std::size_t kGetVersionLength = 88;
// Set key request: 1, key, protection, address, access key.
constexpr std::size_t kSetKeyLength = 60;
constexpr std::uint8_t kProtectionLocal = 0x0F;
constexpr std::uint8_t kProtectionDak = 0x00;
// Network information: station entries of 15 bytes from byte 39.
constexpr std::size_t kStationEntryLength = 15;
// 20 header bytes, then network count 1, network id 7, short id 1, own number 1, role 1,
// coordinator address 6, its number 1 and station count 1 add up to 39. networkInformation() must
// write its fields in exactly this order.
constexpr std::size_t kStationsOffset = 39;
constexpr std::size_t kMaxFrameLength = 1514;
constexpr std::uint8_t kRoleStation = 0x00;
constexpr std::uint8_t kRoleCoordinator = 0x02;
constexpr std::size_t kNidLength = 7;
// Read configuration block: status, count, then the block.
constexpr std::size_t kConfigBlockLength = 32;
constexpr int kConfigStatusNone = 1;

// The Ethernet type goes out high byte first, the message type low byte first: a confirmation
// 0xA001 appears as the bytes 01 A0.
Frame startReply(const Mac& destination, const Mac& source, std::uint16_t type) {
  Frame frame;
  ByteWriter w(frame);
  w.mac(destination);
  w.mac(source);
  w.be16(kEtherTypeAv);
  w.u8(kMmeVersion);
  w.le16(type);
  w.bytes(kVendorId, sizeof kVendorId);
  return frame;
}

// Declared ahead because the default minimum may be given only once; the definition further down
// must not repeat it.
Frame padded(Frame frame, std::size_t minimum = kMinFrameLength);

// The modulation code of a number of bits per carrier.
std::uint8_t modulationCode(std::uint8_t bits) {
  // The code is the position in the table, so the value must be a table entry; for another one the
  // result would be the table's length, which is no valid code.
  const auto& table = mme::kModulationBits;
  return static_cast<std::uint8_t>(std::find(table.begin(), table.end(), bits) - table.begin());
}

// The best modulation at or below `bits`.
std::uint8_t bitsAtMost(double bits) {
  // The last entry that fits wins, which is the best one only because the table rises. If none
  // fits the carrier gets 0 bits.
  std::uint8_t best = 0;
  for (const std::uint8_t b : mme::kModulationBits)
    if (b <= bits) best = b;
  return best;
}

// The value must be in the table, otherwise the step past the found position would leave it. The
// highest entry is returned unchanged, so a full carrier adds nothing.
std::uint8_t nextStep(std::uint8_t bits) {
  const auto& table = mme::kModulationBits;
  const auto at = std::find(table.begin(), table.end(), bits);
  return at + 1 == table.end() ? bits : *(at + 1);
}

// Bits per carrier of a link of `mbps`: every carrier's quality falls
// towards the top of the band, with a ripple of its own in each slot; the
// profile is scaled, then topped up from the bottom of the band, until the
// tone map's rate meets the link rate as closely as the steps allow.
std::vector<std::uint8_t> toneMapBits(double mbps, std::uint8_t slot) {
  // Megabits per second times microseconds gives the bits of one symbol; dividing by the code rate
  // turns payload bits into the raw bits the carriers must hold together.
  const double wanted = mbps * mme::kSymbolMicroseconds / mme::kCodeRate;
  const std::size_t n = mme::kCarrierCount;
  std::vector<double> quality(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i) / n;
    // For slot 0 the quality is 1.0 at the lowest carrier and sinks to about 0.4 at the top, give
    // or take the 0.04 ripple. Adding the slot to the sine's argument shifts the ripple, so two
    // slots of one link differ.
    quality[i] = 1.0 - 0.6 * x * x + 0.04 * std::sin(0.37 * static_cast<double>(i) + slot);
  }
  // Sets every carrier for one scale and returns the sum, which never falls when the scale rises;
  // the bisection below relies on that.
  auto fill = [&](double scale, std::vector<std::uint8_t>& bits) {
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < n; ++i) total += bits[i] = bitsAtMost(scale * quality[i]);
    return total;
  };
  std::vector<std::uint8_t> bits(n);
  // Each round halves the interval, so 40 rounds shrink 16 to about 0.000000000015. A scale moves
  // into low only if its total did not exceed the wanted one.
  double low = 0.0, high = 16.0;
  for (int round = 0; round < 40; ++round) {
    const double middle = (low + high) / 2;
    (fill(middle, bits) <= wanted ? low : high) = middle;
  }
  // The last round may have tried a scale that was too large, so the bits are filled again from
  // low before the topping up.
  std::uint32_t total = fill(low, bits);
  for (std::size_t i = 0; i < n && total < wanted; ++i) {
    const std::uint8_t up = nextStep(bits[i]);
    // A step may overshoot by at most one bit. With 997 reached and 1000 wanted, a step of 6 is
    // skipped, as 1003 is above 1001, while a step of 2 is taken and gives 999; the search then
    // goes on with the next carrier.
    if (total + (up - bits[i]) > wanted + 1) continue;
    total += up - bits[i];
    bits[i] = up;
  }
  return bits;
}

// Only lengthens: a frame already at or above the minimum is returned with its size unchanged.
Frame padded(Frame frame, std::size_t minimum) {
  if (frame.size() < minimum) frame.resize(minimum, 0);
  return frame;
}

// Takes the header by value, so a caller can pass the same started frame in several branches.
Frame statusReply(Frame header, std::uint8_t status) {
  header.push_back(status);
  return padded(std::move(header));
}

// The network identifier of a key: 52 bits of a five-round SHA-256, security level 0.
std::array<std::uint8_t, kNidLength> networkIdOf(const security::KeyBlock& nmk) {
  std::uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA256(nmk.data(), nmk.size(), digest);
  // The first hash was made above, so starting at 1 gives five rounds in all, each over the digest
  // of the one before.
  for (int round = 1; round < 5; ++round) SHA256(digest, sizeof digest, digest);
  std::array<std::uint8_t, kNidLength> nid{};
  std::copy(digest, digest + kNidLength, nid.begin());
  // Seven bytes are 56 bits; clearing the upper four of the last byte leaves the 52 of the
  // identifier and a security level of 0.
  nid[kNidLength - 1] &= 0x0F;
  return nid;
}

security::KeyBlock readKey(ByteReader& r) {
  security::KeyBlock key{};
  r.bytes(key.data(), key.size());
  return key;
}

}  // namespace

// A parsed request that only points at the received bytes: the span does not own them, so a
// Request must not outlive the frame buffer it came from.
struct AvDevice::Request {
  Mac destination;
  Mac source;
  std::uint16_t type;
  std::span<const std::uint8_t> frame;

  // The answer goes back to the sender with the type one higher, so 0xA038 is confirmed as 0xA039.
  // It writes the vendor header and does not suit the standard message.
  Frame reply(const Mac& from) const { return startReply(source, from, static_cast<std::uint16_t>(type + 1)); }
  // A reader positioned on the body.
  ByteReader body() const {
    ByteReader r(frame);
    r.seek(kHeaderLength);
    return r;
  }

  bool standard = false;  // a standard message: no vendor identifier

  static std::optional<Request> parse(const std::uint8_t* bytes, std::size_t length) {
    ByteReader r(bytes, length);
    // Values in braces are evaluated from left to right, so the first address read is the
    // destination and the second the source, as on the wire.
    Request request{r.mac(), r.mac(), 0, {}};
    const std::uint16_t etherType = r.be16();
    const std::uint8_t version = r.u8();
    request.type = r.le16();
    // This test comes before the vendor bytes are read, because the standard message has fragment
    // fields there and would fail the comparison below.
    if (etherType == kEtherTypeAv && version == kStandardVersion && request.type == kDiscoverList &&
        length >= kStandardHeaderLength) {
      request.standard = true;
      request.frame = std::span(bytes, length);
      return request;
    }
    std::uint8_t vendor[3];
    r.bytes(vendor, sizeof vendor);
    // One check covers all reads above, so a frame too short for the header is dropped here.
    if (!r.ok() || etherType != kEtherTypeAv || version != kMmeVersion) return std::nullopt;
    if (!std::equal(vendor, vendor + 3, kVendorId)) return std::nullopt;
    // A request has both low bits clear: 0xA000 passes, its confirmation 0xA001 does not. Adapters
    // therefore never answer each other's answers.
    if ((request.type & 0x3) != 0) return std::nullopt;  // only requests are answered
    request.frame = std::span(bytes, length);
    return request;
  }
};

// Used when the configuration names no text. Any id not listed, such as 3, gets the last text, so
// the result is never empty.
std::string defaultAvFirmwareText(int chipId) {
  switch (chipId) {
    case 1: return "INT6000-MAC-4-1-4102-00-3679-20090724-FINAL-B";
    case 2: return "INT6300-MAC-4-3-4304-00-3870-20091211-FINAL-B";
    case 4: return "MAC-AR7400-v5.2.0-01-NW6__-X-FINAL";
    case 5: return "MAC-AR6405-v5.2.0-01-NW6__-X-FINAL";
    case 0x20: return "MAC-QCA7420-1.1.0.844-04-20140120-CS";
    case 0x21: return "MAC-QCA6410-1.1.0.844-04-20140120-CS";
    case 0x22: return "MAC-QCA7000-1.1.0.844-04-20140120-CS";
    default: return "INT6400-MAC-4-4-4411-00-4012-20100331-FINAL-B";
  }
}

std::uint8_t avRateByte(double mbps) {
  // Written as a negation so that a value that is not a number also gives 0, like zero and
  // negative rates.
  if (!(mbps > 0)) return 0;
  const long whole = static_cast<long>(mbps);
  // Rounds whole * 0.755 up: 10 gives (1510 + 199) / 200 = 8 and 100 gives 76. From 338 on the
  // result would be 256 or more, which is why the next line caps it at 255.
  const long raw = (whole * 151 + 199) / 200;  // the smallest byte that reads back as at least `whole`
  return static_cast<std::uint8_t>(std::min(raw, 255L));
}

AvDevice::AvDevice(const AvDeviceConfig& config, Clock& clock)
    : mac_(config.mac),
      chipId_(config.chipId),
      password_(config.devicePassword),
      dak_(security::deriveDeviceAccessKey(config.devicePassword)),
      configStatus_(config.configBlockStatus),
      rebootMs_(config.rebootMs),
      standardOnly_(config.standardOnly),
      readFault_(config.readFault),
      clock_(clock),
      nmk_(config.nmk) {
  const std::string text = config.firmwareText.empty() ? defaultAvFirmwareText(config.chipId)
                                                       : config.firmwareText.substr(0, kMaxVersionText);
  firmware_ = makeFirmwareImage(text);
  firmwareText_ = text;
  pib_ = makeParameterBlock(mac_, nmk_, config.pibMajor, config.pibMinor);
}

std::shared_ptr<AvDevice> makeAvDevice(const AvDeviceConfig& config, Clock& clock) {
  return std::make_shared<AvDevice>(config, clock);
}

security::KeyBlock AvDevice::nmk() const {
  std::lock_guard lock(mutex_);
  return nmk_;
}

std::string AvDevice::firmwareText() const {
  std::lock_guard lock(mutex_);
  return firmwareText_;
}

// Returns a copy taken under the lock. An unknown number gives an empty vector; readModule() turns
// that case into a status of its own.
std::vector<std::uint8_t> AvDevice::module(int number) const {
  std::lock_guard lock(mutex_);
  if (number == 1) return firmware_;
  if (number == 2) return pib_;
  return {};
}

int AvDevice::rebootCount() const {
  std::lock_guard lock(mutex_);
  return rebootCount_;
}

bool AvDevice::rebooting() const {
  std::lock_guard lock(mutex_);
  return silentLocked();
}

// The caller holds mutex_. The end is exclusive: a restart at 5000 ms with a reboot time of 3000
// ms is silent up to 7999 and answers again at 8000.
bool AvDevice::silentLocked() const { return clock_.nowMs() < silentUntilMs_; }

// A frame can take both ways: one for this adapter alone is only answered, one for another station
// is only bridged, and a broadcast is answered first and then bridged. Frames that do not parse,
// or that arrive during the reboot, are dropped before either.
void AvDevice::fromEthernet(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& reply) {
  const auto request = Request::parse(frame, length);
  if (!request || rebooting()) return;
  const Mac& to = request->destination;
  Medium* const wiring = medium();
  // Traffic counts only for stations in peersOf(). A unicast frame counts for the one addressed, a
  // broadcast for each of them, and linkStats() reports these figures later.
  if (to != mac_ && to != kAvLocalAddress && wiring) {
    for (const auto& peer : wiring->peersOf(*this))
      if (to == kBroadcastMac || peer->mac() == to) countTraffic(peer->mac(), length);
  }
  if (to == mac_ || to == kAvLocalAddress || to == kBroadcastMac) {
    if (auto answer = answerLocally(*request)) {
      // Without a medium the answer goes straight to the caller's function.
      if (wiring) wiring->answerLocally(reply, std::move(*answer));
      else reply(std::move(*answer), 1);
    }
  }
  // Everything not for this adapter alone goes on over the powerline.
  if (to != mac_ && to != kAvLocalAddress && wiring) wiring->bridge(*this, frame, length, reply);
}

// From the powerline only a version request and a reset are answered. The reset must name this
// address, so a broadcast one arriving this way restarts nothing.
void AvDevice::fromPowerline(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& reply) {
  const auto request = Request::parse(frame, length);
  if (!request || rebooting()) return;
  if (request->destination != mac_ && request->destination != kBroadcastMac) return;
  if (request->standard || standardOnly_) return;
  if (request->type == kGetVersion) reply(getVersion(*request), 0);
  if (request->type == kResetDevice && request->destination == mac_) reply(resetDevice(*request), 0);
}

// An empty result means that no reply is sent at all, which differs from a reply carrying a
// refusal status.
std::optional<std::vector<std::uint8_t>> AvDevice::answerLocally(const Request& request) {
  // Must stay ahead of the next line: an adapter that speaks only the standard messages still
  // answers the discover list.
  if (request.standard) return discoverList(request);
  if (standardOnly_) return std::nullopt;
  switch (request.type) {
    case kResetDevice: return resetDevice(request);
    case kFactoryDefaults: return factoryDefaults(request);
    case kToneMapTx:
    case kToneMapRx: return toneMap(request);
    case kLinkStats: return linkStats(request);
    case kGetVersion: return getVersion(request);
    case kNetworkInfo: return networkInformation(request);
    case kReadConfigBlock: return readConfigBlock(request);
    case kSetKey: return setKey(request);
    case kReadModule: return readModule(request);
    case kWriteModule: return writeModule(request);
    case kWriteMemory: return writeMemory(request);
    case kCommit: return commit(request);
    case kStartFirmware: return startFirmware(request);
    default: return std::nullopt;
  }
}

std::vector<std::uint8_t> AvDevice::getVersion(const Request& request) const {
  // The text is copied once through the locking accessor, so its length and its characters below
  // belong to the same firmware even if a commit happens meanwhile.
  const std::string text = firmwareText();
  Frame frame = request.reply(mac_);
  ByteWriter w(frame);
  w.u8(kStatusOk);
  w.u8(static_cast<std::uint8_t>(chipId_));
  w.u8(static_cast<std::uint8_t>(std::min(text.size(), kVersionTextField)));
  w.fixedText(text, kVersionTextField + 1);  // the text may fill all 64 bytes; byte 87 stays reserved
  return padded(std::move(frame), kGetVersionLength);
}

std::vector<std::uint8_t> AvDevice::networkInformation(const Request& request) const {
  // Medium first: it takes the devices' locks, ours included.
  Medium* const wiring = medium();
  std::vector<std::shared_ptr<PowerlineDevice>> members;
  if (wiring) members = wiring->peersOf(*this);
  // Stations of other makers exchange no vendor messages, so they are not listed here.
  std::erase_if(members, [](const std::shared_ptr<PowerlineDevice>& m) {
    const auto av = std::dynamic_pointer_cast<AvDevice>(m);
    return av && av->standardOnly();
  });
  // (1514 - 39) / 15 gives 98 stations, which end at byte 1509. More would not fit into one
  // Ethernet frame and are left out.
  const std::size_t room = (kMaxFrameLength - kStationsOffset) / kStationEntryLength;
  if (members.size() > room) members.resize(room);
  // Station numbers are positions in the sorted address list, counted from 1, and the lowest
  // address acts as coordinator. If this adapter has the second lowest address, it reports itself
  // as 2 and the coordinator as 1.
  std::vector<Mac> all{mac_};
  for (const auto& m : members) all.push_back(m->mac());
  std::sort(all.begin(), all.end());
  auto tei = [&](const Mac& m) {
    return static_cast<std::uint8_t>(std::find(all.begin(), all.end(), m) - all.begin() + 1);
  };
  const Mac coordinator = all.front();
  const auto nid = networkIdOf(nmk());

  Frame frame = request.reply(mac_);
  ByteWriter w(frame);
  w.u8(1);  // one network
  w.bytes(nid.data(), nid.size());
  w.u8(nid[0] & 0x0F);  // short network id
  w.u8(tei(mac_));
  w.u8(coordinator == mac_ ? kRoleCoordinator : kRoleStation);
  w.mac(coordinator);
  w.u8(tei(coordinator));
  w.u8(static_cast<std::uint8_t>(members.size()));
  for (const auto& m : members) {
    w.mac(m->mac());
    w.u8(tei(m->mac()));
    w.zeros(6);  // bridged address: no host behind the station
    // First the rate from this adapter to the station, then the opposite direction; the two may
    // differ.
    w.u8(avRateByte(wiring->rate(mac_, m->mac())));  // members exist only with a medium
    w.u8(avRateByte(wiring->rate(m->mac(), mac_)));
  }
  return padded(std::move(frame));
}

std::vector<std::uint8_t> AvDevice::readConfigBlock(const Request& request) const {
  Frame frame = request.reply(mac_);
  ByteWriter w(frame);
  w.u8(static_cast<std::uint8_t>(configStatus_));
  // This status says there is no block, so a length of 0 follows and no data.
  if (configStatus_ == kConfigStatusNone) {
    w.u8(0);
    return padded(std::move(frame));
  }
  w.u8(static_cast<std::uint8_t>(kConfigBlockLength));
  // A memory-controller setup as such blocks hold: size, timing words.
  w.le32(0x00800000);
  w.le32(0x00000001);
  w.le32(0x000F3A2B);
  w.le32(0x00001515);
  // The four words above fill 16 bytes; the zeros bring the block to the 32 announced in the
  // count.
  w.zeros(kConfigBlockLength - 16);
  return padded(std::move(frame));
}

// Two cases are told apart by the protection byte: with the access key the new key is relayed to a
// station, with local protection this adapter takes it itself. Any other protection, or a local
// request that names another address, is refused.
std::vector<std::uint8_t> AvDevice::setKey(const Request& request) {
  ByteReader r = request.body();
  const std::uint8_t kind = r.u8();
  const security::KeyBlock key = readKey(r);
  const std::uint8_t protection = r.u8();
  const Mac target = r.mac();
  const security::KeyBlock dak = readKey(r);
  Frame frame = request.reply(mac_);
  // The fields are all read before this check, so a short request is refused before any key is
  // used.
  if (!r.ok() || request.frame.size() < kSetKeyLength || kind != 1) return statusReply(frame, kStatusRefused);
  if (protection == kProtectionDak) {
    // Like a real adapter it confirms the relay, not the station's taking of the key.
    setRemoteKey(target, key, dak);
    return statusReply(frame, kStatusOk);
  }
  if (protection != kProtectionLocal || (target != mac_ && target != kAvLocalAddress))
    return statusReply(frame, kStatusRefused);
  // The lock is taken only now, because the relay branch above can reach offerKey() on this same
  // object, which locks for itself.
  std::lock_guard lock(mutex_);
  takeNmkLocked(key);
  return statusReply(frame, kStatusOk);
}

void AvDevice::setRemoteKey(const Mac& target, const security::KeyBlock& nmk, const security::KeyBlock& dak) {
  // An adapter addressed by its access key need not share our network key.
  if (target == mac_) {
    offerKey(dak, nmk);
    return;
  }
  Medium* const wiring = medium();
  if (!wiring) return;
  // Walks the whole wiring instead of peersOf(), since the station may still be on another
  // network; that is the very case in which it needs the key.
  for (const auto& device : wiring->onSameWiring(*this)) {
    if (target != kBroadcastMac && device->mac() != target) continue;
    auto station = std::dynamic_pointer_cast<AvDevice>(device);
    // Ends at the first station that takes the key, so a broadcast target sets one station at
    // most: the first whose access key matches.
    if (station && wiring->carries() && station->offerKey(dak, nmk)) return;
  }
}

// Runs on the receiving station and takes that station's lock. A rebooting station or one with
// another access key keeps its network key.
bool AvDevice::offerKey(const security::KeyBlock& dak, const security::KeyBlock& nmk) {
  std::lock_guard lock(mutex_);
  if (silentLocked() || dak != dak_) return false;
  takeNmkLocked(nmk);
  return true;
}

// The caller holds mutex_. All changes of the network key alone go through here, so nmk_ and the
// stored block do not drift apart.
void AvDevice::takeNmkLocked(const security::KeyBlock& nmk) {
  nmk_ = nmk;
  // The key is kept in the parameter block, where the host reads it back.
  if (parameterBlockKey(pib_)) {
    std::copy(nmk.begin(), nmk.end(), pib_.begin() + kPibNmkOffset);
    // The checksum covers the block, so it must be renewed after the key is copied in; otherwise a
    // host that reads the block and writes it back would have its commit refused.
    stampParameterBlockChecksum(pib_);
  }
}

// An unknown name gives no value, so the caller can tell a misspelt fault from a valid one.
std::optional<ReadFault> readFaultNamed(const std::string& name) {
  if (name == "repeatLastChunk") return ReadFault::RepeatLastChunk;
  if (name == "offsetZero") return ReadFault::OffsetZero;
  if (name == "emptyChunks") return ReadFault::EmptyChunks;
  if (name == "neverDone") return ReadFault::NeverDone;
  return std::nullopt;
}

std::vector<std::uint8_t> AvDevice::readModule(const Request& request) {
  ByteReader r = request.body();
  const std::uint8_t number = r.u8();
  r.skip(1);
  std::uint16_t wanted = r.le16();
  std::uint32_t offset = r.le32();
  // module() takes mutex_ itself, so it has to run before the locked section below. It returns a
  // copy, which the faults may alter without touching the stored module.
  std::vector<std::uint8_t> stored = module(number);
  {
    std::lock_guard lock(mutex_);
    // It answers with the chunk it answered last, whatever is asked: its first one.
    if (readFault_ == ReadFault::RepeatLastChunk && readBefore_) {
      offset = lastReadOffset_;
      wanted = lastReadLength_;
    }
    lastReadOffset_ = offset;
    lastReadLength_ = wanted;
    readBefore_ = true;
  }
  // Changes the offset for both the data and the reply field, so every chunk claims to be the
  // first one.
  if (readFault_ == ReadFault::OffsetZero) offset = 0;
  if (readFault_ == ReadFault::NeverDone && number == 2) {
    if (stored.size() >= 6) stored[4] = stored[5] = 0xFF;  // the block's stated length
    // With the stated length raised to 0xFFFF and the copy stretched to 65536 bytes, a host that
    // follows the stated length keeps getting data up to that size.
    stored.resize(std::max<std::size_t>(stored.size(), 0x10000), 0);
  }

  std::uint8_t status = kStatusOk;
  // The checks run from the request's form to its content: length, module number, then offset. An
  // empty module refuses even offset 0.
  if (!r.ok() || wanted == 0 || wanted > kMaxChunk) status = kStatusBadLength;
  else if (number != 1 && number != 2) status = kStatusBadModule;
  else if (offset >= stored.size()) status = kStatusBadOffset;
  std::size_t length = status == kStatusOk ? std::min<std::size_t>(wanted, stored.size() - offset) : 0;
  if (readFault_ == ReadFault::EmptyChunks) length = 0;
  // The offset is used only when the status is good, since a subspan that starts behind the end is
  // undefined. On a refusal the span is empty and the reply carries no data.
  const auto data = std::span(stored).subspan(status == kStatusOk ? offset : 0, length);

  Frame frame = request.reply(mac_);
  ByteWriter w(frame);
  w.u8(status);
  w.zeros(3);
  w.u8(number);
  w.u8(0);
  w.le16(static_cast<std::uint16_t>(length));
  w.le32(offset);
  w.le32(status == kStatusOk ? checksum32(data) : 0);
  w.bytes(data.data(), data.size());
  return padded(std::move(frame));
}

// Collects the chunks of a module in staged_ without touching the stored one; only commit() or
// startFirmware() makes use of them.
std::vector<std::uint8_t> AvDevice::writeModule(const Request& request) {
  ByteReader r = request.body();
  const std::uint8_t number = r.u8();
  r.skip(1);
  const std::uint16_t length = r.le16();
  const std::uint32_t offset = r.le32();
  const std::uint32_t checksum = r.le32();
  const std::size_t dataAt = r.offset();
  const std::size_t capacity = number == 1 ? kFirmwareCapacity : kPibCapacity;

  std::lock_guard lock(mutex_);
  std::vector<std::uint8_t>& staged = staged_[number];
  // This happens before the checks, so a first chunk that is then refused still discards the
  // earlier transfer.
  if (offset == 0) staged.clear();  // a transfer that starts over
  std::uint8_t status = kStatusOk;
  if (!r.ok() || length == 0 || length > kMaxChunk || dataAt + length > request.frame.size())
    status = kStatusBadLength;
  else if (number != 1 && number != 2) status = kStatusBadModule;
  else if (offset > staged.size() || offset + length > capacity) status = kStatusBadOffset;
  else if (checksum32(request.frame.subspan(dataAt, length), checksum) != 0) status = kStatusBadChecksum;
  if (status == kStatusOk) {
    if (staged.size() < offset + length) staged.resize(offset + length);
    std::copy_n(request.frame.begin() + dataAt, length, staged.begin() + offset);
  }
  // The lookup above creates an entry even for a refused module number. Empty ones are removed,
  // because commitLocked() takes the presence of an entry as a finished transfer. The reference is
  // not used after this.
  if (staged.empty()) staged_.erase(number);

  Frame frame = request.reply(mac_);
  ByteWriter w(frame);
  w.u8(status);
  w.u8(number);
  w.u8(0);
  w.le16(length);
  w.le32(offset);
  return padded(std::move(frame));
}

std::vector<std::uint8_t> AvDevice::writeMemory(const Request& request) {
  ByteReader r = request.body();
  const std::uint32_t address = r.le32();
  const std::uint32_t length = r.le32();
  const std::size_t dataAt = r.offset();

  std::lock_guard lock(mutex_);
  std::uint8_t status = kStatusOk;
  // The length is a 32-bit field here, so it is bounded before it is added to the data's position
  // and before the span is cut. There is no checksum per chunk; the start request brings one for
  // the whole image.
  if (!r.ok() || length == 0 || length > kMaxChunk || dataAt + length > request.frame.size())
    status = kStatusBadLength;
  else
    status = storeInMemoryLocked(address, request.frame.subspan(dataAt, length));

  Frame frame = request.reply(mac_);
  ByteWriter w(frame);
  w.u8(status);
  w.le32(address);
  w.le32(length);
  return padded(std::move(frame));
}

std::uint8_t AvDevice::storeInMemoryLocked(std::uint32_t address, std::span<const std::uint8_t> data) {
  // A region restarts at its start and grows at its end; a write inside it
  // writes those bytes again (a chunk sent once more after its answer was
  // lost), as a module write does.
  std::vector<std::uint8_t>* region = nullptr;
  std::size_t at = 0;
  for (auto& [start, bytes] : memory_) {
    if (address == start) {
      bytes.clear();
      region = &bytes;
    } else if (address > start && address <= start + bytes.size()) {
      region = &bytes;
      at = address - start;
    }
  }
  if (!region) region = &memory_[address];
  if (at + data.size() > kMemoryRegionCapacity) return kStatusBadOffset;
  if (region->size() < at + data.size()) region->resize(at + data.size());
  std::copy(data.begin(), data.end(), region->begin() + static_cast<std::ptrdiff_t>(at));
  return kStatusOk;
}

std::vector<std::uint8_t> AvDevice::commit(const Request& request) {
  ByteReader r = request.body();
  const std::uint8_t flags = r.u8();
  Frame frame = request.reply(mac_);
  std::lock_guard lock(mutex_);
  return statusReply(frame, r.ok() ? commitLocked(flags) : kStatusRefused);
}

// All or nothing: everything staged is checked before the first stored module is replaced. An
// image must have a readable header chain, and a block needs a valid checksum and a key.
std::uint8_t AvDevice::commitLocked(std::uint8_t flags) {
  const auto image = staged_.find(1);
  const auto block = staged_.find(2);
  // A commit with nothing staged is refused as well.
  bool sound = image != staged_.end() || block != staged_.end();
  // If the flags say that an image was written, a staged block alone is not enough.
  if ((flags & kCommitImageFlag) && image == staged_.end()) sound = false;
  if (image != staged_.end() && !readImageChain(image->second)) sound = false;
  if (block != staged_.end() && !(parameterBlockChecksumHolds(block->second) && parameterBlockKey(block->second)))
    sound = false;
  if (!sound) {
    staged_.clear();  // a refused commit leaves the stored modules as they were
    return kStatusRefused;
  }
  if (image != staged_.end()) {
    firmware_ = image->second;
    firmwareText_ = firmwareTextOf(firmware_);
  }
  if (block != staged_.end()) usePibLocked(block->second);
  // Must come last, because the restart empties staged_ and would invalidate the two iterators
  // used above.
  restartLocked();
  return kStatusOk;
}

std::vector<std::uint8_t> AvDevice::startFirmware(const Request& request) {
  ByteReader r = request.body();
  const std::uint8_t kind = r.u8();
  r.skip(3);
  const std::uint32_t address = r.le32();
  const std::uint32_t length = r.le32();
  const std::uint32_t checksum = r.le32();
  const std::uint32_t entry = r.le32();
  Frame frame = request.reply(mac_);
  std::lock_guard lock(mutex_);
  if (!r.ok() || kind != 1) return statusReply(frame, kStatusRefused);
  return statusReply(frame, startLocked(address, length, checksum, entry));
}

// The caller holds mutex_. A start changes the reported text but not firmware_, so reading module
// 1 still returns the stored image. A parameter block that comes along does replace the stored
// one.
std::uint8_t AvDevice::startLocked(std::uint32_t address, std::uint32_t length, std::uint32_t checksum,
                                   std::uint32_t entry) {
  std::optional<std::string> text = memoryImageText(address, length, checksum);
  // An image written to memory takes precedence; only if none matches is the staged module 1
  // tried.
  if (!text) text = stagedImageText(address, length, checksum, entry);
  if (!text) return kStatusRefused;
  firmwareText_ = *text;
  const auto pibInMemory = memory_.find(kPibMemoryAddress);
  // The block in memory wins over a staged one. One with a bad checksum is passed over without
  // failing the start, and the adapter keeps its present block if neither holds.
  if (pibInMemory != memory_.end() && parameterBlockChecksumHolds(pibInMemory->second))
    usePibLocked(pibInMemory->second);
  else if (staged_.count(2) && parameterBlockChecksumHolds(staged_[2]))
    usePibLocked(staged_[2]);
  restartLocked();
  return kStatusOk;
}

std::optional<std::string> AvDevice::memoryImageText(std::uint32_t address, std::uint32_t length,
                                                     std::uint32_t checksum) const {
  const auto region = memory_.find(address);
  // The address must be the exact start of a region, while the image may be shorter than the
  // region; only its stated length is checked and searched for the text.
  if (region == memory_.end() || length > region->second.size()) return std::nullopt;
  const auto image = std::span(region->second).first(length);
  if (checksum32(image, checksum) != 0) return std::nullopt;
  return versionTextIn(image);
}

std::optional<std::string> AvDevice::stagedImageText(std::uint32_t address, std::uint32_t length,
                                                     std::uint32_t checksum, std::uint32_t entry) const {
  // A staged firmware image runs as a whole when the start names one of its headers.
  const auto staged = staged_.find(1);
  if (staged == staged_.end()) return std::nullopt;
  const auto chain = readImageChain(staged->second);
  if (!chain) return std::nullopt;
  // All four values must come from the same header, so an address from one and a checksum from
  // another do not match.
  for (const ImageHeader& h : *chain)
    if (h.loadAddress == address && h.imageLength == length && h.imageChecksum == checksum &&
        h.entryPoint == entry)
      return firmwareTextOf(staged->second);
  return std::nullopt;
}

// The caller holds mutex_ and has already verified the checksum. The block comes in as a copy, so
// the staged original stays intact until the restart clears it.
void AvDevice::usePibLocked(std::vector<std::uint8_t> block) {
  // The key is read before the block is moved away. A block without a key leaves the current
  // network key in force.
  if (const auto key = parameterBlockKey(block)) nmk_ = *key;
  pib_ = std::move(block);
}

// The caller holds mutex_. Staged modules and memory are lost as in a real restart, so anything
// needed from them must be taken over before this call.
void AvDevice::restartLocked() {
  staged_.clear();
  memory_.clear();
  ++rebootCount_;
  silentUntilMs_ = clock_.nowMs() + rebootMs_;
}

std::uint64_t AvDevice::framesSentTo(const Mac& station) const {
  std::lock_guard lock(mutex_);
  const auto at = traffic_.find(station);
  return at == traffic_.end() ? 0 : at->second.sent;
}

// Every frame bridged to a station counts as sent, and its answer as received.
void AvDevice::countTraffic(const Mac& station, std::size_t length) {
  constexpr std::size_t kBlockPayload = 512;  // bytes of one PHY block
  // Rounds up to whole blocks: 60 and 512 bytes make 1 block, 513 bytes make 2 and a full frame of
  // 1514 makes 3.
  const std::uint64_t blocks = (length + kBlockPayload - 1) / kBlockPayload;
  std::lock_guard lock(mutex_);
  Traffic& t = traffic_[station];
  ++t.sent;
  t.sentBlocks += blocks;
  ++t.received;
  t.receivedBlocks += blocks;
}

std::vector<std::uint8_t> AvDevice::resetDevice(const Request& request) {
  // The confirmation still goes out although the silence begins right below, because silence is
  // tested only when a frame arrives.
  Frame frame = statusReply(request.reply(mac_), kStatusOk);
  std::lock_guard lock(mutex_);
  restartLocked();
  return frame;
}

std::vector<std::uint8_t> AvDevice::factoryDefaults(const Request& request) {
  Frame frame = statusReply(request.reply(mac_), kStatusOk);
  std::lock_guard lock(mutex_);
  // The factory network key; the device access key comes from the label and stays.
  takeNmkLocked(security::deriveNetworkMembershipKey(security::kDefaultAvNetworkName));
  restartLocked();
  return frame;
}

// True only for stations in peersOf(), never for the adapter's own address or without a medium.
// The replies about single links depend on it.
bool AvDevice::hears(const Mac& station) const {
  Medium* const wiring = medium();
  if (!wiring || station == mac_) return false;
  for (const auto& peer : wiring->peersOf(*this))
    if (peer->mac() == station) return true;
  return false;
}

std::vector<std::uint8_t> AvDevice::toneMap(const Request& request) const {
  ByteReader r = request.body();
  const Mac peer = r.mac();
  const std::uint8_t slot = r.u8();
  const bool receive = request.type == kToneMapRx;
  Frame frame = request.reply(mac_);
  const std::size_t length = receive ? mme::kToneMapRxCnfLength : mme::kToneMapTxCnfLength;
  Medium* const wiring = medium();
  // A receive map describes the path from the station to this adapter, a transmit map the opposite
  // one, so the rate is asked in the matching direction.
  const double mbps = wiring ? (receive ? wiring->rate(peer, mac_) : wiring->rate(mac_, peer)) : 0;
  // Slower links change their tone map within the mains cycle: two slots.
  const std::uint8_t slots = mbps >= 100 ? 1 : 2;
  ByteWriter w(frame);
  // A link of 100 or more has slot 0 only, so a request for slot 1 is refused there but answered
  // on a slower link.
  if (!r.ok() || !hears(peer) || slot >= slots) {
    w.u8(kStatusUnknownStation);
    return padded(std::move(frame), length);
  }
  const std::vector<std::uint8_t> bits = toneMapBits(mbps, slot);
  w.u8(kStatusOk);
  w.u8(slot);
  w.u8(slots);
  // Counts the carriers that hold any bits at all, not the bits themselves.
  w.le16(static_cast<std::uint16_t>(std::count_if(bits.begin(), bits.end(), [](std::uint8_t b) { return b; })));
  // Two carriers share a byte, the lower-numbered one in the low half: codes 3 and 5 become 0x53.
  // With an odd number of carriers the last high half is 0.
  for (std::size_t i = 0; i < bits.size(); i += 2) {
    const std::uint8_t high = i + 1 < bits.size() ? modulationCode(bits[i + 1]) : 0;
    w.u8(static_cast<std::uint8_t>(modulationCode(bits[i]) | high << 4));
  }
  if (receive) {
    w.u8(0);     // guard interval: the data one
    w.u8(0x20);  // gain
    w.u8(0);
  }
  return padded(std::move(frame), length);
}

std::vector<std::uint8_t> AvDevice::linkStats(const Request& request) const {
  ByteReader r = request.body();
  const std::uint8_t control = r.u8();
  const std::uint8_t direction = r.u8();
  const std::uint8_t linkId = r.u8();
  const Mac peer = r.mac();
  Frame frame = request.reply(mac_);
  ByteWriter w(frame);
  // Only reading, control 0, with direction 2 is served; other values get the same status as a
  // station that is not heard.
  if (!r.ok() || control != 0 || direction != 2 || !hears(peer)) {
    w.u8(kStatusUnknownStation);
    return padded(std::move(frame));
  }
  Traffic t;
  {
    // The counters are copied in a short locked section that ends before the medium is asked for
    // the rate below, since the medium may take this same lock.
    std::lock_guard lock(mutex_);
    if (const auto at = traffic_.find(peer); at != traffic_.end()) t = at->second;
  }
  Medium* const wiring = medium();
  const bool slow = wiring && wiring->rate(mac_, peer) < 100;
  // Of 1280 blocks sent, 40 count as repeated on a slow link and 10 on a fast one.
  const std::uint64_t blockLoss = slow ? 32 : 128;  // one block in so many is sent again
  // Writes the low half first, which together with le32 gives one 64-bit little-endian number.
  auto le64 = [&w](std::uint64_t v) {
    w.le32(static_cast<std::uint32_t>(v));
    w.le32(static_cast<std::uint32_t>(v >> 32));
  };
  w.u8(kStatusOk);
  w.u8(direction);
  w.u8(linkId);
  w.u8(0x02);  // the station's TEI
  le64(t.sent);
  // The error counts are derived from the traffic by whole-number division: 640 frames give 10
  // collided and 2 failed, while fewer than 64 give none of either.
  le64(t.sent / 64);   // collided
  le64(t.sent / 256);  // failed
  le64(t.sentBlocks);
  le64(t.sentBlocks / blockLoss);
  le64(t.received);
  le64(t.received / 256);
  le64(t.receivedBlocks);
  le64(t.receivedBlocks / blockLoss);
  le64(0);  // turbo bit errors
  le64(0);
  w.u8(0);  // no tone-map intervals
  return padded(std::move(frame));
}

// Unlike networkInformation() this lists every device on the wiring that is on the powerline,
// including those of other networks and those that speak only standard messages.
std::vector<std::uint8_t> AvDevice::discoverList(const Request& request) const {
  Medium* const wiring = medium();
  std::vector<std::shared_ptr<PowerlineDevice>> heard;
  if (wiring) heard = wiring->onSameWiring(*this);
  std::erase_if(heard, [](const std::shared_ptr<PowerlineDevice>& d) { return !d->onPowerline(); });
  // The 2 bytes taken off are the station count and the closing network count, so that the frame
  // stays within 1514 bytes.
  const std::size_t room = (kMaxFrameLength - kStandardHeaderLength - 2) / mme::kDiscoverStationBytes;
  if (heard.size() > room) heard.resize(room);
  const security::KeyBlock ours = nmk();
  // The header is written by hand because startReply() would add the vendor bytes and the other
  // version number.
  Frame frame;
  ByteWriter w(frame);
  w.mac(request.source);
  w.mac(mac_);
  w.be16(kEtherTypeAv);
  w.u8(kStandardVersion);
  w.le16(kDiscoverList + 1);
  w.u8(0);  // fragment fields: not fragmented
  w.u8(0);
  w.u8(static_cast<std::uint8_t>(heard.size()));
  std::uint8_t tei = 2;
  for (const auto& d : heard) {
    w.mac(d->mac());
    w.u8(tei++);
    // Tells the stations that share this adapter's network key from the rest; this is where
    // membership shows in the list.
    w.u8(d->networkKey() == ours ? 1 : 0);
    w.u8(networkIdOf(ours)[0] & 0x0F);  // short network id
    w.u8(0);                              // coordinator capability
    w.u8(0x0C);                           // signal level
    // The field is one byte, so a faster link is reported as 255.
    w.u8(static_cast<std::uint8_t>(wiring ? std::min(wiring->rate(mac_, d->mac()), 255.0) : 0));
  }
  w.u8(0);  // networks other than ours: none
  return padded(std::move(frame));
}

}  // namespace corvane::sim
