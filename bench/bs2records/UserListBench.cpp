// Parse + TUser::Load of a 100,000-user list reply (no photos) against RapidJSON's own parse of the
// same text into its Document (the baseline). After the run it prints the ratio; the goal is 3x.
#include "bs2records/BS2_API_CustomTypes.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kUsers = 100000;

const std::string &userListText() {
  static const std::string text = [] {
    std::string t = R"({"UserCollection":{"total":")" + std::to_string(kUsers) + R"(","rows":[)";
    for (int i = 0; i < kUsers; ++i) {
      if (i)
        t += ',';
      const std::string id = std::to_string(i + 1);
      t += R"({"user_id":")" + id + R"(","name":"Person number )" + id +
           R"(","gender":"0","disabled":"false","card_count":"1","qr_count":"0","mobile_count":"0",)"
           R"("face_count":"0","visual_face_count":"0","fingerprint_template_count":"2",)"
           R"("last_modified":"1614834367","email":"person)" +
           id + R"(@example.com","phone":"+34 600 )" + id +
           R"(","password_exists":"false","photo_exists":"false","pin_exists":"false",)"
           R"("start_datetime":"2001-01-01T00:00:00.00Z","expiry_datetime":"2030-12-31T23:59:00.00Z",)"
           R"("expired":"false","user_title":"Operator","department":"Logistics",)"
           R"("user_group_id":{"id":"1","name":"All Users"},)"
           R"("user_custom_fields":[{"item":"Shift )" +
           std::to_string(i % 3) +
           R"(","custom_field":{"id":"1","name":"Shift"}}],)"
           R"("cards":[{"id":")" +
           id + R"(","card_id":"1234)" + id + R"(","display_card_id":"1234)" + id +
           R"(","status":"1","is_blocked":"false","is_assigned":"true","mobile_card":"false",)"
           R"("card_type":{"id":"0","name":"CSN","type":"1"}}]})";
    }
    t += "]}}";
    return t;
  }();
  return text;
}

json::Value parseText() {
  const std::string &text = userListText();
  return json::Value::parse(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

// The API client's walk: each row appended as a default record, then loaded in place.
void loadUsers(const json::Value &reply, TUsers &users) {
  for (const json::Value &row : reply.path("UserCollection.rows")->elements()) {
    users.user.emplace_back();
    users.user.back().Load(row, false);
  }
}

void BM_RapidJsonDocumentParse(benchmark::State &state) {
  const std::string &text = userListText();
  for (auto _ : state) {
    rapidjson::Document d;
    d.Parse(text.data(), text.size());
    benchmark::DoNotOptimize(d.HasParseError());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ParseAndLoadUsers(benchmark::State &state) {
  for (auto _ : state) {
    TUsers users;
    loadUsers(parseText(), users);
    if (users.user.size() != kUsers)
      state.SkipWithError("wrong user count");
    benchmark::DoNotOptimize(users.user.back().Cards.size());
  }
  state.SetItemsProcessed(state.iterations() * kUsers);
}

// The two halves on their own, to show where the time goes.
void BM_ParseOnly(benchmark::State &state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(parseText().size());
}

void BM_LoadOnly(benchmark::State &state) {
  json::Value reply = parseText();
  for (auto _ : state) {
    TUsers users;
    loadUsers(reply, users);
    benchmark::DoNotOptimize(users.user.size());
  }
}

BENCHMARK(BM_RapidJsonDocumentParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndLoadUsers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOnly)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's mean time per iteration so the ratio can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
        seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto baseline = reporter.seconds.find("BM_RapidJsonDocumentParse");
  auto measured = reporter.seconds.find("BM_ParseAndLoadUsers");
  if (baseline != reporter.seconds.end() && measured != reporter.seconds.end())
    std::printf(
        "parse + TUser::Load / RapidJSON Document parse: %.2fx (goal: at most 3x; %d users, %.1f MB)\n",
        measured->second / baseline->second, kUsers, static_cast<double>(userListText().size()) / 1e6);
  return 0;
}
