// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/adapter_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "link/capture_filter.h"

namespace corvane::link {

namespace {
// deviceName returns a reference, so its empty answer has to be an object that outlives the call.
const std::string kNoName;
// Two frames, because the capture may deliver the echo of the sent frame before the reply; the
// later one overwrites the earlier in lastFrame_.
constexpr int kExchangeDispatchCount = 2;
constexpr std::size_t kEtherTypeOffset = 12;
constexpr int kDrainPasses = 64;

// frame holds at least kMinFrameLength bytes.
bool isEtherType(const std::uint8_t* frame, std::uint16_t etherType) {
  // The type is in network byte order, high byte first: the bytes 0x88 0xE1 compare as 0x88E1.
  return ((frame[kEtherTypeOffset] << 8) | frame[kEtherTypeOffset + 1]) == etherType;
}
}  // namespace

Link::Link(CaptureBackend& backend, Clock& clock) : backend_(backend), clock_(clock) {}

Link::~Link() { closeAllCards(); }

// Takes the text after the first apostrophe up to the next "(", or up to the next apostrophe when
// no "(" follows, or to the end when neither does. For example, "Adapter 'Fast Card (rev 2)' on
// host" gives "Fast Card ", with its trailing space. Text without an apostrophe gives an empty
// string.
std::string Link::cutDescription(const std::string& text) {
  const auto first = text.find('\'');
  if (first == std::string::npos) return {};
  const std::string rest = text.substr(first + 1);
  auto end = rest.find('(');
  if (end == std::string::npos) end = rest.find('\'');
  std::string cut = rest.substr(0, end);
  if (cut.size() > kDescriptionSize - 1) cut.resize(kDescriptionSize - 1);
  return cut;
}

// Lists the cards without opening them: no handles are passed on, so each entry starts closed
// until openCard or openAllCards. False means the listing itself failed; a listing that finds no
// cards is still true.
bool Link::enumerateCards() {
  closeAllCards();
  errorText_.clear();
  std::vector<CaptureDevice> devices;
  const bool listed = backend_.listDevices(devices, errorText_);
  return listCards({}, std::move(devices), listed);
}

// Rebuilds the table in the library's order; `kept` holds the handles that
// stay open, by the device's new position.
bool Link::listCards(std::array<std::unique_ptr<CardHandle>, kMaxCards> kept,
                     std::vector<CaptureDevice> devices, bool listed) {
  // All that is stored by card number is cleared first, because a card's position can change
  // between listings and another card would otherwise inherit its errors, sent frames or last
  // destination. When the listing failed, the table stays empty.
  adapterCount_ = 0;
  lastFrame_ = {};
  for (auto& entry : adapterTable_) entry = AdapterEntry{};
  lastAvDestination_.fill(Mac{});
  sent_.fill(SentFrames{});
  openFailure_.fill(OpenFailure::None);
  for (auto& text : openErrorText_) text.clear();
  for (auto& text : openWarningText_) text.clear();
  deviceList_.clear();
  listingFailed_ = !listed;
  if (listingFailed_) return false;
  deviceList_ = std::move(devices);
  // The cut keeps adapterCount_ within the fixed arrays indexed below.
  if (deviceList_.size() > static_cast<std::size_t>(kMaxCards)) deviceList_.resize(kMaxCards);

  for (const auto& device : deviceList_) {
    // A failed query is not an error here: the entry was just reset, so its address keeps the
    // default value and the card is still listed.
    queryCardMac(adapterCount_, device.name);
    // Without an apostrophe the library's own text (or the interface name)
    // describes the card better than an empty field.
    std::string description = device.description.find('\'') != std::string::npos
                                  ? cutDescription(device.description)
                                  : (device.description.empty() ? device.name : device.description);
    if (description.size() > kDescriptionSize - 1) description.resize(kDescriptionSize - 1);
    // The extra byte copies the terminating zero; the cut above leaves room for it.
    std::memcpy(adapterTable_[adapterCount_].description, description.c_str(), description.size() + 1);
    adapterTable_[adapterCount_].captureHandle = std::move(kept[static_cast<std::size_t>(adapterCount_)]);
    ++adapterCount_;
  }
  return true;
}

bool Link::queryCardMac(int card, const std::string& deviceName) {
  if (card < 0 || card >= kMaxCards) return false;
  Mac mac{};
  if (!backend_.queryMac(deviceName, mac)) return false;
  adapterTable_[card].cardMac = mac;
  return true;
}

bool Link::openCard(int card) {
  if (card < 0 || card >= kMaxCards) return false;
  if (adapterTable_[card].captureHandle) return true;
  // closeAllCards empties deviceList_ but leaves adapterCount_ as it was, so both are checked
  // before the name is read.
  if (card >= adapterCount_ || static_cast<std::size_t>(card) >= deviceList_.size()) return false;

  const std::string& name = deviceList_[card].name;
  OpenParams params;
  params.snapLength = kSnapLength;
  params.promiscuous = true;
  params.timeoutMs = kReadTimeoutMs;
  params.immediate = true;
  params.nonBlocking = true;

  // The handle is built outside the table and moved in only after both captures are open and
  // filtered. An early return destroys it, so a card is never left half open and isOpen can rely
  // on the pointer alone.
  auto handle = std::make_unique<CardHandle>();
  OpenError error;
  handle->send = backend_.open(name, params, error);
  // The second open is tried only when the first succeeded.
  if (handle->send) handle->capture = backend_.open(name, params, error);
  if (!handle->send || !handle->capture) {
    openFailure_[card] = error.permissionDenied ? OpenFailure::NotPermitted : OpenFailure::Other;
    openErrorText_[card] = error.text;
    return false;
  }
  // The send handle must not queue up frames nobody reads: it gets a filter
  // that drops everything.
  static const FilterInstruction dropAll[] = {{0x06, 0, 0, 0}};
  std::string filterError;
  if (!handle->capture->setFilter(captureFilter(), filterError) ||
      !handle->send->setFilter(dropAll, filterError)) {
    openFailure_[card] = OpenFailure::Other;
    openErrorText_[card] = filterError;
    return false;
  }
  openFailure_[card] = OpenFailure::None;
  openErrorText_[card].clear();
  openWarningText_[card] = error.warning;
  // The handle carries its own copy because listCards clears openWarningText_; openAllCards
  // restores the text from here for a handle it keeps.
  handle->openWarning = error.warning;
  adapterTable_[card].captureHandle = std::move(handle);
  return true;
}

// Handles stay open from one listing to the next: closing and opening a
// capture costs the kernel tens of milliseconds, and a program that dropped
// its capture privileges could not open them again. A card's handle is
// replaced only when its interface is gone, came back as another interface
// (a new index under the same name), or the handle failed; what waits in a
// kept handle is read off, as a fresh one would not have it.
bool Link::openAllCards() {
  std::array<std::unique_ptr<CardHandle>, kMaxCards> kept;
  std::vector<CaptureDevice> devices;
  errorText_.clear();
  const bool listed = backend_.listDevices(devices, errorText_);
  if (listed) {
    if (devices.size() > static_cast<std::size_t>(kMaxCards)) devices.resize(kMaxCards);
    for (int card = 0; card < adapterCount_ && static_cast<std::size_t>(card) < deviceList_.size(); ++card) {
      std::unique_ptr<CardHandle>& handle = adapterTable_[card].captureHandle;
      if (!handle || handle->failed) continue;
      const CaptureDevice& old = deviceList_[card];
      for (std::size_t now = 0; now < devices.size(); ++now)
        if (!kept[now] && devices[now].name == old.name && devices[now].interfaceIndex == old.interfaceIndex) {
          kept[now] = std::move(handle);
          break;
        }
    }
  }
  // The order matters: kept handles have been moved out of the table, so this closes only the
  // rest. It also clears deviceList_, which the matching above still needed.
  closeAllCards();
  listCards(std::move(kept), std::move(devices), listed);
  for (int card = 0; card < adapterCount_; ++card) {
    if (CardHandle* handle = adapterTable_[card].captureHandle.get()) {
      openWarningText_[card] = handle->openWarning;
      dropWaitingFrames(card);
    } else {
      // The result is not passed on: a card that fails to open leaves its reason in openFailure_
      // and openErrorText_, and the other cards are still opened.
      openCard(card);
    }
  }
  return true;
}

// Compares whole frames, length included, with those remembered by sendFrame. They are stored with
// their padding, so a short request matches its padded echo. Unused slots are empty and skipped,
// so an empty frame matches nothing.
bool Link::isOwnEcho(int card, std::span<const std::uint8_t> frame) const {
  if (card < 0 || card >= kMaxCards) return false;
  const auto& frames = sent_[card].frames;
  return std::any_of(frames.begin(), frames.end(), [&](const std::vector<std::uint8_t>& sent) {
    return !sent.empty() && std::equal(sent.begin(), sent.end(), frame.begin(), frame.end());
  });
}

void Link::dropWaitingFrames(int card) {
  if (!isOpen(card)) return;
  CardHandle& handle = *adapterTable_[card].captureHandle;
  const FrameSink drop = [](const std::uint8_t*, std::size_t) {};
  // A count of 0 takes every frame that waits; the passes bound a capture that keeps filling.
  for (int pass = 0; pass < kDrainPasses; ++pass) {
    const int taken = handle.capture->dispatch(0, drop);
    // The handle stays in the table marked as failed, and the next openAllCards replaces it
    // instead of keeping it.
    if (taken < 0) handle.failed = true;
    if (taken <= 0) break;
  }
}

bool Link::closeCard(int card) {
  if (card >= 0 && card < kMaxCards) adapterTable_[card].captureHandle.reset();
  return true;
}

bool Link::closeAllCards() {
  // A pointer handed out by receiveFrame refers to this same object, so after closing it shows an
  // empty frame.
  lastFrame_ = {};
  for (int card = 0; card < kMaxCards; ++card) closeCard(card);
  deviceList_.clear();
  return true;
}

// Sends at least kMinFrameLength bytes, filling a shorter frame with zeros, and refuses one over
// kMaxFrameLength before anything is copied or recorded.
bool Link::sendFrame(int card, const std::uint8_t* bytes, std::uint16_t length) {
  if (length > kMaxFrameLength) return false;
  if (card < 0 || card >= kMaxCards || !adapterTable_[card].captureHandle || !bytes) return false;
  // The zeroed buffer supplies the padding and lets the EtherType and destination be read even
  // when fewer bytes were given.
  std::uint8_t frame[kMaxFrameLength]{};
  std::memcpy(frame, bytes, length);
  const std::size_t wireLength = length < kMinFrameLength ? kMinFrameLength : length;
  // Recorded before the send, so it names the last destination tried, even if the send then fails.
  if (isEtherType(frame, kEtherTypeHomePlugAv)) lastAvDestination_[card] = macFromBytes(frame);
  CardHandle& handle = *adapterTable_[card].captureHandle;
  SentFrames& sent = sent_[card];
  // A ring of kEchoMemory frames per card: once it is full, each new frame replaces the oldest,
  // whose echo is then no longer recognised. The frame is stored before it is sent, so it is
  // already known when the echo arrives.
  sent.frames[sent.next].assign(frame, frame + wireLength);
  sent.next = (sent.next + 1) % kEchoMemory;
  if (handle.send->send(frame, wireLength)) return true;
  handle.failed = true;  // reopened at the next listing
  return false;
}

void Link::storeFrame(const std::uint8_t* bytes, std::size_t length) {
  lastFrame_.bytes.assign(bytes, bytes + length);
  lastFrame_.length = static_cast<std::uint32_t>(length);
}

// Takes at most one frame without waiting. The result points to the one lastFrame_ that all cards
// share, so it must be used or copied before the next receive on any card. Null covers an unopened
// card, no waiting frame and a read error alike.
const LastFrame* Link::receiveFrame(int card) {
  if (card < 0 || card >= kMaxCards || !adapterTable_[card].captureHandle) return nullptr;
  CardHandle& handle = *adapterTable_[card].captureHandle;
  const int taken =
      handle.capture->dispatch(1, [this](const std::uint8_t* bytes, std::size_t length) { storeFrame(bytes, length); });
  if (taken < 0) handle.failed = true;  // reopened at the next listing
  return taken > 0 ? &lastFrame_ : nullptr;
}

// Tries the cards in order and stops at the first that has a frame. True means a frame was taken,
// not that it was copied: for one of another EtherType, or shorter than its 14-byte header,
// buffer, length and lastSourceCard_ stay unchanged.
bool Link::receiveAnyCard(std::span<std::uint8_t> buffer, std::size_t& length) {
  for (int card = 0; card < adapterCount_; ++card) {
    const LastFrame* taken = receiveFrame(card);
    if (!taken) continue;
    const LastFrame* frame = taken;
    if (frame->length >= 14) {
      const unsigned etherType = (frame->bytes[12] << 8) | frame->bytes[13];
      if (etherType == kEtherTypeHomePlug || etherType == kEtherTypeHomePlugAv) {
        // A frame larger than the buffer is cut, and length reports the bytes copied, not the
        // frame's size.
        const std::size_t n = frame->length < buffer.size() ? frame->length : buffer.size();
        std::memcpy(buffer.data(), frame->bytes.data(), n);
        length = n;
        lastSourceCard_ = card;
      }
    }
    return true;
  }
  return false;
}

bool Link::waitOn(std::span<RawHandle* const> handles, std::uint64_t deadlineMs) {
  // With nothing to wait on, it returns at once instead of sitting out the deadline. The deadline
  // is a point on clock_, not a duration.
  if (handles.empty()) return false;
  return backend_.waitForFrames(handles, clock_, deadlineMs) == FrameWait::Ready;
}

bool Link::waitForFrame(int card, std::uint64_t deadlineMs) {
  if (!isOpen(card)) return false;
  RawHandle* capture = adapterTable_[card].captureHandle->capture.get();
  return waitOn(std::span(&capture, 1), deadlineMs);
}

bool Link::waitForAnyCard(std::uint64_t deadlineMs) {
  std::array<RawHandle*, kMaxCards> captures{};
  std::size_t count = 0;
  // Open captures are packed together, so with only cards 0 and 2 open the span holds two handles
  // and no null between them.
  for (int card = 0; card < adapterCount_; ++card)
    if (isOpen(card)) captures[count++] = adapterTable_[card].captureHandle->capture.get();
  return waitOn(std::span(captures.data(), count), deadlineMs);
}

// Sleeps in steps of 1 ms and measures elapsed time on clock_, so a clock that moves only when it
// sleeps still ends the loop.
void Link::pauseMs(unsigned milliseconds) {
  const std::uint64_t start = clock_.nowMs();
  while (clock_.nowMs() - start < milliseconds) clock_.sleepMs(1);
}

// Works on two captures of its own, closed on return, so the card must be listed but need not be
// open. True means the frame was sent; when nothing arrives in time, reply is left unchanged.
bool Link::exchangeOnce(int card, const std::uint8_t* frame, std::size_t length,
                        std::span<std::uint8_t> reply) {
  if (card < 0 || static_cast<std::size_t>(card) >= deviceList_.size() || !frame) return false;
  const std::string& name = deviceList_[card].name;
  OpenParams params;
  // Captured frames are cut to the request's length, so a longer reply loses its end.
  params.snapLength = static_cast<int>(length);
  params.promiscuous = true;
  params.timeoutMs = kExchangeTimeoutMs;
  params.immediate = true;
  // The read time-out is counted here: a blocking read returns with the
  // echo alone and would miss the reply behind it.
  params.nonBlocking = true;
  OpenError error;
  auto sender = backend_.open(name, params, error);
  // The receiver is opened before the send, so that a quick reply is not missed.
  auto receiver = sender ? backend_.open(name, params, error) : nullptr;
  if (!sender || !receiver) {
    std::fprintf(stderr, "\nUnable to open the adapter. %s is not supported by WinPcap\n", name.c_str());
    return false;
  }
  if (!sender->send(frame, length)) {
    std::fprintf(stderr, "\nError sending the packet: %s\n", sender->lastError().c_str());
    return false;
  }
  if (collectFrames(*receiver, kExchangeDispatchCount, kExchangeTimeoutMs) > 0) {
    // The smallest of the three bounds both sides of the copy: a 60-byte request, a 60-byte frame
    // and a 40-byte buffer copy 40 bytes.
    const std::size_t n = std::min({length, static_cast<std::size_t>(lastFrame_.length), reply.size()});
    std::memcpy(reply.data(), lastFrame_.bytes.data(), n);
  }
  return true;
}

// Up to maxFrames frames into LastFrame within timeoutMs; the last one stays.
int Link::collectFrames(RawHandle& handle, int maxFrames, unsigned timeoutMs) {
  // Fixed once, so an arriving frame does not extend the total wait.
  const std::uint64_t deadline = clock_.nowMs() + timeoutMs;
  RawHandle* waitOnHandle = &handle;
  int taken = 0;
  // Bounded by the count and the deadline.
  while (taken < maxFrames) {
    // Asks only for what is still missing. The loop condition keeps this at 1 or more, which
    // matters because a count of 0 would take every waiting frame.
    const int n = handle.dispatch(maxFrames - taken,
                                  [this](const std::uint8_t* bytes, std::size_t len) { storeFrame(bytes, len); });
    // An error ends the collection, but frames taken before it still count and the last stays in
    // lastFrame_.
    if (n < 0) break;
    taken += n;
    if (taken >= maxFrames || !waitOn(std::span(&waitOnHandle, 1), deadline)) break;
  }
  return taken;
}

const Mac& Link::lastAvDestination(int card) const {
  static const Mac zero{};
  if (card < 0 || card >= kMaxCards) return zero;
  return lastAvDestination_[card];
}

const Mac& Link::cardMac(int card) const {
  static const Mac zero{};
  if (card < 0 || card >= kMaxCards) return zero;
  return adapterTable_[card].cardMac;
}

bool Link::isOpen(int card) const {
  return card >= 0 && card < kMaxCards && adapterTable_[card].captureHandle != nullptr;
}

const std::string& Link::deviceName(int card) const {
  if (card < 0 || static_cast<std::size_t>(card) >= deviceList_.size()) return kNoName;
  return deviceList_[card].name;
}

// True only when every listed card was refused for lack of permission. One card that opened,
// failed otherwise or has not been tried makes it false, as does an empty table.
bool Link::captureNotPermitted() const {
  if (adapterCount_ == 0) return false;
  for (int card = 0; card < adapterCount_; ++card)
    if (openFailure_[card] != OpenFailure::NotPermitted) return false;
  return true;
}

}  // namespace corvane::link
