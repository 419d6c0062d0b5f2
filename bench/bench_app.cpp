// The app, started exactly as the product starts, with baselines beside the
// program's own commands, so the window benchmark can measure in one run:
// - "bench_echo" answers its `path` argument back as a string, and
//   "bench_sink" answers null whatever it was sent (the transport alone);
// - the service "bench" with "checked", which passes the access check (its
//   key is added to the grant here) and checks `path` against a file scope
//   holding one chosen folder, "unchecked", the same command with both
//   checks bypassed, and "cost", which times both checks in this process
//   (nanoseconds per call's worth, over 10,000 rounds);
// - the folder named by ZORVA_BENCH_CHOSEN is in the file scope from the
//   start, as if the user had chosen it, for the file-system service figures;
// - "bench_events" emits `count` fs-change events from a thread of its own,
//   as a watcher does, and "bench_events_floor" hands the page the same
//   events in one evaluated script: the engine's coalesced floor.
// Never part of the product.

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/config.h"
#include "app/run.h"
#include "common/try.h"
#include "permissions/access_check.h"
#include "permissions/run_scope.h"
#include "calls/json_writer.h"
#include "shell/content_address.h"
#include "shell/core/event_hub.h"

namespace {

using zorva::calls::Answer, zorva::calls::Reply, zorva::calls::Request;
constexpr std::string_view kUnchecked[] = {"plugin:bench|unchecked", "plugin:bench|cost"};

// The product's grant and origins, plus the bench key; the unchecked keys skip the check.
class BenchPolicy final : public zorva::shell::AccessPolicy {
 public:
  explicit BenchPolicy(const zorva::shell::Context& context) {
    auto grant = zorva::permissions::resolved_grant();
    grant.allowed["plugin:bench|checked"] = grant.allowed.at("plugin:app|name");
    policy_ = std::make_unique<zorva::permissions::GrantPolicy>(
        std::move(grant), zorva::shell::PageOrigins{std::string(zorva::shell::kContentScheme),
                                                    context.start_url.origin(), context.custom_protocols});
  }
  bool is_local(std::string_view origin) const override { return policy_->is_local(origin); }
  zorva::Result<void> check(std::string_view key, const zorva::shell::Caller& caller) const override {
    for (const std::string_view unchecked : kUnchecked)
      if (key == unchecked) return {};
    return policy_->check(key, caller);
  }
  bool allows(zorva::shell::EnginePermission permission, const zorva::shell::PermissionAsker& asker) const override {
    return policy_->allows(permission, asker);
  }

 private:
  std::unique_ptr<zorva::permissions::GrantPolicy> policy_;
};

zorva::calls::Service bench_service(std::shared_ptr<std::shared_ptr<BenchPolicy>> policy) {
  auto scope = std::make_shared<zorva::permissions::RunScope>();
  scope->allow_folder("/tmp", true);
  return {"bench",
          {
              {"checked", Answer::Form::json,
               [scope](Request& request) -> Reply {
                 ZORVA_TRY(const std::string path, request.args.text("path"));
                 ZORVA_TRY_VOID(scope->check(path));
                 return std::string("null");
               }},
              {"cost", Answer::Form::json,
               [scope, policy](Request& request) -> Reply {
                 ZORVA_TRY(const std::string path, request.args.text("path"));
                 const auto& context = request.context;
                 const zorva::shell::Caller caller{context.page.window, context.page.window, context.origin,
                                                   (*policy)->is_local(context.origin)};
                 constexpr int kRounds = 10000;
                 const auto start = std::chrono::steady_clock::now();
                 for (int i = 0; i < kRounds; ++i) {
                   ZORVA_TRY_VOID((*policy)->check("plugin:bench|checked", caller));
                   ZORVA_TRY_VOID(scope->check(path));
                 }
                 const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
                 return std::to_string(spent.count() / kRounds);
               }},
              {"unchecked", Answer::Form::json,
               [](Request& request) -> Reply {
                 ZORVA_TRY_VOID(request.args.text("path"));
                 return std::string("null");
               }},
          }};
}

std::string change_payload(std::int64_t i) {
  return R"json({"kind":"Create(File)","paths":["/tmp/bench/burst/f)json" + std::to_string(i) + R"json("]})json";
}

}  // namespace

int main() {
  auto policy = std::make_shared<std::shared_ptr<BenchPolicy>>();  // made with the context
  const int status = zorva::run_with(
      [policy]() -> zorva::Result<zorva::shell::Context> {
        auto context = zorva::build_context(zorva::compiled_config_source());
        if (context) context->access = *policy = std::make_shared<BenchPolicy>(*context);
        return context;
      },
      [policy](zorva::shell::Builder& builder) {
        // The floor's command evaluates in the window itself, which it finds
        // through the application once that runs.
        auto running = std::make_shared<zorva::shell::App*>(nullptr);
        builder.setup_hook([running, setup = builder.setup](zorva::shell::App& app) {
          *running = &app;
          return setup(app);
        });
        if (const char* chosen = std::getenv("ZORVA_BENCH_CHOSEN")) builder.file_scope->allow_folder(chosen, true);
        builder.commands({
            {"bench_echo", Answer::Form::json,
             [](Request& request) -> Reply { return zorva::calls::json_string(request.args.text("path")); }},
            {"bench_sink", Answer::Form::json, [](Request&) -> Reply { return std::string("null"); }},
            {"bench_events", Answer::Form::json,
             [](Request& request) -> Reply {
               ZORVA_TRY(const std::int64_t count, request.args.integer("count"));
               std::thread([app = request.context.app, count] {
                 for (std::int64_t i = 0; i < count; ++i) (void)app.emit("fs-change", change_payload(i));
               }).detach();
               return std::string("null");
             }},
            {"bench_events_floor", Answer::Form::json,
             [running](Request& request) -> Reply {
               ZORVA_TRY(const std::int64_t count, request.args.integer("count"));
               std::string batch = "[";
               for (std::int64_t i = 0; i < count; ++i)
                 batch += (i ? ",[\"fs-change\"," : "[\"fs-change\",") + change_payload(i) + "]";
               batch += "]";
               // As the shell delivers: the batch names the session of the page that asked.
               std::string script = std::string(zorva::shell::core::kPageHook) + ".deliver(" +
                                    std::to_string(request.context.page.document) + ',';
               zorva::json::append_string(script, batch);
               ZORVA_TRY_VOID((*running)->get_webview_window("main")->eval(script + ");"));
               return std::string("null");
             }},
        });
        builder.service(bench_service(policy));
      });
  zorva::end_process(status);
}
