// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The About page: the program's name and version, the maker's notice, the
// release date, the maker's web address, the maker's pictures, and the one
// preference the user may change while the program runs, automatic scanning.
#include <QString>

#include "app/auto_scan.h"
#include "app/page.h"
#include "platform/user_interface.h"
#include "store/preferences.h"
#include "ui/page_state.h"

class QCheckBox;
class QLabel;
class QPaintEvent;
class QPushButton;

namespace corvane::ui {

inline constexpr char kBigLogoFile[] = "oemBig.bmp";
inline constexpr char kCertFile[] = "cert.bmp";
inline constexpr int kAboutCertX = 500;
inline constexpr int kAboutCertY = 10;

struct AboutPageContext {
  const store::Preferences& preferences;
  app::AutoScanSwitch& autoScanSwitch;
  SharedPageState& shared;
  UserInterface& ui;
  QString pictureFolder;  // where the maker's pictures are
};

class AboutPage final : public app::Page {
  Q_OBJECT
 public:
  explicit AboutPage(AboutPageContext context, QWidget* parent = nullptr);

  QLabel* programName() const { return programName_; }
  QLabel* version() const { return version_; }
  QLabel* notice() const { return notice_; }
  QLabel* releaseLabel() const { return release_; }
  QPushButton* webAddress() const { return webAddress_; }
  QCheckBox* autoScanBox() const { return autoScan_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void autoScanClicked();
  void openWebAddress();
  QString picture(const char* file) const;

  AboutPageContext context_;
  QLabel* programName_ = nullptr;
  QLabel* version_ = nullptr;
  QLabel* notice_ = nullptr;
  QLabel* release_ = nullptr;
  QPushButton* webAddress_ = nullptr;
  QCheckBox* autoScan_ = nullptr;
};

}  // namespace corvane::ui
