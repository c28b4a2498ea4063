// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/scenario.h"

#include <array>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"
#include "sim/hp1_device.h"

namespace corvane::sim {

using nlohmann::json;

namespace {

// Turns a scenario, either a built-in network or a JSON file, into a simulated powerline that the
// link layer can open. Built-in networks are written out as JSON text and parsed like a file, so
// both pass the same checks. Reader fills a Scenario in a fixed order (faults, cards, devices,
// rates), because a device refers to its card by index. Its errors travel as exceptions, which
// parseScenario turns into a message and a null result. SimulatedNetwork then takes over the
// Scenario, registers its cards as interfaces on a wire and attaches their local devices, so that
// frames sent on a card reach its adapter.
constexpr int kMaxCards = 8;
constexpr const char* kFamilyAv = "av";
constexpr const char* kFamilyTurbo = "turbo";
constexpr const char* kFamilyHp1 = "hp1";
constexpr int kTurboDeviceKind = 2;
constexpr int kHp1DeviceKind = 3;

// ---- The named scenarios, written in the file format ----

json avEntry(const char* mac, const char* chip, const char* password, const std::string& network, int card = -1) {
  json d = {{"family", kFamilyAv}, {"mac", mac}, {"chip", chip}, {"password", password}, {"network", network}};
  // A remote station must leave "card" out altogether: the reader accepts 0 and up, so a written
  // -1 would be refused.
  if (card >= 0) d["card"] = card;
  return d;
}

json hp1Entry(const char* family, const char* mac, const char* password, int card = -1) {
  // The network name is fixed, so the adapters built here derive the same key and hear each other
  // on the medium.
  json d = {{"family", family}, {"mac", mac}, {"password", password}, {"network", "HomePlug"}};
  if (card >= 0) d["card"] = card;
  return d;
}

json rateEntry(const char* from, const char* to, double mbps) {
  return {{"from", from}, {"to", to}, {"mbps", mbps}};
}

// An INT6400 local device and three remote stations of every chip.
json avHome(const std::string& network, const std::string& name) {
  // The first station sits on card 0 and the other three are remote. They share the given network
  // name, which is all that differs between the two scenarios built from this function, apart from
  // their own name.
  json devices = json::array({
      avEntry("00:B0:52:5C:A0:01", "INT6400", "KQWJ-RMTB-HZEX-PLNA", network, 0),
      avEntry("00:B0:52:5C:A0:02", "INT6400", "DVGH-XSYC-MUFR-TKLB", network),
      avEntry("00:B0:52:5C:A0:03", "INT6300", "NBZE-WQJA-LHPT-CVRY", network),
      avEntry("00:B0:52:5C:A0:04", "INT6000", "SFMU-KDXN-GAWE-ZJHQ", network),
  });
  // Early INT6400 firmware still names the INT6000 in its version text.
  devices[1]["firmware"] = "INT6000-MAC-4-1-4102-00-3679-20090724-FINAL-B";
  // The one empty card object takes its interface, address and description from the simCard
  // functions below. Rates are symmetric unless both directions are given: the first pair runs at
  // 200 Mbit/s both ways, while the station ending in 03 receives at 132 from the local device and
  // sends to it at 120.
  return {{"name", name},
          {"cards", json::array({json::object()})},
          {"devices", devices},
          {"rates", json::array({rateEntry("00:B0:52:5C:A0:01", "00:B0:52:5C:A0:02", 200),
                                 rateEntry("00:B0:52:5C:A0:01", "00:B0:52:5C:A0:03", 132),
                                 rateEntry("00:B0:52:5C:A0:03", "00:B0:52:5C:A0:01", 120),
                                 rateEntry("00:B0:52:5C:A0:01", "00:B0:52:5C:A0:04", 80)})}};
}

// A local adapter and two remote stations of the HomePlug 1.0 family on the public network.
json hp1Trio(const char* name, const char* family, const std::array<const char*, 3>& macs,
             const std::array<const char*, 3>& passwords, double firstRate, double secondRate) {
  // The first address gets card 0, and both rates start from it. The two remote stations have no
  // rate between them, which the medium reports as 0.
  return {{"name", name},
          {"cards", json::array({json::object()})},
          {"devices", json::array({hp1Entry(family, macs[0], passwords[0], 0), hp1Entry(family, macs[1], passwords[1]),
                                   hp1Entry(family, macs[2], passwords[2])})},
          {"rates", json::array({rateEntry(macs[0], macs[1], firstRate), rateEntry(macs[0], macs[2], secondRate)})}};
}

json turboNetwork() {
  return hp1Trio("turbo", kFamilyTurbo, {"00:0B:3B:5A:20:01", "00:0B:3B:5A:20:02", "00:0B:3B:5A:20:03"},
                 {"TRBO-LOCL-PASS-0001", "TRBO-RMTE-PASS-0002", "TRBO-RMTE-PASS-0003"}, 85, 60);
}

json hp1Network() {
  return hp1Trio("hp1", kFamilyHp1, {"00:0B:3B:4E:10:01", "00:0B:3B:4E:10:02", "00:0B:3B:4E:10:03"},
                 {"HPLC-LOCL-PASS-0001", "HPLC-RMTE-PASS-0002", "HPLC-RMTE-PASS-0003"}, 14, 11);
}

// Newer chips beside the INT6400, and a station of another maker that
// answers only the standard messages.
json mixedAv() {
  const char* network = security::kDefaultAvNetworkName;
  json other = avEntry("00:1F:3F:7E:00:05", "INT6400", "OTHR-MAKR-STAN-DARD", network);
  other["standardOnly"] = true;
  // The empty card uses the defaults, and the four rates all run between the local device and one
  // remote station. The station with standardOnly set was completed beforehand, as that field is
  // not one that avEntry writes.
  return {{"name", "mixed-av"},
          {"cards", json::array({json::object()})},
          {"devices", json::array({avEntry("00:B0:52:5C:B0:01", "INT6400", "MXAV-LOCL-PASS-0001", network, 0),
                                   avEntry("00:B0:52:5C:B0:02", "QCA7420", "MXAV-RMTE-PASS-0002", network),
                                   avEntry("00:B0:52:5C:B0:03", "AR7400", "MXAV-RMTE-PASS-0003", network),
                                   avEntry("00:B0:52:5C:B0:04", "QCA7000", "MXAV-RMTE-PASS-0004", network), other})},
          {"rates", json::array({rateEntry("00:B0:52:5C:B0:01", "00:B0:52:5C:B0:02", 180),
                                 rateEntry("00:B0:52:5C:B0:01", "00:B0:52:5C:B0:03", 95),
                                 rateEntry("00:B0:52:5C:B0:01", "00:B0:52:5C:B0:04", 60),
                                 rateEntry("00:B0:52:5C:B0:01", "00:1F:3F:7E:00:05", 110)})}};
}

json twoCards() {
  // Card 0 leads to a HomePlug 1.0 pair and card 1 to an AV pair. All four adapters share one
  // medium, but the two families do not hear each other, so each card sees just its own remote
  // station.
  return {{"name", "two-cards"},
          {"cards", json::array({json::object(), json::object()})},
          {"devices", json::array({hp1Entry(kFamilyHp1, "00:0B:3B:4E:30:01", "HPLC-CARD-ZERO-0001", 0),
                                   hp1Entry(kFamilyHp1, "00:0B:3B:4E:30:02", "HPLC-CARD-ZERO-0002"),
                                   avEntry("00:B0:52:5C:C0:01", "INT6400", "CRDO-NEAV-LOCL-PASS", "HomePlugAV", 1),
                                   avEntry("00:B0:52:5C:C0:02", "INT6300", "CRDO-NEAV-RMTE-PASS", "HomePlugAV")})},
          {"rates", json::array({rateEntry("00:0B:3B:4E:30:01", "00:0B:3B:4E:30:02", 13),
                                 rateEntry("00:B0:52:5C:C0:01", "00:B0:52:5C:C0:02", 150)})}};
}

// ---- Reading the file format ----

// Errors inside the reader travel as exceptions and leave parseScenario as a message.
struct ScenarioError {
  // Place and problem in one line, such as: device 2: field "mac" is missing. parseScenario puts
  // the scenario's name in front.
  std::string text;
};

// The ranges of the numbers a scenario gives: delays up to a minute, rates up to 10 Gbit/s.
constexpr double kLongestDelayMs = 60000;
constexpr double kFastestRateMbps = 10000;
constexpr double kMostCards = 63;

// Marked noreturn because field() and chipField() end in a call to it without returning a value;
// it has to throw on every path.
[[noreturn]] void fail(const std::string& where, const std::string& what) { throw ScenarioError{where + ": " + what}; }

// Refusing unknown keys makes a misspelt optional field an error instead of a silent default. The
// object check comes first, so callers may look up fields afterwards without testing the type
// again.
void allowOnly(const json& object, const std::set<std::string>& keys, const std::string& where) {
  if (!object.is_object()) fail(where, "must be an object");
  for (const auto& [key, value] : object.items())
    if (!keys.count(key)) fail(where, "unknown field \"" + key + "\"");
}

// An absent field gives the fallback, while a present one of the wrong type is an error, so a
// string "true" is not taken for a boolean. Numbers go through numberField instead, because
// get<T>() alone would convert an oversized or fractional value without complaint.
template <typename T>
T field(const json& object, const char* key, T fallback, const std::string& where) {
  if (!object.contains(key)) return fallback;
  try {
    return object.at(key).get<T>();
  } catch (const json::exception&) {
    fail(where, std::string("field \"") + key + "\" has the wrong type");
  }
}

// A number within its field's range; a value out of range, a fraction for a
// whole-number field, or a number too large for any type is refused by name,
// never wrapped or cut. The fallback is returned when the field is absent.
template <typename T>
T numberField(const json& object, const char* key, T fallback, const std::string& where, double low, double high) {
  // The fallback is returned before the range is looked at, so it may lie outside it. "card"
  // relies on this: absent gives -1, though the accepted range starts at 0.
  if (!object.contains(key)) return fallback;
  const json& value = object.at(key);
  // Never returns, since fail throws; the lines after each call count on that. The message repeats
  // the value as the file wrote it.
  const auto refuse = [&] {
    std::ostringstream range;
    range << low << " to " << high;
    fail(where, std::string("field \"") + key + "\" must be a number from " + range.str() + ", not " + value.dump());
  };
  if (!value.is_number()) refuse();
  const double number = value.get<double>();
  // Written as a negated "inside" test so that a value which compares false with everything is
  // refused too. It must come before the conversions below: casting a double beyond the range of
  // long long is undefined behaviour.
  if (!(number >= low && number <= high)) refuse();
  if constexpr (std::is_integral_v<T>) {
    // A whole number written with a decimal point is accepted: 2.0 becomes 2, while 2.5 is cut to
    // 2, differs from the original and is refused.
    if (value.is_number_float() && number != static_cast<double>(static_cast<long long>(number))) refuse();
    // Unsigned and signed JSON integers are stored differently, hence the two reads. The final
    // cast keeps the value as long as the caller's low and high fit T, as 0 to 255 does for
    // std::uint8_t.
    return static_cast<T>(value.is_number_unsigned() ? static_cast<long long>(value.get<unsigned long long>())
                                                     : value.get<long long>());
  } else {
    return static_cast<T>(number);
  }
}

std::string requiredText(const json& object, const char* key, const std::string& where) {
  // Tested separately because field() would hide a missing entry behind its fallback. An empty
  // string still passes here.
  if (!object.contains(key)) fail(where, std::string("field \"") + key + "\" is missing");
  return field<std::string>(object, key, "", where);
}

Mac macField(const json& object, const char* key, const std::string& where) {
  const auto mac = parseMac(requiredText(object, key, where));
  if (!mac) fail(where, std::string("field \"") + key + "\" is not a MAC address");
  return *mac;
}

// Reads two digits per byte, so an 8-byte key needs 16 digits and "0A1F" would start it with 0x0A,
// 0x1F. Bytes from length onwards stay zero, which is how the shorter HomePlug 1.0 key sits in the
// common KeyBlock; length must not exceed that block.
security::KeyBlock hexKey(const std::string& text, std::size_t length, const std::string& where) {
  if (text.size() != 2 * length) fail(where, "a key has " + std::to_string(2 * length) + " hex digits");
  security::KeyBlock key{};
  for (std::size_t i = 0; i < length; ++i) {
    std::size_t used = 0;
    int value = -1;
    try {
      value = std::stoi(text.substr(2 * i, 2), &used, 16);
    } catch (const std::exception&) {
    }
    // stoi stops at the first character it cannot use, so "1g" gives used = 1 and is refused. "-5"
    // is read whole, with used = 2, and is caught by the sign. When stoi throws, both variables
    // keep their starting values and fail the same test.
    if (used != 2 || value < 0) fail(where, "the key is not hex");
    key[i] = static_cast<std::uint8_t>(value);
  }
  return key;
}

// The device ids a get-version answer carries, by chip name.
struct ChipId {
  const char* name;
  int id;
};
// Some names share an id, so the id alone does not tell such chips apart. A new name must also be
// added to the error text in chipField.
constexpr ChipId kChipIds[] = {{"INT6000", 0x01}, {"INT6300", 0x02}, {"INT6400", 0x03}, {"AR7400", 0x04},
                               {"AR6405", 0x05},  {"QCA7450", 0x20}, {"QCA7420", 0x20}, {"QCA6410", 0x21},
                               {"QCA6411", 0x21}, {"QCA7000", 0x22}};

int chipField(const json& d, const std::string& where) {
  // Without a chip the device is an INT6400, id 3 in the table. The field may be a name or the id
  // itself: "INT6300" and 2 give the same result.
  if (!d.contains("chip")) return 3;
  const json& chip = d.at("chip");
  for (const ChipId& c : kChipIds) {
    if (chip.is_number_integer() && chip.get<int>() == c.id) return c.id;
    if (chip.is_string() && chip.get<std::string>() == c.name) return c.id;
  }
  fail(where, "chip is INT6000, INT6300, INT6400, AR7400, AR6405, QCA7450, QCA7420, QCA6410, QCA6411, QCA7000 "
              "or its device id");
}

class Reader {
 public:
  // Keeps references to both arguments, so they must outlive the reader; parseScenario uses it for
  // a single read() call.
  Reader(Scenario& scenario, Clock& clock) : scenario_(scenario), clock_(clock) {}

  void read(const json& root) {
    // "name" and "latencyMs" are allowed here but not read: parseScenario has taken them already,
    // because the Scenario constructor needs them.
    allowOnly(root, {"name", "latencyMs", "faults", "cards", "devices", "rates"}, "scenario");
    readFaults(root);
    // A missing list becomes an empty one, which the next check refuses, so a scenario has to name
    // at least one card. Missing devices or rates are accepted as empty lists.
    const json cards = root.value("cards", json::array());
    if (!cards.is_array() || cards.empty() || cards.size() > kMaxCards) fail("cards", "1 to 8 cards");
    // Cards must be complete before the first device is read, since readDevice checks the card
    // index against the list and looks for a device already on that card. Messages count cards
    // from 0, like the "card" field, but devices and rates from 1.
    for (std::size_t i = 0; i < cards.size(); ++i) readCard(cards[i], static_cast<int>(i));
    const json devices = root.value("devices", json::array());
    if (!devices.is_array()) fail("devices", "must be a list");
    for (std::size_t i = 0; i < devices.size(); ++i) readDevice(devices[i], "device " + std::to_string(i + 1));
    const json rates = root.value("rates", json::array());
    if (!rates.is_array()) fail("rates", "must be a list");
    for (std::size_t i = 0; i < rates.size(); ++i) readRate(rates[i], "rate " + std::to_string(i + 1));
  }

 private:
  void readFaults(const json& root) {
    // Without the object the medium keeps the faults it was built with.
    if (!root.contains("faults")) return;
    const json& f = root.at("faults");
    allowOnly(f, {"loss", "duplication", "delayMs", "localToo"}, "faults");
    MediumFaults faults;
    faults.lossRate = numberField<double>(f, "loss", 0.0, "faults", 0, 1);
    faults.duplicationRate = numberField<double>(f, "duplication", 0.0, "faults", 0, 1);
    faults.extraDelayMs = numberField<unsigned>(f, "delayMs", 0, "faults", 0, kLongestDelayMs);
    faults.localToo = field<bool>(f, "localToo", false, "faults");
    if (faults.lossRate < 0 || faults.lossRate > 1 || faults.duplicationRate < 0 || faults.duplicationRate > 1)
      fail("faults", "rates lie from 0 to 1");
    scenario_.medium().setFaults(faults);
  }

  void readCard(const json& c, int index) {
    const std::string where = "card " + std::to_string(index);
    allowOnly(c, {"interface", "mac", "description"}, where);
    SimCard card;
    // Defaults depend on the card's position, so they differ from card to card but can still meet
    // a name given by hand: if card 0 is called "sim1", card 1 without a name is refused below.
    card.interface = field<std::string>(c, "interface", simCardInterface(index), where);
    card.mac = c.contains("mac") ? macField(c, "mac", where) : simCardMac(index);
    card.description = field<std::string>(c, "description", simCardDescription(index), where);
    if (card.interface.empty() || !interfaces_.insert(card.interface).second)
      fail(where, "interface names are unique and not empty");
    claim(card.mac, where);
    scenario_.addCard(std::move(card));
  }

  void readDevice(const json& d, const std::string& where) {
    // One list serves both families, and the maker of the device's family then picks the fields it
    // knows. A new field has to be added here before any maker can read it.
    allowOnly(d, {"family", "mac", "password", "network", "nmk", "key", "card", "chip", "firmware",
                  "configStatus", "rebootMs", "standardOnly", "readFault", "pibMajor", "pibMinor", "kind", "vendor", "product", "versionMajor", "versionMinor"},
              where);
    SimDeviceInfo info;
    info.mac = macField(d, "mac", where);
    // The lowest bit of the first byte marks a group address in Ethernet: 01:... is refused,
    // 00:... and 02:... pass.
    if (info.mac[0] & 0x01) fail(where, "a device address is not a group address");
    if (std::equal(info.mac.begin(), info.mac.begin() + 5, kAvLocalAddress.begin()) && info.mac[5] <= 3)
      fail(where, "00:B0:52:00:00:00 to 03 are reserved addresses");
    claim(info.mac, where);
    info.password = requiredText(d, "password", where);
    info.card = numberField<int>(d, "card", -1, where, 0, kMostCards);
    // The index must name a card already read: with two cards 0 and 1 pass and 2 fails. -1, for a
    // remote station, passes both card checks.
    if (info.card >= static_cast<int>(scenario_.cards().size())) fail(where, "no such card");
    if (info.card >= 0 && scenario_.cards()[info.card].localDevice) fail(where, "the card already has a device");
    const std::string family = requiredText(d, "family", where);
    if (family == kFamilyAv) info.family = DeviceFamily::Av;
    else if (family == kFamilyTurbo) info.family = DeviceFamily::Turbo;
    else if (family == kFamilyHp1) info.family = DeviceFamily::HomePlug1;
    else fail(where, "family is \"av\", \"turbo\" or \"hp1\"");
    // The maker also writes the network name into info, so it has to run before addDevice stores a
    // copy of info.
    const auto device = info.family == DeviceFamily::Av ? makeAv(d, info, where) : makeHp1(d, info, where);
    // A family whose model is not built yet is left out of the network.
    if (device) scenario_.addDevice(device, info);
  }

  security::KeyBlock networkKey(const json& d, SimDeviceInfo& info, const std::string& where) {
    const bool av = info.family == DeviceFamily::Av;
    const char* keyField = av ? "nmk" : "key";
    // Each is a full answer to which network the device joins, and they could contradict each
    // other.
    if (d.contains(keyField) && d.contains("network")) fail(where, "give a network name or a key, not both");
    if (d.contains(keyField))
      return hexKey(field<std::string>(d, keyField, "", where),
                    av ? security::kAvKeyLength : security::kHp1KeyLength, where);
    // Reached when no key is given. A device with neither field joins its family's default
    // network. info.network is set on this path alone, as no name can be recovered from a raw key.
    info.network = field<std::string>(d, "network", av ? security::kDefaultAvNetworkName
                                                        : security::kDefaultHp1NetworkName, where);
    return av ? security::deriveNetworkMembershipKey(info.network) : security::deriveHomePlug1Key(info.network);
  }

  std::shared_ptr<PowerlineDevice> makeAv(const json& d, SimDeviceInfo& info, const std::string& where) {
    AvDeviceConfig config;
    config.mac = info.mac;
    config.devicePassword = info.password;
    config.nmk = networkKey(d, info, where);
    config.chipId = chipField(d, where);
    config.firmwareText = field<std::string>(d, "firmware", "", where);
    config.configBlockStatus = numberField<int>(d, "configStatus", 0, where, 0, 255);
    // The fallback is the config's own initial value, so an absent field leaves the model's
    // default in place. The same holds for the parameter block versions below.
    config.rebootMs = numberField<unsigned>(d, "rebootMs", config.rebootMs, where, 0, kLongestDelayMs);
    config.standardOnly = field<bool>(d, "standardOnly", false, where);
    // An absent field and an empty string both leave the config's own readFault untouched; another
    // unknown name is an error.
    if (const std::string fault = field<std::string>(d, "readFault", "", where); !fault.empty()) {
      const std::optional<ReadFault> named = readFaultNamed(fault);
      if (!named) fail(where, "readFault is repeatLastChunk, offsetZero, emptyChunks or neverDone");
      config.readFault = *named;
    }
    config.pibMajor = numberField<std::uint8_t>(d, "pibMajor", config.pibMajor, where, 0, 255);
    config.pibMinor = numberField<std::uint8_t>(d, "pibMinor", config.pibMinor, where, 0, 255);
    if (config.configBlockStatus < 0 || config.configBlockStatus > 255) fail(where, "configStatus is one byte");
    return makeAvDevice(config, clock_);
  }

  std::shared_ptr<PowerlineDevice> makeHp1(const json& d, SimDeviceInfo& info, const std::string& where) {
    Hp1DeviceConfig config;
    config.mac = info.mac;
    config.turbo = info.family == DeviceFamily::Turbo;
    config.devicePassword = info.password;
    config.networkKey = networkKey(d, info, where);
    // The reported kind follows the family unless given: 2 for Turbo, 3 for HomePlug 1.0. Setting
    // it changes what the statistics reply says, not the family the device belongs to.
    config.deviceKind = numberField<int>(d, "kind", config.turbo ? kTurboDeviceKind : kHp1DeviceKind, where, 0, 255);
    config.firmwareText = field<std::string>(d, "firmware", config.firmwareText, where);
    config.vendorText = field<std::string>(d, "vendor", config.vendorText, where);
    config.productText = field<std::string>(d, "product", config.productText, where);
    config.versionMajor = numberField<int>(d, "versionMajor", config.versionMajor, where, 0, 255);
    config.versionMinor = numberField<int>(d, "versionMinor", config.versionMinor, where, 0, 255);
    return makeHp1Device(config);
  }

  void readRate(const json& r, const std::string& where) {
    allowOnly(r, {"from", "to", "mbps"}, where);
    const Mac from = macField(r, "from", where);
    const Mac to = macField(r, "to", where);
    if (!r.contains("mbps")) fail(where, "field \"mbps\" is missing");
    // The fallback cannot be used, as the line above requires the field. A rate of 0 is accepted
    // and reads the same as an unset one.
    const double mbps = numberField<double>(r, "mbps", 0.0, where, 0, kFastestRateMbps);
    scenario_.medium().setRate(from, to, mbps);
  }

  // Cards and devices share one set, so a device cannot take the address of a card either,
  // including a default card address.
  void claim(const Mac& mac, const std::string& where) {
    if (!macs_.insert(mac).second) fail(where, formatMac(mac) + " is used twice");
  }

  Scenario& scenario_;
  Clock& clock_;
  std::set<std::string> interfaces_;
  std::set<Mac> macs_;
};

}  // namespace

Scenario::Scenario(std::string name, unsigned latencyMs)
    : name_(std::move(name)), medium_(std::make_unique<Medium>(latencyMs)) {}

std::shared_ptr<AvDevice> Scenario::avDevice(const Mac& mac) const {
  // The cast gives null when the adapter at that address is not an AvDevice, so callers must check
  // the result.
  return std::dynamic_pointer_cast<AvDevice>(medium_->find(mac));
}

int Scenario::addCard(SimCard card) {
  cards_.push_back(std::move(card));
  // The returned index is the one that SimDeviceInfo::card refers to.
  return static_cast<int>(cards_.size()) - 1;
}

void Scenario::addDevice(std::shared_ptr<PowerlineDevice> device, const SimDeviceInfo& info) {
  if (!device) return;
  // The card takes its copy of the pointer before the move below empties it. A remote station,
  // with card -1, goes to the medium only.
  if (info.card >= 0 && info.card < static_cast<int>(cards_.size())) cards_[info.card].localDevice = device;
  medium_->add(std::move(device));
  info_.push_back(info);
}

// Used for the error text in loadScenario, while scenarioJson decides which names work; a new
// scenario has to be added to both.
std::vector<std::string> scenarioNames() { return {"home-av", "private-av", "turbo", "hp1", "two-cards", "mixed-av"}; }

std::string scenarioJson(const std::string& name) {
  json root;
  if (name == "home-av") root = avHome(security::kDefaultAvNetworkName, name);
  else if (name == "private-av") root = avHome("Corvane Private", name);
  else if (name == "turbo") root = turboNetwork();
  else if (name == "hp1") root = hp1Network();
  else if (name == "two-cards") root = twoCards();
  else if (name == "mixed-av") root = mixedAv();
  else return {};
  return root.dump(2);
}

std::unique_ptr<Scenario> parseScenario(const std::string& jsonText, const std::string& name, Clock& clock,
                                        std::string& error) {
  try {
    const json root = json::parse(jsonText);
    // A root that is not an object gets default values here, so that Reader can refuse it with a
    // proper message. Both this line and the next may throw, which is why they stand inside the
    // try block.
    const unsigned latency = root.is_object() ? numberField<unsigned>(root, "latencyMs", 1, "scenario", 0, kLongestDelayMs) : 1;
    auto scenario = std::make_unique<Scenario>(root.is_object() ? root.value("name", name) : name, latency);
    // If reading fails halfway, the exception destroys the partly filled scenario and the caller
    // gets null.
    Reader(*scenario, clock).read(root);
    return scenario;
  } catch (const ScenarioError& e) {
    // The prefix is the name or path the caller asked for, even when the file gives a "name" of
    // its own.
    error = name + ": " + e.text;
  } catch (const json::exception& e) {
    error = name + ": " + e.what();
  }
  return nullptr;
}

std::unique_ptr<Scenario> loadScenario(const std::string& nameOrFile, Clock& clock, std::string& error) {
  // Built-in names win over files: "turbo" is the built-in scenario even if such a file exists,
  // while "./turbo" reads the file.
  const std::string named = scenarioJson(nameOrFile);
  if (!named.empty()) return parseScenario(named, nameOrFile, clock, error);
  std::vector<std::uint8_t> bytes;
  const ReadStatus status = readRegularFile(nameOrFile, bytes, kScenarioFileReadLimit);
  // Handled apart from the other problems because a missing file may well be a mistyped scenario
  // name, so the message lists the known ones.
  if (status == ReadStatus::Missing) {
    std::string known;
    for (const auto& n : scenarioNames()) known += (known.empty() ? "" : ", ") + n;
    error = "\"" + nameOrFile + "\" is neither a scenario (" + known + ") nor a readable file";
    return nullptr;
  }
  if (status != ReadStatus::Ok) {
    error = readProblemText(status, "the scenario file", nameOrFile, kScenarioFileReadLimit);
    return nullptr;
  }
  return parseScenario(std::string(bytes.begin(), bytes.end()), nameOrFile, clock, error);
}

std::string simCardInterface(int index) { return "sim" + std::to_string(index); }

// The first byte, 0x02, marks a locally administered unicast address. Card 0 ends in 01 and card
// 7, the last one the reader allows, in 08.
Mac simCardMac(int index) { return Mac{0x02, 0x43, 0x56, 0x53, 0x00, static_cast<std::uint8_t>(index + 1)}; }

std::string simCardDescription(int index) {
  return "Network adapter 'Corvane Simulated Ethernet " + std::to_string(index) +
         " (Corvane simulated powerline) ' on local host";
}

SimulatedNetwork::SimulatedNetwork(std::unique_ptr<Scenario> scenario, Clock& clock)
    : scenario_(std::move(scenario)), wire_(clock) {
  // Goes through the member, as the parameter is empty after the move. An interface is added
  // before its station is attached by name; a card without a local device still appears, with no
  // station on it. Adapters keep a plain pointer to the medium, so the scenario held here must
  // stay alive while frames pass.
  for (const SimCard& card : scenario_->cards()) {
    wire_.addInterface(card.interface, card.mac, card.description);
    if (card.localDevice) wire_.attach(card.interface, std::make_shared<EthernetPort>(card.localDevice));
  }
}

bool SimulatedNetwork::listDevices(std::vector<link::CaptureDevice>& devices, std::string& error) {
  return wire_.listDevices(devices, error);
}

bool SimulatedNetwork::queryMac(const std::string& name, Mac& mac) { return wire_.queryMac(name, mac); }

std::unique_ptr<link::RawHandle> SimulatedNetwork::open(const std::string& name, const link::OpenParams& params,
                                                        link::OpenError& error) {
  return wire_.open(name, params, error);
}

std::unique_ptr<SimulatedNetwork> makeSimulatedNetwork(const std::string& nameOrFile, Clock& clock,
                                                       std::string& error) {
  auto scenario = loadScenario(nameOrFile, clock, error);
  if (!scenario) return nullptr;
  return std::make_unique<SimulatedNetwork>(std::move(scenario), clock);
}

std::unique_ptr<link::CaptureBackend> makeSimulatedBackend(const std::string& scenarioOrFile, Clock& clock) {
  std::string error;
  auto network = makeSimulatedNetwork(scenarioOrFile, clock, error);
  // The backend interface has no place for the error text, so it goes to the error stream and the
  // caller gets null.
  if (!network) std::cerr << "Simulated network: " << error << "\n";
  return network;
}

}  // namespace corvane::sim
