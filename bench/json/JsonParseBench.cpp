// Parse of a large reply into json::Value against RapidJSON's own Document parse of the same text
// (the baseline). The ratio of the two times is what matters.
#include "json/JsonValue.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <string>

namespace {

const std::string &userListText() {
  static const std::string text = [] {
    std::string t = R"({"UserCollection":{"total":"100000","rows":[)";
    for (int i = 0; i < 100000; ++i) {
      if (i)
        t += ',';
      std::string id = std::to_string(i + 1);
      t += R"({"user_id":")" + id + R"(","name":"Person number )" + id +
           R"(","gender":"0","disabled":"false","card_count":"1","qr_count":"0","mobile_count":"0",)"
           R"("face_count":"0","fingerprint_template_count":"2","last_modified":"1614834367",)"
           R"("email":"person)" +
           id +
           R"(@example.com","phone":"","start_datetime":"2001-01-01T00:00:00.00Z",)"
           R"("expiry_datetime":"2030-12-31T23:59:00.00Z","expired":"false","photo_exists":"false",)"
           R"("user_group_id":{"id":"1","name":"All Users"},"cards":[{"id":")" +
           id + R"(","card_id":"1234)" + id + R"(","card_type":{"id":"0","name":"CSN","type":"1"}}]})";
    }
    t += "]}}";
    return t;
  }();
  return text;
}

void BM_JsonValueParse(benchmark::State &state) {
  const std::string &text = userListText();
  for (auto _ : state) {
    json::Value v = json::Value::parse(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_RapidJsonDocumentParse(benchmark::State &state) {
  const std::string &text = userListText();
  for (auto _ : state) {
    rapidjson::Document d;
    d.Parse(text.data(), text.size());
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(BM_RapidJsonDocumentParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonValueParse)->Unit(benchmark::kMillisecond);
