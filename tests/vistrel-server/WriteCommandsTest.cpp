// Commands that change the server: what each sends and what the server then holds.
#include "ServerToolFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

QJsonObject bodyOf(const bs2sim::RecordedRequest &request) {
  return QJsonDocument::fromJson(request.body).object();
}

} // namespace

TEST_F(ServerTool, UsersAreAddedChangedAndRemoved) {
  ToolRun added = run({u"users"_s, u"add"_s, u"50"_s, u"--name"_s, u"J. O'Brien"_s, u"--email"_s,
                       u"jo+x@example.org"_s, u"--phone"_s, u"(93) 555-12"_s, u"--group"_s, u"1002"_s,
                       u"--card"_s, u"2"_s, u"--title"_s, u"Chef"_s, u"--start"_s, u"2027-01-01"_s});
  ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
  EXPECT_EQ(added.out, QString());
  const QJsonObject sent = bodyOf(requestsTo("POST", u"/api/users"_s).value(0))[u"User"].toObject();
  EXPECT_EQ(sent[u"name"].toString(), u"J  O Brien"_s);
  EXPECT_EQ(sent[u"email"].toString(), u"jox@example.org"_s);
  EXPECT_EQ(sent[u"phone"].toString(), u"9355512"_s);
  EXPECT_EQ(sent[u"start_datetime"].toString(), u"2027-01-01T00:00:00.000Z"_s);
  EXPECT_EQ(sent[u"expiry_datetime"].toString(), u"2030-12-31T23:59:00.000Z"_s);

  ToolRun got = run({u"users"_s, u"get"_s, u"50"_s, u"--csv"_s});
  EXPECT_EQ(got.out,
            u"user_id,name,group_id,group,email,phone,disabled,start,expiry,title,department,cards,photo,"
            u"custom_fields\n"
            u"50,J  O Brien,1002,Staff,jox@example.org,9355512,false,2027-01-01T00:00:00Z,"
            u"2030-12-31T23:59:00Z,Chef,,2 (1002),no,\n"_s);

  // Only the fields given are sent; the expiry is kept within the server's bounds.
  ToolRun changed = run({u"users"_s, u"update"_s, u"50"_s, u"--department"_s, u"Kitchen"_s, u"--disabled"_s,
                         u"--expiry"_s, u"2040-06-01T12:00+02:00"_s});
  ASSERT_EQ(changed.exitCode, 0) << changed.err.toStdString();
  EXPECT_EQ(bodyOf(requestsTo("PUT", u"/api/users/50"_s).value(0)),
            QJsonObject({{u"User"_s, QJsonObject{{u"disabled"_s, u"true"_s},
                                                 {u"expiry_datetime"_s, u"2030-12-31T23:59:00.000Z"_s},
                                                 {u"department"_s, u"Kitchen"_s}}}}));
  got = run({u"users"_s, u"get"_s, u"50"_s, u"--json"_s});
  EXPECT_TRUE(got.out.contains(uR"("disabled":"true")"_s)) << got.out.toStdString();
  EXPECT_TRUE(got.out.contains(uR"("title":"Chef","department":"Kitchen")"_s));

  ASSERT_EQ(run({u"users"_s, u"delete"_s, u"50"_s}).exitCode, 0);
  const ToolRun gone = run({u"users"_s, u"get"_s, u"50"_s});
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_EQ(gone.err, u"vistrel-server users get: the server has no user 50\n"_s);
  // Its card is free again.
  EXPECT_TRUE(run({u"cards"_s, u"list"_s, u"--csv"_s}).out.contains(u"2,1002,1002,CSN,1,false,false,,\n"_s));
}

TEST_F(ServerTool, PhotosGoInAndOutAsFiles) {
  QTemporaryDir dir;
  const QString original = dir.filePath(u"anna.jpg"_s);
  ASSERT_EQ(run({u"users"_s, u"get"_s, u"2"_s, u"--photo"_s, original}).exitCode, 0);
  QFile file(original);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray jpeg = file.readAll();
  EXPECT_TRUE(jpeg.startsWith("\xFF\xD8\xFF"));

  // Onto a new user, back out again byte for byte.
  ASSERT_EQ(run({u"users"_s, u"add"_s, u"60"_s, u"--name"_s, u"Copy"_s, u"--photo"_s, original}).exitCode, 0);
  const QString copy = dir.filePath(u"copy.jpg"_s);
  ASSERT_EQ(run({u"users"_s, u"get"_s, u"60"_s, u"--photo"_s, copy}).exitCode, 0);
  QFile copied(copy);
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
  EXPECT_EQ(copied.readAll(), jpeg);

  // Removed, nothing more to write: the file is not touched.
  ASSERT_EQ(run({u"users"_s, u"update"_s, u"60"_s, u"--no-photo"_s}).exitCode, 0);
  const QString none = dir.filePath(u"none.jpg"_s);
  const ToolRun noPhoto = run({u"users"_s, u"get"_s, u"60"_s, u"--photo"_s, none});
  EXPECT_EQ(noPhoto.exitCode, 1);
  EXPECT_EQ(noPhoto.err, u"vistrel-server users get: user 60 has no photo; nothing was written\n"_s);
  EXPECT_FALSE(QFile::exists(none));

  // A file that is no image creates no user.
  const QString text = dir.filePath(u"notes.txt"_s);
  QFile notes(text);
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.write("not a photo");
  notes.close();
  const ToolRun refused = run({u"users"_s, u"add"_s, u"61"_s, u"--name"_s, u"X"_s, u"--photo"_s, text});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, u"vistrel-server users add: "_s + text + u" is not a JPEG or PNG image\n"_s);
  EXPECT_TRUE(requestsTo("POST", u"/api/users"_s).size() == 1);
}

TEST_F(ServerTool, CardsGroupsDoorsAndDevicesChange) {
  const ToolRun card =
      run({u"cards"_s, u"add"_s, u"5555"_s, u"--type"_s, u"wiegand"_s, u"--format"_s, u"1"_s, u"--csv"_s});
  ASSERT_EQ(card.exitCode, 0) << card.err.toStdString();
  EXPECT_EQ(card.out, u"id,card\n4,5555\n"_s);
  EXPECT_EQ(sim.cardCount(), 4);
  const QJsonObject row =
      bodyOf(requestsTo("POST", u"/api/cards"_s).value(0))[u"CardCollection"][u"rows"][0].toObject();
  EXPECT_EQ(row[u"card_type"].toObject(), QJsonObject({{u"id"_s, u"1"_s}, {u"type"_s, u"1"_s}}));
  EXPECT_EQ(row[u"wiegand_format_id"].toObject(), QJsonObject({{u"id"_s, u"1"_s}}));
  const ToolRun taken = run({u"cards"_s, u"add"_s, u"5555"_s});
  EXPECT_EQ(taken.exitCode, 1);
  EXPECT_TRUE(taken.err.startsWith(u"vistrel-server cards add: the server refused the new card 5555: "_s))
      << taken.err.toStdString();

  const ToolRun group = run({u"groups"_s, u"add"_s, u"Night shift"_s, u"--parent"_s, u"1002"_s});
  ASSERT_EQ(group.exitCode, 0) << group.err.toStdString();
  EXPECT_EQ(group.out, u"id    name\n1005  Night shift\n"_s);
  EXPECT_TRUE(run({u"groups"_s, u"list"_s, u"--csv"_s}).out.contains(u"1005,Night shift,1002,Staff,2\n"_s));

  EXPECT_EQ(run({u"doors"_s, u"open"_s, u"2"_s}).exitCode, 0);
  EXPECT_EQ(sim.openedDoors(), QStringList{u"2"_s});

  const ToolRun set =
      run({u"devices"_s, u"set"_s, u"541530001"_s, u"name=Front Door"_s, u"device_group_id.id=2"_s});
  ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
  EXPECT_EQ(
      bodyOf(requestsTo("PUT", u"/api/devices/541530001"_s).value(0)),
      QJsonObject({{u"Device"_s, QJsonObject{{u"name"_s, u"Front Door"_s},
                                             {u"device_group_id"_s, QJsonObject{{u"id"_s, u"2"_s}}}}}}));
  EXPECT_TRUE(run({u"devices"_s, u"list"_s, u"--csv"_s}).out.contains(u"541530001,Front Door,1,"_s));

  // A whole body from standard input.
  const ToolRun body =
      runRaw(login() + QStringList{u"devices"_s, u"set"_s, u"541530002"_s, u"--body"_s, u"-"_s},
             R"({"Device": {"name": "Back Door"}})", withPassword());
  EXPECT_EQ(body.exitCode, 0) << body.err.toStdString();
  EXPECT_TRUE(run({u"devices"_s, u"list"_s, u"--csv"_s}).out.contains(u"541530002,Back Door,1,"_s));
}

TEST_F(ServerTool, RefusalsAndUnknownIdsFailWithTheServersWords) {
  const struct {
    QStringList arguments;
    QString err;
  } cases[] = {
      {{u"users"_s, u"add"_s, u"2"_s, u"--name"_s, u"Again"_s},
       u"vistrel-server users add: the server refused the new user 2: User id 2 is in use. (code 201)\n"_s},
      {{u"users"_s, u"add"_s, u"70"_s, u"--name"_s, u"X"_s, u"--group"_s, u"99"_s},
       u"vistrel-server users add: the server refused the new user 70: Invalid request: no user group 99 (code 101)\n"_s},
      {{u"users"_s, u"delete"_s, u"404"_s}, u"vistrel-server users delete: the server has no user 404\n"_s},
      {{u"users"_s, u"update"_s, u"404"_s, u"--name"_s, u"X"_s},
       u"vistrel-server users update: the server has no user 404\n"_s},
      {{u"devices"_s, u"get"_s, u"1"_s}, u"vistrel-server devices get: the server has no device 1\n"_s},
      {{u"doors"_s, u"open"_s, u"99"_s}, u"vistrel-server doors open: the server has no door 99\n"_s},
      {{u"groups"_s, u"add"_s, u"Staff"_s},
       u"vistrel-server groups add: the server refused the new group Staff: "_s},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.arguments.join(u' ').toStdString());
    const ToolRun result = run(c.arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.startsWith(c.err)) << result.err.toStdString();
    EXPECT_EQ(result.out, QString());
  }
  // A server error of its own, in the program's words.
  sim.failNext(500);
  const ToolRun failed = run({u"doors"_s, u"list"_s});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.err, u"vistrel-server doors list: The server reports an error of its own (HTTP 500)\n"_s);
}
