// SPDX-License-Identifier: GPL-3.0-or-later
// Quality labels in every style, from the rate and the remote type.
#include "ui/quality_labels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace corvane::ui {
namespace {

constexpr std::int32_t kHp1 = 1, kTurbo = 2, kAv = 4;

std::string bars(int n) { return std::string(static_cast<std::size_t>(n), '|'); }

TEST(QualityLabels, EveryStyleAndBand) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    int style;
    double rate;
    std::int32_t type;
    std::string label;
  } cases[] = {
      // Table styles: entry 0 for no rate, a wrap above full scale.
      {1, 100, kAv, "Very Good"},
      {1, 0, kAv, "-offline -"},
      {1, 200, kAv, "Excellent"},
      {1, 1, kAv, "Fair"},
      {1, 400, kAv, "Very Good"},  // trunc(450 * 3 / 200) = 6, mod 4 = 2, + 1
      {1, 85, kTurbo, "Excellent"},
      {1, 7, 0, "Very Good"},      // type 0 counts as HomePlug 1.0
      {2, 14, kHp1, "Good"},
      {2, 3, kHp1, "Bad"},
      {2, 0, kHp1, "-"},
      {3, 200, kAv, "ooooo"},
      {3, 5, kAv, "o"},
      {4, 200, kAv, bars(18)},
      {4, 0, kAv, "-"},
      {5, 14, kHp1, "80-100%"},
      {5, 2, kHp1, "20-40%"},
      {5, 50, 3, "0-20%"},         // an unknown type with a rate: the first band
      {5, 0, 3, "-"},
      {5, nan, kAv, "-"},          // a damaged rate shows as no rate
      // Percentages of full scale; type 0 and unknown types count as AV.
      {6, 42.5, kTurbo, "50%"},
      {6, 7, kHp1, "50%"},
      {6, 100, 0, "50%"},
      {6, 0, kAv, "0%"},
      {6, 300, kAv, "150%"},
      // Bars: ceiling of the value, at most 89.
      {0, 35, kAv, bars(4)},
      {0, 0, kAv, ""},
      {0, 1500, kAv, bars(89)},
      {0, 890, kAv, bars(89)},
      {0, 889, kAv, bars(89)},
      {0, 10, kAv, bars(1)},
      {0, 14, kHp1, bars(1)},      // (14 - 15) / 2 + 1 = 0.5
      {0, 13, kHp1, ""},
      {0, 31, kHp1, bars(9)},
      {0, nan, kAv, ""},
      {9, 35, kAv, bars(4)},       // unknown styles draw bars
  };
  for (const auto& c : cases) {
    QualityLabels labels;
    labels.setupQualityLabels(c.style);
    EXPECT_EQ(labels.qualityLabel(c.rate, c.type), c.label)
        << "style " << c.style << " rate " << c.rate << " type " << c.type;
  }
}

TEST(QualityLabels, TablesHaveTheirBands) {
  const struct {
    int style;
    int bands;
  } cases[] = {{0, 0}, {1, 4}, {2, 2}, {3, 5}, {4, 5}, {5, 5}, {6, 0}, {7, 0}};
  for (const auto& c : cases) {
    QualityLabels labels;
    labels.setupQualityLabels(c.style);
    EXPECT_EQ(labels.bandCount(), c.bands) << c.style;
  }
}

TEST(QualityLabels, HugeRatesNeverOverflow) {
  for (const int style : {0, 1, 5, 6}) {
    QualityLabels labels;
    labels.setupQualityLabels(style);
    for (const double rate : {1e300, -1e300, std::numeric_limits<double>::infinity()})
      EXPECT_LE(labels.qualityLabel(rate, kAv).size(), 89u) << style << " " << rate;
  }
}

}  // namespace
}  // namespace corvane::ui
