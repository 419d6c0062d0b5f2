// Byte-list encoding (read_file answers) and parsing (write_file content, as
// a command receives it: the payload's byte lists carved out, then read),
// ours against nlohmann::json doing the same work in the same binary.
// Encoding counts bytes; parsing counts characters of JSON text.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <random>

#include "calls/arguments.h"
#include "calls/json_writer.h"
#include "calls/payload.h"

namespace {

std::vector<std::uint8_t> random_bytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // The fixed seed repeats the same bytes on each run, so figures from different runs stay
  // comparable.
  std::mt19937 generator(42);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(generator());
  return bytes;
}

const std::vector<std::uint8_t>& bytes_of(std::size_t megabytes) {
  // Keyed by decimal megabytes, so 10 means 10,000,000 bytes. A map's elements never move on
  // insertion, so references handed out for one size survive the filling of another.
  static std::map<std::size_t, std::vector<std::uint8_t>> cache;
  auto& bytes = cache[megabytes];
  if (bytes.empty()) bytes = random_bytes(megabytes * 1000 * 1000);
  return bytes;
}

void EncodeOurs(benchmark::State& state) {
  const auto& bytes = bytes_of(state.range(0));
  for (auto _ : state) {
    // A fresh string each round makes its growth part of the time, matching dump(), which also
    // returns a new one.
    std::string json;
    zorva::json::append_byte_array(json, bytes);
    benchmark::DoNotOptimize(json.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void EncodeNlohmann(benchmark::State& state) {
  const auto& bytes = bytes_of(state.range(0));
  for (auto _ : state) {
    // The vector first becomes an array holding one JSON value per byte, and that construction is
    // timed along with the dump.
    std::string json = nlohmann::json(bytes).dump();
    benchmark::DoNotOptimize(json.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// Both parsers get text from the same encoder, so they read identical input.
std::string content_payload(std::size_t megabytes) {
  std::string json = R"({"path":"/tmp/x","content":)";
  zorva::json::append_byte_array(json, bytes_of(megabytes));
  json += "}";
  return json;
}

void ParseOurs(benchmark::State& state) {
  zorva::calls::Payload sent{zorva::calls::Payload::Kind::json, content_payload(state.range(0))};
  sent.data.reserve(sent.data.size() + 64);
  for (auto _ : state) {
    state.PauseTiming();
    zorva::calls::Payload payload = sent;  // each call's own, as dispatch gets it (not timed)
    state.ResumeTiming();
    zorva::calls::carve_byte_lists(payload);
    zorva::calls::Arguments args(payload, "write_file");
    auto content = args.bytes("content");
    // The expected size comes from the cache filled while building the payload, so the timed loop
    // generates no bytes.
    if (!content || content->size() != bytes_of(state.range(0)).size()) state.SkipWithError("bad parse");
    benchmark::DoNotOptimize(content->data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sent.data.size()));
}

void ParseNlohmann(benchmark::State& state) {
  const std::string payload = content_payload(state.range(0));
  for (auto _ : state) {
    // The parsed document is a temporary that dies with this statement, so get copies the bytes
    // out before then.
    auto content = nlohmann::json::parse(payload).at("content").get<std::vector<std::uint8_t>>();
    benchmark::DoNotOptimize(content.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.size()));
}

}  // namespace

// Each Arg is the megabyte count read back through state.range(0).
BENCHMARK(EncodeOurs)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeNlohmann)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseOurs)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseNlohmann)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
