// The viewer in a small window: the photo and its lines keep their room while the strip of recent
// punches gives way (fewer boxes, each whole, then none), and nothing is painted at an empty size.
#include "AppFixture.h"

#include "app/viewer/PhotoView.h"
#include "app/viewer/RecentStrip.h"
#include "settings/ProgramSettings.h"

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

QRect inWindow(const QWidget *control, const QRect &rect) {
  return QRect(control->mapTo(control->window(), rect.topLeft()), rect.size());
}

} // namespace

class SmallViewerTest : public AppFixture {
protected:
  static RecentStrip *recentStrip(TFMain &window) { return control<RecentStrip>(&window, u"RecentStrip"_s); }

  // Resized, laid out and painted whole.
  static void resizeTo(TFMain &window, QSize size) {
    window.resize(size);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == size; }, 5000));
    QCoreApplication::sendPostedEvents(); // the layouts run on posted events
    QCoreApplication::sendPostedEvents();
    (void)window.grab();
  }
};

TEST_F(SmallViewerTest, AsTheWindowShrinksTheStripGivesWayAndThePhotoStays) {
  const PainterWarnings warnings;
  auto window = viewerWindow();
  MainProbe(*window).settings().setInteger(u"viewer-recent-count"_s, 5);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QString users[] = {u"7"_s, u"8"_s, u"9"_s, u"7"_s, u"8"_s}; // 9 has no photo
  for (int i = 0; i < 5; ++i)
    pushAndWait(*window, m_sim->punchEventFor(users[i], fixture::kDeviceA, 4867, now.addSecs(i - 10)));
  QCoreApplication::sendPostedEvents(recentStrip(*window));
  ASSERT_EQ(recentStrip(*window)->punches().entries().size(), 5u);
  ASSERT_FALSE(window->Img_Photo->bitmap().isNull()) << "the last punch has a photo";

  enum class Strip { All, Fewer, None };
  const struct {
    QSize size;
    Strip strip;
  } cases[] = {
      {QSize(472, 586), Strip::All},   // the design
      {QSize(320, 480), Strip::Fewer}, // five would cut the times
      {QSize(240, 480), Strip::Fewer},
      {QSize(240, 300), Strip::None}, // the photo would be smaller than a useful size
      {TFMain::minimumWindowSize, Strip::None},
      {QSize(472, 586), Strip::All}, // and back
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(QString(u"%1x%2"_s).arg(c.size.width()).arg(c.size.height()).toStdString());
    resizeTo(*window, c.size);
    const QRect photo = inWindow(window->Img_Photo, window->Img_Photo->rect());
    EXPECT_TRUE(window->Img_Photo->isVisible());
    EXPECT_GT(photo.width(), 0);
    EXPECT_GT(photo.height(), 0);
    const RecentStrip *strip = recentStrip(*window);
    EXPECT_EQ(strip->isVisible(), c.strip != Strip::None);
    const int boxes = strip->isVisible() ? strip->shownBoxes() : 0;
    switch (c.strip) {
    case Strip::All:
      EXPECT_EQ(boxes, 5);
      break;
    case Strip::Fewer:
      EXPECT_GT(boxes, 0);
      EXPECT_LT(boxes, 5);
      break;
    case Strip::None:
      break;
    }
    // Whole boxes inside the window and above the bottom bar, each wide enough for its time, and
    // the photo taller than any.
    const QRect shown = window->rect().adjusted(0, 0, 0, -window->FAppBottomPanel->height());
    for (int i = 0; i < boxes; ++i) {
      const QRect box = inWindow(strip, strip->cellRect(i));
      EXPECT_TRUE(shown.contains(box)) << "box " << i << " at " << box.left() << ".." << box.right();
      EXPECT_GE(box.width() + 4, strip->leastBoxWidth()) << "box " << i;
      EXPECT_GT(photo.height(), box.height());
    }
  }
  EXPECT_EQ(PainterWarnings::seen(), "");
}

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

TEST(SmallPhoto, AThumbnailIsMadeOncePerPhotoAsTheEntriesMoveAlong) {
  // 468 pixels in five boxes are 93 or 94 wide: each new punch moves the others into a box a pixel
  // wider or narrower, where a portrait, as high as the box allows, keeps its size.
  QWidget page;
  RecentStrip strip(&page);
  strip.setCount(5);
  page.show();
  strip.setGeometry(0, 0, 468, 120);
  std::vector<QImage> photos;
  std::vector<qint64> made;
  for (int i = 0; i < 6; ++i) {
    QImage photo(480, 640, QImage::Format_RGB32);
    photo.fill(QColor::fromHsv(i * 60, 200, 200));
    photos.push_back(photo);
    strip.add(recentShown({}, photo, u"Person "_s + QString::number(i), u"Main Entrance"_s,
                          u"2026-03-04 05:06:0"_s + QString::number(i),
                          QDateTime(QDate(2026, 3, 4), QTime(5, 6, i)), QString::number(i)));
    (void)strip.grab();
    const QImage thumbnail = strip.thumbnailOf(photo);
    ASSERT_FALSE(thumbnail.isNull()) << i;
    made.push_back(thumbnail.cacheKey());
    // Every photo still in the strip keeps the thumbnail it was given.
    for (int earlier = std::max(0, i - 4); earlier < i; ++earlier)
      EXPECT_EQ(strip.thumbnailOf(photos[std::size_t(earlier)]).cacheKey(), made[std::size_t(earlier)])
          << "photo " << earlier << " after punch " << i;
  }
  // The oldest left the strip, and its thumbnail with it.
  EXPECT_TRUE(strip.thumbnailOf(photos[0]).isNull());
}
