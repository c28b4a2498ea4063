// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Local-device detection and frame inspection: which adapter answers on
// each card, of which family, with which address, chip and firmware; the
// local-device inspection of the frames discovery takes; the confirmation
// by parameter reads and the parameter image. It writes what it finds into
// the card table through the table's operations.
//
// Not thread-safe: its owner runs under the DeviceLock.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>

#include "discovery/card_table.h"
#include "discovery/discovery_services.h"
#include "link/adapter_table.h"
#include "mme/message_layer.h"

namespace corvane::discovery {

class ReplyActions;

inline constexpr std::size_t kParameterImageSize = 50;
using ParameterImage = std::array<std::uint8_t, kParameterImageSize>;

// Confirmations started from inside a running confirmation's waits go at
// most this deep, so a flood of statistics replies cannot grow the stack.
inline constexpr int kMaxConfirmNesting = 2;

class LocalDetection {
 public:
  static constexpr unsigned kProbeAv = 1;
  static constexpr unsigned kProbeTurbo = 2;
  static constexpr unsigned kProbeHp1 = 4;
  static constexpr unsigned kProbeAll = kProbeAv | kProbeTurbo | kProbeHp1;

  LocalDetection(link::Link& link, mme::MessageLayer& layer, CardTable& table, const DiscoveryServices& services);
  LocalDetection(const LocalDetection&) = delete;
  LocalDetection& operator=(const LocalDetection&) = delete;
  // Where the replies of its own waits go (the Turbo local reads).
  void setReplyActions(ReplyActions* actions) { actions_ = actions; }

  // Every card asked at once for the families asked for. The local claims
  // are then watched until endClaims (the end of the full step).
  bool detect(unsigned families);
  // The same, for a detection outside a full step.
  bool detectOnly(unsigned families);
  void endClaims() { observingLocalClaims_ = false; }
  void clearContested() { contested_.fill({}); }
  // The frames the exchanges set aside, looked at for claims.
  void noteSetAsideClaims();
  // Two addresses answered as one card's local device: neither is believed.
  void dropContestedLocalDevices();

  // Whether the frame, received on the card, was in the local form (a local
  // device's own answer); what it tells of the card's local device is taken.
  bool inspectFrame(int card, const std::uint8_t* frame, std::size_t length);
  void confirmLocalDevice(int card);
  void captureParameterImage(int card, std::span<const std::uint8_t> frame);
  // Sends the local read to the card's local device and waits for its answer.
  bool awaitLocalRead(int card, std::uint8_t what);

  // What the replies give.
  void storeLocalFirmwareText(const std::string& text);
  void noteLocalReadStored() { localReadStored_ = true; }
  void takeLocalVersion(int card, const Mac& source, const mme::Hp1VersionTexts& texts);

  // Views.
  bool turboCard(int card) const;
  const std::pair<Mac, Mac>& contested(int card) const { return contested_[static_cast<std::size_t>(card)]; }
  const std::string& avChipText() const { return avChipText_; }
  const std::string& avVersionText() const { return avVersionText_; }
  const std::string& turboVersionText() const { return turboVersionText_; }
  const std::string& turboVendorText() const { return turboVendorText_; }
  const std::string& turboProductText() const { return turboProductText_; }
  const std::string& turboFirmwareText() const { return turboFirmwareText_; }
  bool turboSeen() const { return turboSeen_; }
  // The key setting patches the image it sends back.
  ParameterImage& parameterImage() { return parameterImage_; }
  bool parameterImageCaptured() const { return parameterImageCaptured_; }
  int confirmDepth() const { return confirmDepth_; }

 private:
  // What one card's probe heard of the HomePlug 1.0 families.
  struct CardProbe {
    bool asked = false;
    bool turbo = false;  // a local version reply came
    Mac turboSource{};
    mme::Hp1VersionTexts turboTexts;
    bool hp1 = false;  // a local statistics reply, or a reply in the local form
    Mac hp1Source{};
    std::int32_t hp1Kind = 0;
    // Nothing more is to come for this card.
    bool settled(unsigned families) const;
  };
  // The stations that answered this detection's version requests to the
  // local-device alias on one card.
  struct LocalClaim {
    Mac first{};  // the first to answer: the local device
    Mac rival{};  // another address that answered too
    bool identified = false;
    mme::AvResult identity;  // the first's answer to the identifying request
  };
  static constexpr std::int32_t kKindUnknown = -1;  // a local-form reply that is no statistics reply

  void collectProbeAnswers(std::uint64_t deadlineMs, const std::function<bool()>& done);
  void classifyProbeAnswer(int card, std::span<const std::uint8_t> frame);
  void noteLocalClaim(int card, std::span<const std::uint8_t> frame);
  bool identifyAvDevices();
  void identifyAvDevice(int card, const mme::AvResult& confirmation);
  bool takeTurboDevice(int card);
  bool takeHp1Device(int card);
  bool awaitLocalFormReply(int card, unsigned milliseconds);

  link::Link& link_;
  mme::MessageLayer& layer_;
  CardTable& table_;
  const DiscoveryServices& services_;
  ReplyActions* actions_ = nullptr;

  std::string avChipText_;     // a name of avChipName
  std::string avVersionText_;  // at most 64 characters
  std::string turboVersionText_;
  std::string turboVendorText_;
  std::string turboProductText_;
  std::string turboFirmwareText_;  // at most 64 characters
  bool turboSeen_ = false;
  ParameterImage parameterImage_{};
  bool parameterImageCaptured_ = false;
  int confirmDepth_ = 0;
  std::array<CardProbe, kLocalDeviceCount> probes_{};
  std::array<LocalClaim, kLocalDeviceCount> claims_{};
  bool probing_ = false;               // a detection collects its answers
  bool observingLocalClaims_ = false;  // from a detection's requests to the end of its full step
  bool localReadStored_ = false;       // the local read reply awaited came
  std::array<std::pair<Mac, Mac>, kLocalDeviceCount> contested_{};
};

}  // namespace corvane::discovery
