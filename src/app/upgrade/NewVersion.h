#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>
#include <optional>

class QFrame;
class QPlainTextEdit;
class QPushButton;
class TActivityIndicator;
struct TAppSeams;

// Asked before an upgrade stops the companion service; kept, but no step of the dialog calls it.
using TBeforeNewVersionStopService = std::function<bool(TActivityIndicator *ain, QPushButton *btn)>;

// The upgrade dialog: the release text of a new version and buttons that answer what it asks: "Yes"
// and "Cancel" for a question, "Open the download page" and "Close" for a text that only names the
// page, "Close" alone for one that offers nothing. Always on top, without a close button, centred
// on the main window.
class TFNewVersion : public QDialog {
  Q_OBJECT
public:
  // Shows the dialog modally: _info_upgrade (empty: a default text) URL-decoded when it can be,
  // its lines filtered for _language (empty: "ENG") and formatted with _new_version and the
  // program's title. A text that asks for unsuitable format arguments raises Exception and shows
  // nothing. True when closed with the accepting button and the download page, if named, opened;
  // a page that could not be opened is told with its address, and the result is false.
  static bool Execute(QWidget *_Owner, const QString &_new_version, const QString &_info_upgrade,
                      TBeforeNewVersionStopService _bnvStopService, const QString &_language,
                      const TAppSeams &seams);

  // Focuses the text and puts the caret at its end; runs whenever the dialog becomes active.
  void FormActivate();
  // Opens the first "[https://...]" address of the text; nothing without one.
  void btnOkClick();
  // The address that the accepting button could not open; empty when it opened or named none.
  const std::optional<QString> &notOpened() const { return m_notOpened; }

  QPlainTextEdit *M_NewVersion;
  QFrame *Rectangle1;
  QPushButton *btnOk;
  QPushButton *btnCancel;
  TActivityIndicator *AIndicator_ActualitzarServei;

protected:
  bool event(QEvent *event) override;

private:
  TFNewVersion(QWidget *owner, std::function<bool(const QUrl &)> openUrl);
  // The text and the buttons that answer it.
  void showChoice(const QString &shown);
  void placeButtons();

  TBeforeNewVersionStopService bnvStopService;
  std::function<bool(const QUrl &)> m_openUrl;
  std::optional<QString> m_notOpened;
};
