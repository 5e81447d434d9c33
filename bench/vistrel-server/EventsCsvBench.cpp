// `vistrel-server events search --csv` over a window of 20,000 and of 100,000 events: the tool's own
// code (the API client's paged search, 1,000 events a page, into its CSV output) against the named
// baseline, a bare libcurl POST of the same search for the whole window at once, parsed with
// RapidJSON's Document and written as plain CSV. Both write the same ten columns to a file and run
// alternately against one server process on 127.0.0.1 that answers from events prepared in memory,
// so that what is timed is the client; the three CSV files must come out the same. The counters:
// client_ms, bare_ms and their ratio (goal <= 1.5); bare_paged_ms and ratio_to_paged, the bare way
// asking for the client's own pages (the client's cost beyond libcurl and RapidJSON); and the peak
// resident memory of each, measured in a process of its own that runs one search (goal: the tool's
// stays the same for a larger window, while the baseline's grows with it).
#include "vistrel-server/EventSearch.h"
#include "vistrel-server/Output.h"

#include "bs2api/BS2_API_Socket_D12.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kLogEvents = 100'000;
constexpr int kPageSize = 1000;

// --- The server: a child process with the whole log prepared, one thread per connection ---

long long daysFromCivil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// "2026-01-01T00:00:00.250Z" (any number of fraction digits) as milliseconds since 1970.
long long isoMs(const std::string &t) {
  if (t.size() < 20)
    return -1;
  const auto num = [&](std::size_t at, std::size_t n) { return std::stoi(t.substr(at, n)); };
  long long ms = (daysFromCivil(num(0, 4), unsigned(num(5, 2)), unsigned(num(8, 2))) * 86400 +
                  num(11, 2) * 3600 + num(14, 2) * 60 + num(17, 2)) *
                 1000;
  if (t[19] == '.') {
    std::string fraction = t.substr(20, t.find('Z') - 20);
    fraction = (fraction + "000").substr(0, 3);
    ms += std::stoi(fraction);
  }
  return ms;
}

std::string isoText(long long ms) {
  const long long secs = ms / 1000;
  long long days = secs / 86400;
  const long long rem = secs % 86400;
  // civil from days
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = unsigned(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const long long y = (long long)yoe + era * 400 + (m <= 2);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%02lldZ", y, m, d, rem / 3600,
                rem / 60 % 60, rem % 60, ms % 1000 / 10);
  return text;
}

const long long kFirstMs = daysFromCivil(2026, 1, 1) * 86400 * 1000;

struct EventLog {
  std::vector<long long> moments;
  std::vector<std::string> rows;
};

// One event a second, every 50th at the same moment as the one before (as punches at two doors
// can be), in the simulator's row shape.
EventLog makeLog() {
  static const char *const kDevices[][2] = {
      {"541530001", "Main Entrance"}, {"541530002", "Warehouse Door"}, {"541530003", "Office Floor 2"}};
  static const char *const kUsers[][3] = {{"2", "Anna Puig", "Staff"},
                                          {"3", "Jordi Vidal", "Maintenance"},
                                          {"20", "N\\u00faria Ferrer", "Staff"}};
  EventLog log;
  long long at = kFirstMs;
  for (int i = 1; i <= kLogEvents; ++i) {
    if (i % 50 != 0)
      at += 1000;
    const std::string id = std::to_string(i), when = isoText(at);
    const auto &device = kDevices[i % 3];
    const auto &user = kUsers[i % 3];
    log.moments.push_back(at);
    log.rows.push_back(
        R"({"id":")" + id + R"(","index":")" + id + R"(","datetime":")" + when + R"(","server_datetime":")" +
        when + R"(","hint":")" + std::to_string(1766130000000LL + i) + R"(","device_id":{"id":")" +
        device[0] + R"(","name":")" + device[1] +
        R"("},"event_type_id":{"code":"4867"},"user_id":{"user_id":")" + user[0] + R"(","name":")" + user[1] +
        R"(","photo_exists":"true"},"user_group_id":{"id":"1002","name":")" + user[2] +
        R"("},"timezone":{"hour":"1","half":"0","negative":"0"},"is_dst":"0","tna_key":"0",)"
        R"("user_update_by_device":"false","parameter":"0","image_id":""})");
  }
  return log;
}

std::string searchReply(const EventLog &log, const std::string &body) {
  rapidjson::Document request;
  request.Parse(body.c_str());
  const rapidjson::Value &query = request["Query"];
  const long long limit = query["limit"].GetInt64();
  long long from = 0, to = 0;
  for (const rapidjson::Value &condition : query["conditions"].GetArray()) {
    if (std::strcmp(condition["column"].GetString(), "datetime") == 0) {
      from = isoMs(condition["values"][0].GetString());
      to = isoMs(condition["values"][1].GetString());
    }
  }
  const bool descending = query["orders"][0]["descending"].GetBool();
  const auto lo =
      std::size_t(std::lower_bound(log.moments.begin(), log.moments.end(), from) - log.moments.begin());
  const auto hi =
      std::size_t(std::upper_bound(log.moments.begin(), log.moments.end(), to) - log.moments.begin());
  const std::size_t count = std::min<std::size_t>(hi - std::min(lo, hi), limit > 0 ? std::size_t(limit) : hi);
  std::string reply = R"({"EventCollection":{"rows":[)";
  reply.reserve(count * 520 + 100);
  for (std::size_t n = 0; n < count; ++n) {
    if (n)
      reply += ',';
    reply += log.rows[descending ? hi - 1 - n : lo + n];
  }
  reply += R"(]},"Response":{"code":"0","link":"","message":""}})";
  return reply;
}

void serveConnection(const EventLog &log, int fd) {
  std::string buffer;
  char chunk[65536];
  for (;;) {
    std::size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
      if (got <= 0) {
        ::close(fd);
        return;
      }
      buffer.append(chunk, std::size_t(got));
    }
    const std::string head = buffer.substr(0, end);
    std::size_t length = 0;
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (const std::size_t at = lower.find("content-length:"); at != std::string::npos)
      length = std::stoul(head.substr(at + 15));
    while (buffer.size() < end + 4 + length) {
      const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
      if (got <= 0) {
        ::close(fd);
        return;
      }
      buffer.append(chunk, std::size_t(got));
    }
    const std::string body = buffer.substr(end + 4, length);
    buffer.erase(0, end + 4 + length);
    std::string reply, extra;
    if (head.rfind("POST /api/events/search ", 0) == 0) {
      reply = searchReply(log, body);
    } else {
      reply = R"({"Response":{"code":"0","link":"","message":""}})";
      if (head.rfind("POST /api/login ", 0) == 0)
        extra = "bs-session-id: bench\r\n";
    }
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: application/json;charset=UTF-8\r\n" +
                                 extra + "Content-Length: " + std::to_string(reply.size()) + "\r\n\r\n" +
                                 reply;
    for (std::size_t sent = 0; sent < response.size();) {
      const ssize_t n = ::send(fd, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) {
        ::close(fd);
        return;
      }
      sent += std::size_t(n);
    }
  }
}

// Forks the server before anything else of the benchmark exists; gives its port.
int startServer() {
  int ports[2];
  if (::pipe(ports) != 0)
    return 0;
  const pid_t child = ::fork();
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const EventLog log = makeLog();
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(listener, 16);
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size);
    const int port = ntohs(address.sin_port);
    (void)!::write(ports[1], &port, sizeof port);
    for (;;) {
      const int fd = ::accept(listener, nullptr, nullptr);
      if (fd < 0)
        continue;
      const int on = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      std::thread(serveConnection, std::cref(log), fd).detach();
    }
  }
  int port = 0;
  if (::read(ports[0], &port, sizeof port) != sizeof port)
    return 0;
  return port;
}

// --- The two searches ---

std::string apiUrl(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/api/"; }

// The moment of the events-th event (see makeLog), so that the window holds exactly that many.
QString windowEnd(int events) {
  return QString::fromStdString(isoText(kFirstMs + 1000LL * (events - events / 50)));
}

// The tool's own path: the paged search into its CSV output.
struct Client {
  TDM_BS2API api{nullptr};
  explicit Client(int port) {
    TResponse response;
    api.Login(response, QString::fromStdString(apiUrl(port)), u"admin"_s, u"bench"_s, QString());
  }
  qint64 search(int events, std::FILE *file) {
    bs2api::EventFilter filter;
    filter.from = QString::fromStdString(isoText(kFirstMs));
    filter.to = windowEnd(events);
    cli::Output out(cli::Format::Csv, cli::eventColumns(), file);
    const cli::EventSearchResult result = cli::writeEvents(api, filter, kLogEvents, kPageSize, out);
    out.finish();
    return result.response.ok ? result.printed : -1;
  }
};

struct Sink {
  CURL *curl;
  std::string body;
};

// The body in one allocation of its announced length, as the client's own HTTP layer does.
size_t collect(char *data, size_t size, size_t count, void *target) {
  auto *sink = static_cast<Sink *>(target);
  if (sink->body.empty()) {
    curl_off_t announced = -1;
    if (curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
        announced > 0)
      sink->body.reserve(std::size_t(announced));
  }
  sink->body.append(data, size * count);
  return size * count;
}

void csvField(std::FILE *file, const rapidjson::Value *value) {
  if (!value || !value->IsString())
    return;
  const char *text = value->GetString();
  const std::size_t length = value->GetStringLength();
  if (std::find_if(text, text + length,
                   [](char c) { return c == ',' || c == '"' || c == '\n' || c == '\r'; }) == text + length) {
    std::fwrite(text, 1, length, file);
    return;
  }
  std::fputc('"', file);
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] == '"')
      std::fputc('"', file);
    std::fputc(text[i], file);
  }
  std::fputc('"', file);
}

const rapidjson::Value *memberOf(const rapidjson::Value &object, const char *name,
                                 const char *inner = nullptr) {
  const auto found = object.FindMember(name);
  if (found == object.MemberEnd())
    return nullptr;
  if (!inner)
    return &found->value;
  if (!found->value.IsObject())
    return nullptr;
  const auto nested = found->value.FindMember(inner);
  return nested == found->value.MemberEnd() ? nullptr : &nested->value;
}

// The baseline: one POST of the same search for the whole window, RapidJSON, plain CSV.
struct Bare {
  CURL *curl = curl_easy_init();
  curl_slist *headers = nullptr;
  std::string url;
  explicit Bare(int port) : url(apiUrl(port) + "events/search") {
    headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, "bs-session-id: bench");
    headers = curl_slist_append(headers, "Expect:");
  }
  ~Bare() {
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
  }
  Bare(const Bare &) = delete;
  Bare &operator=(const Bare &) = delete;

  // One POST; the parsed reply, or false.
  bool post(const std::string &from, const std::string &to, long long limit, rapidjson::Document &document) {
    const std::string body = R"({"Query":{"limit":)" + std::to_string(limit) +
                             R"(,"conditions":[{"column":"datetime","operator":3,"values":[")" + from +
                             R"(",")" + to + R"("]}],"orders":[{"column":"datetime","descending":false}]}})";
    Sink sink{curl, {}};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    if (curl_easy_perform(curl) != CURLE_OK)
      return false;
    document.Parse(sink.body.data(), sink.body.size());
    return !document.HasParseError();
  }

  static void writeRow(std::FILE *file, const rapidjson::Value &row) {
    const rapidjson::Value *cells[] = {memberOf(row, "id"),
                                       memberOf(row, "datetime"),
                                       memberOf(row, "device_id", "id"),
                                       memberOf(row, "device_id", "name"),
                                       memberOf(row, "door_id", "name"),
                                       memberOf(row, "user_id", "user_id"),
                                       memberOf(row, "user_id", "name"),
                                       memberOf(row, "user_group_id", "name"),
                                       memberOf(row, "event_type_id", "code"),
                                       memberOf(row, "event_type_id", "name")};
    for (std::size_t i = 0; i < std::size(cells); ++i) {
      if (i)
        std::fputc(',', file);
      csvField(file, cells[i]);
    }
    std::fputc('\n', file);
  }

  static constexpr const char *kHeader =
      "id,datetime,device_id,device,door,user_id,user,user_group,event_type,event\n";

  // The named baseline: the whole window in one reply.
  qint64 search(int events, std::FILE *file) {
    rapidjson::Document document;
    if (!post(isoText(kFirstMs), windowEnd(events).toStdString(), kLogEvents, document))
      return -1;
    std::fputs(kHeader, file);
    qint64 rows = 0;
    for (const rapidjson::Value &row : document["EventCollection"]["rows"].GetArray()) {
      writeRow(file, row);
      ++rows;
    }
    std::fflush(file);
    return rows;
  }

  // For comparison only: the same pages as the client asks for (from the last event's moment on,
  // the events already written at that moment skipped), parsed and written the same bare way.
  qint64 searchInPages(int events, std::FILE *file) {
    std::fputs(kHeader, file);
    const std::string to = windowEnd(events).toStdString();
    std::string cursor = isoText(kFirstMs);
    std::vector<std::string> atCursor;
    qint64 rows = 0;
    for (;;) {
      rapidjson::Document document;
      const auto limit = static_cast<rapidjson::SizeType>(kPageSize + atCursor.size());
      if (!post(cursor, to, limit, document))
        return -1;
      const rapidjson::Value &page = document["EventCollection"]["rows"];
      for (const rapidjson::Value &row : page.GetArray()) {
        const std::string id = row["id"].GetString();
        if (row["datetime"].GetString() == cursor &&
            std::find(atCursor.begin(), atCursor.end(), id) != atCursor.end())
          continue;
        writeRow(file, row);
        ++rows;
      }
      if (page.Size() < limit)
        break;
      const std::string last = page[page.Size() - 1]["datetime"].GetString();
      if (last != cursor)
        atCursor.clear();
      cursor = last;
      for (const rapidjson::Value &row : page.GetArray())
        if (row["datetime"].GetString() == cursor)
          atCursor.push_back(row["id"].GetString());
    }
    std::fflush(file);
    return rows;
  }
};

// --- Peak memory: one search in a process of its own ---

long peakResidentKb() {
  std::FILE *status = std::fopen("/proc/self/status", "r");
  char line[256];
  long kb = -1;
  while (status && std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
      break;
  if (status)
    std::fclose(status);
  return kb;
}

QString g_self;
int g_port = 0;

// "--peak-rss client|bare EVENTS PORT": runs one search and prints its peak resident memory in kB.
int measureOne(const QString &which, int events, int port) {
  std::FILE *file = std::tmpfile();
  qint64 rows = 0;
  if (which == u"client"_s) {
    Client client(port);
    rows = client.search(events, file);
  } else {
    Bare bare(port);
    rows = bare.search(events, file);
  }
  std::fclose(file);
  std::printf("%ld %lld\n", peakResidentKb(), (long long)rows);
  return rows == events ? 0 : 1;
}

double peakMegabytes(const char *which, int events) {
  QProcess process;
  process.start(g_self, {u"--peak-rss"_s, QString::fromLatin1(which), QString::number(events),
                         QString::number(g_port)});
  if (!process.waitForFinished(300000) || process.exitCode() != 0)
    return -1;
  return QString::fromLatin1(process.readAllStandardOutput()).section(u' ', 0, 0).toDouble() / 1024.0;
}

void BM_EventsSearchToCsv(benchmark::State &state) {
  using Clock = std::chrono::steady_clock;
  const int events = int(state.range(0));
  Client client(g_port);
  Bare bare(g_port);
  QTemporaryDir dir;
  const QByteArray clientPath = QFile::encodeName(dir.filePath(u"client.csv"_s));
  const QByteArray barePath = QFile::encodeName(dir.filePath(u"bare.csv"_s));
  const QByteArray pagedPath = QFile::encodeName(dir.filePath(u"bare-paged.csv"_s));
  Clock::duration clientTime{}, bareTime{}, pagedTime{};
  const auto timed = [](const QByteArray &path, const std::function<qint64(std::FILE *)> &search,
                        Clock::duration &total) {
    std::FILE *file = std::fopen(path.constData(), "w");
    const auto start = Clock::now();
    const qint64 rows = search(file);
    total += Clock::now() - start;
    std::fclose(file);
    return rows;
  };
  for (auto _ : state) {
    const qint64 bareRows = timed(
        barePath, [&](std::FILE *f) { return bare.search(events, f); }, bareTime);
    const qint64 clientRows = timed(
        clientPath, [&](std::FILE *f) { return client.search(events, f); }, clientTime);
    const qint64 pagedRows = timed(
        pagedPath, [&](std::FILE *f) { return bare.searchInPages(events, f); }, pagedTime);
    if (bareRows != events || clientRows != events || pagedRows != events) {
      state.SkipWithError("a search did not bring every event");
      return;
    }
  }
  // All three wrote the same file.
  const auto contents = [](const QByteArray &path) {
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  if (contents(clientPath) != contents(barePath) || contents(pagedPath) != contents(barePath)) {
    state.SkipWithError("the CSV files differ");
    return;
  }
  const auto perRun = [&](Clock::duration total) {
    return std::chrono::duration<double, std::milli>(total).count() /
           double(std::max<int64_t>(1, state.iterations()));
  };
  state.counters["client_ms"] = perRun(clientTime);
  state.counters["bare_ms"] = perRun(bareTime);
  state.counters["ratio"] = perRun(clientTime) / std::max(perRun(bareTime), 1e-9);
  state.counters["bare_paged_ms"] = perRun(pagedTime);
  state.counters["ratio_to_paged"] = perRun(clientTime) / std::max(perRun(pagedTime), 1e-9);
  state.counters["client_peak_rss_mb"] = peakMegabytes("client", events);
  state.counters["bare_peak_rss_mb"] = peakMegabytes("bare", events);
  state.SetItemsProcessed(state.iterations() * events);
}

} // namespace

BENCHMARK(BM_EventsSearchToCsv)->Arg(20'000)->Arg(kLogEvents)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv) {
  if (argc == 5 && std::strcmp(argv[1], "--peak-rss") == 0) {
    QCoreApplication app(argc, argv);
    return measureOne(QString::fromLatin1(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  }
  g_port = startServer(); // before Qt and libcurl: the child is a plain process
  if (g_port == 0) {
    std::fputs("cannot start the benchmark's server\n", stderr);
    return 1;
  }
  QCoreApplication app(argc, argv);
  g_self = QCoreApplication::applicationFilePath();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
