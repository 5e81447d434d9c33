#pragma once

#include "app/common/AppSeams.h"
#include "app/viewercore/DisplayReset.h"

#include <QElapsedTimer>
#include <QKeySequence>
#include <QWidget>

#include <functional>
#include <list>
#include <optional>

class AlarmFrame;
class FullScreenMode;
class ProgramSettings;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QTabWidget;
class QTimer;
class QVBoxLayout;
class RecentStrip;
class TClickableImage;
class TFAppBottomPanel;
class TFAppConfig;
class LinkController;
class DeviceRows;
class TPhotoView;
struct DeviceListing;
struct RecentPunch;
struct ViewerFrame;

// The program's one window, always on top: the configuration page, the device selection page and
// the access-event viewer, switched by the program (the tab headers are hidden), over the bottom bar.
// Its sections live in their feature folders:
//   app/main/Main.cpp           window, pages, start-up and close
//   app/viewer/MainViewer.cpp   the viewer (decisions in app/viewercore)
//   app/devices/MainDevices.cpp the device selection list
//   app/main/MainKeyboard.cpp   the pages' shortcuts and default buttons
//   app/main/MainPlacement.cpp  the window inside the screen's available area
class TFMain : public QWidget {
  Q_OBJECT
public:
  explicit TFMain(TAppSeams seams = TAppSeams::system(), QWidget *parent = nullptr);
  ~TFMain() override;

  // Page handlers, bound to the bottom bar.
  void imgConfigClick();
  void VisualitzaAplicacio();
  void VisualitzaViewer();
  void imgHideClick();
  // A later start of the program asked for this window (app/main/MainBringToFront.cpp).
  void bringToFront();
  // Whether the configuration page may be left now (TFAppConfig::mayLeave); every other page may.
  bool mayLeaveConfiguration() const;
  // Stores what the close stores (the list's height, the window's geometry) without closing: the
  // session is about to end.
  void storeWindow();
  // The first show: full screen when asked on the command line or stored ("viewer-fullscreen").
  void showFirst(bool fullScreen);

  // The pages' shortcuts; each does what its bar icon does, only while the icon can be clicked.
  static const QKeySequence configKey;
  static const QKeySequence devicesKey;
  static const QKeySequence viewerKey;
  static const QKeySequence helpKey; // the help menu, at the help icon
  // The smallest the window can be made; its texts elide rather than widen it.
  static constexpr QSize minimumWindowSize{240, 180};
  // Moves and shrinks the window (frame included, once known) into its screen's available area.
  void keepInsideScreen();

  // Viewer. The server worker handles each channel message (filter, user, photo); the page renders
  // what it sends.
  void AccesViewer();
  void ImageViewTimer();
  static void Base64ToImage(const QString &data, TPhotoView *image);

  // Device selection list: the list is asked of the server worker; a rebuild while one is on its
  // way is ignored. The rows are built when the list arrives.
  void btnRefreshClick();
  QFrame *CrearFilaDispositiu(const QString &id, const QString &name, bool enabled, bool selected,
                              int height);

  QTabWidget *TC;
  QWidget *TI_config;
  QWidget *TI_aplicacio;
  QWidget *TI_Viewer;
  TFAppConfig *FAppConfig;
  TFAppBottomPanel *FAppBottomPanel;
  QLabel *L_Devices;
  QScrollArea *SB_Devices;
  QLabel *L_viewer_name;
  QLabel *L_viewer_group_and_event_time;
  QLabel *L_viewer_device_name;
  QLabel *L_viewer_hint; // says so while no event type is accepted; hidden otherwise
  TPhotoView *Img_Photo;
  QPlainTextEdit *Memo1;
  TClickableImage *imgHide;
  QTimer *ImageView;

Q_SIGNALS:
  void started();
  void viewerOpenFinished(bool opened);
  void devicesShown();

protected:
  void closeEvent(QCloseEvent *event) override;
  // The window manager's frame is known as the window shows, or from the first move after that.
  void moveEvent(QMoveEvent *event) override;
  void showEvent(QShowEvent *event) override;
  // The photo view's size follows to the server worker, which decodes the photos for it.
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  friend class MainProbe; // the tests' view of what the window keeps to itself

  // The program's settings (opened by the configuration frame at the start, which ends the program
  // when it cannot open them).
  ProgramSettings &settings() const;
  void setViewerFullScreen(bool on);

  void buildDevicePage();
  void buildViewerPage();
  // The strip, the alarm frame and the full-screen mode, once the bottom bar exists.
  void buildDeskParts();
  void showAgain(const RecentPunch &punch);
  void showAlarm(const ViewerFrame &frame);
  void FormCreate();
  void startFinished(bool ready);
  void FormClose();
  void bindBottomBar();
  void bindKeyboard();
  void placeWithFrame(); // keepInsideScreen, once, when the frame is known
  void showHelpMenu();
  void bindServer();
  void showForEvent();
  // A punch came: the window comes up, and a punch on another page is made visible (PageAccess).
  void punchArrived();
  void connectionTested(bool changed);
  // L_Devices for the last list and the link's state.
  void refreshDevicesHeading();
  void showFrame(const ViewerFrame &frame);
  void frameDone(); // m_frameWatchers, once a frame is on the page
  // ImageView's timeout: the reset (ImageViewTimer) once the period has passed on m_reset's clock.
  void imageViewWoke();
  void handPhotoSize();
  void viewerOpened(bool opened, const QString &error);
  // The (re)opening of the channel; an automatic one (the recovery's) never opens a message box.
  void openViewerChannel(bool automatic);
  void bindLinkRecovery();
  // The indicator and, while the link is down and no punch is shown, the name line.
  void showLinkState();
  void setNameLine(const QString &text, bool alert);
  void devicesListed(const DeviceListing &listing);
  // Shows or hides L_viewer_hint for the stored accepted codes.
  void showPunchesHint(const QString &acceptedCodes);
  void CheckBoxDeviceChange(QObject *Sender, bool checked);

  TAppSeams m_seams;
  viewercore::DisplayReset m_reset; // ImageView wakes it
  bool ViewerEventsActive = false;  // the channel opened once (the worker's own flag, mirrored)
  bool m_closed = false;
  // The start-up sequence has ended: the viewer opened (or failed to), or the configuration page stays.
  bool m_started = false;
  bool m_starting = false;
  bool m_viewerOpening = false;
  bool m_devicesLoading = false;
  int m_messagesHandled = 0; // channel messages whose handling has ended, since the start
  // Run after each frame the viewer shows, in the order added (a probe's).
  std::list<std::function<void()>> m_frameWatchers;
  // The viewer's link recovery; null when "viewer-auto-reconnect" is 0.
  LinkController *m_linkController = nullptr;
  DeviceRows *m_deviceRows = nullptr; // made with the first list
  bool m_openingAutomatic = false;
  bool m_linkLineShown = false; // the name line says the link's state
  // The recent strip, the alarm's red frame and the full-screen layout (app/viewer).
  RecentStrip *m_recentStrip = nullptr;
  AlarmFrame *m_alarmFrame = nullptr;
  FullScreenMode *m_fullScreen = nullptr;
  bool m_framePlaced = false; // placed once with the window manager's frame
  QElapsedTimer m_lastUse;    // since the operator's last key or click in the window
  // The last device list: whether it was empty, and why it is not whole.
  bool m_devicesEmpty = true;
  std::optional<QString> m_devicesRefused;
  std::optional<QString> m_devicesFailed;
};
