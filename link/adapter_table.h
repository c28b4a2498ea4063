// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The table of network cards and raw management-frame I/O: the only place
// where the program touches the network. Every card has one open "handle",
// which is a pair of capture-library handles: frames are sent on one and
// captured on the other, so that the card's capture sees the frames the card
// sent itself (the echo that the confirmation waits expect).
//
// Not thread-safe by itself: every caller that exchanges frames holds the
// DeviceLock (device_lock.h) for the whole exchange.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "link/capture_backend.h"
#include "platform/clock.h"
#include "platform/mac.h"

namespace corvane::link {

inline constexpr int kMaxCards = 8;
inline constexpr std::size_t kMinFrameLength = 60;      // Ethernet minimum without checksum
inline constexpr std::size_t kMaxFrameLength = 1514;    // Ethernet maximum without checksum
inline constexpr std::size_t kReceiveBufferSize = 1516;  // what callers of receiveAnyCard provide
inline constexpr std::size_t kDescriptionSize = 256;
inline constexpr int kSnapLength = kDefaultSnapLength;  // the whole of every frame
inline constexpr int kReadTimeoutMs = 1;
inline constexpr int kExchangeTimeoutMs = 100;

// A card's open capture: send on one handle, capture (with the filter) on the other.
struct CardHandle {
  std::unique_ptr<RawHandle> send;
  std::unique_ptr<RawHandle> capture;
  bool failed = false;  // a send or receive reported an error: replace at the next listing
  std::string openWarning;  // the library's warning when it was opened
};

struct AdapterEntry {
  std::unique_ptr<CardHandle> captureHandle;  // none when the card is not open
  Mac cardMac{};                              // all zero when the query failed
  char description[kDescriptionSize]{};       // NUL-terminated
};

// The most recently received frame, shared by the whole program.
struct LastFrame {
  std::uint32_t length = 0;
  std::vector<std::uint8_t> bytes;
};

// Why a card could not be opened at the last attempt.
enum class OpenFailure { None, NotPermitted, Other };

class Link {
 public:
  Link(CaptureBackend& backend, Clock& clock);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // Closes every card and lists them afresh.
  bool enumerateCards();
  bool queryCardMac(int card, const std::string& deviceName);
  bool openCard(int card);
  // Lists the cards again and opens those without a handle; open handles of
  // cards still listed as the same interface are kept (frames waiting in
  // them are dropped). Returns true.
  bool openAllCards();
  // Reads off and drops every frame waiting on the card's capture: what came
  // before a request can never answer it.
  void dropWaitingFrames(int card);
  // Whether the frame is one of the last frames sent on the card, coming
  // back: our own echo, told by its content (a device's reply may carry the
  // card's own address too).
  bool isOwnEcho(int card, std::span<const std::uint8_t> frame) const;
  bool closeCard(int card);
  bool closeAllCards();
  bool sendFrame(int card, const std::uint8_t* bytes, std::uint16_t length);
  const LastFrame* receiveFrame(int card);
  // buffer must hold kReceiveBufferSize bytes (the copy never goes past its size).
  bool receiveAnyCard(std::span<std::uint8_t> buffer, std::size_t& length);
  // Blocks until a frame waits on the card's capture or the clock reaches
  // deadlineMs (CaptureBackend::waitForFrames: it returns at once when a
  // frame already waits, takes none, and on a test clock returns at the
  // frame's delivery time). False at the deadline, for a card that is not
  // open and when the capture reports an error. Callers receive, and wait
  // again with the same deadline when the frame was not theirs.
  bool waitForFrame(int card, std::uint64_t deadlineMs);
  // The same over the captures of every open card.
  bool waitForAnyCard(std::uint64_t deadlineMs);
  void pauseMs(unsigned milliseconds);
  // One-shot exchange on two fresh handles without the filter: sends on the
  // first, then takes up to 2 frames from the second within 100 ms (on
  // Linux the echo of the request comes first) and copies the last one, cut
  // to the request's length and the reply's size. The reply buffer is left
  // untouched when nothing was captured.
  bool exchangeOnce(int card, const std::uint8_t* frame, std::size_t length,
                    std::span<std::uint8_t> reply);

  int adapterCount() const { return adapterCount_; }
  const AdapterEntry& adapter(int card) const { return adapterTable_[card]; }
  const Mac& cardMac(int card) const;  // zeros for a card outside the table
  bool isOpen(int card) const;
  const std::string& deviceName(int card) const;  // empty outside the table
  const LastFrame& lastFrame() const { return lastFrame_; }
  int lastSourceCard() const { return lastSourceCard_; }
  // For receivers that take a card's frames one by one (the AV exchange).
  void noteSourceCard(int card) { lastSourceCard_ = card; }
  OpenFailure openFailure(int card) const { return openFailure_[card]; }
  const std::string& openErrorText(int card) const { return openErrorText_[card]; }
  // The library's warning when the card opened with one; empty otherwise.
  const std::string& openWarningText(int card) const { return openWarningText_[card]; }
  // Whether the last enumeration failed, and why.
  bool listingFailed() const { return listingFailed_; }
  const std::string& errorText() const { return errorText_; }
  // True when cards exist and every one of them failed to open because raw
  // capture is not permitted for this user.
  bool captureNotPermitted() const;
  Clock& clock() { return clock_; }
  // The destination of the last HomePlug AV frame sent on the card (zeros
  // before any): the device whose confirmation the waits then expect.
  const Mac& lastAvDestination(int card) const;

  // The description rule: the text after the first apostrophe, up to the
  // next "(" or else the next apostrophe; untrimmed; at most 255 characters.
  static std::string cutDescription(const std::string& libraryText);

 private:
  bool listCards(std::array<std::unique_ptr<CardHandle>, kMaxCards> kept, std::vector<CaptureDevice> devices,
                 bool listed);
  void storeFrame(const std::uint8_t* bytes, std::size_t length);
  int collectFrames(RawHandle& handle, int maxFrames, unsigned timeoutMs);
  bool waitOn(std::span<RawHandle* const> handles, std::uint64_t deadlineMs);

  CaptureBackend& backend_;
  Clock& clock_;
  std::array<AdapterEntry, kMaxCards> adapterTable_;
  int adapterCount_ = 0;
  bool listingFailed_ = false;
  std::vector<CaptureDevice> deviceList_;
  LastFrame lastFrame_;
  int lastSourceCard_ = 0;
  std::string errorText_;
  std::array<OpenFailure, kMaxCards> openFailure_{};
  std::array<std::string, kMaxCards> openErrorText_;
  std::array<std::string, kMaxCards> openWarningText_;
  std::array<Mac, kMaxCards> lastAvDestination_{};
  // The last frames sent on each card, as they went on the wire (padded).
  static constexpr std::size_t kEchoMemory = 8;
  struct SentFrames {
    std::array<std::vector<std::uint8_t>, kEchoMemory> frames;
    std::size_t next = 0;
  };
  std::array<SentFrames, kMaxCards> sent_;
};

}  // namespace corvane::link
