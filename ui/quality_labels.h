// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The link quality label of a remote device, made from its current rate and
// its type in the style the maker's preferences choose (`qualityStyle`):
// a table of bands, percentages of the family's full-scale rate, or a bar of
// '|' characters. No Qt.
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::ui {

// Full-scale rates in Mbps by remote type.
inline constexpr double kFullScaleHomePlug1 = 14;
inline constexpr double kFullScaleTurbo = 85;
inline constexpr double kFullScaleAv = 200;

// The style that labels with percentages instead of a table.
inline constexpr int kPercentQualityStyle = 6;

class QualityLabels {
 public:
  // Builds the table for a style; styles without a table leave it empty.
  void setupQualityLabels(int qualityStyle);

  // The label of a rate (Mbps) for a device of a remote type.
  std::string qualityLabel(double rate, std::int32_t type) const;

  int style() const { return style_; }
  // The number of bands (0 when the style has no table) and its labels, entry 0 first.
  int bandCount() const { return static_cast<int>(labels_.empty() ? 0 : labels_.size() - 1); }
  const std::vector<std::string>& labels() const { return labels_; }

 private:
  std::string tableLabel(double rate, std::int32_t type) const;

  int style_ = 0;
  std::vector<std::string> labels_;
};

}  // namespace corvane::ui
