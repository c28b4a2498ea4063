#include "sim/medium.h"

namespace corvane::sim {

// Placeholder until the medium is built.
Medium::Medium(unsigned replyLatencyMs) : latencyMs_(replyLatencyMs) {}

}  // namespace corvane::sim
