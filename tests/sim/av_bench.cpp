// SPDX-License-Identifier: GPL-3.0-or-later
#include "av_bench.h"

#include <gtest/gtest.h>

#include "platform/byte_reader.h"
#include "platform/byte_writer.h"
#include "sim/av_images.h"

namespace corvane::test {

namespace {
// Builds request frames byte by byte, picks fields out of answers, and drives a simulated network
// on a manual clock. The body builders produce what follows the 20-byte header that avRequest
// writes, so a field at body offset n sits at frame offset 20 + n. In AvBench, exchange sends a
// frame and steps the clock, ask narrows the result to one confirmation, and the whole-module
// calls repeat ask chunk by chunk. Time moves only when a test or exchange advances the clock.
constexpr std::size_t kRequestLength = 64;
constexpr std::size_t kStationsCountOffset = 38;
constexpr std::size_t kStationEntryLength = 15;
}  // namespace

Frame avRequest(const Mac& to, const Mac& from, std::uint16_t type, const Frame& body) {
  Frame frame;
  ByteWriter w(frame);
  w.mac(to);
  w.mac(from);
  w.be16(0x88E1);
  w.u8(0);
  w.le16(type);
  w.u8(0x00);
  w.u8(0xB0);
  w.u8(0x52);
  w.bytes(body.data(), body.size());
  // Short frames grow to 64 bytes and longer ones keep their size: a 4-byte body gives 24 bytes
  // plus 40 zeros.
  if (frame.size() < kRequestLength) frame.resize(kRequestLength, 0);
  return frame;
}

Frame readModuleBody(std::uint8_t module, std::uint16_t length, std::uint32_t offset) {
  Frame body;
  ByteWriter w(body);
  w.u8(module);
  w.u8(0);
  w.le16(length);
  w.le32(offset);
  return body;
}

Frame writeModuleBody(std::uint8_t module, std::uint32_t offset, const std::uint8_t* data, std::size_t length,
                      std::uint32_t checksumXor) {
  Frame body;
  ByteWriter w(body);
  w.u8(module);
  w.u8(0);
  w.le16(static_cast<std::uint16_t>(length));
  w.le32(offset);
  // With checksumXor at 0 the stated checksum is right; a value of 1 flips its lowest bit, so the
  // data stays good and the checksum alone is wrong.
  w.le32(sim::checksum32(std::span(data, length)) ^ checksumXor);
  w.bytes(data, length);
  return body;
}

Frame writeMemoryBody(std::uint32_t address, const std::uint8_t* data, std::size_t length) {
  Frame body;
  ByteWriter w(body);
  w.le32(address);
  w.le32(static_cast<std::uint32_t>(length));
  w.bytes(data, length);
  return body;
}

Frame startBody(std::uint32_t address, std::uint32_t length, std::uint32_t checksum, std::uint32_t entry) {
  Frame body;
  ByteWriter w(body);
  w.u8(1);
  w.zeros(3);
  w.le32(address);
  w.le32(length);
  w.le32(checksum);
  w.le32(entry);
  return body;
}

Frame setKeyBody(const security::KeyBlock& nmk, std::uint8_t protection, const Mac& target,
                 const security::KeyBlock& dak) {
  Frame body;
  ByteWriter w(body);
  w.u8(1);
  w.bytes(nmk.data(), nmk.size());
  w.u8(protection);
  // The station that should take the key, which may differ from the frame's destination: a remote
  // station is named here while the frame goes to the local device.
  w.mac(target);
  w.bytes(dak.data(), dak.size());
  return body;
}

std::uint16_t typeOf(const Frame& frame) {
  ByteReader r(frame);
  r.seek(15);
  return r.le16();
}

Mac sourceOf(const Frame& frame) {
  ByteReader r(frame);
  r.seek(6);
  return r.mac();
}

std::vector<StationEntry> stationsOf(const Frame& networkInfo) {
  ByteReader r(networkInfo);
  r.seek(kStationsCountOffset);
  const std::uint8_t count = r.u8();
  std::vector<StationEntry> stations;
  for (std::uint8_t i = 0; i < count; ++i) {
    const std::size_t at = r.offset();
    StationEntry entry{r.mac(), 0, 0};
    // The rates are the last two bytes of the 15-byte entry, at 13 and 14; the seven bytes after
    // the address are skipped.
    r.seek(at + 13);
    entry.txRate = r.u8();
    entry.rxRate = r.u8();
    r.seek(at + kStationEntryLength);
    // The count comes from the frame itself, so an entry that runs past the end is dropped and the
    // list stops there.
    if (!r.ok()) break;
    stations.push_back(entry);
  }
  return stations;
}

AvBench::AvBench(const std::string& scenario, const std::string& interface) {
  std::string error;
  network = sim::makeSimulatedNetwork(scenario, clock, error);
  if (!network) {
    ADD_FAILURE() << error;
    return;
  }
  network->queryMac(interface, card);
  for (const auto& c : network->scenario().cards())
    if (c.interface == interface && c.localDevice) local = c.localDevice->mac();
  link::OpenError openError;
  handle_ = network->open(interface, link::OpenParams{}, openError);
}

// Members are destroyed in reverse order of declaration, so the handle goes before the network
// that opened it, and the network before its clock.
AvBench::~AvBench() = default;

std::vector<Frame> AvBench::exchange(const Frame& request, unsigned waitMs) {
  std::vector<Frame> answers;
  if (!handle_) return answers;
  handle_->send(request.data(), request.size());
  // Runs waitMs + 1 rounds, so the default of 20 dispatches 21 times and leaves the clock 21 steps
  // further, even if the answer came in the first round.
  for (unsigned t = 0; t <= waitMs; ++t) {
    handle_->dispatch(64, [&](const std::uint8_t* bytes, std::size_t length) {
      if (length >= 14 && bytes[12] == 0x88 && bytes[13] == 0xE1) answers.emplace_back(bytes, bytes + length);
    });
    clock.advance(1);
  }
  return answers;
}

Frame AvBench::ask(const Frame& request, unsigned waitMs) {
  // A confirmation's type is its request's plus one: 0xA000 is answered by 0xA001.
  const std::uint16_t confirmation = static_cast<std::uint16_t>(typeOf(request) + 1);
  for (const Frame& answer : exchange(request, waitMs))
    if (typeOf(answer) == confirmation) return answer;
  return {};
}

Frame AvBench::readWholeModule(std::uint8_t module, std::size_t length, std::uint16_t chunk) {
  Frame whole;
  while (whole.size() < length) {
    const auto want = static_cast<std::uint16_t>(std::min<std::size_t>(chunk, length - whole.size()));
    const Frame answer = ask(avRequest(local, card, kReadModule,
                                       readModuleBody(module, want, static_cast<std::uint32_t>(whole.size()))));
    ByteReader r(answer);
    r.seek(20);
    const std::uint8_t status = r.u8();
    r.seek(26);
    const std::uint16_t got = r.le16();
    const std::uint32_t offset = r.le32();
    const std::uint32_t checksum = r.le32();
    // A missing answer is an empty frame and fails the size test. Refusing got == 0 also keeps the
    // loop from asking for the same offset forever.
    if (!r.ok() || status != 0 || got == 0 || offset != whole.size() || answer.size() < 36u + got) return {};
    const auto data = std::span(answer).subspan(36, got);
    if (sim::checksum32(data, checksum) != 0) return {};
    whole.insert(whole.end(), data.begin(), data.end());
  }
  return whole;
}

std::uint8_t AvBench::writeWholeModule(std::uint8_t module, const Frame& data) {
  for (std::size_t at = 0; at < data.size(); at += 1024) {
    const std::size_t n = std::min<std::size_t>(1024, data.size() - at);
    const Frame answer = ask(avRequest(local, card, kWriteModule,
                                       writeModuleBody(module, static_cast<std::uint32_t>(at), &data[at], n)));
    // No usable answer counts as status 0xFF, so callers that compare with 0 see it as a refusal.
    if (answer.size() < 21) return 0xFF;
    if (answer[20] != 0) return answer[20];
  }
  return 0;
}

}  // namespace corvane::test
