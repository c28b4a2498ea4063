// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The builder's input taken from the running discovery: the card records,
// the local devices' counters and texts, the current card and its family.
// Call with the device lock held.
#include "diagnostics/report_builder.h"
#include "discovery/discovery.h"
#include "discovery/scan_snapshot.h"
#include "link/adapter_table.h"

namespace corvane::diagnostics {

ReportInput reportInputOf(discovery::Discovery& discovery, const link::Link& link,
                          const store::DeviceDatabase& database, const store::VendorTable& vendors,
                          const store::Preferences& preferences);

// The same from a snapshot, with `cards` (a copy of the snapshot's, kept by
// the caller while the input is used) as the card records the builder writes.
ReportInput reportInputOf(const discovery::ScanSnapshot& snapshot, discovery::CardNetworks& cards,
                          const store::VendorTable& vendors, const store::Preferences& preferences);

}  // namespace corvane::diagnostics
