// SPDX-License-Identifier: GPL-3.0-or-later
// verify-password MAC [PW]: stores the password (PW, --password-file or standard input) as the device password of the device
// with that address and, for HomePlug 1.0 and Turbo, checks it against the
// device (marking the record "CHECK " or "Not " when it fails). Prints what
// the "Set Device Password" boxes would say; exit 0 only on success.
#include <string>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/device_session.h"
#include "cli/password_input.h"
#include "mme/frame_layout.h"
#include "platform/mac.h"
#include "security/device_password.h"
#include "security/password_rules.h"

namespace corvane::cli {

namespace {

constexpr char kAvPasswordStoredText[] =
    "The password is stored. HomePlug AV devices take it with \"set-network NAME --all\".";

// The device's record; a device not seen before gets one.
int recordFor(store::DeviceDatabase& database, const Mac& mac) {
  if (const int index = database.findRecordByMac(mac)) return index;
  store::DeviceRecord record;
  record.recordMac = mac;
  discovery::setFixedText(record.recordName, database.freeDeviceName());
  return database.appendRecord(record);
}

}  // namespace

int runVerifyPassword(CliContext& context, Arguments& args) {
  const std::optional<std::string> passwordFile = args.value("--password-file");
  const std::optional<std::string> macText = args.positional();
  const std::optional<std::string> passwordGiven = args.positional();
  if (!context.finishArguments(args, "verify-password")) return kExitUsage;
  const std::optional<Mac> mac = macText ? parseMac(*macText) : std::nullopt;
  if (!mac) {
    context.error("verify-password: give the device's MAC address (00:B0:52:..) and its password");
    return kExitUsage;
  }
  // Broadcast, multicast and all-zero addresses name no single device: no record is made for them.
  if (*mac == kZeroMac || mme::isGroupAddress(*mac)) {
    context.error("verify-password: " + *macText +
                  " is not the address of one device (a broadcast, multicast or all-zero address)");
    return kExitUsage;
  }
  const std::optional<std::string> password = readPassword(context, passwordGiven, passwordFile);
  if (!password) return kExitUsage;
  DeviceSession session(context);
  return session.run([&] {
    if (!session.start()) return kExitFailure;
    if (!security::checkDevicePasswordLength(session.ui(), *password)) return kExitFailure;
    const int index = recordFor(session.database(), *mac);
    if (index == 0) {
      context.error("the device database is full");
      return kExitFailure;
    }
    const int result = security::storeDevicePassword(session.workflow(), index, *password);
    if (session.database().saveFailed()) {
      context.error("verify-password: the password was not stored: the device database " +
                    session.database().path() + " could not be written");
      return kExitNotSaved;
    }
    if (result == 1 && session.keys().family() == security::Family::Av)
      session.ui().messageBox(kAvPasswordStoredText, security::kInformationCaption, MessageIcon::Information,
                              MessageButtons::Ok);
    return result == 1 ? kExitOk : kExitFailure;
  });
}

}  // namespace corvane::cli
