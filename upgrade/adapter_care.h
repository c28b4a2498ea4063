#pragma once
// Care of an AV adapter without unplugging it: restart (the local adapter or
// a remote station, by the reset request) and the local adapter's factory
// settings. Each ends by checking the adapter: it must answer again after
// its reboot. Takes the device lock for each exchange, never while pausing.
#include <optional>
#include <string>

#include "platform/mac.h"
#include "upgrade/upgrade_services.h"

namespace corvane::upgrade {

enum class CareOutcome {
  Done,        // confirmed, and the adapter answered again afterwards
  NoAnswer,    // no confirmation came
  Refused,     // the adapter confirmed with a non-zero status
  NotBack,     // confirmed, but it did not answer again in time
  Stopped,
};

struct CareResult {
  CareOutcome outcome = CareOutcome::NoAnswer;
  std::string firmware;  // the version text it answered with after its reboot
};

inline constexpr unsigned kCareBackWithinMs = 30000;

// `device`: mme::kAvLocalAddress (or the local adapter's own address) for the
// local adapter, a station's address for a remote one.
CareResult restartAdapter(const UpgradeServices& services, const LocalTarget& local, const Mac& device,
                          unsigned backWithinMs = kCareBackWithinMs);
// The local adapter only: the factory network key, its own password kept.
CareResult restoreFactoryDefaults(const UpgradeServices& services, const LocalTarget& local,
                                  unsigned backWithinMs = kCareBackWithinMs);

// A sentence for the user about an outcome other than Done.
std::string careProblemText(CareOutcome outcome, const std::string& what);

}  // namespace corvane::upgrade
