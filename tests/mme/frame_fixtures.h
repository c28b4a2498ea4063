// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every request the layer builds, with the bytes it must produce and what
// an independent dissector must call it. Shared by the round-trip test and
// the tshark test.
#include <functional>
#include <string>
#include <vector>

#include "mme/hp1_frames.h"
#include "mme_fixture.h"

namespace corvane::mme::testing {

// Each entry pairs a function that builds one request with the exact frame expected and the field
// by which a dissector must recognise it. Stateless encoders ignore the layer they are handed,
// while transfer requests first become pending on it and are then turned into bytes by
// pendingFrame. Because that pending state belongs to the layer, a caller running several entries
// on one layer should clear its transfer state between them. The fixed addresses, keys and data
// blocks make every frame reproducible byte for byte.
struct BuilderFixture {
  std::string name;
  std::function<Bytes(MessageLayer&)> build;
  Bytes expected;
  std::string dissectorField;  // a field the dissector must show, with its value
  std::string dissectorValue;
  // The entry states more data than the frame carries (the statistics
  // request's 0xBB), so a dissector rightly finds it cut short.
  bool statesMoreThanItCarries = false;
};

inline Bytes pendingFrame(MessageLayer& layer) {
  // The buffer starts at the full request size and shrinks to the returned length, so a failed
  // build, which returns 0, yields an empty frame.
  Bytes buffer(kAvRequestBufferSize);
  buffer.resize(layer.buildPendingRequest(buffer));
  return buffer;
}

// Fits the encoders that need nothing beyond two addresses and a buffer; those with further
// arguments are called inside their own entries.
inline Bytes encoded(std::size_t (*encode)(const Mac&, const Mac&, std::span<std::uint8_t>)) {
  Bytes buffer(kAvRequestBufferSize);
  buffer.resize(encode(kCardMac, kAvLocalAddress, buffer));
  return buffer;
}

inline SetKeyArguments sampleKey() {
  SetKeyArguments key;
  // The two keys use different fill bytes, so a swapped or shifted key shows up in the expected
  // frame.
  key.networkMembershipKey.fill(0x11);
  key.keyProtection = kKeyProtectionWithDak;
  key.device = kRemoteMac;
  key.deviceAccessKey.fill(0x22);
  return key;
}

// A request of `type` with `body`, made pending by hand.
inline Bytes pendingFrame(MessageLayer& layer, std::uint16_t type, const Bytes& body) {
  PendingRequest& p = layer.pendingRequest();
  // Starts from a fresh request so that no data pointer, trailer or length from an earlier one
  // leaks into this frame.
  p = PendingRequest{};
  p.pending = true;
  p.destination = kAvLocalAddress;
  p.source = kCardMac;
  p.messageType = type;
  p.setFixedBody(body);
  return pendingFrame(layer);
}

// Eight bytes 01..08 written as module 2: the smallest write-module request.
inline const Bytes& smallBlock() {
  // Static, so views of the block handed to a layer stay valid after this function returns.
  static const Bytes block{1, 2, 3, 4, 5, 6, 7, 8};
  return block;
}

inline std::vector<BuilderFixture> builderFixtures() {
  const char* hp1Type = "homeplug.mehdr.metype";
  const char* avType = "homeplug_av.mmhdr.mmtype.qualcomm";
  // The number given to hex is the whole frame length, with zeros filling what is not spelled out.
  // The first entry needs none: 6 + 6 + 2 + 3 = 17 bytes. HomePlug AV entries are padded to 64.
  return {
      {"parameters request", [](MessageLayer&) { return makeParametersRequest(kCardMac, kBroadcastMac); },
       hex("ffffffffffff 020000000001 887b 01 07 00", 17), hp1Type, "0x07"},
      {"parameter read", [](MessageLayer&) { return makeParameterRead(kCardMac, kBroadcastMac, 0); },
       hex("ffffffffffff 020000000001 887b 01 19 0f 00", 32), hp1Type, "0x19"},
      {"network statistics request",
       [](MessageLayer&) { return makeNetworkStatsRequest(kCardMac, kBroadcastMac); },
       hex("ffffffffffff 020000000001 887b 01 1a bb 80", 38), hp1Type, "0x1a", true},
      {"local read of the key", [](MessageLayer&) { return makeLocalRead(kCardMac, kDeviceMac, 0x21); },
       hex("00b052123456 020000000001 887b 01 12 01 21", 272), hp1Type, "0x12"},
      {"version query",
       [](MessageLayer&) { return makeVendorRequest(kCardMac, kBroadcastMac, 0x10, nullptr, 1); },
       hex("ffffffffffff 020000000001 887b 01 02 05 000487 10 00", 35), "homeplug.vs.oui", "0x000487"},
      {"station rate query",
       [](MessageLayer&) {
         // The version query passes a null pointer with length 1, this one a real zero byte, and
         // both frames carry a single 00 there. The dissector shows this field in decimal, hence
         // 24 for 0x18.
         const std::uint8_t zero = 0;
         return makeVendorRequest(kCardMac, kDeviceMac, 0x18, &zero, 1);
       },
       hex("00b052123456 020000000001 887b 01 02 05 000487 18 00", 35), "homeplug.vs.mid", "24"},
      {"get version", [](MessageLayer&) { return encoded(encodeGetVersion); },
       hex("00b052000001 020000000001 88e1 00 00a0 00b052", 64), avType, "0xa000"},
      {"network information", [](MessageLayer&) { return encoded(encodeNetworkInfo); },
       hex("00b052000001 020000000001 88e1 00 38a0 00b052", 64), avType, "0xa038"},
      {"read configuration block", [](MessageLayer&) { return encoded(encodeReadConfigBlock); },
       hex("00b052000001 020000000001 88e1 00 58a0 00b052", 64), avType, "0xa058"},
      {"set key",
       [](MessageLayer&) {
         // The body takes 1 + 16 + 1 + 6 + 16 = 40 bytes; with the 20 header bytes that is 60, so
         // four zeros of padding follow.
         Bytes buffer(kAvRequestBufferSize);
         buffer.resize(encodeSetKey(kCardMac, kAvLocalAddress, buffer, sampleKey()));
         return buffer;
       },
       hex("00b052000001 020000000001 88e1 00 50a0 00b052 01"
           "11111111111111111111111111111111 00 000487aabbcc 22222222222222222222222222222222",
           64),
       avType, "0xa050"},
      {"read module",
       [](MessageLayer& layer) {
         // Starting the read only makes its first request pending: module 2, offset 0, and a
         // length of 1024, which appears as 00 04 because the low byte goes first.
         layer.startModuleRead(kCardMac, kAvLocalAddress, 2);
         return pendingFrame(layer);
       },
       hex("00b052000001 020000000001 88e1 00 24a0 00b052 02 00 0004 00000000", 64), avType, "0xa024"},
      {"write module",
       [](MessageLayer& layer) {
         // With no image in the third argument, the first pending request is already the module
         // write. Its checksum 0xF3FBFBFB goes out low byte first as fbfbfbf3, ahead of the eight
         // data bytes.
         layer.startModuleWrite(kCardMac, kAvLocalAddress, {}, smallBlock(), 0x20);
         return pendingFrame(layer);
       },
       // checksum: ~(0x04030201 ^ 0x08070605) = 0xF3FBFBFB
       hex("00b052000001 020000000001 88e1 00 20a0 00b052 02 00 0800 00000000 fbfbfbf3 0102030405060708", 64),
       avType, "0xa020"},
      {"write memory",
       [](MessageLayer& layer) {
         // The header states address 0x1000 and length 8. Both reappear in the request, followed
         // by the block, but the header itself is not sent.
         Bytes image = imageHeader(0x1000, 8, 0);
         image.insert(image.end(), smallBlock().begin(), smallBlock().end());
         // Static because the layer outlives this lambda and is handed a view of these bytes.
         // Running the entry again replaces the contents, so a view from an earlier run must not
         // be used afterwards.
         static Bytes kept;
         kept = image;
         // Supplying an image puts a write-memory request first, where the entry before it began
         // with write module.
         layer.startModuleWrite(kCardMac, kAvLocalAddress, kept, smallBlock(), 0);
         return pendingFrame(layer);
       },
       hex("00b052000001 020000000001 88e1 00 04a0 00b052 00100000 08000000 0102030405060708", 64), avType,
       "0xa004"},
      {"start firmware",
       [](MessageLayer& layer) {
         // Five 32-bit values, low byte first: 1, 0x1000, 8, 0x2000 and 0x55. They fill 20 body
         // bytes, which the padding extends to 64.
         return pendingFrame(layer, kMsgStartFirmware, hex("01000000 00100000 08000000 00200000 55000000"));
       },
       hex("00b052000001 020000000001 88e1 00 0ca0 00b052 01000000 00100000 08000000 00200000 55000000", 64),
       avType, "0xa00c"},
      {"commit",
       [](MessageLayer& layer) { return pendingFrame(layer, kMsgCommit, {0x13}); },
       hex("00b052000001 020000000001 88e1 00 28a0 00b052 13", 64), avType, "0xa028"},
      {"reset device", [](MessageLayer&) { return encoded(encodeResetDevice); },
       hex("00b052000001 020000000001 88e1 00 1ca0 00b052", 64), avType, "0xa01c"},
      {"factory defaults", [](MessageLayer&) { return encoded(encodeFactoryDefaults); },
       hex("00b052000001 020000000001 88e1 00 7ca0 00b052", 64), avType, "0xa07c"},
      {"transmit tone map",
       [](MessageLayer&) {
         Bytes buffer(kAvRequestBufferSize);
         // One encoder serves both directions, chosen by the message type. The last argument lands
         // right after the station address, at byte 26.
         buffer.resize(encodeToneMapRequest(kCardMac, kAvLocalAddress, buffer, kMsgToneMapTx, kRemoteMac, 1));
         return buffer;
       },
       hex("00b052000001 020000000001 88e1 00 70a0 00b052 000487aabbcc 01", 64), "homeplug_av.tone_map_tx_req.mac",
       "00:04:87:aa:bb:cc"},
      {"receive tone map",
       [](MessageLayer&) {
         Bytes buffer(kAvRequestBufferSize);
         // Slot 0 looks just like padding in the raw bytes, so the dissector is asked for the slot
         // here; the transmit entry's slot 1 shows that the byte is really written.
         buffer.resize(encodeToneMapRequest(kCardMac, kAvLocalAddress, buffer, kMsgToneMapRx, kRemoteMac, 0));
         return buffer;
       },
       hex("00b052000001 020000000001 88e1 00 90a0 00b052 000487aabbcc 00", 64), "homeplug_av.tone_map_rx_req.slot",
       "0"},
      {"link statistics",
       [](MessageLayer&) {
         Bytes buffer(kAvRequestBufferSize);
         // The caller supplies only the station address; the encoder itself puts 00 02 01 in front
         // of it, so the address starts at byte 23.
         buffer.resize(encodeLinkStatsRequest(kCardMac, kAvLocalAddress, buffer, kRemoteMac));
         return buffer;
       },
       hex("00b052000001 020000000001 88e1 00 30a0 00b052 00 02 01 000487aabbcc", 64),
       "homeplug_av.lnk_stats_req.macaddr", "00:04:87:aa:bb:cc"},
      {"discover list",
       [](MessageLayer&) {
         Bytes buffer(kAvRequestBufferSize);
         // A standard message, not a vendor one: the version byte is 01 and two zero bytes stand
         // where the vendor's three would begin. The type is therefore looked up under the general
         // field, without the vendor suffix.
         buffer.resize(encodeDiscoverList(kCardMac, kDeviceMac, buffer));
         return buffer;
       },
       hex("00b052123456 020000000001 88e1 01 1400 0000", 64), "homeplug_av.mmhdr.mmtype", "0x0014"},
      {"host action response",
       [](MessageLayer& layer) {
         AvResult result;
         // Decoding has a side effect: an incoming 0xA062 makes its response pending on the layer.
         // The response 0xA063 goes back to the indication's sender, and the decoded result is not
         // needed.
         layer.decodeAvMessage(avFrame(0xA062, {0x04}, 60, kDeviceMac, kCardMac), result);
         return pendingFrame(layer);
       },
       hex("00b052123456 020000000001 88e1 00 63a0 00b052 00", 64), avType, "0xa063"},
  };
}

}  // namespace corvane::mme::testing
