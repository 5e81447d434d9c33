// The viewer in a small window: nothing is painted at an empty size.
#include "AppFixture.h"

#include "app/viewer/PhotoView.h"
#include "app/viewer/RecentStrip.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// QPainter's complaints while one lives (a painter begun on a null image says so and nothing else).
class PainterWarnings {
public:
  PainterWarnings() {
    s_seen.clear();
    s_previous = qInstallMessageHandler(record);
  }
  ~PainterWarnings() { qInstallMessageHandler(s_previous); }
  PainterWarnings(const PainterWarnings &) = delete;
  PainterWarnings &operator=(const PainterWarnings &) = delete;
  static std::string seen() { return s_seen.join(u'\n').toStdString(); }

private:
  static void record(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (message.startsWith(u"QPainter"_s))
      s_seen << message;
    if (s_previous)
      s_previous(type, context, message);
  }
  static inline QStringList s_seen;
  static inline QtMessageHandler s_previous = nullptr;
};

QImage portrait() {
  QImage photo(480, 640, QImage::Format_RGB32);
  photo.fill(Qt::darkCyan);
  return photo;
}

} // namespace

TEST(SmallPhoto, NoRoomForThePhotoPaintsNothingAndRoomAgainShowsIt) {
  QWidget page;
  page.resize(300, 400);
  TPhotoView view(&page);
  view.setBitmap(portrait());
  page.show();
  const QWidget *picture = view.findChild<QWidget *>();
  ASSERT_NE(picture, nullptr);
  // No room at all, and a room so flat that the portrait rounds to no pixels.
  for (const QSize room : {QSize(0, 0), QSize(200, 0), QSize(200, 1)}) {
    SCOPED_TRACE(QString(u"%1x%2"_s).arg(room.width()).arg(room.height()).toStdString());
    const PainterWarnings warnings;
    view.resize(room);
    (void)page.grab();
    EXPECT_EQ(PainterWarnings::seen(), "");
    EXPECT_FALSE(picture->isVisible());
    view.resize(150, 200);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_EQ(picture->size(), QSize(150, 200));
  }
}

TEST(SmallPhoto, AStripBoxTooFlatForItsThumbnailPaintsNoThumbnail) {
  QWidget page;
  RecentStrip strip(&page);
  strip.setCount(1);
  strip.add(recentShown({}, portrait(), u"Anna Puig"_s, u"Main Entrance"_s, u"2026-03-04 05:06:07"_s,
                        QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)), u"1"_s));
  page.show();
  // The name and the time below a picture one pixel high (the box's frame and margins: 12).
  strip.setGeometry(0, 0, 200, 12 + 2 * strip.fontMetrics().height() + 1);
  const PainterWarnings warnings;
  (void)strip.grab();
  EXPECT_EQ(PainterWarnings::seen(), "");
}
