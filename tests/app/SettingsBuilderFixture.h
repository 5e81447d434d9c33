#pragma once

#include "AppFixture.h"
#include "app/config/AppConfig.h"
#include "app/sections/SettingsFields.h"

#include <QStringList>
#include <QTabWidget>

#include <memory>

// A bare configuration frame on the private store, with file and folder dialogs that answer from a
// list given in advance and record how they were opened.
class SettingsBuilderFixture : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    rebuild();
  }
  void TearDown() override {
    m_frame.reset();
    AppFixture::TearDown();
  }

  // A new frame in place of the old one, as at the next start.
  TFAppConfig &rebuild() {
    m_frame.reset();
    TAppSeams s = seams();
    s.openFile = [this](QWidget *, const QString &filter, const QString &folder, const QString &fileName) {
      m_dialogs.append(QStringLiteral("file|") + filter + QStringLiteral("|") + folder + QStringLiteral("|") +
                       fileName);
      return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    };
    s.selectDirectory = [this](QWidget *, const QString &title, const QString &start) {
      m_dialogs.append(QStringLiteral("folder|") + title + QStringLiteral("|") + start);
      return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    };
    m_frame = std::make_unique<TFAppConfig>(s, nullptr);
    return *m_frame;
  }

  void setInteger(const QString &name, int value) {
    TAPIRegistry::SetInteger(AppIdentity().AppSettingsFolder, name, value);
  }

  template <class T> T *find(const QString &name) { return control<T>(m_frame.get(), name); }

  static QStringList tabTexts(const QTabWidget *tc) {
    QStringList texts;
    for (int i = 0; i < tc->count(); ++i)
      texts.append(tc->tabText(i));
    return texts;
  }

  std::unique_ptr<TFAppConfig> m_frame;
  QStringList m_answers;
  QStringList m_dialogs;
};
