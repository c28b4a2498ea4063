#pragma once
// The quality of the link between the local adapter and one station: the
// transmit and receive tone maps (every slot in use, averaged carrier by
// carrier), the rates they give, and the link's frame and block counters.
// Asked of the local adapter on the card given; the caller holds the
// device lock for the whole reading.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "mme/link_quality.h"
#include "mme/message_layer.h"
#include "platform/mac.h"

namespace corvane::diagnostics {

struct DirectionQuality {
  std::vector<double> bitsPerCarrier;  // mme::kCarrierCount values, the mean over the slots
  double averageBits = 0;              // over the carriers that carry anything
  double rateMbps = 0;                 // the mean of the slots' rates
  int slotCount = 0;
};

struct LinkQuality {
  Mac station{};
  DirectionQuality transmit;  // from the local adapter to the station
  DirectionQuality receive;   // from the station to the local adapter
  bool countersRead = false;
  mme::LinkCounters counters;
  int roundTrips = 0;  // requests answered, for the benchmark's limit
};

// What went wrong, as a sentence for the user; empty on success.
struct LinkQualityRead {
  bool ok = false;
  bool stopped = false;  // a stop request ended it; no error, nothing read
  std::string error;
  LinkQuality quality;
};

// Asked before each exchange and during its wait; true stops the reading.
using StopFn = std::function<bool()>;

// Both tone maps are needed; the counters are shown when the adapter gives them.
LinkQualityRead readLinkQuality(mme::MessageLayer& layer, int card, const Mac& station,
                                const StopFn& stopRequested = {});

}  // namespace corvane::diagnostics
