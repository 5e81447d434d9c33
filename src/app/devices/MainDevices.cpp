// TFMain, device section: one row per server device, its check box stored at once as
// "device_" + id.
#include "app/main/Main.h"

#include "app/bottombar/AppBottomPanel.h"
#include "app/config/AppConfig.h"
#include "app/devices/DeviceRows.h"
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
#include <QSignalBlocker>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// A row of an earlier list shows this device: nothing is stored while it changes.
void refill(QFrame *row, const DeviceEntry &device, bool selected) {
  row->setObjectName(SettingsNames::device(device.id));
  auto *idBox = row->findChild<QLineEdit *>(u"E_device_id"_s, Qt::FindDirectChildrenOnly);
  if (idBox->text() != device.id)
    idBox->setText(device.id);
  idBox->setEnabled(device.enabled);
  auto *checkBox = row->findChild<QCheckBox *>(u"CB_device"_s, Qt::FindDirectChildrenOnly);
  const QSignalBlocker quiet(checkBox);
  checkBox->setChecked(selected);
  auto *name = row->findChild<QLabel *>(u"L_device_name"_s, Qt::FindDirectChildrenOnly);
  name->setText(device.name);
  name->setEnabled(device.enabled);
}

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
  // Still loading while the rows are brought to the list, a slice at a time.
  m_devicesEmpty = listing.devices.empty();
  m_devicesRefused.reset();
  m_devicesFailed.reset();
  if (listing.error) {
    // The heading tells a refusal from a failure; only a failure gets the message.
    if (listing.error->kind == WorkerError::Kind::Refused)
      m_devicesRefused = listing.error->text;
    else
      m_devicesFailed = listing.error->text;
  }
  if (m_devicesFailed)
    m_seams.showMessage(this, u"ERROR getDeviceList:"_s + *m_devicesFailed);
  if (!m_deviceRows) {
    m_deviceRows = new DeviceRows(
        SB_Devices->widget(),
        [this](const DeviceEntry &device, bool selected, QFrame *reused) {
          QFrame *row = reused;
          if (row)
            refill(row, device, selected);
          else
            row = CrearFilaDispositiu(device.id, device.name, device.enabled, selected, 25);
          // Shown with what could be read, so that it can still be chosen; the reason on the row.
          if (!device.unreadable.isEmpty()) {
            auto *name = row->findChild<QLabel *>(u"L_device_name"_s, Qt::FindDirectChildrenOnly);
            name->setText((device.name.isEmpty() ? device.id : device.name) + u" (not fully read)"_s);
            row->setToolTip(u"This device's row could not be read whole: "_s + device.unreadable);
          } else if (reused) {
            row->setToolTip(QString());
          }
          return row;
        },
        this);
    connect(m_deviceRows, &DeviceRows::finished, this, [this] {
      m_devicesLoading = false;
      refreshDevicesHeading();
      TI_aplicacio->unsetCursor();
      FAppBottomPanel->btnRefresh_A->setEnabled(true);
      Q_EMIT devicesShown();
    });
  }
  // The choices read once for the whole list; a device never stored is unchecked.
  const QStringList selected = settings().selectedDevices();
  m_deviceRows->show(listing.devices, QSet<QString>(selected.begin(), selected.end()), listing.withoutId);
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
  // A narrow page cuts a long name rather than squeezing the gaps between the cells.
  nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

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
