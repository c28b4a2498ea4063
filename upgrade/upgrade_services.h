// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What an upgrade works with: the message layer (and through it the Link and
// its Clock), the device lock, the user-interface services, a progress
// callback and a stop request; and, from discovery, only the current card's
// local device, through LocalDeviceAccess. No Qt.
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "link/device_lock.h"
#include "mme/message_layer.h"
#include "platform/clock.h"
#include "platform/mac.h"
#include "platform/user_interface.h"

namespace corvane::upgrade {

// The family of the current card's local device (currentIsAv, currentIsTurbo).
enum class LocalFamily { None, Av, Turbo, Hp1 };

// The part of discovery an upgrade needs. Discovery implements it; tests and
// the command line use FixedLocalDevice. Called on the thread that owns
// discovery's state (the device worker in the GUI).
class LocalDeviceAccess {
 public:
  virtual ~LocalDeviceAccess() = default;
  virtual int currentCard() const = 0;
  virtual LocalFamily currentFamily() const = 0;
  // deviceMac of the current card's local device.
  virtual Mac deviceMac() const = 0;
  // "INT6000", "INT6300" or "INT6400" for an AV local device.
  virtual std::string avChipText() const = 0;
  // The Turbo upgrade follows a device that moved to its loader address; the
  // next detection replaces it again.
  virtual void setDeviceMac(const Mac& mac) = 0;
};

class FixedLocalDevice final : public LocalDeviceAccess {
 public:
  FixedLocalDevice(int card, LocalFamily family, const Mac& mac, std::string chip = {})
      : card_(card), family_(family), mac_(mac), chip_(std::move(chip)) {}
  int currentCard() const override { return card_; }
  LocalFamily currentFamily() const override { return family_; }
  Mac deviceMac() const override { return mac_; }
  std::string avChipText() const override { return chip_; }
  void setDeviceMac(const Mac& mac) override { mac_ = mac; }

 private:
  int card_;
  LocalFamily family_;
  Mac mac_;
  std::string chip_;
};

// The local device as an AV upgrade takes it when it starts: a copy, so that
// the worker thread never reads discovery's state.
struct LocalTarget {
  int card = 0;
  Mac deviceMac{};
  std::string avChipText;
};
LocalTarget snapshotTarget(const LocalDeviceAccess& device);

// Requests sent so far and requests the upgrade plans to send.
using ProgressFn = std::function<void(std::size_t sent, std::size_t planned)>;

struct UpgradeServices {
  UpgradeServices(mme::MessageLayer& layer, link::DeviceLock& deviceLock, UserInterface& ui,
                  std::string workingFolder = {})
      : layer(layer), deviceLock(deviceLock), ui(ui), workingFolder(std::move(workingFolder)) {}

  mme::MessageLayer& layer;
  link::DeviceLock& deviceLock;
  UserInterface& ui;
  std::string workingFolder;                // where the parameter block backup goes
  ProgressFn progress;                      // may be empty
  const std::atomic<bool>* stop = nullptr;  // Cancel; may be null
  std::function<std::string()> dateText;    // for the backup's name; empty: today, "YYYY-MM-DD"

  link::Link& link() const { return layer.link(); }
  Clock& clock() const { return layer.link().clock(); }
  bool stopRequested() const { return stop && stop->load(); }
  void report(std::size_t sent, std::size_t planned) const {
    if (progress) progress(sent, planned);
  }
};

// How an upgrade ended. Stopped: Cancel halted it; nothing more was sent or shown.
enum class UpgradeOutcome { Succeeded, Failed, Stopped };

// Sleeps in short steps so that a stop request ends the pause; false when stopped.
bool pauseUnlessStopped(const UpgradeServices& services, unsigned milliseconds);

}  // namespace corvane::upgrade
