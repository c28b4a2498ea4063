// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/captions.h"
#include "platform/translatable.h"
#include "store/database.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <utility>

#include "platform/atomic_file.h"

namespace corvane::store {

namespace {

constexpr std::int32_t kLastCard = static_cast<std::int32_t>(discovery::kCardNetworkCount) - 1;
constexpr std::size_t kMatchedKeyBytes = 8;  // keys match on their first 8 bytes
constexpr std::size_t kLayoutSize = 2 * kRemoteListColumns * 4 + 4 + 4;
constexpr std::size_t kFullFileSize =
    kRecordsOffset + kMaxDeviceRecords * kDeviceRecordSize + kLayoutSize;

// Why a file was not read whole, for the message that says what was kept.
std::string damageText(LoadResult result, std::int32_t version) {
  switch (result) {
    case LoadResult::FreshStart:
      return "its version is " + std::to_string(version) + ", not " + std::to_string(kDatabaseVersion);
    case LoadResult::CountRefused: return "its record count is out of range";
    case LoadResult::Truncated: return "it ends too early";
    case LoadResult::Loaded: break;
  }
  return {};
}

// "<path>.damaged-YYYYMMDD-HHMMSS", with "-2", "-3", ... when that is taken.
std::string keptCopyPath(const std::string& path) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path + ".damaged-" + stamp;
  std::string candidate = base;
  std::error_code ec;
  // symlink_status looks at the name itself, so even a link pointing nowhere counts as taken; the
  // later rename would replace whatever stood there.
  for (int n = 2; std::filesystem::symlink_status(candidate, ec).type() != std::filesystem::file_type::not_found; ++n)
    candidate = base + "-" + std::to_string(n);
  return candidate;
}

template <std::size_t N>
void readInts(ByteReader& in, std::array<std::int32_t, N>& values) {
  for (auto& value : values) value = in.le32s();
}

template <std::size_t N>
void writeInts(ByteWriter& out, const std::array<std::int32_t, N>& values) {
  // The cast keeps the bits, so -1 is stored as 0xFFFFFFFF and comes back as -1 through le32s.
  for (const auto value : values) out.le32(static_cast<std::uint32_t>(value));
}

}  // namespace

std::string databaseFileName(std::string_view programTitle) {
  return fileNameFromTitle(programTitle) + kDatabaseExtension;
}

DeviceDatabase::DeviceDatabase(std::string path, UserInterface& ui)
    : path_(std::move(path)), ui_(ui) {}

// The pointer leads into the table itself, so edits take effect at once. After a removal the same
// pointer may show a different record, because later ones move down.
DeviceRecord* DeviceDatabase::recordAt(int index) {
  if (index < 1 || index > count_) return nullptr;
  return &records_[static_cast<std::size_t>(index - 1)];
}

int DeviceDatabase::appendRecord(const DeviceRecord& record) {
  if (count_ >= static_cast<int>(kMaxDeviceRecords)) return 0;
  records_[static_cast<std::size_t>(count_)] = record;
  // The new count is also the new record's number. Duplicates are not looked for here; callers who
  // care must search first.
  return ++count_;
}

bool DeviceDatabase::removeRecord(int index) {
  if (index < 1 || index > count_) return false;
  // Closes the gap and keeps the order: removing 1 of 3 moves slots 1 and 2 to 0 and 1, then slot
  // 2 is blanked so that no old key stays behind.
  std::move(records_.begin() + index, records_.begin() + count_, records_.begin() + index - 1);
  --count_;
  records_[static_cast<std::size_t>(count_)] = DeviceRecord{};
  return true;
}

void DeviceDatabase::clearRecords() {
  records_.fill(DeviceRecord{});
  count_ = 0;
}

int DeviceDatabase::findRecordByMac(const Mac& mac) const {
  for (int i = 0; i < count_; ++i)
    if (record(i).recordMac == mac) return i + 1;
  return 0;
}

int DeviceDatabase::findRecordByMacText(std::string_view macText) const {
  for (int i = 0; i < count_; ++i)
    if (formatMac(record(i).recordMac) == macText) return i + 1;
  return 0;
}

int DeviceDatabase::findRecordByName(std::string_view name) const {
  for (int i = 0; i < count_; ++i)
    if (discovery::fixedText(record(i).recordName) == name) return i + 1;
  return 0;
}

int DeviceDatabase::findRecordByKey(const security::KeyBlock& key, security::Family family) const {
  // Other families find nothing, even if the bytes would match. With several records sharing a
  // key, the lowest number is returned.
  if (family != security::Family::Av) return 0;
  for (int i = 0; i < count_; ++i)
    if (std::equal(key.begin(), key.begin() + kMatchedKeyBytes, record(i).recordKey.begin()))
      return i + 1;
  return 0;
}

std::string DeviceDatabase::freeDeviceName() const {
  std::string name = "Device " + std::to_string(count_ + 1);
  // Starts from the count and falls back to counting from 1 if that name is taken. With "Device 1"
  // and "Device 3" stored, "Device 3" and "Device 1" are tried first and "Device 2" is returned.
  for (int n = 1; findRecordByName(name) != 0; ++n) name = "Device " + std::to_string(n);
  return name;
}

std::vector<std::uint8_t> DeviceDatabase::encode(std::int32_t currentCard,
                                                 const discovery::CardNetworks& cards) const {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(kFullFileSize);
  ByteWriter out(bytes);
  // decode() reads these fields back by position alone, so an added, moved or resized field must
  // change there too, along with kRecordsOffset or kLayoutSize where it affects them.
  out.le32(static_cast<std::uint32_t>(kDatabaseVersion));
  out.le32(static_cast<std::uint32_t>(currentCard));
  for (const auto& card : cards) discovery::writeCardNetwork(out, card);
  out.le32(static_cast<std::uint32_t>(count_));
  for (int i = 0; i < count_; ++i) writeDeviceRecord(out, record(i));
  writeInts(out, columnLayout_.order);
  writeInts(out, columnLayout_.widths);
  out.le32(static_cast<std::uint32_t>(sortDirection));
  out.le32(static_cast<std::uint32_t>(sortColumn));
  return bytes;
}

SaveResult DeviceDatabase::saveDatabase(std::int32_t currentCard,
                                        const discovery::CardNetworks& cards) {
  if (remoteList.captureColumnLayout) {
    if (const auto layout = remoteList.captureColumnLayout()) columnLayout_ = *layout;
  }
  // Device passwords and network keys: owner-only, replaced as a whole.
  if (!writeFileAtomically(path_, encode(currentCard, cards), FileMode::OwnerOnly)) {
    ui_.messageBox(kWriteRecoveryText, kCaptionProblem, MessageIcon::Error);
    saveFailed_ = true;
    return SaveResult::Failed;
  }
  return SaveResult::Saved;
}

LoadResult DeviceDatabase::loadDatabase(std::int32_t& currentCard, discovery::CardNetworks& cards) {
  // A save killed midway left its temporary copy (passwords and keys in it).
  removeStaleTemporaries(path_);
  std::vector<std::uint8_t> bytes;
  const ReadStatus status = readRegularFile(path_, bytes, kFullFileSize);
  if (status != ReadStatus::Ok) {
    initialDetection(currentCard, cards);
    applyColumnLayout();
    if (status == ReadStatus::TooLarge)
      keepDamagedFile("it is larger than a device database can be", 0);
    else if (status != ReadStatus::Missing)
      ui_.messageBox(readProblemText(status, "The device database", path_, kFullFileSize) +
                         ". The device list starts empty.",
                     kCaptionAttention, MessageIcon::Warning);
    return LoadResult::FreshStart;
  }
  keepCopy_ = false;
  version_ = 0;
  const LoadResult result = decode(bytes, currentCard, cards);
  if (result != LoadResult::Loaded && (result != LoadResult::CountRefused || keepCopy_))
    keepDamagedFile(damageText(result, version_), count_);
  return result;
}

void DeviceDatabase::keepDamagedFile(const std::string& why, int taken) {
  const std::string kept = keptCopyPath(path_);
  std::string text = std::string(kReadRecoveryText) + "\n\nThe device database " + path_ +
                     " could not be read whole: " + why + ".\n";
  // Moved aside rather than copied: the next save writes a new file and the damaged one stays as it was.
  if (::rename(path_.c_str(), kept.c_str()) == 0) {
    ::chmod(kept.c_str(), S_IRUSR | S_IWUSR);
    text += "The file as it was is kept in " + kept + ".\n";
  } else {
    text += "It could not be kept aside as " + kept + ": copy it before the next save replaces it.\n";
  }
  text += std::to_string(taken) + (taken == 1 ? " device record" : " device records") +
          " before the damage were taken.";
  ui_.messageBox(text, kCaptionAttention, MessageIcon::Warning);
}

// Every field is taken only when it was read whole; the first short read ends
// the load and keeps what came before.
LoadResult DeviceDatabase::decode(const std::vector<std::uint8_t>& bytes, std::int32_t& currentCard,
                                  discovery::CardNetworks& cards) {
  ByteReader in(bytes);
  const std::int32_t version = in.le32s();
  version_ = version;
  if (!in.ok()) return LoadResult::Truncated;
  if (version < kDatabaseVersion) {
    initialDetection(currentCard, cards);
    keepCopy_ = true;
    return LoadResult::FreshStart;
  }
  const std::int32_t card = in.le32s();
  if (!in.ok()) return LoadResult::Truncated;
  currentCard = std::clamp(card, 0, kLastCard);

  for (auto& network : cards) {
    discovery::CardNetwork scratch;
    discovery::readCardNetwork(in, scratch);
    if (!in.ok()) return LoadResult::Truncated;
    network = scratch;
  }

  const std::int32_t count = in.le32s();
  if (!in.ok()) return LoadResult::Truncated;
  clearRecords();
  // Zero is an emptied table, saved as such.
  const bool refused = count < 0 || count > static_cast<std::int32_t>(kMaxDeviceRecords);
  if (refused) {
    // The records the file holds are whole whatever the count says: as many
    // as fit before the layout, up to the table's size; the rest are stepped over.
    const std::size_t room = bytes.size() > kRecordsOffset + kLayoutSize ? bytes.size() - kRecordsOffset - kLayoutSize : 0;
    const std::size_t held = room / kDeviceRecordSize;
    const auto taken = static_cast<std::int32_t>(std::min(held, kMaxDeviceRecords));
    keepCopy_ = held > 0;  // with a wrong count, which records were meant is not known
    if (!readRecords(in, taken)) return LoadResult::Truncated;
    in.skip((held - static_cast<std::size_t>(taken)) * kDeviceRecordSize);
    if (!keepCopy_) ui_.messageBox(kReadRecoveryText, kCaptionProblem, MessageIcon::Warning);
  } else if (!readRecords(in, count)) {
    return LoadResult::Truncated;
  }

  ColumnLayout layout = columnLayout_;
  readInts(in, layout.order);
  if (!in.ok()) return LoadResult::Truncated;
  columnLayout_.order = layout.order;
  readInts(in, layout.widths);
  if (!in.ok()) return LoadResult::Truncated;
  columnLayout_.widths = layout.widths;
  const std::int32_t direction = in.le32s();
  if (!in.ok()) return LoadResult::Truncated;
  sortDirection = direction;
  const std::int32_t column = in.le32s();
  if (!in.ok()) return LoadResult::Truncated;
  sortColumn = column;

  applyColumnLayout();
  return refused ? LoadResult::CountRefused : LoadResult::Loaded;
}

bool DeviceDatabase::readRecords(ByteReader& in, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    const DeviceRecord record = readDeviceRecord(in);
    // Checked before appending, so a record cut off by the end of the file is dropped while those
    // before it stay.
    if (!in.ok()) return false;
    appendRecord(record);
  }
  return true;
}

void DeviceDatabase::initialDetection(std::int32_t& currentCard, discovery::CardNetworks& cards) {
  if (detection.openAllCards) detection.openAllCards();
  // Calling an empty std::function throws, so an unset callback counts as having found nothing.
  const auto found = [](const std::function<bool()>& detect) { return detect && detect(); };
  for (auto& card : cards) {
    // The Turbo check runs only when the AV check finds nothing, so AV decides the name if both
    // kinds are there.
    if (found(detection.detectAvLocalDevices))
      discovery::setFixedText(card.networkName, security::kDefaultAvNetworkName);
    else if (found(detection.detectTurboLocalDevices))
      discovery::setFixedText(card.networkName, security::kDefaultHp1NetworkName);
    else
      discovery::setFixedText(card.networkName, kScanningNetworkName);
    cards[static_cast<std::size_t>(std::clamp(currentCard, 0, kLastCard))].presentCount = 0;
  }
  clearRecords();
  currentCard = 0;
}

void DeviceDatabase::applyColumnLayout() const {
  if (remoteList.applyColumnLayout) remoteList.applyColumnLayout(columnLayout_);
}

}  // namespace corvane::store
