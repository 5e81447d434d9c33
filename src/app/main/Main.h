#pragma once

#include "app/common/AppSeams.h"

#include "json/JsonValue.h"

#include <QWidget>

#include <optional>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QTabWidget;
class QTimer;
class QVBoxLayout;
class TClickableImage;
class TFAppBottomPanel;
class TFAppConfig;
class TPhotoView;
struct ViewerDisplay;

// The program's one window, always on top: the configuration page, the device selection page and
// the access-event viewer, switched by the program (the tab headers are hidden), over the bottom bar.
// Its sections live in their feature folders:
//   app/main/Main.cpp           window, pages, start-up and close
//   app/viewer/MainViewer.cpp   the viewer (decisions in app/viewercore)
//   app/devices/MainDevices.cpp the device selection list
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

  // Viewer.
  void AccesViewer();
  void ViewerSocketEvent(const std::optional<json::Value> &jv);
  void ImageViewTimer();
  static void Base64ToImage(const QString &data, TPhotoView *image);

  // Device selection list.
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

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void buildDevicePage();
  void buildViewerPage();
  void FormCreate();
  void FormClose();
  void bindBottomBar();
  void showForEvent();
  void showDisplay(const ViewerDisplay &display);
  // Shows or hides L_viewer_hint for the stored accepted codes.
  void showPunchesHint(const QString &acceptedCodes);
  void CheckBoxDeviceChange(QObject *Sender, bool checked);
  QString displayTime() const;

  TAppSeams m_seams;
  bool ViewerEventsActive = false;
  bool m_closed = false;
};
