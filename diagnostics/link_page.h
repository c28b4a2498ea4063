#pragma once
// The Link page: for a station of the current card's network, the bits per
// carrier of the transmit and receive tone maps plotted over the carriers'
// frequencies, the two rates, the link's counters, Refresh and Save as PNG;
// and adapter care: Restart (the chosen station, or the local adapter when
// none is chosen) and Factory Settings (the local adapter, after asking).
//
// Refresh never blocks the window: the user-interface thread only tries the
// device lock (and refuses while another operation runs); the reading runs
// on a worker thread of its own that holds the lock for its exchanges and
// hands the result back by a queued call. Restart and Factory Settings run
// on the same worker; they take the lock for each of their exchanges.
#include <QString>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "app/page.h"
#include "diagnostics/link_quality.h"
#include "discovery/discovery.h"
#include "link/device_lock.h"
#include "mme/message_layer.h"
#include "platform/user_interface.h"
#include "store/database.h"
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
  discovery::Discovery& discovery;
  store::DeviceDatabase& database;
  link::DeviceLock& lock;
  UserInterface& ui;
  QString workingFolder;  // where Save as PNG suggests the file
};

class LinkPage final : public app::Page {
  Q_OBJECT
 public:
  explicit LinkPage(LinkPageContext context, QWidget* parent = nullptr);
  ~LinkPage() override;

  void onActivated() override;

  // The stations of the current card that have tone maps (HomePlug AV, present).
  void fillStations();
  void refresh();
  // Writes the plot as a PNG file; false after a message box.
  bool savePlot(const QString& path);
  void restartAdapter();
  void restoreFactorySettings();

  QComboBox* stations() const { return stations_; }
  QPushButton* refreshButton() const { return refresh_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* restartButton() const { return restart_; }
  QPushButton* factoryButton() const { return factory_; }
  QChartView* chartView() const { return chartView_; }
  QLineSeries* transmitSeries() const { return transmit_; }
  QLineSeries* receiveSeries() const { return receive_; }
  QLabel* ratesLabel() const { return rates_; }
  QLabel* stateLabel() const { return state_; }
  QTreeWidget* counters() const { return counters_; }
  bool reading() const { return running_.load(); }
  const LinkQuality& shown() const { return shown_; }

 signals:
  // The plot of a new reading has been drawn (or the reading failed).
  void readingShown(bool ok);
  // A restart or factory reset has ended; ok when the adapter answered again.
  void careShown(bool ok);

 private:
  void showReading(const LinkQualityRead& read);
  void showCounters(const LinkQuality& quality);
  void askSavePlot();
  void joinWorker();
  // False after the refusal when the worker is busy or the device lock is held.
  bool mayStartWorker();
  void setWorking(bool working);
  using CareFn = std::function<upgrade::CareResult(const upgrade::UpgradeServices&, const upgrade::LocalTarget&)>;
  // Runs `care` on the worker for the current card's AV adapter, `doing` shown
  // meanwhile, and shows its outcome under the name `what`.
  void runCare(const QString& what, const QString& doing, CareFn care);
  void showCare(const QString& what, const upgrade::CareResult& result);

  LinkPageContext context_;
  QComboBox* stations_ = nullptr;
  QPushButton* refresh_ = nullptr;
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

  std::thread worker_;
  std::atomic<bool> running_{false};  // a reading is under way on worker_
};

using LinkPageFactory = std::function<app::Page*(QWidget* parent)>;
LinkPageFactory linkPageFactory(LinkPageContext context);

}  // namespace corvane::diagnostics
