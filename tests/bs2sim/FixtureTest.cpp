// Data sets from fixture files, and the photos the simulator draws.
#include "TestClient.h"
#include "bs2-sim/Photo.h"
#include "bs2-sim/Portrait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace bs2sim;
using namespace bs2sim::test;

namespace {

QString writeFixture(QTemporaryDir &dir, const QByteArray &json) {
  const QString path = dir.filePath(QStringLiteral("fixture.json"));
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(json);
  return path;
}

TEST(Fixture, FileGivesAdministratorUsersPhotosAndDevices) {
  QTemporaryDir dir;
  const QByteArray given = initialsPhotoPng(QStringLiteral("Zed Q")).toBase64();
  const QString path = writeFixture(dir, R"({
    "admin": {"login_id": "boss", "password": "p\"w\\d"},
    "version": {"dbBiostarVersion": "9.9"},
    "users": [
      {"user_id": "7", "name": "Big Photo", "photo_bytes": 102400},
      {"user_id": "8", "name": "Given Photo", "photo": ")" +
                                             given + R"("},
      {"user_id": "9", "name": "No Photo", "photo_exists": false}
    ],
    "devices": [{"id": "1", "name": "Only", "status": "2"}]
  })");
  Simulator sim(path);
  sim.start();
  EXPECT_EQ(sim.adminLogin(), u"boss");
  EXPECT_EQ(sim.adminPassword(), u"p\"w\\d");
  EXPECT_EQ(sim.userIds(), (QStringList{QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")}));
  EXPECT_EQ(sim.deviceIds(), QStringList{QStringLiteral("1")});

  const Reply in = send(sim.apiUrl() + QStringLiteral("login"), "POST",
                        R"({"User": {"login_id": "boss","password": "p\"w\\d"}})");
  ASSERT_EQ(in.status, 200);
  EXPECT_EQ(object(in.body)[u"version"][u"dbBiostarVersion"].toString(), u"9.9");
  const Headers s = session(QString::fromUtf8(in.header("bs-session-id")));

  const auto user = [&](const char *id) {
    return object(
               send(sim.apiUrl() + QStringLiteral("users/") + QLatin1String(id), "GET", {}, s).body)[u"User"]
        .toObject();
  };
  const QByteArray big = QByteArray::fromBase64(user("7")[u"photo"].toString().toLatin1());
  EXPECT_EQ(big.size(), 102400);
  QImage image;
  EXPECT_TRUE(image.loadFromData(big, "JPEG"));
  EXPECT_EQ(image.size(), QSize(480, 640));
  EXPECT_FALSE(user("7").contains(u"photo_bytes"));
  EXPECT_EQ(user("8")[u"photo"].toString().toLatin1(), given);
  EXPECT_EQ(user("9")[u"photo_exists"].toString(), u"false");
  EXPECT_FALSE(user("9").contains(u"photo"));
}

TEST(Fixture, BadFilesAreRefusedWithTheReason) {
  QTemporaryDir dir;
  const struct {
    const char *name;
    QByteArray json;
    const char *reason;
  } cases[] = {
      {"not JSON", "{\"users\": [", "Fixture "},
      {"not an object", "[]", "the top level must be an object"},
      {"users not an array", R"({"users": {}})", "\"users\" must be an array"},
      {"user without id", R"({"users": [{"name": "x"}]})", "users[0] needs a non-empty text \"user_id\""},
      {"numeric user id", R"({"users": [{"user_id": 1}]})", "users[0] needs a non-empty text \"user_id\""},
      {"duplicate user", R"({"users": [{"user_id": "1"}, {"user_id": "1"}]})", "user id 1 appears twice"},
      {"negative photo size", R"({"users": [{"user_id": "1", "photo_bytes": -5}]})", "\"photo_bytes\""},
      {"device without id", R"({"devices": [{"name": "x"}]})", "devices[0] needs"},
      {"duplicate device", R"({"devices": [{"id": "d"}, {"id": "d"}]})", "device id d appears twice"},
      {"password not text", R"({"admin": {"password": 5}})", "\"admin.password\" must be text"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = writeFixture(dir, c.json);
    try {
      Simulator sim(path);
      ADD_FAILURE() << "accepted";
    } catch (const Exception &e) {
      EXPECT_TRUE(e.message().startsWith(QStringLiteral("Fixture ") + path)) << e.what();
      EXPECT_TRUE(e.message().contains(QLatin1String(c.reason))) << e.what();
    }
  }
  EXPECT_THROW(Simulator(dir.filePath(QStringLiteral("missing.json"))), Exception);
}

TEST(Fixture, ShippedExampleLoads) {
  Simulator sim(QStringLiteral(BS2SIM_FIXTURES "/example.json"));
  sim.start();
  EXPECT_EQ(sim.adminLogin(), u"operator");
  EXPECT_EQ(sim.userIds().size(), 3);
  EXPECT_EQ(sim.deviceIds().size(), 3);
}

TEST(Fixture, PhotoSizeCanBeSetForAUser) {
  Simulator sim;
  sim.start();
  sim.setUserPhotoBytes(QStringLiteral("4"), 50000); // also gives user 4, who had none, a photo
  const QJsonObject user =
      object(send(sim.apiUrl() + QStringLiteral("users/4"), "GET", {}, session(login(sim))).body)[u"User"]
          .toObject();
  EXPECT_EQ(user[u"photo_exists"].toString(), u"true");
  EXPECT_EQ(QByteArray::fromBase64(user[u"photo"].toString().toLatin1()).size(), 50000);
  EXPECT_THROW(sim.setUserPhotoBytes(QStringLiteral("404"), 10), Exception);
}

TEST(Fixture, BuiltInPasswordIsMadeUpForEachSimulator) {
  Simulator a, b;
  EXPECT_EQ(a.adminLogin(), u"admin");
  EXPECT_EQ(a.adminPassword().size(), 16);
  EXPECT_NE(a.adminPassword(), b.adminPassword());
}

TEST(Photos, InitialsPictureIsAValidSquarePng) {
  const struct {
    QString name;
    int side;
  } cases[] = {{QStringLiteral("Anna Puig"), 160},
               {QStringLiteral("N\u00faria"), 160},
               {QString(), 64},
               {QStringLiteral("Three Word Name"), 300}};
  for (const auto &c : cases) {
    QImage image;
    ASSERT_TRUE(image.loadFromData(initialsPhotoPng(c.name, c.side), "PNG")) << c.name.toStdString();
    EXPECT_EQ(image.size(), QSize(c.side, c.side));
    // White glyph cells on a square that is not white.
    int white = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        white += image.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
    EXPECT_GT(white, 100) << c.name.toStdString();
    EXPECT_NE(image.pixel(0, 0), qRgb(255, 255, 255));
  }
  EXPECT_EQ(initialsPhotoPng(QStringLiteral("Anna Puig")), initialsPhotoPng(QStringLiteral("Anna Puig")));
  EXPECT_NE(initialsPhotoPng(QStringLiteral("Anna Puig")), initialsPhotoPng(QStringLiteral("Pere Roca")));
}

TEST(Photos, PortraitIsARealisticJpeg) {
  for (const QString &name : {QStringLiteral("Anna Puig"), QStringLiteral("N\u00faria Ferrer"), QString()}) {
    SCOPED_TRACE(name.toStdString());
    const QByteArray jpeg = portraitPhotoJpeg(name);
    EXPECT_TRUE(jpeg.toBase64().startsWith("/9j/"));
    EXPECT_GE(jpeg.size(), 20 * 1024);
    EXPECT_LE(jpeg.size(), 60 * 1024);
    QImage image;
    ASSERT_TRUE(image.loadFromData(jpeg, "JPEG"));
    EXPECT_EQ(image.size(), QSize(480, 640));
  }
  EXPECT_EQ(portraitPhotoJpeg(QStringLiteral("Anna Puig")), portraitPhotoJpeg(QStringLiteral("Anna Puig")));
  EXPECT_NE(portraitPhotoJpeg(QStringLiteral("Anna Puig")), portraitPhotoJpeg(QStringLiteral("Pere Roca")));
}

TEST(Photos, JpegPaddingReachesTheExactSizeOrLeavesTheJpegAlone) {
  const QByteArray jpeg = portraitPhotoJpeg(QStringLiteral("Pad Me"), 120, 160);
  // One comment segment holds at most 65537 bytes with its header; around that size the last
  // segment must still get room for its own header.
  const qsizetype sizes[] = {
      jpeg.size() + 4,         jpeg.size() + 5,         jpeg.size() + 65537, jpeg.size() + 65537 + 1,
      jpeg.size() + 65537 + 3, jpeg.size() + 65537 + 4, 100 * 1024,          300 * 1024};
  for (qsizetype size : sizes) {
    const QByteArray padded = paddedJpeg(jpeg, size);
    EXPECT_EQ(padded.size(), size);
    QImage image;
    EXPECT_TRUE(image.loadFromData(padded, "JPEG")) << size;
    EXPECT_EQ(image.size(), QSize(120, 160)) << size;
  }
  EXPECT_EQ(paddedJpeg(jpeg, jpeg.size() + 3), jpeg);
  EXPECT_EQ(paddedJpeg(jpeg, 0), jpeg);
  EXPECT_EQ(paddedJpeg(initialsPhotoPng(QStringLiteral("P")), 100000), initialsPhotoPng(QStringLiteral("P")));
}

TEST(Photos, PaddingReachesTheExactSizeOrLeavesThePngAlone) {
  const QByteArray png = initialsPhotoPng(QStringLiteral("Pad Me"));
  const qsizetype sizes[] = {png.size() + 12, png.size() + 13, 100 * 1024};
  for (qsizetype size : sizes) {
    const QByteArray padded = paddedPng(png, size);
    EXPECT_EQ(padded.size(), size);
    QImage image;
    EXPECT_TRUE(image.loadFromData(padded, "PNG")) << size;
  }
  EXPECT_EQ(paddedPng(png, png.size() + 11), png);
  EXPECT_EQ(paddedPng(png, 0), png);
  EXPECT_EQ(paddedPng(QByteArray("tiny"), 1000), QByteArray("tiny"));
}

} // namespace
