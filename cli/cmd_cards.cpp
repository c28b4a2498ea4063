// SPDX-License-Identifier: GPL-3.0-or-later
// cards [--json]: the card table as the link layer sees it.
#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "link/adapter_table.h"
#include "platform/mac.h"

namespace corvane::cli {

namespace {

// Lists the network cards as text or as JSON. runCards opens the cards through the context, copies
// what the link knows of each into plain records, and passes these to one of two printers, so both
// formats draw on the same data. A card that could not be opened stays in the list with its
// reason.
struct CardStatus {
  int index;
  std::string interface;
  std::string description;
  std::string mac;
  bool opened;
  bool permissionDenied;
  std::string error;    // why it could not be opened
  std::string warning;  // what the library said when it opened with a warning
};

// The link must have tried to open its cards already, or the open state and error texts mean
// nothing. The values are matched to the fields of CardStatus by position, so a change of order
// there must be made here too.
std::vector<CardStatus> cardStatuses(const link::Link& link) {
  std::vector<CardStatus> cards;
  for (int card = 0; card < link.adapterCount(); ++card)
    cards.push_back({card, link.deviceName(card), link.adapter(card).description, formatMac(link.cardMac(card)),
                     link.isOpen(card), link.openFailure(card) == link::OpenFailure::NotPermitted,
                     link.openErrorText(card), link.openWarningText(card)});
  return cards;
}

// Both branches name the JSON type because null and a string have no common type of their own.
nlohmann::ordered_json textOrNull(const std::string& text) {
  return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

// null when the card opened; "permission" when this user may not capture; "failed" otherwise.
nlohmann::ordered_json errorKind(const CardStatus& card) {
  // The open state is tested first, so a card that opened has no error kind whatever the other
  // fields say.
  if (card.opened) return nullptr;
  return card.permissionDenied ? "permission" : "failed";
}

// ordered_json keeps the keys in the order written here; the plain json type would sort them by
// name.
void printJson(std::ostream& out, const std::vector<CardStatus>& cards) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const CardStatus& card : cards)
    list.push_back({{"index", card.index},
                    {"interface", card.interface},
                    {"description", card.description},
                    {"mac", card.mac},
                    {"open", card.opened},
                    {"error", errorKind(card)},
                    {"detail", textOrNull(card.error)},
                    {"warning", textOrNull(card.warning)}});
  // Interface names and descriptions come from the system: never fail on odd bytes.
  out << nlohmann::ordered_json{{"schema", kJsonSchemaVersion}, {"cards", list}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
      << "\n";
}

void printText(std::ostream& out, const std::vector<CardStatus>& cards) {
  if (cards.empty()) out << "No Ethernet cards found.\n";
  for (const CardStatus& card : cards) {
    out << "Card " << card.index << ": " << card.interface << "\n"
        << "  Description: " << card.description << "\n"
        << "  MAC address: " << card.mac << "\n"
        << "  Opened:      ";
    if (card.opened)
      out << "yes\n";
    else
      out << "no, " << (card.permissionDenied ? "permission denied" : "it failed") << " ("
          << card.error << ")\n";
    // Printed apart from the open state, since a card can open and still carry a warning.
    if (!card.warning.empty()) out << "  Warning:     " << card.warning << "\n";
  }
}

}  // namespace

int runCards(CliContext& context, Arguments& args) {
  // Taken before finishArguments, which would otherwise count --json as left over.
  const bool json = args.flag("--json");
  if (!context.finishArguments(args, "cards")) return kExitUsage;
  link::Link link(context.backend(), context.clock());
  if (!context.openCards(link)) return kExitFailure;
  const std::vector<CardStatus> cards = cardStatuses(link);
  if (json)
    printJson(context.out(), cards);
  else
    printText(context.out(), cards);
  // Decided after printing, so a user without permission still sees the table, and a script can
  // tell this case by the exit code.
  return context.captureNotPermitted() ? kExitNoPermission : kExitOk;
}

}  // namespace corvane::cli
