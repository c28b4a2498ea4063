#pragma once
// The Link page: for a station of the current card's network, the bits per
// carrier of the transmit and receive tone maps plotted over the carriers'
// frequencies, the two rates, the link's counters, Refresh and Save as PNG;
// and adapter care: Restart (the chosen station, or the local adapter when
// none is chosen) and Factory Settings (the local adapter, after asking).
//
// The station list is drawn from the latest snapshot the device worker
// published (the Main page's), never from the tables themselves.
//
// Refresh never blocks the window: the user-interface thread only tries the
// device lock (and refuses while another operation runs or holds it); the
// reading is an operation on the device worker that holds the lock for its
// exchanges and hands the result back by a queued call. Cancel stops it at
// its next exchange. Restart and Factory Settings are operations there too;
// they take the lock for each of their exchanges and run to their end.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/device_worker.h"
#include "app/page.h"
#include "diagnostics/link_quality.h"
#include "discovery/discovery.h"
#include "discovery/scan_snapshot.h"
#include "link/device_lock.h"
#include "mme/message_layer.h"
#include "platform/user_interface.h"
#include "upgrade/adapter_care.h"

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineSeries;
class QPushButton;
class QTreeWidget;

namespace corvane::diagnostics {

struct LinkPageContext {
  mme::MessageLayer& layer;
  discovery::Discovery& discovery;  // the worker's: read only in the page's operations
  // The latest snapshot of the tables and records (may be null: nothing known yet).
  std::function<std::shared_ptr<const discovery::ScanSnapshot>()> snapshot;
  link::DeviceLock& lock;
  UserInterface& ui;
  QString workingFolder;  // where Save as PNG suggests the file
  app::DeviceWorker& worker;
};

class LinkPage final : public app::Page {
  Q_OBJECT
 public:
  explicit LinkPage(LinkPageContext context, QWidget* parent = nullptr);
  ~LinkPage() override;

  void onActivated() override;

  // The stations of the current card that have tone maps (HomePlug AV, present).
  void fillStations();
  // Lists the stations anew, chooses `station` and reads its tone maps
  // (unless another operation runs; then Refresh does).
  void showStation(const Mac& station);
  void refresh();
  // Writes the plot as a PNG file; false after a message box.
  bool savePlot(const QString& path);
  void restartAdapter();
  void restoreFactorySettings();
  // Stops the reading under way; the page shows that it was cancelled.
  void cancelReading();

  QComboBox* stations() const { return stations_; }
  QPushButton* refreshButton() const { return refresh_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* restartButton() const { return restart_; }
  QPushButton* factoryButton() const { return factory_; }
  QChartView* chartView() const { return chartView_; }
  QLineSeries* transmitSeries() const { return transmit_; }
  QLineSeries* receiveSeries() const { return receive_; }
  QLabel* ratesLabel() const { return rates_; }
  QLabel* stateLabel() const { return state_; }
  QTreeWidget* counters() const { return counters_; }
  // A reading, restart or factory reset of this page runs.
  bool reading() const { return running_; }
  const LinkQuality& shown() const { return shown_; }

 signals:
  // The plot of a new reading has been drawn (or the reading failed).
  void readingShown(bool ok);
  // A restart or factory reset has ended; ok when the adapter answered again.
  void careShown(bool ok);

 private:
  // Starts the reading on the worker (refused only when another operation runs).
  void startReading(const Mac& station);
  void showReading(const LinkQualityRead& read);
  void showCounters(const LinkQuality& quality);
  void askSavePlot();
  // False after the refusal when an operation runs or the device lock is held.
  bool mayStartWorker();
  void refuseBusy();
  void setWorking(bool working, bool cancellable = false);
  using CareFn = std::function<upgrade::CareResult(const upgrade::UpgradeServices&, const upgrade::LocalTarget&)>;
  // Runs `care` on the worker for the current card's AV adapter, `doing` shown
  // meanwhile, and shows its outcome under the name `what`.
  void runCare(const QString& what, const QString& doing, CareFn care);
  void showCare(const QString& what, const upgrade::CareResult& result);

  LinkPageContext context_;
  QComboBox* stations_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* restart_ = nullptr;
  QPushButton* factory_ = nullptr;
  QLabel* rates_ = nullptr;
  QLabel* state_ = nullptr;
  QTreeWidget* counters_ = nullptr;
  QChart* chart_ = nullptr;
  QChartView* chartView_ = nullptr;
  QLineSeries* transmit_ = nullptr;
  QLineSeries* receive_ = nullptr;
  LinkQuality shown_;

  std::shared_ptr<app::OperationControl> operation_;  // the page's last operation
  bool running_ = false;                               // it has not been shown yet
};

using LinkPageFactory = std::function<app::Page*(QWidget* parent)>;
LinkPageFactory linkPageFactory(LinkPageContext context);

}  // namespace corvane::diagnostics
