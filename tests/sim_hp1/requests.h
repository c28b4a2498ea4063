// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frames the program sends to HomePlug 1.0 / Turbo adapters, built here
// from the layouts alone (not from the device's code), and the program's
// own conversions of what comes back, so the tests see the device from the
// program's side.
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/byte_writer.h"
#include "platform/mac.h"
#include "security/keys.h"

namespace corvane::sim::testing {

using Frame = std::vector<std::uint8_t>;

inline constexpr Mac kCardMac{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};

// Addresses, EtherType and the entry count.
inline void header(ByteWriter& w, const Mac& to, std::uint8_t entries) {
  w.mac(to);
  w.mac(kCardMac);
  w.be16(0x887B);
  w.u8(entries);
}

// A one-entry request whose entry states `stated` bytes; zero-padded to `total`.
inline Frame request(const Mac& to, std::uint8_t type, std::uint8_t stated, std::initializer_list<std::uint8_t> data,
                     std::size_t total) {
  Frame f;
  ByteWriter w(f);
  header(w, to, 1);
  w.u8(type);
  w.u8(stated);
  for (const auto b : data) w.u8(b);
  if (f.size() < total) w.zeros(total - f.size());
  return f;
}

inline Frame statsRequest(const Mac& to) { return request(to, 0x1A, 0xBB, {0x80}, 38); }
inline Frame parametersRequest(const Mac& to) { return request(to, 0x07, 0, {}, 17); }
inline Frame parameterRead(const Mac& to, std::uint8_t selector) { return request(to, 0x19, 0x0F, {selector}, 32); }
inline Frame localRead(const Mac& to, std::uint8_t what) { return request(to, 0x12, 1, {what}, 272); }
inline Frame restartIntoLoader(const Mac& to) { return request(to, 0x12, 1, {0x67}, 18); }
inline Frame vendorRequest(const Mac& to, std::uint8_t code) {
  return request(to, 0x02, 5, {0x00, 0x04, 0x87, code, 0x00}, 35);
}

// The key-slot frame, with the local-parameter entry when `params` is given.
struct LocalParams {
  std::uint8_t a, b, c;
};
inline Frame keySlot(const Mac& to, std::uint8_t slot, const security::KeyBlock& key, const LocalParams* params) {
  Frame f;
  ByteWriter w(f);
  header(w, to, params ? 2 : 1);
  w.u8(0x04);
  w.u8(9);
  w.u8(slot);
  w.bytes(key.data(), 8);
  if (params) {
    w.u8(0x1F);
    w.u8(3);
    w.u8(params->a);
    w.u8(params->b);
    w.u8(params->c);
  }
  w.zeros(31 - std::min<std::size_t>(31, f.size()));
  return f;
}
inline Frame localParameters(const LocalParams& p) { return request(kBroadcastMac, 0x1F, 3, {p.a, p.b, p.c}, 20); }

inline Frame turboWrappedKey(const security::KeyBlock& deviceKey, const security::KeyBlock& networkKey) {
  Frame f;
  ByteWriter w(f);
  header(w, kBroadcastMac, 1);
  w.u8(0x14);
  w.u8(10);
  w.u8(1);
  w.u8(0);
  w.bytes(deviceKey.data(), 8);
  w.be16(0x887B);
  w.u8(1);
  w.u8(0x04);
  w.u8(9);
  w.u8(1);
  w.bytes(networkKey.data(), 8);
  return f;
}

// Loader requests: entry 0x10, command, parameter length, parameters (MSB first).
inline Frame loaderFrame(const Mac& to, std::uint8_t code, const std::function<void(ByteWriter&)>& parameters) {
  Frame params;
  ByteWriter pw(params);
  if (parameters) parameters(pw);
  Frame f;
  ByteWriter w(f);
  header(w, to, 1);
  w.u8(0x10);
  w.u8(1);
  w.u8(code);
  w.be16(static_cast<std::uint16_t>(params.size()));
  w.bytes(params.data(), params.size());
  return f;
}
inline Frame writeBlock(const Mac& to, std::uint32_t module, std::uint32_t offset, const std::uint8_t* data,
                        std::size_t n) {
  Frame f = loaderFrame(to, 0x81, [&](ByteWriter& w) {
    w.be32(module);
    w.be32(offset);
    w.be16(static_cast<std::uint16_t>(n));
    w.bytes(data, n);
    w.zeros(1024 - n);
  });
  // The stated parameter length counts the data actually taken from the file.
  const std::uint16_t stated = static_cast<std::uint16_t>(n + 10);
  f[18] = static_cast<std::uint8_t>(stated >> 8);
  f[19] = static_cast<std::uint8_t>(stated);
  return f;
}
inline Frame loaderCommand(const Mac& to, std::uint8_t code, std::uint32_t value) {
  Frame f = loaderFrame(to, code, [&](ByteWriter& w) { w.be32(value); });
  f.push_back(0);  // byte 24 is 0
  return f;
}
inline Frame loaderChecksum(const Mac& to, std::uint32_t module, std::uint32_t length) {
  return loaderFrame(to, 0x83, [&](ByteWriter& w) {
    w.be32(module);
    w.be32(length);
  });
}

// The program's expected checksum: complement of the XOR of the LSB-first
// words, a partial word completed with zeros.
inline std::uint32_t programChecksum(const std::uint8_t* data, std::size_t n) {
  std::uint32_t x = 0;
  for (std::size_t i = 0; i < n; ++i) x ^= static_cast<std::uint32_t>(data[i]) << (8 * (i % 4));
  return ~x;
}

// The program's rate conversions, truncated to whole Mbit/s.
inline int programHp1Mbps(unsigned raw) {
  return static_cast<int>(raw / 42.0 * 1.1434511434511434 - 0.12978912978912938);
}
inline int programTurboStatsMbps(unsigned raw) {
  const unsigned capped = raw > 519 ? 519 : raw;
  return programHp1Mbps(static_cast<unsigned>(capped * 85.0 / 14.0));
}
inline int programTurboRateMbps(unsigned raw) {
  const double x = raw * 8.0 / 336.0;
  double rate;
  if (x <= 6) rate = x;
  else if (x <= 12.357142857142858) rate = (x - 6) / 6.357142857142858 * 8 + 6;
  else rate = (x - 12.357142857142858) / 54.59523809523809 * 71 + 14;
  return static_cast<int>(rate);
}

inline std::uint16_t le16At(const Frame& f, std::size_t at) {
  return static_cast<std::uint16_t>(f[at] | (f[at + 1] << 8));
}
inline std::uint16_t be16At(const Frame& f, std::size_t at) {
  return static_cast<std::uint16_t>((f[at] << 8) | f[at + 1]);
}
inline std::uint32_t be32At(const Frame& f, std::size_t at) {
  return (static_cast<std::uint32_t>(be16At(f, at)) << 16) | be16At(f, at + 2);
}

}  // namespace corvane::sim::testing
