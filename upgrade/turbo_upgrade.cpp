// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/turbo_upgrade.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "mme/frame_layout.h"
#include "mme/transfer_engine.h"
#include "platform/atomic_file.h"
#include "platform/byte_reader.h"
#include "platform/byte_writer.h"
#include "upgrade/upgrade_texts.h"

namespace corvane::upgrade {

namespace {

// Drives a device's loader through a sequence of frames: restart, image blocks, configuration
// sections, commit, verify, checksums, reset. Each step builds a frame and passes it to send();
// all but the two resets then judge the answer in waitLoaderResponse(). The steps share the
// address held in device_, which sendImage() may change midway, and stopped_, which silences
// fail() once it is set. The module mask filled by sendLoaderModules() tells the commit and the
// checksum checks which parts were written.
constexpr std::uint8_t kEntryLoader = 0x10;
constexpr std::uint8_t kRestartIntoLoader = 0x67;  // local read selector: restart in the loader
constexpr std::size_t kBlockParameterOverhead = 10;  // module, offset and length before the data
constexpr std::size_t kCommandParameterLength = 4;
constexpr std::size_t kChecksumParameterLength = 8;
constexpr std::size_t kLoaderResponseMinimum = kLoaderStatusOffset + 1;
constexpr std::size_t kSectionsWithoutOptions = 2;
constexpr std::size_t kSectionsWithOptions = 3;

// The first 1,024 bytes of the file, zero beyond its end; whether they hold the option section.
bool usedConfigBytes(const std::vector<std::uint8_t>& file, ConfigBytes& used) {
  used.fill(0);
  const std::size_t n = std::min(file.size(), used.size());
  std::copy_n(file.begin(), n, used.begin());
  // The match is exact: a file of 960 bytes gives true, while one of 1,024 bytes or more is
  // clipped to 1,024 and gives false.
  return n == kConfigWithOptions;
}

std::size_t blocksOf(std::size_t size) { return (size + kLoaderBlockSize - 1) / kLoaderBlockSize; }

}  // namespace

std::uint32_t loaderChecksumOf(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> words(data.begin(), data.end());
  // Rounds up to a multiple of four: 5 bytes become 8, and 8 stay 8.
  words.resize((words.size() + 3) / 4 * 4, 0);  // the last partial word completed with zeros
  return mme::checksum32(words, 0);
}

// Sections count twice, once written and once checked by checksum. An image of 2,500 bytes with a
// configuration of 960 takes 1 + 3 + 3 + 2 + 1 + 3 + 1 = 14 requests. The section rule must match
// usedConfigBytes(), or the planned total drifts from what is sent.
std::size_t plannedTurboRequests(std::size_t imageSize, std::size_t configSize, bool haveConfig) {
  const std::size_t sections =
      !haveConfig ? 0 : std::min(configSize, kConfigUsedBytes) == kConfigWithOptions ? kSectionsWithOptions
                                                                                      : kSectionsWithoutOptions;
  const std::size_t restart = 1, commitAndVerify = 2, imageCheck = 1, reset = 1;
  return restart + blocksOf(imageSize) + sections + commitAndVerify + imageCheck + sections + reset;
}

TurboUpgrade::TurboUpgrade(const UpgradeServices& services, LocalDeviceAccess& device)
    : services_(services), device_(device) {}

// Silent after a stop, so callers can report a failure without first asking whether Cancel caused
// it.
void TurboUpgrade::fail(const char* text) const {
  if (!stopped_) services_.ui.messageBox(text, kCaptionError, MessageIcon::Error);
}

bool TurboUpgrade::pause(unsigned milliseconds) {
  if (!pauseUnlessStopped(services_, milliseconds)) stopped_ = true;
  return !stopped_;
}

// The result is only the 20-byte head; frameLength merely reserves room. The destination is read
// from device_ at each call, so a frame built after setDeviceMac() goes to the new address.
std::vector<std::uint8_t> TurboUpgrade::request(std::uint8_t code, std::size_t frameLength,
                                                std::size_t parameterLength) const {
  std::vector<std::uint8_t> frame;
  frame.reserve(frameLength);
  ByteWriter w(frame);
  w.mac(device_.deviceMac());
  w.mac(services_.link().cardMac(device_.currentCard()));
  w.be16(mme::kEtherTypeHomePlug);
  w.u8(1);  // one entry
  w.u8(kEntryLoader);
  w.u8(1);  // the stated entry length, whatever follows
  w.u8(code);
  w.be16(static_cast<std::uint16_t>(parameterLength));
  return frame;
}

bool TurboUpgrade::send(const std::vector<std::uint8_t>& frame) {
  if (services_.stopRequested()) {
    stopped_ = true;
    return false;
  }
  const bool sent = services_.link().sendFrame(device_.currentCard(), frame.data(),
                                               static_cast<std::uint16_t>(frame.size()));
  // Failed sends and repeats count too. With 14 planned, one repeated block can bring the count to
  // 15, and the maximum then reports 15 of 15 rather than a count above its total.
  ++sent_;
  services_.report(sent_, std::max(planned_, sent_));
  return sent;
}

// Built by hand because this frame has another entry type and ends at the code byte, without the
// parameter length that request() adds. No answer is awaited.
bool TurboUpgrade::resetToLoader() {
  std::vector<std::uint8_t> frame;
  ByteWriter w(frame);
  w.mac(device_.deviceMac());
  w.mac(services_.link().cardMac(device_.currentCard()));
  w.be16(mme::kEtherTypeHomePlug);
  w.u8(1);
  w.u8(mme::kEntryLocalReadRequest);
  w.u8(1);
  w.u8(kRestartIntoLoader);
  return send(frame);
}

bool TurboUpgrade::hardwareReset() { return send(request(kLoaderHardwareReset, kResetFrameLength, 0)); }

// Sleeps for the whole wait first, then drains every frame already received, so an early answer
// does not shorten it. Frames for another address or with another entry type are skipped. Among
// the rest the last known code decides, and an empty queue gives false. The code is not compared
// with the request just sent.
bool TurboUpgrade::waitLoaderResponse(unsigned waitMs, std::uint32_t* checksum) {
  if (!pause(waitMs + kExtraWaitMs)) return false;
  const Mac card = services_.link().cardMac(device_.currentCard());
  std::array<std::uint8_t, link::kReceiveBufferSize> buffer{};
  std::size_t length = 0;
  bool result = false;
  while (services_.link().receiveAnyCard(buffer, length)) {
    ByteReader r(buffer.data(), std::min(length, buffer.size()));
    const Mac destination = r.mac();
    r.seek(mme::kHp1EntryTypeOffset);
    const std::uint8_t entry = r.u8();
    r.seek(kLoaderCodeOffset);
    const std::uint8_t code = r.u8();
    r.seek(kLoaderStatusOffset);
    const std::uint8_t status = r.u8();
    length = 0;
    if (!r.ok() || entry != kEntryLoader || destination != card) continue;
    if (code == kLoaderChecksum || code == kLoaderChecksumReply) {
      r.seek(kLoaderReplyChecksumOffset);
      const std::uint32_t sum = r.be32();
      result = status == 0 && r.ok();  // a reply too short for its checksum answers nothing
      if (result && checksum) *checksum = sum;
    } else if (code == kLoaderWriteBlock || code == kLoaderCommit || code == kLoaderVerify) {
      result = status == 0;
    }
  }
  return result;
}

// Keeps silence apart from a failed send, because sendImage() may retry after silence. A failed
// send has already shown its message here; silence is left to the caller to report.
int TurboUpgrade::sendBlock(const std::vector<std::uint8_t>& frame) {
  if (!send(frame)) {
    fail(kTextSendingFailure);
    return kBlockSendFailed;
  }
  return waitLoaderResponse(kBlockWaitMs, nullptr) ? kBlockAnswered : kBlockSilent;
}

std::vector<std::uint8_t> TurboUpgrade::blockFrame(std::uint32_t module, std::uint32_t offset,
                                                   std::span<const std::uint8_t> data) const {
  std::vector<std::uint8_t> frame =
      request(kLoaderWriteBlock, kWriteBlockFrameLength, data.size() + kBlockParameterOverhead);
  // The length fields count the real data although the frame has a fixed size. The last block of a
  // 2,500-byte image has 452 bytes: it states 452, with a parameter length of 462, and still fills
  // 20 + 10 + 1,024 = 1,054 bytes.
  ByteWriter w(frame);
  w.be32(module);
  w.be32(offset);
  w.be16(static_cast<std::uint16_t>(data.size()));
  w.bytes(data.data(), data.size());
  frame.resize(kWriteBlockFrameLength, 0);  // the rest of the 1,024 data bytes stays zero
  return frame;
}

int TurboUpgrade::sendImage(std::span<const std::uint8_t> image) {
  for (std::size_t offset = 0; offset < image.size();) {
    const auto block = image.subspan(offset, std::min(kLoaderBlockSize, image.size() - offset));
    int answer = kBlockSilent;
    // The frame is rebuilt on each pass, so the repeat of the same block picks up the loader
    // address. The offset moves on only after an answer; a second silence, even at a later block,
    // ends the upgrade.
    while ((answer = sendBlock(blockFrame(kModuleImage, static_cast<std::uint32_t>(offset), block))) ==
           kBlockSilent) {
      if (stopped_) return kBlockSendFailed;
      if (loaderAddressTried_) {
        fail(kTextNoResponse);
        return kBlockSendFailed;
      }
      // The device went on in its loader at the loader's own address: follow it, once per upgrade.
      loaderAddressTried_ = true;
      device_.setDeviceMac(kLoaderAddress);
    }
    if (answer == kBlockSendFailed) return kBlockSendFailed;
    offset += block.size();
  }
  return image.empty() ? kBlockSilent : kBlockAnswered;
}

bool TurboUpgrade::readFiles(const std::string& imagePath, const std::string& configPath,
                            TurboFiles& files) const {
  // Read-only: a firmware file the user may not write is still a good one.
  if (!readWholeFile(imagePath, files.image, kTurboImageReadLimit)) {
    fail(kTextCannotOpenImage);
    return false;
  }
  // An empty path is a valid choice: the upgrade then writes the image alone.
  files.haveConfig = !configPath.empty();
  if (files.haveConfig && !readWholeFile(configPath, files.config, kTurboConfigReadLimit)) {
    fail(kTextCannotOpenConfig);
    return false;
  }
  if (files.image.empty()) {
    fail(kTextEmptyImage);
    return false;
  }
  return true;
}

int TurboUpgrade::sendLoaderModules(const TurboFiles& files, std::uint32_t& moduleMask) {
  const int imageSent = sendImage(files.image);
  // The -1 must become 0 here, since the caller tests for zero and would take -1 as success.
  if (imageSent == kBlockSendFailed) return 0;
  moduleMask |= kModuleImage;
  if (!files.haveConfig) return imageSent;

  ConfigBytes used;
  const bool withOptions = usedConfigBytes(files.config, used);
  // Unlike image blocks, a section gets one attempt; silence ends the upgrade without trying
  // another address.
  for (const ConfigSection& section : {kIdentitySection, kParameterSection, kOptionSection}) {
    if (section.module == kModuleOptions && !withOptions) continue;
    const auto data = std::span<const std::uint8_t>(used).subspan(section.from, section.length);
    const int answer = sendBlock(blockFrame(section.module, 0, data));
    if (answer == kBlockSendFailed) return 0;
    if (answer != kBlockAnswered) {
      fail(kTextNoResponse);
      return 0;
    }
    // A bit is set only after its section was answered. Image, identity and parameters give 0x130;
    // with the option section it is 0x1B0.
    moduleMask |= section.module;
  }
  return 1;
}

// Serves commit, where value is the module mask, and verify, where it is a fixed number. The zero
// byte appended after the value is not counted in the stated parameter length of 4.
int TurboUpgrade::loaderCommand(std::uint8_t code, std::uint32_t value) {
  std::vector<std::uint8_t> frame = request(code, kCommandFrameLength, kCommandParameterLength);
  ByteWriter w(frame);
  w.be32(value);
  w.u8(0);
  if (!send(frame)) {
    fail(kTextSendingFailure);
    return 0;
  }
  if (!waitLoaderResponse(kCommandWaitMs, nullptr)) {
    fail(kTextNoResponse);
    return 0;
  }
  return 1;
}

int TurboUpgrade::loaderChecksum(std::uint32_t module, std::uint32_t length, std::span<const std::uint8_t> data) {
  const std::uint32_t expected = loaderChecksumOf(data);
  std::vector<std::uint8_t> frame = request(kLoaderChecksum, kChecksumFrameLength, kChecksumParameterLength);
  ByteWriter w(frame);
  w.be32(module);
  w.be32(length);
  if (!send(frame)) {
    fail(kTextSendingFailure);
    return 0;
  }
  std::uint32_t reported = ~expected;  // no checksum in the response compares unequal
  if (!waitLoaderResponse(kChecksumWaitMs, &reported)) {
    fail(kTextNoResponse);
    return 0;
  }
  // A mismatch returns 0 without a message; the caller adds the one that names the part.
  return reported == expected ? 1 : 0;
}

int TurboUpgrade::checkSection(std::uint32_t moduleMask, const ConfigSection& section, const ConfigBytes& used,
                               const char* failure) {
  // A section that was never written counts as passed, which lets a configuration without options
  // through.
  if ((moduleMask & section.module) == 0) return 1;
  const auto data = std::span<const std::uint8_t>(used).subspan(section.from, section.length);
  if (loaderChecksum(section.module, static_cast<std::uint32_t>(section.length), data)) return 1;
  fail(failure);
  return 0;
}

int TurboUpgrade::verifyLoaderModules(std::uint32_t moduleMask, const TurboFiles& files) {
  // Every image is checked, whatever its size.
  if (!loaderChecksum(kModuleImage, static_cast<std::uint32_t>(files.image.size()), files.image)) {
    fail(kTextImageVerifyFailed);
    return 0;
  }
  if (!files.haveConfig) return 1;
  ConfigBytes used;
  usedConfigBytes(files.config, used);
  // The first section that fails ends the chain, so later ones are neither requested nor reported.
  return checkSection(moduleMask, kIdentitySection, used, kTextIdentityVerifyFailed) &&
                 checkSection(moduleMask, kOptionSection, used, kTextOptionVerifyFailed) &&
                 checkSection(moduleMask, kParameterSection, used, kTextParamVerifyFailed)
             ? 1
             : 0;
}

// The order matters: the commit needs the complete mask, and checksums are requested only after
// commit and verify were answered. Messages here follow the more specific one from the failing
// step.
bool TurboUpgrade::writeAndVerify(const TurboFiles& files) {
  std::uint32_t moduleMask = 0;
  if (!sendLoaderModules(files, moduleMask)) {
    fail(kTextImageSendingFailed);
    return false;
  }
  if (!loaderCommand(kLoaderCommit, moduleMask)) {
    fail(kTextCommitFailed);
    return false;
  }
  if (!loaderCommand(kLoaderVerify, kVerifyValue)) {
    fail(kTextVerifyFailed);
    return false;
  }
  return verifyLoaderModules(moduleMask, files) != 0;
}

void TurboUpgrade::backToFirmware(const Mac& deviceMac) {
  // A loader left running keeps the adapter off the network until it is unplugged.
  bool sent = hardwareReset();
  if (device_.deviceMac() != deviceMac) {
    // The loader was followed to its own address; it may listen on the device's one all the same.
    device_.setDeviceMac(deviceMac);
    // The call stands before the || so that the second reset goes out even when the first was
    // sent; either one counts as success.
    sent = hardwareReset() || sent;
  }
  pause(kAfterResetMs);
  fail(sent ? kTextBackToFirmware : kTextHardwareResetFailed);
}

int TurboUpgrade::upgradeTurboLocalDevice(const std::string& imagePath, const std::string& configPath) {
  if (imagePath.empty()) {
    fail(kTextNoImage);
    return 0;
  }
  TurboFiles files;
  if (!readFiles(imagePath, configPath, files)) {
    fail(kTextImageSendingFailed);
    return 0;
  }
  std::lock_guard lock(services_.deviceLock);
  loaderAddressTried_ = false;
  stopped_ = false;
  sent_ = 0;
  planned_ = plannedTurboRequests(files.image.size(), files.config.size(), files.haveConfig);
  // Kept before any block is sent, because sendImage() may replace the address and
  // backToFirmware() needs the original.
  const Mac deviceMac = device_.deviceMac();

  const bool reset = resetToLoader();
  // The device gets its restart time before the first block. A stop noticed by send() also ends
  // here, ahead of the reset message.
  if (!pause(kAfterRestartMs)) return 0;
  if (!reset) {
    fail(kTextResetFailed);
    return 0;
  }
  if (!writeAndVerify(files)) {
    if (!stopped_) backToFirmware(deviceMac);
    return 0;
  }
  const bool done = hardwareReset();
  pause(kAfterResetMs);
  if (!done) {
    fail(kTextHardwareResetFailed);
    return 0;
  }
  // A stop during the last pause comes after the reset was sent, so the result is still success,
  // only without the message.
  if (!stopped_) services_.ui.messageBox(kTextTurboSuccess, kCaptionSuccess, MessageIcon::Information);
  return 1;
}

}  // namespace corvane::upgrade
