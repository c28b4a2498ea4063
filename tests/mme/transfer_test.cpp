// SPDX-License-Identifier: GPL-3.0-or-later
// The module transfer engine against a simulated HomePlug AV device that
// keeps its modules and memory, driven step by step as the scan and the
// upgrade drive it.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "mme/error_indicator.h"
#include "mme/transfer_engine.h"
#include "mme_fixture.h"
#include "platform/byte_reader.h"

namespace corvane::mme::testing {
namespace {

// Runs module reads and writes through the message layer and compares what the device holds, what
// it was asked for and what the engine reports. Some tests let runTransfer carry each pending
// request to AvDevice and decode its answer; others clear the pending flag by hand and feed built
// confirmations straight to decodeAvMessage. In the second kind the flag must be cleared before
// each confirmation, because a set flag afterwards is the proof that the engine queued a new
// request. The fixture and the wire share one device, so a test can fill its modules beforehand
// and inspect them afterwards. The last tests call the header search, the chunk cursors and the
// checksum directly.
std::uint32_t le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

Bytes pattern(std::size_t length, std::uint8_t seed) {
  Bytes b(length);
  // The i >> 8 term keeps the pattern from repeating every 256 bytes, since 256 * 7 is 0 modulo
  // 256. With seed 3, byte 0 is 3 and byte 1024 is 7, so a chunk stored at the wrong offset shows
  // up in a comparison.
  for (std::size_t i = 0; i < length; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
  return b;
}

// A parameter block that states its own length at bytes 4-5.
Bytes parameterBlock(std::size_t length = 7992) {
  // The default 7992 is 7 * 1024 + 824, which makes the last chunk a short one.
  Bytes block = pattern(length, 3);
  putLe16(block, 4, static_cast<std::uint16_t>(length));
  return block;
}

// Two headers: A at 0 with 100 bytes behind it, B at 144 (the last) with 1,500.
Bytes imageChain() {
  // The link 144 is the 44-byte header plus the 100 bytes behind it, so it must change whenever
  // that length does. The second payload then starts at 144 + 44 = 188, and the link 0 in the
  // second header ends the chain.
  Bytes image = imageHeader(0x0800, 100, 144);
  const Bytes first = pattern(100, 9);
  image.insert(image.end(), first.begin(), first.end());
  const Bytes second = imageHeader(0x1000, 1500, 0);
  image.insert(image.end(), second.begin(), second.end());
  const Bytes payload = pattern(1500, 11);
  image.insert(image.end(), payload.begin(), payload.end());
  return image;
}

// One entry per request in order of arrival, repeats included. Commit and start-firmware have no
// offset or address, so they are stored with where 0 and a fixed length.
struct Request {
  std::uint16_t type;
  std::uint32_t where;  // module offset or memory address
  std::uint32_t length;
};

// Answers read-module, write-module, write-memory, commit and start-firmware
// requests as a device does, and keeps what it was sent.
struct AvDevice : link::WireStation {
  std::map<std::uint8_t, Bytes> modules;
  // Kept byte by byte, so that writes near 0x1000 and near 0x01F00000 need no buffer spanning the
  // gap between them.
  std::map<std::uint32_t, std::uint8_t> memory;
  std::vector<Request> requests;
  // Stays empty until a commit arrives, so comparing it with a value also proves that a commit was
  // sent.
  std::optional<std::uint8_t> commitFlags;
  std::vector<std::uint32_t> startValues;
  int badWriteChecksums = 0;

  void onFrame(const std::uint8_t* f, std::size_t n, const link::ReplyFn& reply) override {
    // Bytes 12-13 hold the HomePlug AV EtherType 0x88E1. The type follows at bytes 15-16, low byte
    // first, and the message body starts at byte 20, the origin for the field offsets in the
    // handlers below.
    if (n < 20 || f[12] != 0x88 || f[13] != 0xE1) return;
    const std::uint16_t type = le16(f + 15);
    const Bytes body(f + 20, f + n);
    switch (type) {
      case kMsgReadModule: return readModule(f, reply);
      case kMsgWriteModule: return writeModule(f, n, reply);
      case kMsgWriteMemory: return writeMemory(f, n, reply);
      case kMsgCommit:
        commitFlags = f[20];
        requests.push_back({type, 0, 1});
        // In HomePlug AV the low two bits of a message type are 01 for a confirmation, as in each
        // type this device answers with. The single body byte is status 0, success.
        return reply(avFrame(0xA029, {0x00}), 1);
      case kMsgStartFirmware:
        // Takes four words from frame bytes 24 to 39, that is from body offset 4. Together with
        // the four bytes before them they make up the 20 recorded as the length.
        for (int i = 0; i < 4; ++i) startValues.push_back(le32(f + 24 + 4 * i));
        requests.push_back({type, 0, 20});
        return reply(avFrame(0xA00D, {0x00}), 1);
      default: return;
    }
  }
  void readModule(const std::uint8_t* f, const link::ReplyFn& reply) {
    const std::uint8_t module = f[20];
    const std::uint16_t length = le16(f + 22);
    const std::uint32_t offset = le32(f + 24);
    requests.push_back({kMsgReadModule, offset, length});
    // Indexing the map creates an empty module when there is none, so a read of an unknown module
    // is answered with zero bytes of data rather than with an error.
    const Bytes& content = modules[module];
    // Cuts the answer at the module's end: 1,024 bytes asked for at offset 1,500 of a 2,000-byte
    // module give 500, and an offset at or past the end gives none.
    const std::size_t n = offset < content.size() ? std::min<std::size_t>(length, content.size() - offset) : 0;
    Bytes body(16 + n, 0);
    body[4] = module;
    putLe16(body, 6, static_cast<std::uint16_t>(n));
    putLe32(body, 8, offset);
    std::copy_n(content.begin() + offset, n, body.begin() + 16);
    // Computed after the copy because it covers the data behind the 16 fixed bytes, and with seed
    // 0, as readConfirm does it.
    putLe32(body, 12, checksum32(std::span(body).subspan(16), 0));
    reply(avFrame(0xA025, body), 1);
  }
  void writeModule(const std::uint8_t* f, std::size_t n, const link::ReplyFn& reply) {
    const std::uint8_t module = f[20];
    const std::uint16_t length = le16(f + 22);
    const std::uint32_t offset = le32(f + 24);
    requests.push_back({kMsgWriteModule, offset, length});
    const std::span<const std::uint8_t> data(f + 32, std::min<std::size_t>(length, n - 32));
    std::uint8_t status = 0;
    // The sender's checksum serves as the seed, and the result is 0 exactly when the data matches
    // it. A mismatch is counted and answered with status 1, and the module stays as it was.
    if (checksum32(data, le32(f + 28)) != 0) {
      ++badWriteChecksums;
      status = 1;
    } else {
      Bytes& content = modules[module];
      // Grows the module but never shrinks it. Chunks are placed by offset, so one sent twice
      // overwrites itself instead of being appended.
      if (content.size() < offset + data.size()) content.resize(offset + data.size());
      std::copy(data.begin(), data.end(), content.begin() + offset);
    }
    // The confirmation is packed without alignment: status at 0, module at 1, length at 3, offset
    // at 5. writeConfirm builds the same layout by hand.
    Bytes body(9, 0);
    body[0] = status;
    body[1] = module;
    putLe16(body, 3, length);
    putLe32(body, 5, offset);
    reply(avFrame(0xA021, body), 1);
  }
  void writeMemory(const std::uint8_t* f, std::size_t n, const link::ReplyFn& reply) {
    const std::uint32_t address = le32(f + 20);
    const std::uint32_t length = le32(f + 24);
    requests.push_back({kMsgWriteMemory, address, length});
    // The second condition stops at the end of the frame when the stated length is larger than the
    // data that came with it.
    for (std::uint32_t i = 0; i < length && 28 + i < n; ++i) memory[address + i] = f[28 + i];
    Bytes body(9, 0);
    putLe32(body, 1, address);
    putLe32(body, 5, length);
    reply(avFrame(0xA005, body), 1);
  }
  Bytes memoryAt(std::uint32_t address, std::size_t length) const {
    Bytes out;
    for (std::size_t i = 0; i < length; ++i) {
      const auto it = memory.find(address + static_cast<std::uint32_t>(i));
      // Addresses that were never written read as 0, so a gap shows as a mismatch wherever the
      // expected byte is not zero.
      out.push_back(it == memory.end() ? 0 : it->second);
    }
    return out;
  }
};

class TransferTest : public LayerTest {
 protected:
  TransferTest() : device(std::make_shared<AvDevice>()) { wire.attach("sim0", device); }

  // Exchange the pending request (asking again while retries last) until a
  // result says final; the data of valid read confirmations is appended to
  // `collected`.
  bool runTransfer(Bytes* collected = nullptr) {
    // The bound turns an engine that never reports the end into a failed test instead of an
    // endless loop. The longest transfer here takes 12 steps: three image chunks, eight block
    // chunks and the commit.
    for (int step = 0; step < 200; ++step) {
      AvResult result;
      const Exchange exchange = layer.exchangePending(0, kConfirmWaitMs, result);
      // Silence is tolerated for as long as the layer agrees to ask again. Once it declines, the
      // next line ends the run as failed.
      if (exchange.outcome == ExchangeOutcome::Silent && layer.retryPendingRequest()) continue;
      if (!exchange.answered() || exchange.decoded != 0) return false;
      // A refused chunk gives an invalid result and is skipped, so a chunk that is repeated
      // successfully enters the collected data once.
      if (collected && result.valid() && result.kind() == kKindRead) {
        const auto chunk = result.chunkData();
        collected->insert(collected->end(), chunk.begin(), chunk.end());
      }
      if (result.resultClass() == kClassFinal) return true;
    }
    return false;
  }
  // Since a repeated request would add an entry, comparing the whole list also shows that no chunk
  // was asked for or sent twice.
  std::vector<std::uint32_t> lengthsOf(std::uint16_t type) const {
    std::vector<std::uint32_t> out;
    for (const Request& r : device->requests)
      if (r.type == type) out.push_back(r.length);
    return out;
  }

  std::shared_ptr<AvDevice> device;
};

TEST_F(TransferTest, ParameterBlockIsWrittenInSevenFullChunksAndOneOf824) {
  const Bytes block = parameterBlock();
  // There is no image, and the force flag is what makes that acceptable: with flags 0 the same
  // call fails, as StartFailuresLeaveNoTransfer shows.
  ASSERT_EQ(layer.startModuleWrite(kCardMac, kAvLocalAddress, {}, block, kFlagForceModules | kFlagCommit), 0);
  ASSERT_TRUE(runTransfer());
  const std::vector<std::uint32_t> expected{1024, 1024, 1024, 1024, 1024, 1024, 1024, 824};
  EXPECT_EQ(lengthsOf(kMsgWriteModule), expected);
  EXPECT_EQ(device->requests[7].where, 7u * 1024);
  EXPECT_EQ(device->badWriteChecksums, 0);
  EXPECT_EQ(device->modules[2], block);
  // Without an image the commit carries just the value 2; the next test adds an image and gets
  // 0x13.
  EXPECT_EQ(device->commitFlags, 2);
  EXPECT_EQ(layer.transferState().operation, 0u) << "the commit confirmation ends the transfer";
}

TEST_F(TransferTest, ModulePathWritesImageThenBlockAndCommits) {
  // Plain pattern bytes without an image header are enough here, because the module path does not
  // depend on a header chain as the memory path does. 3,000 bytes make three chunks: 1,024, 1,024
  // and 952.
  const Bytes image = pattern(3000, 5);
  const Bytes block = parameterBlock();
  ASSERT_EQ(layer.startModuleWrite(kCardMac, kAvLocalAddress, image, block, kModulePathFlags), 0);
  ASSERT_TRUE(runTransfer());
  EXPECT_EQ(device->modules[1], image);
  EXPECT_EQ(device->modules[2], block);
  EXPECT_EQ(device->commitFlags, 0x13) << "2, the image bit and flag 0x10";
  EXPECT_EQ(lengthsOf(kMsgWriteModule).size(), 3u + 8u);
}

TEST_F(TransferTest, MemoryPathWritesTheLastImageThenTheBlockAndStartsIt) {
  const Bytes image = imageChain();
  const Bytes block = parameterBlock();
  ASSERT_EQ(layer.startModuleWrite(kCardMac, kAvLocalAddress, image, block, 0), 0);
  ASSERT_TRUE(runTransfer());
  // The payload behind the second header starts at 188, and its load address is the 0x1000 given
  // in that header.
  EXPECT_EQ(device->memoryAt(0x1000, 1500), Bytes(image.begin() + 188, image.end()));
  EXPECT_EQ(device->memoryAt(0x01F00000, block.size()), block);
  std::vector<std::uint32_t> where;
  for (const Request& r : device->requests)
    if (r.type == kMsgWriteMemory) where.push_back(r.where);
  // Two chunks for the 1,500-byte payload and eight for the block leave no room for the first
  // image, so it was not sent. The second payload chunk goes to 0x1000 + 0x400, and entry 3 is the
  // second chunk of the block.
  ASSERT_EQ(where.size(), 2u + 8u);
  EXPECT_EQ(where[1], 0x1400u);
  EXPECT_EQ(where[3], 0x01F00400u);
  // The first two words are the load address and length from the last header. Exactly four words
  // in the list also mean that the firmware was started once.
  EXPECT_EQ(device->startValues, (std::vector<std::uint32_t>{0x1000, 1500, 0x2000, 0x55}));
}

TEST_F(TransferTest, ParameterBlockIsReadBackChunkByChunk) {
  device->modules[2] = parameterBlock();
  ASSERT_EQ(layer.startModuleRead(kCardMac, kAvLocalAddress, 2), 0);
  Bytes collected;
  ASSERT_TRUE(runTransfer(&collected));
  EXPECT_EQ(collected, device->modules[2]);
  // A confirmation states the length of its own chunk, not of the module. The final request for
  // 824 bytes therefore rests on the length the block gives at bytes 4-5, which arrive with the
  // first chunk.
  const std::vector<std::uint32_t> expected{1024, 1024, 1024, 1024, 1024, 1024, 1024, 824};
  EXPECT_EQ(lengthsOf(kMsgReadModule), expected);
  EXPECT_FALSE(layer.pendingRequest().pending);
}

TEST_F(TransferTest, ImageReadsWalkTheHeaderChain) {
  device->modules[1] = imageChain();
  device->modules[2] = parameterBlock(2000);
  ASSERT_EQ(layer.startModuleRead(kCardMac, kAvLocalAddress, 1), 0);
  Bytes collected;
  ASSERT_TRUE(runTransfer(&collected));
  EXPECT_EQ(collected, device->modules[1]);
  // Each header is read on its own first, as it tells how much follows: 44 then 100 for the first
  // image, 44 then 1,500 split into 1,024 and 476 for the second.
  EXPECT_EQ(lengthsOf(kMsgReadModule), (std::vector<std::uint32_t>{44, 100, 44, 1024, 476}));

  device->requests.clear();
  ASSERT_EQ(layer.startModuleRead(kCardMac, kAvLocalAddress, 3), 0);
  collected.clear();
  ASSERT_TRUE(runTransfer(&collected));
  Bytes both = device->modules[1];
  both.insert(both.end(), device->modules[2].begin(), device->modules[2].end());
  EXPECT_EQ(collected, both) << "selector 3 reads module 2 after module 1";
}

// A read-module confirmation of chunk `offset` with a checksum that is
// right unless `corrupt`.
Bytes readConfirm(std::uint32_t offset, const Bytes& data, bool corrupt = false, std::uint8_t module = 2) {
  Bytes body(16, 0);
  body[4] = module;
  putLe16(body, 6, static_cast<std::uint16_t>(data.size()));
  putLe32(body, 8, offset);
  // Flipping the lowest bit guarantees a checksum that differs from the right one, whatever the
  // data.
  putLe32(body, 12, checksum32(data, 0) ^ (corrupt ? 1u : 0u));
  body.insert(body.end(), data.begin(), data.end());
  return avFrame(0xA025, body);
}

std::uint32_t pendingOffset(const MessageLayer& layer) {
  // Offset 4 of the body is frame byte 24, where AvDevice finds the module offset in read and
  // write requests alike, so this helper serves both kinds of test.
  return le32(const_cast<MessageLayer&>(layer).pendingRequest().fixedBody.data() + 4);
}

TEST_F(TransferTest, ChunkWithAWrongChecksumIsAskedAgainWhileRetriesLast) {
  const Bytes block = parameterBlock();
  ASSERT_EQ(layer.startModuleRead(kCardMac, kAvLocalAddress, 2), 0);
  AvResult result;
  layer.pendingRequest().pending = false;  // as if sent
  // The first chunk has to be accepted so that the refusals below hit a transfer that is already
  // under way, at offset 1,024.
  ASSERT_EQ(layer.decodeAvMessage(readConfirm(0, Bytes(block.begin(), block.begin() + 1024)), result), 0);
  ASSERT_EQ(result.resultClass(), kClassMore);
  const Bytes second(block.begin() + 1024, block.begin() + 2048);
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    layer.pendingRequest().pending = false;
    clearLastError();
    // A refused chunk still counts as decoded, hence the 0. The refusal shows in the result's
    // status and in the last error, while the class says that more is to come.
    EXPECT_EQ(layer.decodeAvMessage(readConfirm(1024, second, true), result), 0);
    EXPECT_EQ(result.status(), kErrorRefused);
    EXPECT_EQ(lastError(), kErrorRefused);
    EXPECT_FALSE(result.valid());
    EXPECT_EQ(result.resultClass(), kClassMore);
    EXPECT_TRUE(layer.pendingRequest().pending);
    EXPECT_EQ(pendingOffset(layer), 1024u) << "the same chunk again";
  }
  layer.pendingRequest().pending = false;
  // The fourth refusal uses up the retries. The read still returns 0 but reports the final class,
  // whereas a write in the same position returns -1.
  EXPECT_EQ(layer.decodeAvMessage(readConfirm(1024, second, true), result), 0);
  EXPECT_EQ(result.resultClass(), kClassFinal);
  EXPECT_FALSE(layer.pendingRequest().pending);
  EXPECT_EQ(layer.transferState().flags & (kFlagSecondPart | kFlagWriting), 0u);
}

// The first chunk has the engine's retries too: a refused chunk is asked
// for again three times, then the read ends.
TEST_F(TransferTest, RefusedReadChunksAreAskedAgainUpToThreeTimes) {
  struct Case {
    const char* name;
    Bytes frame;
    std::uint8_t status;
  };
  Bytes tooLong = readConfirm(0, Bytes(1028, 0));
  Bytes cutShort = readConfirm(0, Bytes(400, 0));
  // The length field still says 400 while the frame now ends at byte 300, so the stated data is
  // not all there.
  cutShort.resize(300);
  const Case cases[] = {{"wrong checksum", readConfirm(0, Bytes(1024, 1), true), kErrorRefused},
                        {"over 1,024 bytes", tooLong, kErrorTooSmall},
                        {"chunk cut short", cutShort, kErrorTooSmall},
                        {"device refuses", avFrame(0xA025, {0x05}, 60), 0x05}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting again for each case gives it a full set of retries, whatever the case before used
    // up.
    ASSERT_EQ(layer.startModuleRead(kCardMac, kAvLocalAddress, 2), 0);
    // Runs once more than the retries allow, so the last pass sees the read end with nothing
    // pending. The device's own status 0x05 is passed on unchanged.
    for (int attempt = 0; attempt <= kStepRetries; ++attempt) {
      SCOPED_TRACE(attempt);
      layer.pendingRequest().pending = false;
      AvResult result;
      EXPECT_EQ(layer.decodeAvMessage(c.frame, result), 0);
      EXPECT_EQ(result.status(), c.status);
      const bool retried = attempt < kStepRetries;
      EXPECT_EQ(result.resultClass(), retried ? kClassMore : kClassFinal);
      EXPECT_EQ(layer.pendingRequest().pending, retried);
    }
  }
}

// Any status other than 0 makes this a refusal. The module is fixed at 2, the parameter block that
// the write tests send.
Bytes writeConfirm(std::uint8_t status, std::uint32_t offset, std::uint16_t length) {
  Bytes body(9, 0);
  body[0] = status;
  body[1] = 2;
  putLe16(body, 3, length);
  putLe32(body, 5, offset);
  return avFrame(0xA021, body);
}

TEST_F(TransferTest, EveryWriteStepIsRetriedUpToThreeTimes) {
  const Bytes block = parameterBlock();
  ASSERT_EQ(layer.startModuleWrite(kCardMac, kAvLocalAddress, {}, block, kFlagForceModules), 0);
  AvResult result;
  for (int attempt = 0; attempt < kStepRetries; ++attempt) {
    layer.pendingRequest().pending = false;
    EXPECT_EQ(layer.decodeAvMessage(writeConfirm(1, 0, 1024), result), 0);
    EXPECT_TRUE(layer.pendingRequest().pending);
    EXPECT_EQ(pendingOffset(layer), 0u);
  }
  layer.pendingRequest().pending = false;
  clearLastError();
  EXPECT_EQ(layer.decodeAvMessage(writeConfirm(1, 0, 1024), result), -1);
  EXPECT_EQ(lastError(), kErrorRefused);
  EXPECT_FALSE(layer.pendingRequest().pending);

  // The second half repeats the check one step further on: after the first chunk is accepted, the
  // second is refused and must get three retries of its own.
  ASSERT_EQ(layer.startModuleWrite(kCardMac, kAvLocalAddress, {}, block, kFlagForceModules), 0);
  layer.pendingRequest().pending = false;
  ASSERT_EQ(layer.decodeAvMessage(writeConfirm(0, 0, 1024), result), 0);
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    layer.pendingRequest().pending = false;
    EXPECT_EQ(layer.decodeAvMessage(writeConfirm(1, 1024, 1024), result), 0);
    EXPECT_EQ(result.resultClass(), kClassMore);
    EXPECT_TRUE(layer.pendingRequest().pending);
    EXPECT_EQ(pendingOffset(layer), 1024u);
    // Comparing pointers shows that the request refers to the caller's buffer and holds no copy,
    // so the block has to outlive the transfer.
    EXPECT_EQ(layer.pendingRequest().data, block.data() + 1024);
  }
  layer.pendingRequest().pending = false;
  clearLastError();
  EXPECT_EQ(layer.decodeAvMessage(writeConfirm(1, 1024, 1024), result), -1);
  EXPECT_EQ(lastError(), kErrorRefused);
  EXPECT_FALSE(layer.pendingRequest().pending);
}

TEST_F(TransferTest, ConfirmationsWhileNoTransferRunsChangeNothing) {
  // The frames carry status 0, and the read confirmation has a right checksum, so the refusal
  // comes from there being no transfer to continue.
  const Bytes frames[] = {readConfirm(0, Bytes(1024, 0)), writeConfirm(0, 0, 1024), avFrame(0xA005, Bytes(9, 0))};
  for (const Bytes& frame : frames) {
    AvResult result;
    clearLastError();
    EXPECT_EQ(layer.decodeAvMessage(frame, result), -1);
    EXPECT_EQ(lastError(), kErrorRefused);
    EXPECT_FALSE(layer.pendingRequest().pending);
  }
}

TEST_F(TransferTest, StartFailuresLeaveNoTransfer) {
  const Bytes block = parameterBlock();
  const Bytes chain = imageChain();
  Bytes unsound = imageChain();
  // Byte 150 lies in the header at 144 to 187, so the fault is found only by following the chain
  // beyond the first header.
  unsound[150] ^= 0x01;  // in the second header
  // The header promises 5,000 bytes of payload, but the buffer ends at 2,000 with the header
  // included.
  Bytes overlong = imageHeader(0x1000, 5000, 0);
  overlong.resize(2000);
  struct Case {
    const char* name;
    // Spans own nothing, so the buffers above must stay alive and unchanged while the cases run.
    std::span<const std::uint8_t> image, block;
    std::uint32_t flags;
    int code;
  };
  const Case cases[] = {
      {"no parameter block", chain, {}, 0, kErrorMissing},
      {"empty parameter block", {}, std::span(block.data(), 0), kFlagForceModules, kErrorMissing},
      {"memory path without an image", {}, block, 0, kErrorMissing},
      {"unsound header in the chain", unsound, block, 0, kErrorMissing},
      {"image shorter than its header says", overlong, block, 0, kErrorMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLastError();
    EXPECT_EQ(layer.startModuleWrite(kCardMac, kAvLocalAddress, c.image, c.block, c.flags), -1);
    // The start call gives kErrorMissing even for the unsound header, where findLastImageHeader
    // called directly gives kErrorRefused.
    EXPECT_EQ(lastError(), c.code);
    EXPECT_FALSE(layer.pendingRequest().pending);
  }
  clearLastError();
  // Selectors 1, 2 and 3 are the ones read in the tests above; 4 is refused before a request is
  // queued.
  EXPECT_EQ(layer.startModuleRead(kCardMac, kAvLocalAddress, 4), -1);
  EXPECT_EQ(lastError(), kErrorRefused);
  EXPECT_FALSE(layer.pendingRequest().pending);
}

TEST(ImageHeaders, FindLastImageHeaderFollowsTheChain) {
  Bytes loop = imageChain();
  // Following this link would stay at 144 for ever, so the search has to insist that each link
  // moves forward.
  const Bytes back = imageHeader(0x1000, 1500, 144);  // the second header points at itself
  std::copy(back.begin(), back.end(), loop.begin() + 144);
  Bytes leaving = imageChain();
  const Bytes far = imageHeader(0x1000, 1500, 50'000);
  std::copy(far.begin(), far.end(), leaving.begin() + 144);
  Bytes unsound = imageChain();
  unsound[3] ^= 0x80;
  struct Case {
    const char* name;
    Bytes image;
    std::optional<std::size_t> found;
    int code;
  };
  // The lone header claims 8 bytes of payload that are absent and is still found: the search
  // checks headers and links, not whether the payload is there. The 43-byte buffer is one byte
  // short of a header.
  const Case cases[] = {
      {"one header", imageHeader(0x1000, 8, 0), 0, kNoError},
      {"a chain", imageChain(), 144, kNoError},
      {"an unsound header", unsound, std::nullopt, kErrorRefused},
      {"a link that does not move on", loop, std::nullopt, kErrorRefused},
      {"a chain that leaves the buffer", leaving, std::nullopt, kErrorMissing},
      {"shorter than a header", Bytes(43, 0), std::nullopt, kErrorMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLastError();
    EXPECT_EQ(findLastImageHeader(c.image), c.found);
    EXPECT_EQ(lastError(), c.code);
  }
}

TEST(ChunkCursors, WalkABufferInChunks) {
  const Bytes buffer(2500, 0);
  clearLastError();
  EXPECT_FALSE(newChunkCursor(nullptr, 10, 1024));
  EXPECT_EQ(lastError(), kErrorRefused);
  EXPECT_FALSE(newChunkCursor(buffer.data(), 0, 1024));
  EXPECT_FALSE(newChunkCursor(buffer.data(), 10, 0));

  auto cursor = newChunkCursor(buffer.data(), buffer.size(), 1024);
  ASSERT_TRUE(cursor);
  const std::uint8_t* data = nullptr;
  EXPECT_EQ(cursorChunk(*cursor, 0, data), 1024u);
  EXPECT_EQ(data, buffer.data());
  EXPECT_FALSE(cursorAtEnd(*cursor, 1024));
  EXPECT_EQ(cursorNextChunk(*cursor, data), 1024u);
  EXPECT_EQ(cursorOffset(*cursor), 1024u);
  // 2,500 - 2 * 1,024 leaves 452 bytes for the last chunk.
  EXPECT_EQ(cursorNextChunk(*cursor, data), 452u);
  EXPECT_EQ(data, buffer.data() + 2048);
  // The second argument is the length of the current chunk: 2,048 + 452 reaches 2,500, the end of
  // the buffer.
  EXPECT_TRUE(cursorAtEnd(*cursor, 452));
  clearLastError();
  EXPECT_EQ(cursorNextChunk(*cursor, data), 0u);
  EXPECT_EQ(lastError(), kErrorTooSmall);
  // After the last chunk the pointer rests one past the end, which may be compared but not read.
  EXPECT_EQ(data, buffer.data() + buffer.size());
  // The largest possible size_t must give an empty chunk and not wrap round to a place inside the
  // buffer.
  EXPECT_EQ(cursorChunk(*cursor, static_cast<std::size_t>(-1), data), 0u);
}

TEST(Checksums, ADataChecksumPassesWithItselfAsSeed) {
  const Bytes data = pattern(824, 1);
  const std::uint32_t sum = checksum32(data, 0);
  // AvDevice::writeModule relies on this property to check a chunk in a single call.
  EXPECT_EQ(checksum32(data, sum), 0u);
  EXPECT_NE(checksum32(data, sum ^ 0x100), 0u);
  Bytes withTail = data;
  withTail.push_back(0xEE);  // trailing bytes are not covered
  EXPECT_EQ(checksum32(withTail, 0), sum);
}

}  // namespace
}  // namespace corvane::mme::testing
