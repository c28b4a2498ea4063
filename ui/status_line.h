// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Main page's status line: the network of the current card (its name
// and whether it is public), the network card in use with the adapter
// cabled to it, the state of scanning (on, paused, busy with an operation,
// no card, no adapter, two devices claiming to be the adapter, no capture
// permission, each with what to do), and the last result of a user
// operation. It shows the facts the page hands it and reads nothing itself.
#include <QString>
#include <QWidget>

class QLabel;

namespace corvane::ui {

struct StatusFacts {
  bool cardsListed = false;     // the capture library found network cards
  bool notPermitted = false;    // no card could be opened for lack of permission
  QString permissionFix;        // what to run to be allowed to capture (link::permissionFixLine)
  bool localPresent = false;    // the current card has an adapter
  QString networkName;          // the current card's network; empty before the first scan
  bool publicNetwork = false;
  QString interfaceName;        // "eth1"
  QString interfaceDescription; // the capture library's description, may be empty
  QString adapterType;          // "HomePlug AV Device"
  QString adapterMac;           // "00:B0:52:5C:A0:01"
  QString adapterChip;          // "INT6400", "QCA7450/QCA7420"; empty when not known
  bool autoScan = false;
  QString lastResult;           // empty until a user operation ended
  QString operation;            // the device worker's running operation and its step; empty when none
  // The two addresses that both answer as the card's adapter; empty when not contested.
  QString contestedFirst;
  QString contestedSecond;
};

class StatusLine final : public QWidget {
  Q_OBJECT
 public:
  explicit StatusLine(QWidget* parent = nullptr);

  void show(const StatusFacts& facts);

  QLabel* network() const { return network_; }
  QLabel* interfaceInUse() const { return interface_; }
  QLabel* scanState() const { return scan_; }
  QLabel* lastResult() const { return result_; }

  // The texts themselves, for the labels and their tests.
  static QString networkText(const StatusFacts& facts);
  static QString interfaceText(const StatusFacts& facts);
  static QString scanText(const StatusFacts& facts);
  static QString resultText(const StatusFacts& facts);

 private:
  QLabel* network_ = nullptr;
  QLabel* interface_ = nullptr;
  QLabel* scan_ = nullptr;
  QLabel* result_ = nullptr;
};

}  // namespace corvane::ui
