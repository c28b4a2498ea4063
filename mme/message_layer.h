// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The management message layer: the HomePlug 1.0 / Turbo request builders,
// the HomePlug AV request sender, decoder and confirmation waits, the
// HomePlug 1.0 reply pump and the AV module transfer engine. One object
// owns the layer's state (the pending request inside the transfer state),
// so a test starts from a clean layer. It sends and receives through the
// Link and waits on the Link's Clock. It knows nothing of discovery above
// it: every send names its card, and what the layer read it returns (the
// pump's replies, the frames an exchange set aside).
//
// Not thread-safe: callers hold the DeviceLock for every exchange.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "link/adapter_table.h"
#include "mme/av_encoders.h"
#include "mme/av_result.h"
#include "mme/hp1_replies.h"
#include "mme/frame_layout.h"
#include "mme/link_quality.h"
#include "mme/transfer_state.h"

namespace corvane::mme {

inline constexpr unsigned kConfirmWaitMs = 100;
inline constexpr unsigned kReplyPumpMs = 100;
// A bound on the frames one wait takes, beyond what a capture ring holds.
inline constexpr int kMaxFramesPerWait = 65536;
// How often a wait that may be stopped asks whether it is.
inline constexpr unsigned kStopCheckMs = 20;
// The frames set aside by the exchanges that are kept for takeSetAside.
inline constexpr std::size_t kMaxSetAside = 64;

// A frame an exchange took that answered nothing, with its card.
struct SetAsideFrame {
  int card = 0;
  std::vector<std::uint8_t> bytes;
};

enum class ExchangeOutcome {
  Answered,  // the confirmation that answers the request came and was decoded
  Silent,    // nothing answered it before the deadline
  NotSent,   // the card is not open or the send failed
  Stopped,   // the caller's stop request ended the wait
};

struct Exchange {
  ExchangeOutcome outcome = ExchangeOutcome::NotSent;
  int decoded = -1;  // decodeAvMessage's return for the answer
  bool answered() const { return outcome == ExchangeOutcome::Answered; }
  // Answered, decoded, and not refused by the device.
  bool accepted(const AvResult& result) const;
};

struct ExchangeOptions {
  Mac localDevice{};  // the card's local device for the local-device alias; zero when unknown
  // Asked between slices of a long wait; true ends the wait as Stopped.
  std::function<bool()> stopRequested;
};

class MessageLayer {
 public:
  explicit MessageLayer(link::Link& link);
  MessageLayer(const MessageLayer&) = delete;
  MessageLayer& operator=(const MessageLayer&) = delete;

  link::Link& link() { return link_; }

  // HomePlug 1.0 / Turbo requests; each returns the result of sendFrame.
  bool sendParametersRequest(int card, const Mac& source, const Mac& destination);
  bool sendParameterRead(int card, const Mac& source, const Mac& destination, std::uint8_t selector);
  // From the card's own address.
  bool sendNetworkStatsRequest(int card, const Mac& destination);
  // To the card's local device: 0x20 firmware text, 0x21 network key.
  bool sendLocalRead(int card, const Mac& localDevice, std::uint8_t what);
  // data may be null (the data bytes are then zero). At most 14 data bytes
  // fit the frame; a longer request is not sent.
  bool sendVendorRequest(int card, const Mac& destination, std::uint8_t code, const std::uint8_t* data,
                         std::uint8_t dataLength);

  // HomePlug AV.
  std::size_t buildPendingRequest(std::span<std::uint8_t> buffer);
  // Get version (0xA000) or network information (0xA038) on the card.
  bool sendAvRequest(int card, const Mac& destination, std::uint16_t messageType);
  // 0 when decoded, -1 on failure (the status and the error indicator say why).
  int decodeAvMessage(std::span<const std::uint8_t> frame, AvResult& result);
  // The one request/confirmation exchange of every HomePlug AV request:
  // sendRequest reads off the frames already waiting on the card (none of
  // them can answer a request not sent yet), sends the request and keeps
  // it; awaitAnswer then waits up to waitMs for the confirmation that
  // answers it (answersRequest in confirm_match.h) and returns the moment it
  // arrives, decoded into result; one that does not decode (too short, say)
  // is no answer either. Every other frame on the card is set aside (see
  // takeSetAside) and dropped; a confirmation that does not answer never
  // steps a transfer. Both ends are bounded: the wait by its
  // deadline, the frames taken by a count.
  bool sendRequest(int card, std::span<const std::uint8_t> request);
  Exchange awaitAnswer(unsigned waitMs, AvResult& result, const ExchangeOptions& options = {});
  Exchange exchange(int card, std::span<const std::uint8_t> request, unsigned waitMs, AvResult& result,
                    const ExchangeOptions& options = {});
  // The transfer's pending request sent and answered.
  Exchange exchangePending(int card, unsigned waitMs, AvResult& result, const ExchangeOptions& options = {});
  // Waits up to 100 ms for the answer to the AV request last sent through
  // this layer, of type requestType; true when it came and was accepted.
  bool waitForConfirm(std::uint16_t requestType, AvResult& result, const Mac& localDevice = kZeroMac);
  // Reads a whole module (startModuleRead's selector) from destination on
  // the card into data, keeping at most maxBytes. Bounds: each chunk is
  // asked for once plus the engine's retries (a refused or unanswered chunk
  // is asked again), at most maxBytes in chunks are asked for that way, each
  // wait lasts at most chunkWaitMs and the whole read ends by deadlineMs
  // after its start. False when it did not reach the module's end (data is
  // then cleared). The transfer state is cleared afterwards.
  bool readWholeModule(int card, const Mac& destination, int selector, std::size_t maxBytes, unsigned chunkWaitMs,
                       unsigned deadlineMs, std::vector<std::uint8_t>& data, const ExchangeOptions& options = {});
  // Asks the transfer's last request again after an unanswered wait, while
  // the engine's retries last; false when they are used up (or no transfer runs).
  bool retryPendingRequest();
  // The frame of the confirmation that answered last, for the
  // decoders that read the whole answer (tone maps, link statistics).
  std::span<const std::uint8_t> lastConfirmFrame() const { return lastConfirm_; }

  // The frames the exchanges took since the last call that answered
  // nothing: the first kMaxSetAside of them, for the caller to look at.
  std::vector<SetAsideFrame> takeSetAside();

  // An AV frame built by the caller, sent on the card.
  bool sendAvFrame(int card, std::span<const std::uint8_t> frame);
  // The standard discover-list confirmation that answers the request last
  // sent (sendAvFrame), within 100 ms; other frames are dropped.
  bool waitForDiscoverList(std::vector<DiscoveredStation>& stations);

  // HomePlug 1.0 reply pump. A pass (processHp1Replies) takes what waits
  // and returns, within 100 ms at most; pumpHp1Replies collects replies for
  // the whole 100 ms reply period, returning at its deadline. AV frames are
  // dropped; frames from the card's own address or to another host hand
  // nothing up. text, when given, receives the notes on extended-statistics
  // and unknown vendor replies.
  // localDevice: the card's local device, the only sender whose local read
  // and station rate replies count.
  Hp1Pass processHp1Replies(const Mac& localDevice = kZeroMac, std::string* text = nullptr);
  Hp1Pass pumpHp1Replies(const Mac& localDevice = kZeroMac, std::string* text = nullptr);

  // Module transfers. 0, or -1 with a code in the error indicator.
  int startModuleRead(const Mac& source, const Mac& destination, int selector);
  // The image and block must stay alive until the transfer ends.
  int startModuleWrite(const Mac& source, const Mac& destination, std::span<const std::uint8_t> image,
                       std::span<const std::uint8_t> parameterBlock, std::uint32_t flags);
  // Step handlers that decodeAvMessage calls for 0xA025, 0xA021 and 0xA005.
  int readModuleStep(std::span<const std::uint8_t> frame, AvResult& result);
  int writeModuleStep(std::span<const std::uint8_t> frame, AvResult& result);
  int writeMemoryStep(std::span<const std::uint8_t> frame, AvResult& result);

  TransferState& transferState() { return transfer_; }
  PendingRequest& pendingRequest() { return transfer_.pending; }
  void clearTransferState() { transfer_ = TransferState{}; }

 private:
  bool sendHp1(int card, const std::vector<std::uint8_t>& frame);
  void takeHp1Replies(const Mac& localDevice, std::string* text, Hp1Pass& pass);
  bool meantForCard(std::span<const std::uint8_t> frame) const;
  bool fromCard(std::span<const std::uint8_t> frame) const;
  bool worthInspecting(std::span<const std::uint8_t> frame) const;
  bool readHp1Frame(std::span<const std::uint8_t> frame, bool forUs, const Mac& localDevice, Hp1Reply& reply,
                    std::string* text);
  bool readVendorReply(std::span<const std::uint8_t> frame, const Mac& localDevice, Hp1Reply& reply,
                       std::string* text);
  void readLocalReadReply(std::span<const std::uint8_t> frame, Hp1Reply& reply);
  void setAside(int card, const std::vector<std::uint8_t>& frame);
  void makeHostActionResponse(const AvResult& result, bool decoded);
  bool fromTransferPeer(const AvResult& result) const;
  // Whether a decoded frame is the confirmation of the request last sent.
  bool takeFrame(int card, std::vector<std::uint8_t>& frame);
  int writeStep(std::span<const std::uint8_t> frame, AvResult& result, bool memoryPath);
  void pendChunk(std::uint8_t module, const std::uint8_t* data, std::size_t length, bool memoryPath,
                 std::uint32_t offsetOrAddress);
  void pendFinish();
  int readRefused(AvResult& result);
  void pendRead(std::uint8_t module, std::uint16_t length, std::uint32_t offset);

  link::Link& link_;
  TransferState transfer_;
  std::vector<SetAsideFrame> setAside_;
  int requestCard_ = -1;
  std::vector<std::uint8_t> request_;  // the AV request last sent, as sent
  std::vector<std::uint8_t> lastConfirm_;
};

}  // namespace corvane::mme
