/*
 * Plots the bits per carrier of the link to a chosen station in both directions, shows its rates
 * and counters, and can restart an adapter or reset the local one. The station box is filled from
 * a scan snapshot, and the MAC text stored with its current entry decides which station is read or
 * restarted. Readings and adapter care each run as one worker operation, and their results are
 * posted back to the user-interface thread, where showReading or showCare updates the widgets.
 * running_ stays set from the start of an operation until its result arrives and keeps a second
 * one from starting.
 */
#include "diagnostics/link_page.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QCoreApplication>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <mutex>

#include "discovery/local_device.h"
#include "link/device_lock.h"
#include "ui/translation.h"
#include "upgrade/discovery_local_device.h"

namespace corvane::diagnostics {

namespace {

// Top of the vertical axis: 2 to the power of 12 is 4096, so a carrier with 4096-QAM carries 12
// bits.
constexpr double kHighestBits = 12;  // 4096-QAM
// The axis range is fixed, so a carrier above this frequency would lie outside the plot.
constexpr double kTopOfBandMHz = 30;

// tr() itself puts slotCount in for %n and picks the plural form by it. A rate of 84, an average
// of 6.5 and 2 slots read "84.0 Mbit/s, 6.50 bits per carrier on average" and then the 2 slots.
QString rateText(const DirectionQuality& d) {
  return LinkPage::tr("%1 Mbit/s, %2 bits per carrier on average, %n tone-map slot(s)", nullptr, d.slotCount)
      .arg(d.rateMbps, 0, 'f', 1)
      .arg(d.averageBits, 0, 'f', 2);
}

// A carrier's index gives its frequency. Carriers with 0 bits stay in as points on the bottom
// line, so unused parts of the band show as dips; an empty map gives no points and clears the
// curve.
QList<QPointF> pointsOf(const DirectionQuality& d) {
  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(d.bitsPerCarrier.size()));
  for (std::size_t i = 0; i < d.bitsPerCarrier.size(); ++i)
    points.append(QPointF(mme::carrierFrequencyMHz(i), d.bitsPerCarrier[i]));
  return points;
}

// Runs `f` with the page on the user-interface thread unless it is gone by then.
template <typename F>
void onPage(const QPointer<LinkPage>& page, F f) {
  // The page is tested inside the posted call, on the thread that destroys it, so it cannot go
  // between the test and `f`. The application object is the target because it is still there when
  // the page is not.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [page, f = std::move(f)] { if (page) f(*page); }, Qt::QueuedConnection);
}

// The axis has no parent here; the chart takes ownership when it is added.
QValueAxis* makeAxis(const QString& title, double top) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  axis->setRange(0, top);
  axis->setLabelFormat(QStringLiteral("%.0f"));
  return axis;
}

}  // namespace

LinkPage::LinkPage(LinkPageContext context, QWidget* parent) : app::Page(parent), context_(std::move(context)) {
  stations_ = new QComboBox(this);
  stations_->setMinimumContentsLength(32);
  stations_->setObjectName(QStringLiteral("stations"));
  stations_->setAccessibleName(tr("Station"));
  refresh_ = new QPushButton(tr("&Refresh"), this);
  refresh_->setToolTip(tr("Read the tone maps and counters of the chosen station"));
  cancel_ = new QPushButton(tr("&Cancel"), this);
  cancel_->setToolTip(tr("Stop reading the tone maps"));
  cancel_->setEnabled(false);
  save_ = new QPushButton(tr("&Save as PNG..."), this);
  save_->setToolTip(tr("Save the plot as a PNG image"));
  // There is nothing to save until showReading has drawn a first plot; askSavePlot also takes the
  // station's name from that reading.
  save_->setEnabled(false);
  restart_ = new QPushButton(tr("Res&tart"), this);
  restart_->setToolTip(tr("Restart the chosen station, or the local adapter when no station is chosen; "
                          "its settings are kept"));
  restart_->setAccessibleName(tr("Restart the adapter"));
  factory_ = new QPushButton(tr("&Factory Settings..."), this);
  factory_->setToolTip(tr("Return the local adapter to its factory settings and the public network"));
  factory_->setAccessibleName(tr("Factory settings of the local adapter"));
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(tr("Station:"), this));
  top->addWidget(stations_, 1);
  top->addWidget(refresh_);
  top->addWidget(cancel_);
  top->addWidget(save_);
  top->addWidget(restart_);
  top->addWidget(factory_);

  // The series start without a parent and pass to the chart with addSeries; the chart in turn
  // passes to the view.
  transmit_ = new QLineSeries;
  transmit_->setName(tr("Transmit"));
  receive_ = new QLineSeries;
  receive_->setName(tr("Receive"));
  chart_ = new QChart;
  chart_->addSeries(transmit_);
  chart_->addSeries(receive_);
  QValueAxis* frequency = makeAxis(tr("Frequency (MHz)"), kTopOfBandMHz);
  QValueAxis* bits = makeAxis(tr("Bits per carrier"), kHighestBits);
  // Seven ticks include both ends and make six steps: 12 / 6 = 2 bits and 30 / 6 = 5 MHz. Both are
  // whole numbers, so the "%.0f" labels show them without rounding.
  bits->setTickCount(7);
  frequency->setTickCount(7);
  chart_->addAxis(frequency, Qt::AlignBottom);
  chart_->addAxis(bits, Qt::AlignLeft);
  // A series can be attached only to axes already added to its chart, hence this order. Attaching
  // both series to the same pair draws the two directions to one scale.
  for (QLineSeries* series : {transmit_, receive_}) {
    series->attachAxis(frequency);
    series->attachAxis(bits);
  }
  chart_->setTitle(tr("Tone maps"));
  chartView_ = new QChartView(chart_, this);
  chartView_->setRenderHint(QPainter::Antialiasing);
  chartView_->setMinimumSize(560, 280);
  chartView_->setObjectName(QStringLiteral("plot"));
  chartView_->setAccessibleName(tr("Bits per carrier"));
  chartView_->viewport()->setAccessibleName(chartView_->accessibleName());

  rates_ = new QLabel(this);
  rates_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  rates_->setAccessibleName(tr("Rates"));
  state_ = new QLabel(tr("Choose a station and press Refresh."), this);
  counters_ = new QTreeWidget(this);
  counters_->setObjectName(QStringLiteral("counters"));
  counters_->setAccessibleName(tr("Counters"));
  counters_->setColumnCount(3);
  counters_->setHeaderLabels({tr("Counter"), tr("Transmit"), tr("Receive")});
  counters_->setRootIsDecorated(false);
  counters_->setMaximumHeight(140);
  counters_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(chartView_, 1);
  layout->addWidget(rates_);
  layout->addWidget(counters_);
  layout->addWidget(state_);

  connect(refresh_, &QPushButton::clicked, this, &LinkPage::refresh);
  connect(cancel_, &QPushButton::clicked, this, &LinkPage::cancelReading);
  connect(save_, &QPushButton::clicked, this, &LinkPage::askSavePlot);
  connect(restart_, &QPushButton::clicked, this, &LinkPage::restartAdapter);
  connect(factory_, &QPushButton::clicked, this, &LinkPage::restoreFactorySettings);
}

// The operations use only the context's parts, never the page: a reading
// under way is asked to stop and its result is dropped.
LinkPage::~LinkPage() {
  if (operation_) operation_->requestCancel();
}

void LinkPage::onActivated() { fillStations(); }

// Rebuilds the box from the snapshot and keeps the chosen station by its MAC, since its position
// may have changed. Without a snapshot the box stays as it is. The shared pointer keeps the
// snapshot alive while its records are read.
void LinkPage::fillStations() {
  const std::shared_ptr<const discovery::ScanSnapshot> snapshot =
      context_.snapshot ? context_.snapshot() : nullptr;
  if (!snapshot) return;
  const QString chosen = stations_->currentData().toString();
  stations_->clear();
  for (const discovery::RemoteDevice& slot : snapshot->currentNetwork().remotes) {
    // Leaves out empty slots, slots without an address yet and devices that are not HomePlug AV.
    if (!slot.present || slot.mac == kZeroMac || slot.remoteType != discovery::kRemoteAv) continue;
    const QString mac = QString::fromStdString(formatMac(slot.mac));
    QString name = mac;
    const store::DeviceDatabase& records = snapshot->records;
    const int index = records.findRecordByMac(slot.mac);  // 1-based; 0: none
    // Turns the 1-based index into the 0-based one record() takes: index 3 reads record(2). With
    // index 0 the MAC alone is the label. Both texts go into one arg() call, so a "%2" within a
    // record's name is not taken for a placeholder.
    if (index >= 1 && index <= records.recordCount())
      name = tr("%1 (%2)").arg(
          QString::fromStdString(std::string(discovery::fixedText(records.record(index - 1).recordName))), mac);
    // The MAC travels as the item's data because the label may carry a name; other methods parse
    // the data and never the label.
    stations_->addItem(name, mac);
  }
  // A station that is no longer listed gives -1, and the box stays on its first entry.
  const int again = stations_->findData(chosen);
  if (again >= 0) stations_->setCurrentIndex(again);
  if (stations_->count() == 0) state_->setText(tr("No HomePlug AV station is listed on this card yet."));
}

// The box is refilled first, so that a station found by a recent scan can be chosen. A station
// still not listed ends the call without a message.
void LinkPage::showStation(const Mac& station) {
  fillStations();
  const int index = stations_->findData(QString::fromStdString(formatMac(station)));
  if (index < 0) return;
  stations_->setCurrentIndex(index);
  // Read at once unless another operation runs: then Refresh reads it, without a refusal. What
  // the worker has queued before (the Main page's save as its tab is left) runs first.
  if (running_ || context_.worker.operationRunning()) {
    state_->setText(tr("Press Refresh to read the tone maps of %1.").arg(stations_->currentData().toString()));
    return;
  }
  // Goes past mayStartWorker, whose attempt at the lock could bring up the busy message; the
  // worker waits for the lock itself.
  startReading(station);
}

void LinkPage::refresh() {
  const std::optional<Mac> station = parseMac(stations_->currentData().toString().toStdString());
  if (running_) return;  // Refresh is disabled while reading; a queued click changes nothing
  if (!station) {
    context_.ui.messageBox(tr("Choose a station first. Stations appear here once a scan has listed them.")
                               .toStdString(),
                           "Information", MessageIcon::Information);
    return;
  }
  // Checked after the station, so with no station chosen the user is told that first, even if the
  // device is busy.
  if (!mayStartWorker()) return;
  startReading(*station);
}

// The operation captures the layer, the lock and discovery by reference and never the page, so
// those three must outlive it. The result travels in `read`, which both lambdas share.
void LinkPage::startReading(const Mac& station) {
  const QString mac = QString::fromStdString(formatMac(station));
  mme::MessageLayer& layer = context_.layer;
  link::DeviceLock& lock = context_.lock;
  auto read = std::make_shared<LinkQualityRead>();
  const QPointer<LinkPage> self(this);
  operation_ = context_.worker.startOperation(
      tr("Reading the tone maps of %1").arg(mac).toStdString(),
      [&layer, &lock, &discovery = context_.discovery, station, read](app::OperationControl& control) {
        // Held for the whole reading, so others who try the lock meanwhile find it taken. The
        // reading polls the cancel request through the callback.
        std::lock_guard hold(lock);
        // Discovery's state is the worker's: the card is read here.
        *read = readLinkQuality(layer, discovery.currentCard(), station,
                                [&control] { return control.cancelRequested(); });
      },
      [self, read] { onPage(self, [read](LinkPage& page) { page.showReading(*read); }); });
  if (!operation_) {
    refuseBusy();
    return;
  }
  // The result is only queued, so it cannot reach showReading before this call, however fast the
  // worker is.
  setWorking(true, true);
  state_->setText(tr("Reading the tone maps of %1...").arg(mac));
}

// Only asks the worker to stop. running_ stays set until showReading receives the result, and the
// disabled button makes a second click do nothing.
void LinkPage::cancelReading() {
  if (!running_ || !operation_ || !cancel_->isEnabled()) return;
  operation_->requestCancel();
  cancel_->setEnabled(false);
  state_->setText(tr("Cancelling the reading..."));
}

void LinkPage::refuseBusy() { context_.ui.messageBox(link::kDeviceBusyText, "Attention!", MessageIcon::Warning); }

// Says whether an operation may start and tells the user when the device is busy; while this
// page's own operation runs it returns false silently. The lock is released again on return, so
// success is no reservation: someone may take it before the worker does, and the worker then
// waits.
bool LinkPage::mayStartWorker() {
  if (running_) return false;
  if (context_.worker.operationRunning()) {
    refuseBusy();
    return false;
  }
  // Only tried here: whoever holds the lock may be waiting for this thread.
  std::unique_lock<link::DeviceLock> hold(context_.lock, std::try_to_lock);
  if (!hold.owns_lock()) {
    refuseBusy();
    return false;
  }
  return true;
}

// With `working` false, Cancel is disabled whatever `cancellable` says. The save button is left
// alone, so the plot already shown can be saved during a new reading.
void LinkPage::setWorking(bool working, bool cancellable) {
  running_ = working;
  for (QPushButton* button : {refresh_, restart_, factory_}) button->setEnabled(!working);
  cancel_->setEnabled(working && cancellable);
}

// Without a chosen station the restart goes to kAvLocalAddress, the local adapter. Unlike the
// factory reset it asks no question first.
void LinkPage::restartAdapter() {
  const std::optional<Mac> station = parseMac(stations_->currentData().toString().toStdString());
  const Mac device = station ? *station : mme::kAvLocalAddress;
  const QString whom = station ? QString::fromStdString(formatMac(*station)) : tr("the local adapter");
  runCare(tr("Restart"), tr("Restarting %1...").arg(whom),
          [device](const upgrade::UpgradeServices& services, const upgrade::LocalTarget& local) {
            return upgrade::restartAdapter(services, local, device);
          });
}

void LinkPage::restoreFactorySettings() {
  // Spares the user a question that could lead nowhere. runCare checks again after the answer,
  // because things may have changed while the box was open.
  if (running_) return;
  const MessageAnswer answer = context_.ui.messageBox(
      tr("The local adapter leaves your private network and returns to the public factory network "
         "\"HomePlugAV\". Adapters that stay on your private network no longer reach it.\n\n"
         "Restore the factory settings?")
          .toStdString(),
      "Attention!", MessageIcon::Warning, MessageButtons::YesNo);
  if (answer != MessageAnswer::Yes) return;
  runCare(tr("Factory settings"), tr("Restoring the factory settings of the local adapter..."),
          [](const upgrade::UpgradeServices& services, const upgrade::LocalTarget& local) {
            return upgrade::restoreFactoryDefaults(services, local);
          });
}

// Common path of the restart and the factory reset: `care` is the step that differs. It runs on
// the worker with its own copy of the services and a target taken there, and its result comes back
// through `done`.
void LinkPage::runCare(const QString& what, const QString& doing, CareFn care) {
  if (!mayStartWorker()) return;
  // Discovery's state is the worker's: the local adapter is looked at there.
  struct Care {
    bool av = false;
    upgrade::CareResult result;
  };
  auto done = std::make_shared<Care>();
  const QPointer<LinkPage> self(this);
  discovery::Discovery& discovery = context_.discovery;
  operation_ = context_.worker.startOperation(
      doing.toStdString(),
      [services = upgrade::UpgradeServices(context_.layer, context_.lock, context_.ui,
                                           context_.workingFolder.toStdString()),
       care = std::move(care), &discovery, done](app::OperationControl&) {
        upgrade::LocalTarget local;
        {
          // The lock covers only the look at discovery and is released at the end of this block,
          // before `care` runs, which is given the same lock with the services.
          std::lock_guard hold(services.deviceLock);
          const upgrade::DiscoveryLocalDevice device(discovery);
          done->av = device.currentFamily() == upgrade::LocalFamily::Av;
          local = upgrade::snapshotTarget(device);
        }
        // For another adapter family `care` is skipped and the result keeps its defaults, so the
        // completion has to look at `av` before it uses the result.
        if (done->av) done->result = care(services, local);
      },
      [self, what, done] {
        onPage(self, [what, done](LinkPage& page) {
          if (done->av) {
            page.showCare(what, done->result);
            return;
          }
          // The buttons are freed before the message box opens, and careShown follows once it is
          // closed.
          page.setWorking(false);
          page.state_->setText(tr("No HomePlug AV adapter is connected to this card."));
          page.context_.ui.messageBox(tr("No HomePlug AV adapter is connected to this card.").toStdString(),
                                      "Information", MessageIcon::Information);
          emit page.careShown(false);
        });
      });
  if (!operation_) {
    refuseBusy();
    return;
  }
  setWorking(true);
  state_->setText(doing);
}

// The signal goes out last, when the buttons and the state text already show the outcome.
void LinkPage::showCare(const QString& what, const upgrade::CareResult& result) {
  setWorking(false);
  const bool ok = result.outcome == upgrade::CareOutcome::Done;
  if (ok)
    state_->setText(
        tr("%1: done, the adapter answered again (firmware %2).").arg(what, QString::fromStdString(result.firmware)));
  else
    state_->setText(ui::translatedMessage(upgrade::careProblemText(result.outcome, what.toStdString())));
  emit careShown(ok);
}

// `stopped` is tested before `ok`, so a cancelled reading is not reported as an error. In both
// failing cases shown_ and the plot keep the previous reading, which can still be saved.
void LinkPage::showReading(const LinkQualityRead& read) {
  setWorking(false);
  if (read.stopped) {
    state_->setText(tr("Reading cancelled."));
    emit readingShown(false);
    return;
  }
  if (!read.ok) {
    state_->setText(QString::fromStdString(read.error));
    emit readingShown(false);
    return;
  }
  // Kept as a member because askSavePlot names the file after its station later on.
  shown_ = read.quality;
  transmit_->replace(pointsOf(shown_.transmit));
  receive_->replace(pointsOf(shown_.receive));
  chart_->setTitle(tr("Tone maps of the link to %1").arg(QString::fromStdString(formatMac(shown_.station))));
  // Both texts go in with one arg() call, which replaces the markers in a single pass and does not
  // search the inserted text for more.
  rates_->setText(tr("Transmit: %1\nReceive: %2").arg(rateText(shown_.transmit), rateText(shown_.receive)));
  showCounters(shown_);
  save_->setEnabled(true);
  state_->setText(tr("Read in %n exchange(s) with the local adapter.", nullptr, shown_.roundTrips));
  chartView_->repaint();
  emit readingShown(true);
}

// Clears first, so counters of an earlier station never stay beside a new plot. Missing counters
// do not fail the reading; one row says so instead.
void LinkPage::showCounters(const LinkQuality& quality) {
  counters_->clear();
  if (!quality.countersRead) {
    counters_->addTopLevelItem(new QTreeWidgetItem({tr("The adapter gave no counters"), QString(), QString()}));
    return;
  }
  const mme::LinkCounters& c = quality.counters;
  auto row = [this](const QString& name, const QString& tx, const QString& rx) {
    counters_->addTopLevelItem(new QTreeWidgetItem({name, tx, rx}));
  };
  auto n = [](std::uint64_t v) { return QString::number(v); };
  row(tr("Frames acknowledged"), n(c.txAcknowledged), n(c.rxAcknowledged));
  // Only the transmit side has a collision count, so the receive cell shows a dash.
  row(tr("Frames collided"), n(c.txCollided), tr("-"));
  row(tr("Frames failed"), n(c.txFailed), n(c.rxFailed));
  row(tr("Blocks passed"), n(c.txBlocksPassed), n(c.rxBlocksPassed));
  row(tr("Blocks failed"), n(c.txBlocksFailed), n(c.rxBlocksFailed));
}

// The colons are taken out of the MAC for the file name: 00:11:22:33:44:55 suggests
// "link-001122334455.png". With an empty working folder the bare name is offered, since a leading
// "/" would point to the root directory.
void LinkPage::askSavePlot() {
  std::string name = formatMac(shown_.station);
  std::erase(name, ':');
  const auto path = context_.ui.saveFileDialog({"PNG Images", "*.png", "png"},
                                               (context_.workingFolder.toStdString().empty()
                                                    ? std::string()
                                                    : context_.workingFolder.toStdString() + "/") +
                                                   "link-" + name + ".png");
  if (path) savePlot(QString::fromStdString(*path));
}

// Saves the view as it is drawn in the window, so the image's size follows the size of the page. A
// failure is told to the user here; the return value is for the caller.
bool LinkPage::savePlot(const QString& path) {
  if (chartView_->grab().save(path, "PNG")) return true;
  context_.ui.messageBox(
      tr("The plot could not be saved as %1. Check that the folder exists and that you may write there.")
          .arg(path)
          .toStdString(),
      "Error", MessageIcon::Error);
  return false;
}

// Each call makes a new page from the stored copy of the context.
LinkPageFactory linkPageFactory(LinkPageContext context) {
  return [context](QWidget* parent) { return new LinkPage(context, parent); };
}

}  // namespace corvane::diagnostics
