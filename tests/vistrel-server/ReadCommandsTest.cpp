// Every reading command against the simulator's built-in data, in each output form, and what the
// forms do with awkward text.
#include "ServerToolFixture.h"

using namespace Qt::StringLiterals;

namespace {

struct Read {
  QStringList arguments;
  QString out;
};

} // namespace

TEST_F(ServerTool, ReadingCommandsPrintTheServersData) {
  const Read cases[] = {
      {{u"devices"_s, u"list"_s},
       u"id         name               status  type            group\n"
       u"541530001  Main Entrance      1       BioStation 2    All Devices\n"
       u"541530002  Warehouse Door     1       BioEntry W2     All Devices\n"
       u"541530003  Office Floor 2     1       FaceStation F2  Offices\n"
       u"541530004  Parking Barrier    0       BioEntry W2\n"
       u"541530005  Lobby Kiosk [OLD]  1       BioStation L2   All Devices\n"
       u"541530006  Canteen Reader     1       BioStation 2    Offices\n"_s},
      {{u"devices"_s, u"get"_s, u"541530001"_s, u"--json"_s},
       uR"({"id":"541530001","name":"Main Entrance","status":"1","type_id":"10","type":"BioStation 2",)"
       uR"("group_id":"1","group":"All Devices","tna_mode":"1","tna_keys":"1 In, 2 Out",)"
       uR"("version":"{\"firmware\":\"1.9.0\",\"kernel\":\"3.10\",\"product_name\":\"BioStation 2\"}",)"
       uR"("lan":"{\"connection_mode\":\"0\",\"device_port\":\"51211\",\"enable_dhcp\":\"false\",)"
       uR"(\"gateway\":\"192.0.2.1\",\"ip\":\"192.0.2.11\",\"server_port\":\"51212\",)"
       uR"(\"subnet_mask\":\"255.255.255.0\"}"})"
       u"\n"_s},
      {{u"users"_s, u"list"_s},
       u"user_id  name           group        email                  phone            disabled  cards\n"
       u"1        Administrator  All Users    admin@example.invalid                   false     0\n"
       u"2        Anna Puig      Staff                                                false     1\n"
       u"3        Jordi Vidal    Maintenance                                          false     0\n"
       u"4        Marta Soler    Staff                                                false     0\n"
       u"5        Pere Roca      Visitors                                             false     0\n"
       u"20       N\u00faria Ferrer   Staff                               +34 600 000 020  false     0\n"_s},
      {{u"users"_s, u"list"_s, u"--group"_s, u"1002"_s, u"--order"_s, u"name:desc"_s, u"--csv"_s},
       u"user_id,name,group,email,phone,disabled,cards\n"
       u"20,N\u00faria Ferrer,Staff,,+34 600 000 020,false,0\n"
       u"4,Marta Soler,Staff,,,false,0\n"
       u"2,Anna Puig,Staff,,,false,1\n"_s},
      {{u"users"_s, u"search"_s, u"PUIG"_s, u"--json"_s},
       uR"({"user_id":"2","name":"Anna Puig","group":"Staff","email":"","phone":"","disabled":"false","cards":"1"})"
       u"\n"_s},
      {{u"users"_s, u"get"_s, u"2"_s},
       u"user_id:       2\n"
       u"name:          Anna Puig\n"
       u"group_id:      1002\n"
       u"group:         Staff\n"
       u"email:\n"
       u"phone:\n"
       u"disabled:      false\n"
       u"start:         2001-01-01T00:00:00Z\n"
       u"expiry:        2030-12-31T23:59:00Z\n"
       u"title:         Accountant\n"
       u"department:    Finance\n"
       u"cards:         1 (1001)\n"
       u"photo:         yes\n"
       u"custom_fields: Badge=B-0042\n"_s},
      {{u"cards"_s, u"list"_s, u"--csv"_s},
       u"id,card,display,type,status,blocked,assigned,user_id,user\n"
       u"1,1001,1001,CSN,1,false,true,2,Anna Puig\n"
       u"2,1002,1002,CSN,1,false,false,,\n"
       u"3,0123,0123,WIEGAND,1,true,false,,\n"_s},
      {{u"groups"_s, u"list"_s, u"--csv"_s},
       u"id,name,parent_id,parent,depth\n"
       u"1,All Users,1,,0\n"
       u"1002,Staff,1,All Users,1\n"
       u"1003,Maintenance,1,All Users,1\n"
       u"1004,Visitors,1,All Users,1\n"_s},
      {{u"groups"_s, u"search"_s, u"TEN"_s}, u"id    name\n1003  Maintenance\n"_s},
      {{u"doors"_s, u"list"_s, u"--csv"_s},
       u"id,name\n5,Archive Room\n1,Main Entrance Door\n2,Warehouse Door\n"_s},
      {{u"event-types"_s, u"--match"_s, u"Door"_s, u"--match"_s, u"denied"_s},
       u"code   name              description\n"
       u"6400   Access denied     Authentication failed\n"
       u"20480  Door opened       The door was opened\n"
       u"20736  Door closed       The door was closed\n"
       u"21504  Door forced open  Opened without a grant\n"_s},
      {{u"wiegand-formats"_s, u"--csv"_s},
       u"id,name,length,description\n"
       u"0,26 bit standard,26,\"8-bit facility code, 16-bit card number\"\n"
       u"1,35 bit corporate,35,\"12-bit company code, 20-bit card number\"\n"
       u"2,37 bit,37,19-bit card number with parity\n"_s},
      {{u"events"_s, u"search"_s, u"--from"_s, u"2026-12-19T09:00Z"_s, u"--to"_s, u"2026-12-19T10:00Z"_s,
        u"--csv"_s},
       u"id,datetime,device_id,device,door,user_id,user,user_group,event_type,event\n"
       u"6,2026-12-19T09:10:00.00Z,541530003,Office Floor 2,,,,,20480,Door opened\n"
       u"7,2026-12-19T09:30:00.00Z,541530001,Main Entrance,,1,Administrator,All Users,4867,Identify success "
       u"(face)\n"
       u"8,2026-12-19T09:50:00.00Z,541530002,Warehouse Door,,2,Anna Puig,Staff,6400,Access denied\n"_s},
  };
  for (const Read &c : cases) {
    SCOPED_TRACE(c.arguments.join(u' ').toStdString());
    const ToolRun result = run(c.arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, QString());
  }
  // Every run logged out after its work.
  EXPECT_EQ(requestsTo("POST", u"/api/logout"_s).size(), qsizetype(std::size(cases)));
}

TEST_F(ServerTool, EachFormHandlesQuotesCommasLineBreaksAndControlCharacters) {
  const QString awkward = u"A, \"B\"\nC\u001b[31m"_s;
  ASSERT_EQ(run({u"devices"_s, u"set"_s, u"541530004"_s, u"name="_s + awkward}).exitCode, 0);

  const ToolRun csv = run({u"devices"_s, u"list"_s, u"--csv"_s});
  EXPECT_TRUE(csv.out.contains(u"541530004,\"A, \"\"B\"\"\nC\u001b[31m\",0,BioEntry W2,\n"_s))
      << csv.out.toStdString();
  const ToolRun json = run({u"devices"_s, u"list"_s, u"--json"_s});
  EXPECT_TRUE(json.out.contains(uR"({"id":"541530004","name":"A, \"B\"\nC\u001b[31m","status":"0",)"_s))
      << json.out.toStdString();
  EXPECT_EQ(json.out.count(u'\n'), 6); // one line per device
  // A terminal is never sent the server's control characters.
  const ToolRun table = run({u"devices"_s, u"list"_s});
  EXPECT_TRUE(table.out.contains(u"541530004  A, \"B\"?C?[31m"_s)) << table.out.toStdString();
  EXPECT_FALSE(table.out.contains(u'\u001b'));
}

TEST_F(ServerTool, ListsGoPageByPageWithinTheirBound) {
  const ToolRun paged = run({u"users"_s, u"list"_s, u"--page-size"_s, u"2"_s, u"--csv"_s});
  EXPECT_EQ(paged.exitCode, 0) << paged.err.toStdString();
  EXPECT_EQ(paged.out.count(u'\n'), 1 + 6);
  QStringList queries;
  for (const bs2sim::RecordedRequest &r : requestsTo("GET", u"/api/users"_s))
    queries.append(r.query);
  EXPECT_EQ(queries, (QStringList{u"limit=2&offset=0&group_id=1"_s, u"limit=2&offset=2&group_id=1"_s,
                                  u"limit=2&offset=4&group_id=1"_s}));

  const ToolRun bounded =
      run({u"users"_s, u"list"_s, u"--limit"_s, u"4"_s, u"--page-size"_s, u"3"_s, u"--csv"_s});
  EXPECT_EQ(bounded.exitCode, 0);
  EXPECT_EQ(bounded.out, u"user_id,name,group,email,phone,disabled,cards\n"
                         u"1,Administrator,All Users,admin@example.invalid,,false,0\n"
                         u"2,Anna Puig,Staff,,,false,1\n"
                         u"3,Jordi Vidal,Maintenance,,,false,0\n"
                         u"4,Marta Soler,Staff,,,false,0\n"_s);
  EXPECT_EQ(bounded.err, u"vistrel-server: stopped after 4 users; --limit N prints more\n"_s);

  sim.replaceCards(7);
  const ToolRun cards = run({u"cards"_s, u"list"_s, u"--page-size"_s, u"3"_s, u"--json"_s});
  EXPECT_EQ(cards.out.count(u'\n'), 7);
  EXPECT_TRUE(cards.out.endsWith(
      uR"({"id":"7","card":"7","display":"7","type":"CSN","status":"1","blocked":"false","assigned":"false","user_id":"","user":""})"
      u"\n"_s))
      << cards.out.toStdString();
  QStringList pages;
  for (const bs2sim::RecordedRequest &r : requestsTo("GET", u"/api/cards"_s))
    pages.append(r.query);
  EXPECT_EQ(pages, (QStringList{u"offset=0&limit=3"_s, u"offset=3&limit=3"_s, u"offset=6&limit=3"_s}));
  // Piped, no progress line is written.
  EXPECT_EQ(cards.err, QString());
}
