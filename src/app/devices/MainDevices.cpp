// TFMain, device section: one row per server device, its check box stored at once as
// "device_" + id.
#include "app/main/Main.h"

#include "app/config/AppConfig.h"
#include "bs2api/BS2_API_Socket_D12.h"
#include "bs2records/BS2_API_CustomTypes.h"
#include "settings/APIRegistry.h"
#include "settings/SettingsNames.h"
#include "settings/TryRead.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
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
  // The rows are built in a new list that is not on screen yet and replaces the old one with all
  // its rows at once: thousands of rows then show and lay out in one pass.
  auto *rows = new QWidget;
  rows->setObjectName(u"SB_Devices_content"_s);
  auto *stack = new QVBoxLayout(rows);
  stack->setContentsMargins(5, 2, 5, 0);
  stack->setSpacing(2);

  try {
    TAPIRegistry store(AppIdentity().AppSettingsFolder, true);
    TDevices devices;
    TResponse response;
    if (TDM_BS2API *api = FAppConfig->api())
      api->getDevicesList(response, devices);
    QVBoxLayout *block = nullptr;
    int inBlock = kRowsPerBlock;
    for (const TDevice &device : devices.device) {
      if (inBlock == kRowsPerBlock) {
        auto *blockWidget = new QWidget(rows);
        block = new QVBoxLayout(blockWidget);
        block->setContentsMargins(0, 0, 0, 0);
        block->setSpacing(2);
        stack->addWidget(blockWidget);
        inBlock = 0;
      }
      ++inBlock;
      bool selected = false;
      try {
        selected =
            TryReadBool(store, SettingsNames::device(device.Id)).value_or(false); // never stored: unchecked
      } catch (const Exception &) {
        // unreadable: unchecked
      }
      block->addWidget(CrearFilaDispositiu(device.Id, device.Name, device.Status == 1, selected, 25));
    }
  } catch (const Exception &e) {
    m_seams.showMessage(this, u"ERROR getDeviceList:"_s + e.message());
  }
  stack->addStretch(1);
  // Laid out before it shows: moving thousands of visible rows costs a repaint computation each.
  rows->resize(SB_Devices->viewport()->width(),
               std::max(SB_Devices->viewport()->height(), stack->sizeHint().height()));
  stack->activate();
  // The old rows go hidden as a whole, which spares a repaint computation per row.
  if (std::unique_ptr<QWidget> oldRows{SB_Devices->takeWidget()})
    oldRows->hide();
  SB_Devices->setWidget(rows);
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
    TAPIRegistry::SetBool(AppIdentity().AppSettingsFolder, row->objectName(), checked);
  } catch (const Exception &e) {
    m_seams.showMessage(this, e.message());
  }
}
