// SPDX-License-Identifier: GPL-3.0-or-later
// The HomePlug AV module transfer engine: starts a module read, a module
// write or a memory write, and steps it on every confirmation the decoder
// hands over, leaving the next request pending.
#include "mme/transfer_engine.h"

#include <algorithm>

#include "mme/error_indicator.h"
#include "mme/message_layer.h"
#include "platform/byte_reader.h"
#include "platform/byte_writer.h"

namespace corvane::mme {

namespace {

using Frame = std::span<const std::uint8_t>;

// Read-module confirmation (0xA025).
constexpr std::size_t kReadConfirmMinimum = 39;
constexpr std::size_t kReadModuleAt = 24;
constexpr std::size_t kReadLengthAt = 26;
constexpr std::size_t kReadDataAt = 36;
// Counted from the start of the chunk's data, not from the start of the frame.
constexpr std::size_t kPibLengthInData = 4;  // the parameter block states its length at byte 4
// Write-module (0xA021) and write-memory (0xA005) confirmations.
constexpr std::size_t kWriteConfirmMinimum = 29;
constexpr std::size_t kWriteModuleAt = 21;
constexpr std::size_t kWriteModuleLengthAt = 23;
constexpr std::size_t kWriteMemoryLengthAt = 25;
constexpr std::size_t kStatusAt = 20;

constexpr std::uint8_t kModuleImage = 1;
constexpr std::uint8_t kModuleParameterBlock = 2;
constexpr std::uint32_t kParameterBlockAddress = 0x01F00000;
// During a read these two bits mark the parts still to come: the second-part bit stands for the
// image, the writing bit for the parameter block. With both clear, readModuleStep refuses further
// confirmations.
constexpr std::uint32_t kReadFlags = kFlagSecondPart | kFlagWriting;
constexpr std::uint8_t kStartMarker = 0x01;
constexpr std::size_t kStartValuesAt = 4;  // in the start-firmware body

// Leaves the addresses alone, so they must already be set in the request. Only the data pointer is
// stored, so the buffer behind it has to live until the frame is built.
void pend(PendingRequest& request, std::uint16_t type, const std::vector<std::uint8_t>& body,
          const std::uint8_t* data, std::size_t length) {
  request.pending = true;
  request.messageType = type;
  request.setFixedBody(body);
  request.data = data;
  request.dataLength = static_cast<std::uint32_t>(length);
}

// Records the code in both the result and the error indicator. It does not touch the transfer
// state or the result's class, so callers set the class themselves.
int refuse(AvResult& result, int code) {
  result.setStatus(static_cast<std::uint8_t>(code));
  setLastError(code);
  return -1;
}

std::array<std::uint32_t, 4> startValuesOf(const ImageHeader& header) {
  std::array<std::uint32_t, 4> values{};
  std::copy_n(header.begin() + kHeaderStartFirst, values.size(), values.begin());
  return values;
}

}  // namespace

// Null when no cursor is selected and also when the selected one is empty; writeStep relies on
// this to refuse a confirmation outside a write.
ChunkCursor* TransferState::currentCursor() {
  std::optional<ChunkCursor>& cursor = current == CurrentCursor::Image ? imageCursor : parameterCursor;
  return current != CurrentCursor::None && cursor ? &*cursor : nullptr;
}

// For the single word 0x00000005 and seed 0 the result is 0xFFFFFFFA. Passing that back as the
// seed gives 5 XOR 0xFFFFFFFA = 0xFFFFFFFF, whose complement is 0, so the data passes.
std::uint32_t checksum32(std::span<const std::uint8_t> bytes, std::uint32_t seed) {
  ByteReader reader(bytes);
  std::uint32_t sum = seed;
  for (std::size_t i = 0; i < bytes.size() / 4; ++i) sum ^= reader.le32();
  return ~sum;
}

ImageHeader readImageHeader(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  ImageHeader header{};
  for (auto& word : header) word = reader.le32();
  return header;
}

// The size is tested first because first() needs at least that many bytes.
bool imageHeaderSound(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kImageHeaderSize && checksum32(bytes.first(kImageHeaderSize), 0) == 0;
}

std::optional<std::size_t> findLastImageHeader(std::span<const std::uint8_t> image) {
  std::size_t offset = 0;
  for (;;) {
    // The offset is compared with the size before the subtraction, which is unsigned and would
    // wrap for a link that points past the end.
    if (image.data() == nullptr || offset >= image.size() || image.size() - offset < kImageHeaderSize) {
      setLastError(kErrorMissing);
      return std::nullopt;
    }
    const auto bytes = image.subspan(offset, kImageHeaderSize);
    if (!imageHeaderSound(bytes)) {
      setLastError(kErrorRefused);
      return std::nullopt;
    }
    const std::uint32_t next = readImageHeader(bytes)[kHeaderNextHeader];
    if (next == 0) return offset;
    // A link back to this header or an earlier one would never end.
    if (next <= offset) {
      setLastError(kErrorRefused);
      return std::nullopt;
    }
    offset = next;
  }
}

int MessageLayer::startModuleRead(const Mac& source, const Mac& destination, int selector) {
  // Whatever transfer was running is dropped here, even when the selector turns out to be invalid.
  clearTransferState();
  std::uint8_t module = kModuleImage;
  // An image read starts with just the 44-byte header, because the header tells how much follows.
  // The parameter block states its length inside its first chunk, so it starts with a full chunk.
  std::uint16_t chunk = kImageHeaderSize;
  switch (selector) {
    case 1: transfer_.flags = kFlagSecondPart; break;
    case 2:
      transfer_.flags = kFlagWriting;
      module = kModuleParameterBlock;
      chunk = kTransferChunkSize;
      break;
    case 3: transfer_.flags = kFlagSecondPart | kFlagWriting; break;
    default: setLastError(kErrorRefused); return -1;
  }
  transfer_.flags |= kFlagCommit;
  transfer_.operation = kOperationRead;
  transfer_.readSelector = static_cast<std::uint32_t>(selector);
  transfer_.retriesLeft = kStepRetries;  // the first chunk may be asked again too
  transfer_.host = source;
  transfer_.peer = destination;
  transfer_.pending.destination = destination;
  transfer_.pending.source = source;
  // Nothing is sent here; the request is only left pending for the caller to send.
  pendRead(module, chunk, 0);
  return 0;
}

// The body is 8 bytes: module, a zero byte, the 16-bit length and the 32-bit offset. Reads carry
// no data, so the data pointer is null.
void MessageLayer::pendRead(std::uint8_t module, std::uint16_t length, std::uint32_t offset) {
  std::vector<std::uint8_t> body;
  ByteWriter writer(body);
  writer.u8(module);
  writer.u8(0);
  writer.le16(length);
  writer.le32(offset);
  pend(transfer_.pending, kMsgReadModule, body, nullptr, 0);
}

// The pending request still holds the body of the refused chunk, so marking it pending again asks
// for the same chunk. Both outcomes return 0; the result's class tells them apart. Once the
// retries are used up, the read flags are cleared and later confirmations are refused.
int MessageLayer::readRefused(AvResult& result) {
  const bool retry = transfer_.retriesLeft != 0;
  if (retry) {
    --transfer_.retriesLeft;
    transfer_.pending.pending = true;
    result.setClass(kClassMore);
    return 0;
  }
  result.setClass(kClassFinal);
  transfer_.flags &= ~kReadFlags;
  return 0;
}

int MessageLayer::readModuleStep(std::span<const std::uint8_t> frame, AvResult& result) {
  result.setKind(kKindRead);
  result.setClass(kClassFinal);
  if (frame.size() < kReadConfirmMinimum) return refuse(result, kErrorMissing);
  ByteReader reader(frame);
  reader.seek(kStatusAt);
  const std::uint8_t status = reader.u8();
  reader.seek(kReadModuleAt);
  const std::uint8_t module = reader.u8();
  reader.seek(kReadLengthAt);
  const std::uint16_t length = reader.le16();
  const std::uint32_t offset = reader.le32();
  const std::uint32_t stated = reader.le32();
  result.setStatus(status);
  result.putLe32(AvResult::kModuleOffset, module);
  // Stays false on every early exit below; it turns true only after the length and checksum tests
  // pass.
  result.setValid(false);
  // A confirmation while no read runs is somebody else's.
  if (transfer_.operation != kOperationRead || (transfer_.flags & kReadFlags) == 0)
    return refuse(result, kErrorRefused);

  if (status != 0) return readRefused(result);
  // The subtraction cannot wrap, since the frame was already checked to hold at least 39 bytes and
  // the data starts at 36.
  if (length > kTransferChunkSize || frame.size() - kReadDataAt < length) {
    // Sets the status and error code, but the -1 is dropped on purpose: a damaged chunk is asked
    // for again just like one the device refused.
    refuse(result, kErrorTooSmall);
    return readRefused(result);
  }
  const Frame data = frame.subspan(kReadDataAt, length);
  // The checksum stated in the frame is the seed, so 0 means the data matches it.
  if (checksum32(data, stated) != 0) {
    refuse(result, kErrorRefused);
    return readRefused(result);
  }
  result.putLe32(AvResult::kChunkLengthOffset, length);
  result.putBytes(AvResult::kChunkDataOffset, data);
  result.setDataLength(length + 9u);
  result.setValid(true);

  if (module == kModuleParameterBlock && offset == 0) {
    ByteReader block(data);
    block.seek(kPibLengthInData);
    // Assigned rather than added, so with selector 3 the total left from the image part does not
    // carry over into the parameter block.
    transfer_.expectedLength = block.le16();
    transfer_.nextHeaderOffset = 0;
  } else if (module == kModuleImage && offset == transfer_.nextHeaderOffset) {
    // Unlike a bad checksum, an unsound header is not asked for again: the class stays final and
    // no request is left pending.
    if (!imageHeaderSound(data)) return refuse(result, kErrorMissing);
    const ImageHeader header = readImageHeader(data);
    // The total grows with each header met. A first header stating 1000 bytes gives 1044; a second
    // one stating 500 raises it to 1588.
    transfer_.expectedLength += header[kHeaderImageLength] + kImageHeaderSize;
    transfer_.nextHeaderOffset = header[kHeaderNextHeader];
  }
  // The retries count per chunk, so each good chunk restores them.
  transfer_.retriesLeft = kStepRetries;
  // The end needs both conditions: no further header is announced and the expected length is
  // reached. The sum is widened to 64 bits so that a large offset from the device cannot wrap and
  // look small.
  const bool last = transfer_.nextHeaderOffset == 0 && std::uint64_t{offset} + length >= transfer_.expectedLength;
  result.put8(AvResult::kLastChunkOffset, last ? 1 : 0);
  if (!last) {
    result.setClass(kClassMore);
    const std::uint32_t next = offset + length;
    // The next byte begins another header, so exactly 44 bytes are asked for. That lets the
    // following step find a whole header at the start of its data.
    if ((transfer_.flags & kFlagSecondPart) && next == transfer_.nextHeaderOffset) {
      pendRead(module, kImageHeaderSize, next);
      return 0;
    }
    std::uint32_t limit = transfer_.expectedLength;
    // The current image is complete but the next header lies further on, so the bytes in between
    // are read up to that header.
    if (limit <= next && transfer_.nextHeaderOffset > next) limit = transfer_.nextHeaderOffset;
    // Nothing left to ask for, yet not the end: the device's lengths do not add up.
    if (limit <= next) {
      result.setClass(kClassFinal);
      return refuse(result, kErrorRefused);
    }
    // After a 44-byte header with an expected length of 1044, next is 44 and at most 1000 bytes
    // are asked for, or one chunk if that is less.
    pendRead(module, static_cast<std::uint16_t>(std::min<std::uint32_t>(kTransferChunkSize, limit - next)), next);
    return 0;
  }
  transfer_.pending = PendingRequest{};
  // The addresses come from the confirmation just received, swapped, because a following request
  // goes back to its sender.
  transfer_.pending.destination = result.source();
  transfer_.pending.source = result.destination();
  switch (transfer_.readSelector) {
    case 1:
    case 2:
      transfer_.flags &= ~kReadFlags;
      return 0;
    case 3:
      if (transfer_.flags & kFlagSecondPart) {
        // The image part is done, so its bit is cleared while the writing bit stays set; that
        // keeps readModuleStep accepting the parameter block's confirmations.
        transfer_.flags &= ~kFlagSecondPart;
        pendRead(kModuleParameterBlock, kTransferChunkSize, 0);
        result.setClass(kClassMore);
      }
      return 0;
    default:
      return refuse(result, kErrorRefused);
  }
}

int MessageLayer::startModuleWrite(const Mac& source, const Mac& destination,
                                   std::span<const std::uint8_t> image,
                                   std::span<const std::uint8_t> parameterBlock, std::uint32_t flags) {
  // Tested before the state is cleared, so this failure leaves a running transfer as it was.
  if (parameterBlock.data() == nullptr) {
    setLastError(kErrorMissing);
    return -1;
  }
  clearTransferState();
  // Failures after this point clear the half-filled state, so no request or cursor is left behind.
  auto failed = [this] {
    clearTransferState();
    setLastError(kErrorMissing);
    return -1;
  };
  TransferState& t = transfer_;
  // The mask keeps callers from setting the engine's own bits. Flags 0x213 become 0x13, then 0x413
  // with the writing bit added.
  t.flags = (flags & kWriteFlagsMask) | kFlagWriting;
  t.operation = kOperationWrite;
  t.retriesLeft = kStepRetries;
  t.host = source;
  t.peer = destination;
  t.pending.destination = destination;
  t.pending.source = source;
  t.parameterCursor = newChunkCursor(parameterBlock.data(), parameterBlock.size(), kTransferChunkSize);
  if (!t.parameterCursor) return failed();
  t.commitFlags = kInitialCommitFlags;
  const bool haveImage = image.data() != nullptr && !image.empty();
  const std::uint8_t* data = nullptr;

  // Module path: chunks are addressed by module and offset. It is taken for the force bit alone,
  // or when 0x01, 0x02 and 0x10 are all set; 0x03 without the force bit goes to the memory path.
  if ((t.flags & kFlagForceModules) || (t.flags & kModulePathFlags) == kModulePathFlags) {
    std::uint8_t module = kModuleParameterBlock;
    t.current = CurrentCursor::Parameter;
    // The image is optional on this path. Without one, the parameter block is the only part and no
    // second part is flagged.
    if (haveImage) {
      t.imageCursor = newChunkCursor(image.data(), image.size(), kTransferChunkSize);
      if (!t.imageCursor) return failed();
      t.flags |= kFlagSecondPart;
      t.commitFlags |= kCommitImageWritten;
      t.current = CurrentCursor::Image;
      t.startValues = startValuesOf(readImageHeader(image));
      module = kModuleImage;
    }
    const std::size_t n = cursorChunk(*t.currentCursor(), 0, data);
    pendChunk(module, data, n, false, 0);
    return 0;
  }

  // The memory path cannot do without an image, as its header supplies the load address and the
  // length.
  if (!haveImage) return failed();
  const std::optional<std::size_t> at = findLastImageHeader(image);
  if (!at) return failed();
  const ImageHeader header = readImageHeader(image.subspan(*at));
  const std::size_t payload = *at + kImageHeaderSize;
  const std::size_t payloadLength = header[kHeaderImageLength];
  // findLastImageHeader guarantees a whole header at that offset, so the subtraction cannot wrap.
  // A stated length beyond the buffer would make the cursor read past its end.
  if (payloadLength > image.size() - payload) return failed();
  t.imageCursor = newChunkCursor(image.data() + payload, payloadLength, kTransferChunkSize);
  if (!t.imageCursor) return failed();
  t.flags |= kFlagSecondPart;
  t.commitFlags |= kCommitImageWritten;
  t.current = CurrentCursor::Image;
  t.startValues = startValuesOf(header);
  const std::size_t n = cursorChunk(*t.imageCursor, 0, data);
  // The module number is not used on the memory path, hence the 0. Only the payload after the
  // header is written, starting at the header's load address.
  pendChunk(0, data, n, true, header[kHeaderLoadAddress]);
  return 0;
}

// The memory body is 8 bytes, address and length. The module body is 12 bytes: module, a zero
// byte, length, offset and the chunk's checksum. Both fit the 20-byte fixed body; the chunk itself
// travels as data and is not copied here.
void MessageLayer::pendChunk(std::uint8_t module, const std::uint8_t* data, std::size_t length,
                             bool memoryPath, std::uint32_t offsetOrAddress) {
  std::vector<std::uint8_t> body;
  ByteWriter writer(body);
  if (memoryPath) {
    writer.le32(offsetOrAddress);
    writer.le32(static_cast<std::uint32_t>(length));
    pend(transfer_.pending, kMsgWriteMemory, body, data, length);
    return;
  }
  writer.u8(module);
  writer.u8(0);
  writer.le16(static_cast<std::uint16_t>(length));
  writer.le32(offsetOrAddress);
  writer.le32(checksum32(std::span(data, length), 0));
  pend(transfer_.pending, kMsgWriteModule, body, data, length);
}

// Needs the request's addresses set beforehand. With caller flags 0x13 and an image written, the
// commit byte is 2 | 1 | 0x10 = 0x13.
void MessageLayer::pendFinish() {
  std::vector<std::uint8_t> body;
  ByteWriter writer(body);
  if (transfer_.flags & kFlagCommit) {
    writer.u8(static_cast<std::uint8_t>(transfer_.commitFlags | (transfer_.flags & kFlagCommitExtra)));
    pend(transfer_.pending, kMsgCommit, body, nullptr, 0);
    return;
  }
  writer.u8(kStartMarker);
  // Pads the marker to 4 bytes; the four start values add 16, which fills the fixed body of 20
  // exactly.
  writer.zeros(kStartValuesAt - 1);
  for (std::uint32_t value : transfer_.startValues) writer.le32(value);
  pend(transfer_.pending, kMsgStartFirmware, body, nullptr, 0);
}

int MessageLayer::writeModuleStep(std::span<const std::uint8_t> frame, AvResult& result) {
  return writeStep(frame, result, false);
}

int MessageLayer::writeMemoryStep(std::span<const std::uint8_t> frame, AvResult& result) {
  return writeStep(frame, result, true);
}

// Both confirmation types step the same state. They differ in where the confirmed length sits and
// how wide it is, and in whether the next chunk is named by address or by offset.
int MessageLayer::writeStep(std::span<const std::uint8_t> frame, AvResult& result, bool memoryPath) {
  result.setKind(kKindWrite);
  result.setClass(kClassFinal);
  if (frame.size() < kWriteConfirmMinimum) return refuse(result, kErrorTooSmall);
  ByteReader reader(frame);
  reader.seek(kStatusAt);
  const std::uint8_t status = reader.u8();
  reader.seek(kWriteModuleAt);
  const std::uint8_t module = reader.u8();
  // The 32-bit memory length at 25 ends at byte 29, which is the minimum size checked above.
  reader.seek(memoryPath ? kWriteMemoryLengthAt : kWriteModuleLengthAt);
  const std::uint32_t confirmed = memoryPath ? reader.le32() : reader.le16();
  result.setStatus(status);
  TransferState& t = transfer_;
  ChunkCursor* cursor = t.currentCursor();
  // A confirmation while no write runs is somebody else's.
  if (t.operation != kOperationWrite || (t.flags & kFlagWriting) == 0 || !cursor)
    return refuse(result, kErrorRefused);

  if (status != 0) {
    if (t.retriesLeft == 0) return refuse(result, kErrorRefused);
    --t.retriesLeft;
    // The cursor has not moved and the body is unchanged, so the same chunk goes out again.
    t.pending.pending = true;
    result.setClass(kClassMore);
    return 0;
  }
  result.setClass(kClassMore);
  result.setValid(false);
  // An accepted chunk restores the full number of retries for the next one.
  t.retriesLeft = kStepRetries;
  const std::uint8_t* data = nullptr;
  if (!cursorAtEnd(*cursor, confirmed)) {
    // On the memory path the first word of the last body is the address just written. Adding the
    // length sent gives the next one: 0x1000 plus 0x400 bytes gives 0x1400. On the module path
    // that word is no address, and the sum is not used.
    ByteReader previous(t.pending.fixedBody.data(), t.pending.fixedBody.size());
    const std::uint32_t nextAddress = previous.le32() + t.pending.dataLength;
    const std::size_t n = cursorNextChunk(*cursor, data);
    if (n == 0) return refuse(result, kErrorTooSmall);
    // The module path takes the offset from the cursor, so it must be read after cursorNextChunk
    // has advanced it.
    pendChunk(module, data, n, memoryPath, memoryPath ? nextAddress : static_cast<std::uint32_t>(cursorOffset(*cursor)));
    return 0;
  }
  t.pending = PendingRequest{};
  t.pending.destination = result.source();
  t.pending.source = result.destination();
  // The image came first and is finished. Clearing the bit makes the next end of data the end of
  // the whole write.
  if (t.flags & kFlagSecondPart) {
    t.flags &= ~kFlagSecondPart;
    t.current = CurrentCursor::Parameter;
    const std::size_t n = cursorChunk(*t.parameterCursor, 0, data);
    // The parameter block has no header with a load address, so the memory path uses a fixed one;
    // the module path starts at offset 0.
    pendChunk(kModuleParameterBlock, data, n, memoryPath, memoryPath ? kParameterBlockAddress : 0);
    return 0;
  }
  // From here on writeStep refuses further write confirmations.
  t.flags &= ~kFlagWriting;
  // The finishing request uses only the flags, commit flags and start values, so the cursors can
  // be dropped after it. The class stays at more because this request still has to be sent.
  pendFinish();
  t.imageCursor.reset();
  t.parameterCursor.reset();
  t.current = CurrentCursor::None;
  return 0;
}

}  // namespace corvane::mme
