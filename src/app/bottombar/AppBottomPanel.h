#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>
#include <map>

class QAbstractButton;
class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class QUrl;
class LinkStateIndicator;
class TClickableImage;

enum class TFHelp { helpSingle = 0, helpMultiLanguage = 1 };

// The bar under the main window's pages: the access button, one icon per page, refresh buttons
// shown on chosen pages, the language box and the help icon with its menu of links. It only
// arranges its controls; the main window binds their clicks.
class ProgramSettings;

class TFAppBottomPanel : public QFrame {
  Q_OBJECT
public:
  TFAppBottomPanel(std::function<void(const QUrl &)> openUrl, QWidget *parent);

  // The settings the bar reads and writes (the language, the help links); without them it opens the
  // store itself at each use, as a host program's bar does. Set before Inicialitzar.
  void setSettings(ProgramSettings *settings) { m_settings = settings; }

  // Pages other than _ti_config may be absent (nullptr).
  void Inicialitzar(QTabWidget *_tc, QWidget *_ti_config, QWidget *_ti_settings, QWidget *_ti_test,
                    QWidget *_ti_user_id_change, QWidget *_ti_aplicacio, TFHelp _help);
  void AddRefresh(QAbstractButton *_btnRefresh, QWidget *_visibleOnTabItem, const QString &_hint);
  // A red mark on the way to the viewer (its icon, and the access button that leads there from the
  // configuration page): a punch came while another page was shown. Cleared with false.
  void markViewer(bool marked);

  QPushButton *Btn_AccesAplicacio;
  TClickableImage *imgConfig;
  TClickableImage *imgSettings;
  TClickableImage *imgTest;
  TClickableImage *imgUserIdChange;
  TClickableImage *imgAplicacio;
  QToolButton *btnRefresh_A;
  QToolButton *btnRefresh_B;
  QComboBox *CB_Language;
  LinkStateIndicator *imgLinkState; // the link to the server, beside the help icon
  TClickableImage *imgHelp;
  QMenu *PUpMnu_help;

private:
  friend class AppBottomPanelProbe; // the tests' view of what the bar keeps to itself

  void TCChange(int current);
  void CB_LanguageChange();
  void MenuItemHelpClick(QAction *item);
  void BuildHelpMenu();
  int pageIndex(QWidget *page) const;

  QString readSetting(const QString &name) const;

  std::function<void(const QUrl &)> m_openUrl;
  ProgramSettings *m_settings = nullptr;
  QTabWidget *TC = nullptr;
  QPointer<QWidget> TI_config, TI_settings, TI_test, TI_user_id_change, TI_aplicacio;
  std::map<QAbstractButton *, QPointer<QWidget>> m_refreshPages; // the button's tag object
  bool m_viewerMarked = false;                                   // markViewer's
};
