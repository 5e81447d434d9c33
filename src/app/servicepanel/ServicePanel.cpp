#include "app/servicepanel/ServicePanel.h"

#include "app/servicepanel/ServicePanelWidgets.h"
#include "app/servicepanel/ServicePanelWorker.h"
#include "settings/AppIdentity.h"

#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

const QString kNotExistWord = u"Not Exist"_s;
const QString kNotExistSentence = u" service not created."_s;

// A read-only state line in 11-point type. The type is set when the line is first polished (just
// before it first shows): set at once, the size's font was loaded at every start for a panel the
// operator may never see.
class StateEdit : public QLineEdit {
public:
  using QLineEdit::QLineEdit;

protected:
  bool event(QEvent *event) override {
    if (event->type() == QEvent::Polish) {
      QFont larger = font();
      larger.setPointSize(11);
      setFont(larger);
    }
    return QLineEdit::event(event);
  }
};

QLineEdit *stateEdit(const QString &name, const QRect &geometry, QWidget *parent) {
  auto *edit = new StateEdit(u"---"_s, parent);
  edit->setObjectName(name);
  edit->setGeometry(geometry);
  edit->setReadOnly(true);
  edit->setEnabled(false);
  return edit;
}

// A cog-like service picture, drawn so that it needs no image file.
QPixmap serviceImage() {
  QPixmap pixmap(40, 40);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(20, 20);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x4a, 0x6f, 0x8f));
  for (int i = 0; i < 8; ++i) {
    painter.drawRect(QRectF(-3, -18, 6, 8));
    painter.rotate(45);
  }
  painter.drawEllipse(QPointF(0, 0), 13, 13);
  painter.setBrush(Qt::white);
  painter.drawEllipse(QPointF(0, 0), 5, 5);
  return pixmap;
}

} // namespace

TServicePanel::TServicePanel(QFrame *P_service, std::shared_ptr<TServiceControl> control,
                             TSettingsItems lbiSettings)
    : QObject(P_service), m_control(std::move(control)), m_lbiSettings(std::move(lbiSettings)) {
  setObjectName(u"ServicePanel"_s);
  img_service = new TDoubleClickImage(P_service);
  img_service->setObjectName(u"img_service"_s);
  img_service->setGeometry(15, 0, 50, 48);
  img_service->setAlignment(Qt::AlignCenter);
  img_service->setPixmap(serviceImage());
  img_service->setToolTip(u"<dbl-click> to upgrade App"_s);
  connect(img_service, &TDoubleClickImage::doubleClicked, this, [this] {
    if (m_tryUpgradeVersion) {
      m_tryUpgradeVersion();
    }
  });

  E_Service = stateEdit(u"E_Service"_s, QRect(64, 13, 225, 22), P_service);
  E_Service_Status = stateEdit(u"E_Service_Status"_s, QRect(296, 13, 97, 22), P_service);
  E_Service_Status->setAlignment(Qt::AlignCenter);

  Btn_Service = new QPushButton(u"---"_s, P_service);
  Btn_Service->setObjectName(u"Btn_Service"_s);
  Btn_Service->setGeometry(400, 13, 64, 22);
  connect(Btn_Service, &QPushButton::clicked, this, [this] { Btn_ServiceClick(Btn_Service); });

  AIndicator_ActualitzarServei = new TActivityIndicator(P_service);
  AIndicator_ActualitzarServei->setObjectName(u"AIndicator_ActualitzarServei"_s);
  AIndicator_ActualitzarServei->setGeometry(413, 2, 38, 38);
  AIndicator_ActualitzarServei->hide();
}

TServicePanel::~TServicePanel() {
  for (const QPointer<TThreadGestioServei> &worker : m_workers) {
    if (worker) {
      worker->wait();
      delete worker.data();
    }
  }
}

std::size_t TServicePanel::WorkerCount() const {
  return static_cast<std::size_t>(
      std::count_if(m_workers.begin(), m_workers.end(), [](const auto &worker) { return !worker.isNull(); }));
}

void TServicePanel::setUpgradeCheck(std::function<void()> tryUpgradeVersion) {
  m_tryUpgradeVersion = std::move(tryUpgradeVersion);
}

namespace {

// The panel's state word and the sentence that follows the service's name, one pair per state.
struct StateTexts {
  const char16_t *word;
  const char16_t *sentence;
};

StateTexts textsOf(TServiceState state) {
  switch (state) {
  case TServiceState::ssStopped:
    return {u"Stopped", u" service has been stopped."};
  case TServiceState::ssStartPending:
    return {u"Start Pending", u" service is pending to start."};
  case TServiceState::ssStopPending:
    return {u"Stop Pending", u" service is pending to stop."};
  case TServiceState::ssRunning:
    return {u"Running", u" service has been started."};
  case TServiceState::ssContinuePending:
    return {u"Continue Pending", u" service is still pending."};
  case TServiceState::ssPausePending:
    return {u"Pause Pending", u" service is pending to pause."};
  case TServiceState::ssPaused:
    return {u"Paused", u" service is paused."};
  }
  return {nullptr, nullptr};
}

} // namespace

QString TServicePanel::StateWord(TServiceState state) {
  const StateTexts texts = textsOf(state);
  return texts.word ? QStringView(texts.word).toString() : kNotExistWord;
}

QString TServicePanel::StateSentence(TServiceState state) {
  const StateTexts texts = textsOf(state);
  return texts.sentence ? QStringView(texts.sentence).toString() : kNotExistSentence;
}

void TServicePanel::Btn_ServiceClick(QObject *Sender) {
  AIndicator_ActualitzarServei->setAnimate(false);
  AIndicator_ActualitzarServei->hide();
  Btn_Service->setEnabled(true);
  const QString &shortName = AppIdentity().AppShortName;
  try {
    // The state of this one snapshot decides everything below.
    const TServiceState state = m_control->State(AppIdentity().AppServiceName);
    if (Sender != nullptr) {
      if (state == TServiceState::ssStopped) {
        startWorker(u"start"_s);
      } else if (state == TServiceState::ssRunning) {
        startWorker(u"stop"_s);
      }
    }
    E_Service_Status->setText(StateWord(state));
    E_Service->setText(shortName + StateSentence(state));
    const bool running = state == TServiceState::ssRunning;
    Btn_Service->setText(running ? u"Stop"_s : u"Start"_s);
    setItemsEnabled(!running);
  } catch (const std::exception &e) {
    // Shown as "Not Exist" whatever the cause; the log keeps the system's reason.
    qWarning().noquote() << u"Service panel: the state of "_s + AppIdentity().AppServiceName +
                                u" could not be read: "_s + QString::fromUtf8(e.what());
    if (Sender != nullptr) {
      startWorker(u"create"_s);
    } else {
      E_Service_Status->setText(kNotExistWord);
      E_Service->setText(shortName + kNotExistSentence);
      Btn_Service->setText(u"Create"_s);
      setItemsEnabled(true);
    }
  }
}

void TServicePanel::startWorker(const QString &accio) {
  AIndicator_ActualitzarServei->show();
  AIndicator_ActualitzarServei->setAnimate(true);
  Btn_Service->setEnabled(false);
  auto *worker = new TThreadGestioServei(accio, AIndicator_ActualitzarServei, Btn_Service, m_control, this,
                                         [this] { Btn_ServiceClick(nullptr); });
  std::erase_if(m_workers, [](const QPointer<TThreadGestioServei> &w) { return w.isNull(); });
  m_workers.emplace_back(worker);
}

void TServicePanel::setItemsEnabled(bool enabled) {
  if (!m_lbiSettings) {
    return;
  }
  for (QWidget *item : m_lbiSettings()) {
    item->setEnabled(enabled);
  }
}
