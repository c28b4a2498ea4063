// SPDX-License-Identifier: GPL-3.0-or-later
// The HomePlug AV decoder: one vendor message into an AvResult, by a table
// of the message types handled; and the confirmation waits built on it.
#include <algorithm>
#include <array>

#include "mme/error_indicator.h"
#include "mme/message_layer.h"
#include "platform/byte_reader.h"

namespace corvane::mme {

namespace {

using Frame = std::span<const std::uint8_t>;

constexpr std::size_t kStatusByte = 20;  // the device's status byte in most confirmations
constexpr std::uint32_t kKindTransferOperation = 0xFFFFFFFF;  // table marker: the transfer's operation code
constexpr std::size_t kNoMinimum = 0;

std::uint8_t byteAt(Frame frame, std::size_t offset) { return offset < frame.size() ? frame[offset] : 0; }

// Copies up to n frame bytes from fOffset to record offset rOffset; what the
// frame does not hold stays zero.
void copyOut(AvResult& result, std::size_t rOffset, Frame frame, std::size_t fOffset, std::size_t n) {
  if (fOffset >= frame.size()) return;
  result.putBytes(rOffset, frame.subspan(fOffset, std::min(n, frame.size() - fOffset)));
}

// The per-type decoders below use the offsets of each type's layout as
// numbers: f[n] is frame byte n, r[n] record byte n. Their minimum frame
// length is checked by the table before they run.
void takeStatus(Frame f, AvResult& r) { r.setStatus(byteAt(f, kStatusByte)); }

void decodeGetVersion(Frame f, AvResult& r) {
  takeStatus(f, r);
  r.put8(AvResult::kDeviceIdOffset, f[21]);
  r.put8(AvResult::kVersionLengthOffset, f[22]);
  copyOut(r, AvResult::kVersionTextOffset, f, 23, AvResult::kVersionTextSize);
  r.setDataLength(67);
  r.setValid(true);
}

void decode0xA031(Frame f, AvResult& r) {
  takeStatus(f, r);
  copyOut(r, 28, f, 21, 3);
  switch (byteAt(f, 21)) {
    case 0: copyOut(r, 31, f, 24, 40); r.setDataLength(43); break;
    case 1: copyOut(r, 31, f, 24, 247); r.setDataLength(250); break;
    case 2: copyOut(r, 31, f, 24, 287); r.setDataLength(290); break;
    default: r.setDataLength(0); break;
  }
  r.setValid(true);
}

// Status, then N body bytes from f[21] at r[28], length N, valid.
template <std::size_t N>
void decodeStatusAndBody(Frame f, AvResult& r) {
  takeStatus(f, r);
  copyOut(r, 28, f, 21, N);
  r.setDataLength(N);
  r.setValid(true);
}

void decode0xA036(Frame f, AvResult& r) {
  copyOut(r, 28, f, 21, 1);
  copyOut(r, 29, f, 22, 8);
  copyOut(r, 37, f, 30, 4);
  copyOut(r, 41, f, 34, 16);
  const std::uint8_t mode = r.at(41);
  r.put8(193, mode & 0x07);
  if ((mode & 0x07) == 0) {
    copyOut(r, 57, f, 50, 136);
    r.put8(195, byteAt(f, 57));
  }
  r.put8(194, mode & 0xF0);
  r.setDataLength(168);
  r.setValid(true);
}

void decodeNetworkInfo(Frame f, AvResult& r) {
  r.setStatus(0);
  r.put8(28, f[20]);
  copyOut(r, 29, f, 21, 1507);
  r.setDataLength(1505);
  r.setValid(true);
}

void decodeReadConfigBlock(Frame f, AvResult& r) {
  r.setStatus(0);
  r.put8(28, f[20]);
  const std::uint8_t count = f[21];
  r.put8(29, count);
  copyOut(r, 30, f, 22, count);
  r.setDataLength(1506);
  r.setValid(true);
}

void decodeHostAction(Frame f, AvResult& r) {
  r.setStatus(0);
  r.putLe32(28, f[20]);
  r.setDataLength(1);
  r.setValid(true);
}

void decode0xA06D(Frame f, AvResult& r) {
  takeStatus(f, r);
  copyOut(r, 28, f, 21, 2);
  r.setValid(true);
  r.setDataLength(0);
}

void decode0xA071(Frame f, AvResult& r) {
  takeStatus(f, r);
  copyOut(r, 28, f, 21, 582);  // r[28..609] = f[21..602]
}

void decode0xA091(Frame f, AvResult& r) {
  takeStatus(f, r);
  copyOut(r, 28, f, 21, 585);  // as 0xA071, and r[610..612] = f[603..605]
}

struct DecodeRow {
  std::uint16_t type;
  std::uint32_t kind;
  std::uint32_t resultClass;
  std::size_t minimum;  // shortest frame decoded; kNoMinimum for none
  int shortCode;        // code for a shorter frame; 0 for none
  bool clearsTransfer;
  void (*decode)(Frame, AvResult&);
};

constexpr std::array<DecodeRow, 18> kDecodeTable{{
    {0xA001, kKindGetVersion, kClassFinal, 88, kErrorMissing, false, decodeGetVersion},
    {0xA00D, kKindTransferOperation, kClassFinal, 22, kErrorTooSmall, true, takeStatus},
    {0xA01D, kKindResetDevice, kClassFinal, 21, kErrorMissing, true, takeStatus},
    {0xA029, kKindTransferOperation, kClassFinal, 22, kNoError, true, takeStatus},
    {0xA031, 1, kClassFinal, kNoMinimum, kNoError, false, decode0xA031},
    {0xA035, 0, kClassNone, 28, kErrorMissing, false, decodeStatusAndBody<7>},
    {0xA036, 0, kClassNone, 51, kErrorMissing, false, decode0xA036},
    {0xA039, kKindNetworkInfo, kClassFinal, 33, kErrorMissing, false, decodeNetworkInfo},
    {0xA051, kKindSetKey, kClassFinal, 21, kErrorTooSmall, false, takeStatus},
    {0xA055, 2, kClassFinal, 86, kNoError, false, decodeStatusAndBody<65>},
    {0xA059, kKindReadConfigBlock, kClassFinal, 22, kErrorMissing, false, decodeReadConfigBlock},
    {0xA05D, 12, kClassFinal, 21, kErrorTooSmall, false, takeStatus},
    {0xA062, kKindHostAction, kClassMore, 21, kNoError, false, decodeHostAction},
    {0xA06D, 11, kClassFinal, kNoMinimum, kNoError, false, decode0xA06D},
    {0xA071, 10, kClassFinal, 603, kNoError, false, decode0xA071},
    {0xA07D, 13, kClassFinal, 21, kErrorTooSmall, true, takeStatus},
    {0xA091, 14, kClassFinal, 606, kNoError, false, decode0xA091},
    {0xA095, 15, kClassFinal, 21, kErrorMissing, false, takeStatus},
}};

constexpr std::uint16_t kMsgWriteMemoryConfirm = kMsgWriteMemory | kConfirmBit;
constexpr std::uint16_t kMsgWriteModuleConfirm = kMsgWriteModule | kConfirmBit;
constexpr std::uint16_t kMsgReadModuleConfirm = kMsgReadModule | kConfirmBit;
constexpr std::uint16_t kMsgHostActionIndication = kMsgHostAction + 2;
constexpr std::uint16_t kMsgHostActionResponse = kMsgHostAction + 3;
constexpr std::uint8_t kHostActionAccepted = 0x00;
constexpr std::uint8_t kHostActionNotAccepted = 0x01;

// An address of one station: not zero, not a group, not the local-device alias that any adapter answers.
bool namesOneDevice(const Mac& address) {
  return address != kZeroMac && !isGroupAddress(address) && address != kAvLocalAddress;
}

int fail(AvResult& result, int code) {
  result.setStatus(static_cast<std::uint8_t>(code));
  setLastError(code);
  return -1;
}

}  // namespace

int MessageLayer::decodeAvMessage(std::span<const std::uint8_t> frame, AvResult& result) {
  result.clear();
  if (frame.data() == nullptr) return fail(result, kErrorMissing);
  result.setFrameLength(frame.size());
  ByteReader reader(frame);
  reader.seek(kEtherTypeOffset);
  if (reader.be16() != kEtherTypeHomePlugAv) return fail(result, kErrorNotAvFrame);
  const std::uint8_t version = reader.u8();
  const std::uint16_t type = reader.le16();
  std::array<std::uint8_t, 3> oui{};
  reader.bytes(oui.data(), oui.size());
  if (!reader.ok() || version != kAvMessageVersion || oui != kIntellonOui) return fail(result, kErrorMissing);
  result.setType(type);
  result.setDestination(macFromBytes(frame.data() + kDestinationOffset));
  result.setSource(macFromBytes(frame.data() + kSourceOffset));

  const auto row = std::find_if(kDecodeTable.begin(), kDecodeTable.end(),
                                [type](const DecodeRow& r) { return r.type == type; });
  const bool stepsTransfer =
      type == kMsgReadModuleConfirm || type == kMsgWriteModuleConfirm || type == kMsgWriteMemoryConfirm;
  const bool endsTransfer = row != kDecodeTable.end() && row->clearsTransfer;
  if ((stepsTransfer || endsTransfer) && !fromTransferPeer(result)) return fail(result, kErrorRefused);

  if (type == kMsgReadModuleConfirm) return readModuleStep(frame, result);
  if (type == kMsgWriteModuleConfirm) return writeModuleStep(frame, result);
  if (type == kMsgWriteMemoryConfirm) return writeMemoryStep(frame, result);

  if (row == kDecodeTable.end()) {
    result.setType(kNoMessageType);
    return fail(result, kErrorUnhandledType);
  }
  result.setKind(row->kind == kKindTransferOperation ? transfer_.operation : row->kind);
  result.setClass(row->resultClass);
  if (row->clearsTransfer) clearTransferState();
  const bool longEnough = frame.size() >= row->minimum;
  if (type == kMsgHostActionIndication) makeHostActionResponse(result, longEnough);
  if (!longEnough) {
    if (row->shortCode == kNoError) return -1;
    return fail(result, row->shortCode);
  }
  row->decode(frame, result);
  return 0;
}

// While a transfer runs, only its device may step or end it, and only in frames to us.
bool MessageLayer::fromTransferPeer(const AvResult& result) const {
  if (transfer_.operation == 0) return true;  // nothing runs: the step handlers refuse by themselves
  if (result.destination() != transfer_.host) return false;
  return !namesOneDevice(transfer_.peer) || result.source() == transfer_.peer;
}

void MessageLayer::makeHostActionResponse(const AvResult& result, bool decoded) {
  // The transfer's next request must not be displaced: whoever asks waits.
  if (transfer_.operation != 0) return;
  PendingRequest& response = transfer_.pending;
  response = PendingRequest{};
  response.pending = true;
  response.destination = result.source();
  response.source = result.destination();
  response.messageType = kMsgHostActionResponse;
  const std::uint8_t body = decoded ? kHostActionAccepted : kHostActionNotAccepted;
  response.setFixedBody(std::span(&body, 1));
}

}  // namespace corvane::mme
