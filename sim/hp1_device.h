#pragma once
// Simulated HomePlug 1.0 and HomePlug Turbo adapters (EtherType 0x887B).
#include <memory>
#include <string>

#include "platform/mac.h"
#include "security/keys.h"
#include "sim/medium.h"

namespace corvane::sim {

struct Hp1DeviceConfig {
  Mac mac{};
  bool turbo = false;                // a Turbo adapter (vendor entries, loader) or plain HomePlug 1.0
  int deviceKind = 3;                // the kind its statistics reply reports (1..3; 2 = Turbo)
  security::KeyBlock networkKey{};   // first 8 bytes; the key of "HomePlug" is the public network
  std::string devicePassword;        // printed on the adapter; its key lets the program set the network key
  std::string firmwareText = "HomePlug 1.0 firmware 1.0.0";
  std::string vendorText = "Corvane Labs";
  std::string productText = "PowerLink 85";
  int versionMajor = 1;              // vendor version reply
  int versionMinor = 4;
};

// Returns the device; attach it to a Medium with Medium::add and, when it is
// a card's local device, to the card's wire through an EthernetPort.
std::shared_ptr<PowerlineDevice> makeHp1Device(const Hp1DeviceConfig& config);

}  // namespace corvane::sim
