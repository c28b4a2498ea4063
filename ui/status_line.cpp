// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/status_line.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>

#include "discovery/network_identification.h"

namespace corvane::ui {

StatusLine::StatusLine(QWidget* parent) : QWidget(parent) {
  network_ = new QLabel(this);
  interface_ = new QLabel(this);
  scan_ = new QLabel(this);
  result_ = new QLabel(this);
  // Advice texts can be long; they wrap instead of widening the window.
  for (QLabel* label : {interface_, scan_, result_}) {
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  network_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setVerticalSpacing(2);
  // The rule spans both columns, network and scan state share row 1, and the interface and result
  // lines each take a full row. Column 1 gets the spare width, which leaves the wrapping scan text
  // the most room.
  layout->addWidget(rule, 0, 0, 1, 2);
  layout->addWidget(network_, 1, 0);
  layout->addWidget(scan_, 1, 1);
  layout->addWidget(interface_, 2, 0, 1, 2);
  layout->addWidget(result_, 3, 0, 1, 2);
  layout->setColumnStretch(1, 1);
  setAccessibleName(tr("Status"));
}

void StatusLine::show(const StatusFacts& facts) {
  network_->setText(networkText(facts));
  interface_->setText(interfaceText(facts));
  scan_->setText(scanText(facts));
  result_->setText(resultText(facts));
  // A hidden label takes no space in the grid, so the line has no empty row until there is a
  // result.
  result_->setVisible(!facts.lastResult.isEmpty());
}

// The first matching case wins, so the order matters: without an adapter a network name left in
// the facts is ignored, and a public network is named before the unknown private name is
// considered.
QString StatusLine::networkText(const StatusFacts& facts) {
  if (!facts.localPresent) return tr("Network: none");
  if (facts.networkName.isEmpty()) return tr("Network: not yet known");
  if (facts.publicNetwork) return tr("Network: %1 (public)").arg(facts.networkName);
  // A private network whose key no record holds: set with another program.
  if (facts.networkName == QLatin1String(discovery::kUnknownNetworkName))
    return tr("Network: private, name not known to this computer");
  return tr("Network: %1 (private)").arg(facts.networkName);
}

QString StatusLine::interfaceText(const StatusFacts& facts) {
  if (facts.interfaceName.isEmpty()) return tr("Interface: none");
  // The description is added only when it tells more than the name: "eth1" with "Ethernet" gives
  // "eth1 (Ethernet)", while an empty description or a second "eth1" gives just "eth1".
  const QString card = facts.interfaceDescription.isEmpty() || facts.interfaceDescription == facts.interfaceName
                           ? facts.interfaceName
                           : tr("%1 (%2)").arg(facts.interfaceName, facts.interfaceDescription);
  if (!facts.localPresent) return tr("Interface: %1, no adapter").arg(card);
  if (!facts.adapterChip.isEmpty())
    return tr("Interface: %1, adapter %2 %3, chip %4").arg(card, facts.adapterType, facts.adapterMac, facts.adapterChip);
  // One arg call with several values fills all places in a single pass, so a '%' followed by a
  // digit inside a card name or description is not taken for a place marker. Chained calls would
  // not give that.
  return tr("Interface: %1, adapter %2 %3").arg(card, facts.adapterType, facts.adapterMac);
}

QString StatusLine::scanText(const StatusFacts& facts) {
  if (!facts.cardsListed) return tr("No network card found: connect a network card and restart the program.");
  if (facts.notPermitted)
    return tr("No permission to capture: %1").arg(facts.permissionFix);
  if (!facts.operation.isEmpty()) return facts.operation;
  if (!facts.localPresent && !facts.contestedFirst.isEmpty())
    return tr("Two devices answer as the adapter of this card, %1 and %2: unplug the one that does not belong "
              "here, then press Scan (F5).")
        .arg(facts.contestedFirst, facts.contestedSecond);
  if (!facts.localPresent)
    return tr("No adapter found: plug in a powerline adapter, cable it to this computer, then press Scan (F5).");
  if (!facts.autoScan) return tr("Scanning paused: press Scan (F5) to look again.");
  return tr("Scanning automatically");
}

QString StatusLine::resultText(const StatusFacts& facts) {
  // Empty exactly when show hides the label, so the prefix never stands alone.
  return facts.lastResult.isEmpty() ? QString() : tr("Last result: %1").arg(facts.lastResult);
}

}  // namespace corvane::ui
