// SPDX-License-Identifier: GPL-3.0-or-later
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "link/capture_backend.h"

namespace corvane::link {

// One handle that is null or has no descriptor fails the whole wait before anything is polled. An
// empty span just waits for the deadline.
FrameWait waitOnSelectable(std::span<RawHandle* const> handles, Clock& clock, std::uint64_t deadlineMs) {
  std::vector<pollfd> fds;
  fds.reserve(handles.size());
  for (RawHandle* handle : handles) {
    const int fd = handle ? handle->selectableFd() : -1;
    if (fd < 0) return FrameWait::Failed;
    fds.push_back({fd, POLLIN, 0});
  }
  for (;;) {
    const std::uint64_t now = clock.nowMs();
    // With now at 900 and the deadline at 1000, poll waits up to 100 ms. Once the deadline is
    // reached a last pass polls with 0, so a frame that came at the final moment still counts.
    const int timeoutMs = now >= deadlineMs ? 0 : static_cast<int>(std::min<std::uint64_t>(deadlineMs - now, INT_MAX));
    const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return FrameWait::Failed;
    }
    if (ready > 0) {
      if (std::any_of(fds.begin(), fds.end(), [](const pollfd& p) { return (p.revents & POLLIN) != 0; }))
        return FrameWait::Ready;
      return FrameWait::Failed;  // only errors or hang-ups
    }
    if (timeoutMs == 0) return FrameWait::DeadlinePassed;
    if (clock.jumps()) clock.sleepMs(static_cast<unsigned>(timeoutMs));
  }
}

}  // namespace corvane::link
