// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace corvane::cli {

namespace {

// One row per command, the single source for lookup and both help texts. Rows follow the field
// order of Command; summary and details have the same type, so swapping them still compiles. Row
// order is the order of the general help, and names must differ because the lookup stops at the
// first match. Adjacent literals join without a separator, so each details line but the last needs
// its own \n. A row that leaves out the last field gets usesCards = true; keys sets it to false.
// The "schema":1 shown for cards and scan is plain text and has to follow kJsonSchemaVersion by
// hand.
constexpr Command kCommands[] = {
    {"cards", "[--json]",
     "List the Ethernet cards: interface, description, MAC address, whether each can be opened.",
     "With --json one object: {\"schema\":1,\"cards\":[{\"index\":0,\"interface\":\"eth1\",\n"
     "\"description\":\"..\",\"mac\":\"..\",\"open\":true,\"error\":null|\"permission\"|\"failed\",\n"
     "\"detail\":null|\"..\",\"warning\":null|\"..\"}]}.\n"
     "Exit status 4 when cards exist but this user may not capture on any of them.",
     runCards},
    {"scan", "[--cycles N] [--json]",
     "Find the local device on every card, then scan N cycles for the remote devices.",
     "Each card with a local device is scanned for N cycles (default 1; 0: only the local devices).\n"
     "Every device seen gets a record named \"Device n\" in the device database, which is saved.\n"
     "With --json one object: {\"schema\":1,\"cards\":[{\"index\":0,\"interface\":\"eth1\",\"mac\":\"..\",\n"
     "\"error\":null|\"permission\"|\"failed\",\"local\":null|{\"family\":\"av\"|\"turbo\"|\"hp1\",\"type\":\"..\",\"mac\":\"..\",\"chip\":\"..\",\"firmware\":\"..\"},\n"
     "\"network\":{\"name\":\"..\",\"public\":true},\"remotes\":[{\"mac\":\"..\",\"name\":\"Device 1\",\n"
     "\"present\":true,\"type\":\"av\"|\"turbo\"|\"hp1\",\"rateMbps\":132,\"vendor\":\"..\",\"firmware\":\"..\"}]}]}.\n"
     "Exit status 1 when no card has a local device, 4 when this user may not capture on any card.",
     runScan},
    {"keys", "nmk|dak|hp1 TEXT",
     "Print a key derived from TEXT: HomePlug AV network membership key, device access key, or HomePlug 1.0 key.",
     "The key is printed as upper-case hex: 16 bytes for nmk and dak, 8 for hp1.", runKeys, false},
    {"set-network", "NAME --local-only|--all",
     "Form a private network NAME on the local device only, or on every device whose password is known.",
     "NAME: 4 to 24 characters from space to 0x7F. --all puts every device whose password is in the\n"
     "device database on the network, then the local device. Exit status 1 when a device did not join.",
     runSetNetwork},
    {"add-device", "--name NAME [--password-file FILE | --password PW]",
     "Add the device with that device password to your network.",
     "The device is found by its password alone and recorded as NAME (at most 31 characters).\n"
     "The password is read from FILE (its first line), or else from standard input (typed without\n"
     "echo on a terminal). --password PW also works, but other users can see it in the process list.",
     runAddDevice},
    {"verify-password", "MAC [--password-file FILE | PW]",
     "Check the device password of the device with that MAC address.",
     "The password is stored in the device's record. HomePlug 1.0 and Turbo devices are asked at once;\n"
     "a HomePlug AV device takes it with set-network --all. MAC is one device's address: broadcast,\n"
     "multicast and all-zero addresses are refused. The password is read from FILE (its first line),\n"
     "or else from standard input (typed without echo on a terminal); PW on the command line also\n"
     "works, but other users can see it in the process list. Exit status 3 when the database\n"
     "could not be written (the password is then not stored).",
     runVerifyPassword},
    {"report", "[--out FILE]", "Write the diagnostics report of this computer and the devices.",
     "Scans each card with a local device for one cycle, as scan does (new devices get records and the\n"
     "device database is saved), then writes the report to FILE, or to standard output without --out.\n"
     "Device passwords are masked; network keys and private network names are never written.",
     runReport},
    {"upgrade-av", "--nvm FILE --pib FILE [--yes]",
     "Upgrade a HomePlug AV local device with a firmware image and a parameter block.",
     "The device's current parameter block is saved first in the working folder as\n"
     "<MAC>_<YYYY-MM-DD>.PIB. When it cannot be read, the upgrade asks whether to go on\n"
     "(--yes answers yes; without a terminal the answer is no). Ctrl-C stops between requests.",
     runUpgradeAv},
    {"upgrade-turbo", "--img FILE [--cfg FILE]",
     "Upgrade a HomePlug Turbo local device with a MAC image and, optionally, a configuration.",
     "The device restarts in its loader, takes the image and the configuration sections,\n"
     "checks them and restarts. Ctrl-C stops between requests.",
     runUpgradeTurbo},
    {"link", "MAC [--json|--csv]",
     "Show the link between the local HomePlug AV adapter and the station MAC: rates, tone maps, counters.",
     "The transmit and receive tone maps (every slot in use, averaged), their rates and average bits per\n"
     "carrier, and the frames and blocks sent and received. With --json one object:\n"
     "{\"station\":\"..\",\"local\":\"..\",\"carriers\":{\"count\":1155,\"firstMHz\":1.8066,\"spacingMHz\":0.024414},\n"
     "\"transmit\":{\"rateMbps\":..,\"averageBits\":..,\"slots\":1,\"bits\":[..]},\"receive\":{..},\n"
     "\"counters\":null|{\"transmit\":{\"acknowledged\":..,\"collided\":..,\"failed\":..,\"blocksPassed\":..,\n"
     "\"blocksFailed\":..},\"receive\":{\"acknowledged\":..,\"failed\":..,\"blocksPassed\":..,\"blocksFailed\":..}}}.\n"
     "With --csv one row per carrier: carrier,frequencyMHz,transmitBits,receiveBits.",
     runLink},
    {"restart", "[MAC]", "Restart the local HomePlug AV adapter, or the station MAC, without unplugging it.",
     "Waits until the adapter answers again (at most 30 seconds); its settings are kept.", runRestart},
    {"factory-reset", "--yes", "Restore the factory settings of the local HomePlug AV adapter.",
     "The adapter leaves your private network and joins the public network \"HomePlugAV\"; its device\n"
     "password stays. Without --yes nothing is done. The adapter's parameter block is read back to\n"
     "check that it holds the public network's key.",
     runFactoryReset},
    {"pib", "read [--out FILE] | show FILE [--json]",
     "Read the local HomePlug AV adapter's parameter block, or show what a block file holds.",
     "read writes the block the adapter uses now to FILE, or to the working folder as\n"
     "<MAC>_<YYYY-MM-DD>.PIB (never over an earlier one), readable by you alone: it holds the network\n"
     "key. show decodes a block: version, length, checks, MAC address, the network when it is the\n"
     "public one, the manufacturer's text. With --json one object: {\"version\":\"3.3\",\"length\":7992,\n"
     "\"valid\":true,\"check\":\"..\",\"checksumHolds\":true,\"mac\":\"..\",\"network\":\"HomePlugAV\"|null,\n"
     "\"public\":true,\"manufacturer\":\"..\"}. The key itself is never printed.",
     runPib},
};

// Shared by the general help and the help of a single command, so both show the same options. It
// is display text only: a changed option must be changed here too. The last line ends in \n, so
// callers add nothing after it.
constexpr const char* kGlobalOptions =
    "Global options, before or after the command:\n"
    "  --card IFNAME        work on that interface only\n"
    "  --workdir DIR        the working folder (default: $CORVANE_WORKDIR, else the per-user\n"
    "                       folder the GUI uses, $XDG_DATA_HOME/corvane)\n"
    "  --simulate SCENARIO  work on a simulated powerline network instead of the cards\n"
    "  --help, -h           this help; after a command, that command's help\n"
    "  --version            the program's version and the versions of its libraries\n";

// Joins name and synopsis with one space: "cards" and "[--json]" give "cards [--json]". With an
// empty synopsis the name stands alone, without a trailing space.
std::string usageLine(const Command& command) {
  // The views are turned into std::string first because + is not defined between a std::string and
  // a string_view before C++26.
  return std::string(command.name) + (command.synopsis.empty() ? "" : " ") + std::string(command.synopsis);
}

}  // namespace

// The span refers to the table itself, not a copy. The table lives as long as the program, so
// callers may keep the span or pointers to its rows.
std::span<const Command> commands() { return kCommands; }

// Finds a row by its exact name, case included: "upgrade-av" matches, while "upgrade" and "Scan"
// give nullptr, so callers must test the result before using it. A row is also returned when its
// run is nullptr; finding a command does not mean it can be called.
const Command* findCommand(std::string_view name) {
  // A linear search is enough for a table this small and leaves the rows free to stand in help
  // order instead of sorted order.
  const auto it = std::find_if(std::begin(kCommands), std::end(kCommands),
                               [name](const Command& c) { return c.name == name; });
  // The end test has to come before the dereference, as the end position refers to no row.
  return it == std::end(kCommands) ? nullptr : &*it;
}

// The caller picks the stream, so the same text can serve a help request or follow an error.
void printHelp(std::ostream& out) {
  out << "Usage: corvane-cli [GLOBAL OPTIONS] COMMAND [ARGUMENTS]\n"
         "Manages HomePlug powerline adapters through this computer's Ethernet cards.\n\n"
         "Commands:\n";
  // Walks the table directly, so a new row appears in the list without a change here.
  for (const Command& command : kCommands) {
    // Each command takes two lines: the usage indented by two spaces, such as "  restart [MAC]",
    // and the summary by six. A null run adds the note to the usage line, so the command stays
    // listed although it cannot be run.
    out << "  " << usageLine(command) << (command.run ? "" : "  (not available yet)") << "\n"
        << "      " << command.summary << "\n";
  }
  // The numbers repeat the kExit constants of commands.h as text and must be changed along with
  // them. Status 2 has two meanings because kExitUsage and kExitNotAvailable share that value.
  out << "\n" << kGlobalOptions
      << "\nExit status: 0 success, 1 the operation failed, 2 a wrong command line or a command\n"
         "not available yet, 3 the work was done but a file it writes (the device database, the\n"
         "report) could not be written, 4 no card could be opened because this user may not capture.\n"
         "The cards are reached through the capture helper corvane-capture, which members of the\n"
         "group corvane may run.\n";
}

// Prints usage, summary, details and global options, in that order. The list of exit statuses
// appears only in the general help, so a status with a special meaning for one command belongs in
// that row's details.
void printCommandHelp(std::ostream& out, const Command& command) {
  out << "Usage: corvane-cli " << usageLine(command) << "\n" << command.summary << "\n";
  // Details may be empty, and the test then avoids a stray blank line. The final newline comes
  // from here, which is why the table's texts end without one.
  if (!command.details.empty()) out << command.details << "\n";
  // Only the pointer is tested and nothing is called, so help also works for a row without a
  // function.
  if (!command.run) out << "This command is not available yet.\n";
  // The leading newline sets the options apart with a blank line, whichever of the optional parts
  // above was printed.
  out << "\n" << kGlobalOptions;
}

}  // namespace corvane::cli
