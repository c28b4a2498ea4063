// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/quality_labels.h"

#include <climits>
#include <cmath>

#include "discovery/remote_records.h"

namespace corvane::ui {

namespace {

constexpr int kBarStyleLimit = 89;  // the longest bar label
constexpr double kBarLimitFrom = 90;

std::vector<std::string> labelsOfStyle(int style) {
  switch (style) {
    case 1: return {"-offline -", "Fair", "Good", "Very Good", "Excellent"};
    case 2: return {"-", "Bad", "Good"};
    case 3: return {"-", "o", "oo", "ooo", "oooo", "ooooo"};
    case 4:
      return {"-", std::string(3, '|'), std::string(9, '|'), std::string(12, '|'),
              std::string(15, '|'), std::string(18, '|')};
    case 5: return {"-", "0-20%", "20-40%", "40-60%", "60-80%", "80-100%"};
    default: return {};
  }
}

// Full scale of a type in the table styles; 0 for a type they do not know.
double tableFullScale(std::int32_t type) {
  switch (type) {
    case discovery::kRemoteHomePlug1: return kFullScaleHomePlug1;
    case discovery::kRemoteTurbo: return kFullScaleTurbo;
    case discovery::kRemoteAv: return kFullScaleAv;
    default: return 0;
  }
}

double percentFullScale(std::int32_t type) {
  if (type == discovery::kRemoteHomePlug1) return kFullScaleHomePlug1;
  if (type == discovery::kRemoteTurbo) return kFullScaleTurbo;
  return kFullScaleAv;
}

// Rates come from the database file too, so a wild value must not overflow.
int truncatedInt(double value) {
  if (!std::isfinite(value)) return 0;
  if (value >= INT_MAX) return INT_MAX;
  if (value <= INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

void QualityLabels::setupQualityLabels(int qualityStyle) {
  style_ = qualityStyle;
  labels_ = labelsOfStyle(qualityStyle);
}

std::string QualityLabels::qualityLabel(double rate, std::int32_t type) const {
  if (!labels_.empty()) return tableLabel(rate, type);
  if (style_ == kPercentQualityStyle)
    return std::to_string(truncatedInt(rate / percentFullScale(type) * 100)) + "%";
  double bars = type == discovery::kRemoteHomePlug1 ? (rate - 15) / 2 + 1 : rate / 10;
  if (bars >= kBarLimitFrom) bars = kBarStyleLimit;
  return bars > 0 ? std::string(static_cast<std::size_t>(std::ceil(bars)), '|') : std::string();
}

std::string QualityLabels::tableLabel(double rate, std::int32_t type) const {
  const int bands = bandCount();
  if (type == 0) type = discovery::kRemoteHomePlug1;
  const double fullScale = tableFullScale(type);
  double index = 0;
  if (fullScale > 0) index = std::trunc((rate + fullScale / bands) * (bands - 1) / fullScale);
  // Above full scale the band wraps around, as the maker's tables always did.
  if (rate > 0) index = std::fmod(index, bands) + 1;
  if (!std::isfinite(index) || index < 0 || index > bands) index = 0;
  return labels_[static_cast<std::size_t>(index)];
}

}  // namespace corvane::ui
