// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/capture_filter.h"

#include <pcap/pcap.h>

#include <vector>

namespace corvane::link {

namespace {
// BPF opcodes used by the filter.
constexpr std::uint16_t kLoadHalfAbsolute = 0x28;  // BPF_LD | BPF_H | BPF_ABS
constexpr std::uint16_t kJumpIfEqual = 0x15;       // BPF_JMP | BPF_JEQ | BPF_K
constexpr std::uint16_t kReturn = 0x06;            // BPF_RET | BPF_K
constexpr std::uint32_t kEtherTypeOffset = 12;
constexpr std::uint32_t kAcceptAll = 0xFFFFFFFF;
}  // namespace

// Jump offsets count from the instruction after the jump. A 0x88E1 frame fails the test at index
// 1, skips one to index 3, loads the type again, matches at 4 and returns from 5; other types skip
// from 4 to the final return of 0. Inserting an instruction means recounting these offsets.
const std::array<FilterInstruction, 7>& captureFilter() {
  static const std::array<FilterInstruction, 7> program{{
      {kLoadHalfAbsolute, 0, 0, kEtherTypeOffset},
      {kJumpIfEqual, 0, 1, kEtherTypeHomePlug},
      {kReturn, 0, 0, kAcceptAll},
      {kLoadHalfAbsolute, 0, 0, kEtherTypeOffset},
      {kJumpIfEqual, 0, 1, kEtherTypeHomePlugAv},
      {kReturn, 0, 0, kAcceptAll},
      {kReturn, 0, 0, 0},
  }};
  return program;
}

unsigned runFilter(std::span<const FilterInstruction> program, const std::uint8_t* frame,
                   std::size_t length) {
  std::vector<bpf_insn> instructions;
  instructions.reserve(program.size());
  for (const auto& in : program) instructions.push_back({in.code, in.jt, in.jf, in.k});
  // Passed as both wire and captured length, so the program treats the frame as complete.
  const auto len = static_cast<u_int>(length);
  return bpf_filter(instructions.data(), frame, len, len);
}

}  // namespace corvane::link
