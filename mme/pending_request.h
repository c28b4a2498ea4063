// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PendingRequest: the one HomePlug AV request waiting to be sent. The module
// transfer engine and the decoder (host action response) fill it;
// buildPendingRequest (av_encoders.h) turns it into a frame and consumes it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/mac.h"

namespace corvane::mme {

struct PendingRequest {
  static constexpr std::size_t kFixedBodySize = 20;
  static constexpr std::size_t kTrailerSize = 4;

  bool pending = false;
  Mac destination{};
  Mac source{};
  std::uint16_t messageType = 0;
  std::uint32_t fixedLength = 0;  // 0 to 20
  std::array<std::uint8_t, kFixedBodySize> fixedBody{};
  std::uint32_t dataLength = 0;
  const std::uint8_t* data = nullptr;  // the caller's buffer; must outlive the transfer
  std::uint32_t trailerLength = 0;     // 0 in all uses
  std::array<std::uint8_t, kTrailerSize> trailer{};

  // Replaces the fixed body; more than 20 bytes are cut.
  void setFixedBody(std::span<const std::uint8_t> body);
};

}  // namespace corvane::mme
