// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/about_page.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QDate>
#include <QLocale>
#include <algorithm>

#include "platform/version.h"

#include "ui/bitmap.h"

namespace corvane::ui {

namespace {

constexpr int kTextIndent = 24;      // the texts' left edge, in pixels
constexpr int kPictureGap = 16;      // between the pictures and the first text

// The bottom edge of a picture drawn at y, or y when the file is missing.
int pictureBottom(const QString& path, int y) {
  const QImage image = loadBitmap(path);
  return y + (image.isNull() ? 0 : image.height());
}

}  // namespace

// The two pictures are not widgets: paintEvent draws them straight onto the page, so the layout
// built here has to leave room for them through its top margin.
AboutPage::AboutPage(AboutPageContext context, QWidget* parent)
    : Page(parent), context_(std::move(context)) {
  // Bound to the member, because the context parameter has already been moved from by this point.
  const store::Preferences& p = context_.preferences;
  programName_ = new QLabel(QString::fromUtf8(p.programTitle), this);
  QFont bold = programName_->font();
  bold.setBold(true);
  programName_->setFont(bold);
  version_ = new QLabel(QString::fromLatin1(kProgramVersion), this);
  notice_ = new QLabel(QString::fromUtf8(p.noticeText), this);
  notice_->setWordWrap(true);
  // The release date constant must be in ISO form, year-month-day; a date that doesn't parse
  // leaves the text after "Released:" empty.
  release_ = new QLabel(tr("Released: %1").arg(QLocale().toString(QDate::fromString(kReleaseDate, Qt::ISODate),
                                                                       QLocale::LongFormat)),
                        this);
  webAddress_ = new QPushButton(QString::fromUtf8(p.makerWebAddress), this);
  webAddress_->setFlat(true);
  webAddress_->setCursor(Qt::PointingHandCursor);
  webAddress_->setToolTip(tr("Open the maker's web site in your browser"));
  auto* webCaption = new QLabel(tr("&Web site:"), this);
  // The buddy makes the caption's Alt+W shortcut act on the button, which has no mnemonic of its
  // own.
  webCaption->setBuddy(webAddress_);
  webAddress_->setStyleSheet("QPushButton { color: palette(link); text-decoration: underline;"
                             " text-align: left; border: none; padding: 2px 0px; }");
  autoScan_ = new QCheckBox(tr("&AutoScan"), this);
  autoScan_->setToolTip(tr("Look for devices every few seconds while the Main page is shown (for this run only)"));
  autoScan_->setChecked(context_.shared.autoScan != 0);

  auto* versionRow = new QHBoxLayout;
  versionRow->addWidget(programName_);
  versionRow->addSpacing(kTextIndent);
  versionRow->addWidget(new QLabel(tr("Version:"), this));
  versionRow->addWidget(version_);
  versionRow->addStretch();

  auto* group = new QGroupBox(tr("Preferences"), this);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(autoScan_);

  // The lower of the two bottom edges decides where the text starts. With a 72-pixel logo at y 10
  // and a 72-pixel seal at y 20, the edges are 82 and 92, so the top margin becomes 92 + 16 = 108.
  // This is measured once, at construction.
  const int picturesEnd = std::max(pictureBottom(picture(kBigLogoFile), p.bigLogoY),
                                   pictureBottom(picture(kCertFile), kAboutCertY));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kTextIndent, picturesEnd + kPictureGap, kTextIndent, kTextIndent);
  layout->addLayout(versionRow);
  layout->addWidget(notice_);
  layout->addSpacing(8);
  layout->addWidget(release_);
  auto* webRow = new QHBoxLayout;
  webRow->addWidget(webCaption);
  webRow->addWidget(webAddress_);
  webRow->addStretch();
  layout->addLayout(webRow);
  layout->addSpacing(8);
  layout->addWidget(group);
  layout->addStretch(1);

  // Connected to clicked, not toggled: setChecked doesn't emit clicked, so the slot can set the
  // box without calling itself again.
  connect(autoScan_, &QCheckBox::clicked, this, &AboutPage::autoScanClicked);
  connect(webAddress_, &QPushButton::clicked, this, &AboutPage::openWebAddress);
}

QString AboutPage::picture(const char* file) const { return context_.pictureFolder + '/' + file; }

// The shared setting is what gets flipped, and the box then follows it. If the setting was 1 while
// the box stood unticked, a click ticks the box, the setting becomes 0 and the box is unticked
// again.
void AboutPage::autoScanClicked() {
  auto& autoScan = context_.shared.autoScan;
  autoScan = autoScan ? 0 : 1;
  context_.autoScanSwitch.setAutoScan(autoScan != 0);
  autoScan_->setChecked(autoScan != 0);
  // Called last, so the listener finds the shared value, the switch and the box already updated;
  // it may be unset.
  if (context_.shared.autoScanChanged) context_.shared.autoScanChanged();
}

void AboutPage::openWebAddress() {
  // A failure to open it is not reported.
  context_.ui.openUrl(context_.preferences.makerWebAddress);
}

void AboutPage::paintEvent(QPaintEvent* event) {
  // The base class paints first, so that the pictures land on top of whatever it draws.
  Page::paintEvent(event);
  QPainter painter(this);
  // These y positions must stay the ones the constructor measured with, or the pictures run into
  // the text.
  drawBitmap(picture(kBigLogoFile), painter, context_.preferences.bigLogoX, context_.preferences.bigLogoY);
  drawBitmap(picture(kCertFile), painter, kAboutCertX, kAboutCertY);
}

}  // namespace corvane::ui
