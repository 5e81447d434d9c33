// TFMain, device section: one row per server device, its check box stored at once as
// "device_" + id.
#include "app/main/Main.h"

#include "app/bottombar/AppBottomPanel.h"
#include "app/config/AppConfig.h"
#include "app/serverlink/ServerLink.h"
#include "app/viewer/LinkController.h"
#include "app/viewercore/WindowLinkTexts.h"
#include "settings/APIRegistry.h"
#include "settings/ProgramSettings.h"
#include "settings/SettingsNames.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Rows go into blocks of this many: Qt's repaint walks a widget's siblings, so thousands of
// sibling rows would make every repaint of the list slow.
constexpr int kRowsPerBlock = 50;

} // namespace

void TFMain::btnRefreshClick() {
  ServerLink *link = FAppConfig->server();
  if (!link || m_devicesLoading)
    return; // the list on its way stands for this one
  m_devicesLoading = true;
  L_Devices->setText(u"Devices (loading...)"_s);
  TI_aplicacio->setCursor(Qt::WaitCursor);
  FAppBottomPanel->btnRefresh_A->setEnabled(false);
  link->listDevices();
}

void TFMain::devicesListed(const DeviceListing &listing) {
  m_devicesLoading = false;
  m_devicesEmpty = listing.devices.empty();
  m_devicesRefused = listing.refused;
  m_devicesFailed = listing.error;
  refreshDevicesHeading();
  TI_aplicacio->unsetCursor();
  FAppBottomPanel->btnRefresh_A->setEnabled(true);

  // The rows are built in a new list that is not on screen yet and replaces the old one with all
  // its rows at once: thousands of rows then show and lay out in one pass.
  auto *rows = new QWidget;
  rows->setObjectName(u"SB_Devices_content"_s);
  auto *stack = new QVBoxLayout(rows);
  stack->setContentsMargins(5, 2, 5, 0);
  stack->setSpacing(2);

  std::optional<QString> error = listing.error;
  {
    const ProgramSettings &stored = settings();
    QVBoxLayout *block = nullptr;
    int inBlock = kRowsPerBlock;
    for (const DeviceEntry &device : listing.devices) {
      if (inBlock == kRowsPerBlock) {
        auto *blockWidget = new QWidget(rows);
        block = new QVBoxLayout(blockWidget);
        block->setContentsMargins(0, 0, 0, 0);
        block->setSpacing(2);
        stack->addWidget(blockWidget);
        inBlock = 0;
      }
      ++inBlock;
      const bool selected = stored.deviceSelected(device.id).value_or(false); // never stored: unchecked
      QFrame *row = CrearFilaDispositiu(device.id, device.name, device.enabled, selected, 25);
      if (!device.unreadable.isEmpty()) {
        // Shown with what could be read, so that it can still be chosen; the reason on the row.
        auto *name = row->findChild<QLabel *>(u"L_device_name"_s);
        name->setText((device.name.isEmpty() ? device.id : device.name) + u" (not fully read)"_s);
        row->setToolTip(u"This device's row could not be read whole: "_s + device.unreadable);
      }
      block->addWidget(row);
    }
    if (listing.withoutId > 0) {
      auto *note = new QLabel(u"%1 device rows could not be read (no id)"_s.arg(listing.withoutId), rows);
      note->setObjectName(u"L_devices_unreadable"_s);
      stack->addWidget(note);
    }
  }
  if (error)
    m_seams.showMessage(this, u"ERROR getDeviceList:"_s + *error);
  stack->addStretch(1);
  // Laid out before it shows: moving thousands of visible rows costs a repaint computation each.
  rows->resize(SB_Devices->viewport()->width(),
               std::max(SB_Devices->viewport()->height(), stack->sizeHint().height()));
  stack->activate();
  // The old rows go hidden as a whole, which spares a repaint computation per row.
  if (std::unique_ptr<QWidget> oldRows{SB_Devices->takeWidget()})
    oldRows->hide();
  SB_Devices->setWidget(rows);
  Q_EMIT devicesShown();
}

void TFMain::refreshDevicesHeading() {
  if (m_devicesLoading)
    return; // "Devices (loading...)" until the list comes
  std::optional<viewercore::LinkStatus> link;
  if (m_linkController)
    link = m_linkController->driver().status();
  const QString heading = devicesHeading(m_devicesEmpty, m_devicesRefused, m_devicesFailed, link);
  L_Devices->setText(heading); // cut to the page's width, whole in its tooltip
}

QFrame *TFMain::CrearFilaDispositiu(const QString &id, const QString &name, bool enabled, bool selected,
                                    int height) {
  auto *row = new QFrame;
  row->setObjectName(SettingsNames::device(id));
  row->setFixedHeight(height);
  auto *cells = new QHBoxLayout(row);
  cells->setContentsMargins(10, 2, 0, 2);
  cells->setSpacing(10);

  auto *idBox = new QLineEdit(id, row);
  idBox->setObjectName(u"E_device_id"_s);
  idBox->setFixedWidth(100);
  idBox->setReadOnly(true);
  idBox->setFocusPolicy(Qt::ClickFocus); // selectable for copying, but no Tab stop
  idBox->setEnabled(enabled);

  auto *checkBox = new QCheckBox(row);
  checkBox->setObjectName(u"CB_device"_s);
  checkBox->setFixedWidth(20);
  checkBox->setChecked(selected);
  // Attached after the state is set, so building a row writes nothing.
  connect(checkBox, &QCheckBox::toggled, this,
          [this, checkBox](bool checked) { CheckBoxDeviceChange(checkBox, checked); });

  auto *nameLabel = new QLabel(name, row);
  nameLabel->setObjectName(u"L_device_name"_s);
  nameLabel->setEnabled(enabled);

  cells->addWidget(idBox);
  cells->addWidget(checkBox);
  cells->addWidget(nameLabel, 1);
  return row;
}

void TFMain::CheckBoxDeviceChange(QObject *Sender, bool checked) {
  const QObject *row = Sender->parent();
  try {
    settings().setBool(row->objectName(), checked);
  } catch (const Exception &e) {
    m_seams.showMessage(this, e.message());
  }
}
