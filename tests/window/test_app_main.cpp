// The app as the product starts it, with a start address the window tests
// choose (ZORVA_TEST_START_URL, the address of their own server, so no fixed
// port is needed), packaged pages from a folder they fill
// (ZORVA_TEST_CONTENT_FOLDER), the window's drops off when they ask
// (ZORVA_TEST_NO_DROPS), an engine that cannot draw with the GPU
// (ZORVA_TEST_FAIL_RENDERING, below), and commands of its own:
// - "test_throw" and "test_exhaust" throw: a command failing in an unexpected
//   way is answered and the app goes on;
// - "test_dialogs" describes the message dialogs on screen (text, kind,
//   buttons, parent), so tests can read what a user would see without
//   screenshots;
// - "test_in_scope" answers whether the file scope admits `path` (the
//   file-system service that will use it is not there yet);
// - "test_spelling" answers whether the engine checks spelling, and in which
//   languages (nothing a page can see);
// - "test_find_bar" answers whether the find bar is open and what its count
//   says, as a user would read it;
// - "test_zoom_level" answers whether the zoom level shows over the page,
//   and what it says;
// - "test_answer_later" answers `text` after `ms` milliseconds, as a dialog
//   or a slow file command would;
// - "test_hold_worker" holds its page's file worker for `ms` milliseconds,
//   as a long file command does, then makes the file `path` and answers.
// The product reads no ZORVA_TEST_ variable; only this test build does.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <utility>
#include <new>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "app/config.h"
#include "app/run.h"
#include "common/try.h"
#include "calls/json_writer.h"

namespace {

using zorva::calls::Answer, zorva::calls::Reply, zorva::calls::Request;

std::string text_property(GObject* object, const char* name) {
  char* value = nullptr;
  g_object_get(object, name, &value, nullptr);
  std::string out = value ? value : "";
  g_free(value);
  return out;
}

Reply describe_dialogs(Request&) {
  std::string out = "[";
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
    g_object_unref(window);  // the list keeps it
    if (!GTK_IS_MESSAGE_DIALOG(window) || !gtk_widget_get_visible(GTK_WIDGET(window))) continue;
    GtkMessageType type = GTK_MESSAGE_OTHER;
    g_object_get(window, "message-type", &type, nullptr);
    const char* kind = type == GTK_MESSAGE_WARNING ? "warning" : type == GTK_MESSAGE_ERROR ? "error" : "info";
    std::string buttons = "[";
    for (int response = 0;; ++response) {
      GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(window), response);
      if (!button) break;
      if (buttons.size() > 1) buttons += ',';
      zorva::json::append_string(buttons, gtk_button_get_label(GTK_BUTTON(button)));
    }
    GtkWindow* parent = gtk_window_get_transient_for(window);
    if (out.size() > 1) out += ',';
    out += "{\"text\":" + zorva::json::quoted(text_property(G_OBJECT(window), "text")) +
           ",\"secondary\":" + zorva::json::quoted(text_property(G_OBJECT(window), "secondary-text")) + ",\"kind\":\"" +
           kind + "\",\"buttons\":" + buttons + "]" +
           ",\"modalTo\":" + zorva::json::quoted(parent ? gtk_window_get_title(parent) : "") + "}";
  }
  return out + "]";
}

// The first widget named `name` at or below `widget`.
GtkWidget* named(GtkWidget* widget, const char* name) {
  if (g_strcmp0(gtk_widget_get_name(widget), name) == 0) return widget;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
    if (GtkWidget* found = named(child, name)) return found;
  return nullptr;
}

// The widget called `name` in any of the app's windows; null when there is none.
GtkWidget* named_in_windows(const char* name) {
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto* window = GTK_WIDGET(g_list_model_get_item(toplevels, i));
    g_object_unref(window);  // the list keeps it
    if (GtkWidget* found = named(window, name)) return found;
  }
  return nullptr;
}

Reply describe_zoom_level(Request&) {
  GtkWidget* level = named_in_windows("zorva-zoom-level");
  if (!level) return std::string("null");
  return std::string("{\"shown\":") + (gtk_widget_get_visible(level) ? "true" : "false") +
         ",\"text\":" + zorva::json::quoted(gtk_label_get_text(GTK_LABEL(level))) + "}";
}

Reply describe_find_bar(Request&) {
  GtkWidget* count = named_in_windows("zorva-find-count");
  if (!count) return std::string("null");
  GtkWidget* bar = gtk_widget_get_ancestor(count, GTK_TYPE_SEARCH_BAR);
  const bool open = bar && gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar));
  return std::string("{\"open\":") + (open ? "true" : "false") +
         ",\"count\":" + zorva::json::quoted(gtk_label_get_text(GTK_LABEL(count))) + "}";
}

bool draws_with_gpu(WebKitWebView* view) {
  return webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(view)) !=
         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

void collect_web_views(GtkWidget* widget, std::vector<WebKitWebView*>& views) {
  if (WEBKIT_IS_WEB_VIEW(widget)) views.push_back(WEBKIT_WEB_VIEW(widget));
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
    collect_web_views(child, views);
}

// A machine whose graphics fail the engine while a view draws with the GPU,
// and work once it draws in software (ZORVA_TEST_FAIL_RENDERING):
// - "ends-at-start": the page's process ends as each document commits, before
//   it can draw;
// - "no-paint": the view draws nothing (it stays hidden in its window).
void fail_rendering(std::string_view how) {
  std::vector<WebKitWebView*> views;
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto* window = GTK_WIDGET(g_list_model_get_item(toplevels, i));
    g_object_unref(window);  // the list keeps it
    collect_web_views(window, views);
  }
  for (WebKitWebView* view : views) {
    if (how == "ends-at-start") {
      g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                         if (event != WEBKIT_LOAD_COMMITTED || !draws_with_gpu(view)) return;
                         // Once the commit's handlers have run, before anything is drawn.
                         g_idle_add_full(
                             G_PRIORITY_HIGH,
                             [](gpointer view) -> gboolean {
                               webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(view));
                               return G_SOURCE_REMOVE;
                             },
                             g_object_ref(view), g_object_unref);
                       }),
                       nullptr);
    } else if (how == "no-paint") {
      const auto follow = +[](WebKitSettings*, GParamSpec*, WebKitWebView* view) {
        gtk_widget_set_visible(GTK_WIDGET(view), !draws_with_gpu(view));
      };
      follow(nullptr, nullptr, view);
      g_signal_connect(webkit_web_view_get_settings(view), "notify::hardware-acceleration-policy", G_CALLBACK(follow),
                       view);
    } else {
      std::fprintf(stderr, "ZORVA_TEST_FAIL_RENDERING=%s is not a fault of this build\n", std::string(how).c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool automation = zorva::automation_requested(argc, argv);
  auto launch = zorva::launch_requested(argc, argv);
  const int status = zorva::run_with(
      [automation, launch] {
        zorva::ConfigSource source = zorva::compiled_config_source();
        source.automation = automation;
        source.launch = launch;
        if (const char* url = std::getenv("ZORVA_TEST_START_URL")) source.development_start_url = url;
        if (const char* folder = std::getenv("ZORVA_TEST_CONTENT_FOLDER")) source.content_folder = folder;
        auto context = zorva::build_context(source);
        if (context && std::getenv("ZORVA_TEST_NO_DROPS")) context->windows.front().drag_drop_enabled = false;
        // As a packaged or production build: inspectors only when asked for.
        if (context && std::getenv("ZORVA_TEST_AS_RELEASE")) context->development = zorva::inspector_requested();
        return context;
      },
      [](zorva::shell::Builder& builder) {
        auto scope = builder.file_scope;
        if (const char* fault = std::getenv("ZORVA_TEST_FAIL_RENDERING"))
          builder.setup_hook([product = builder.setup, how = std::string(fault)](zorva::shell::App& app) {
            fail_rendering(how);  // the windows exist; their first documents have not committed yet
            return product ? product(app) : zorva::Result<void>{};
          });
        builder.commands({
            {"test_throw", Answer::Form::json,
             [](Request&) -> Reply { throw std::runtime_error("the command broke"); }},
            {"test_exhaust", Answer::Form::json, [](Request&) -> Reply { throw std::bad_alloc(); }},
            {"test_dialogs", Answer::Form::json, describe_dialogs},
            {"test_spelling", Answer::Form::json,
             [](Request&) -> Reply {
               WebKitWebContext* web = webkit_web_context_get_default();
               std::string languages = "[";
               if (const gchar* const* list = webkit_web_context_get_spell_checking_languages(web))
                 for (; *list; ++list) {
                   if (languages.size() > 1) languages += ',';
                   zorva::json::append_string(languages, *list);
                 }
               return std::string("{\"enabled\":") +
                      (webkit_web_context_get_spell_checking_enabled(web) ? "true" : "false") +
                      ",\"languages\":" + languages + "]}";
             }},
            {"test_find_bar", Answer::Form::json, describe_find_bar},
            {"test_zoom_level", Answer::Form::json, describe_zoom_level},
            {"test_answer_later", Answer::Form::json,
             [](Request& request) -> Reply {
               ZORVA_TRY(const std::int64_t ms, request.args.integer("ms"));
               ZORVA_TRY(const std::string text, request.args.text("text"));
               auto* later = new std::pair(request.answer_later(), zorva::json::quoted(text));
               g_timeout_add_once(
                   static_cast<guint>(ms),
                   [](gpointer data) {
                     std::unique_ptr<std::pair<zorva::calls::Deferred, std::string>> owned(
                         static_cast<std::pair<zorva::calls::Deferred, std::string>*>(data));
                     owned->first.finish(std::move(owned->second));
                   },
                   later);
               return Reply::later();
             }},
            {"test_hold_worker", Answer::Form::json,
             [](Request& request) -> Reply {
               ZORVA_TRY(const std::int64_t ms, request.args.integer("ms"));
               ZORVA_TRY(const std::string path, request.args.text("path"));
               std::this_thread::sleep_for(std::chrono::milliseconds(ms));
               std::ofstream(path) << "held";
               return std::string("null");
             },
             zorva::calls::Command::Runs::file_worker},
            {"test_in_scope", Answer::Form::json,
             [scope](Request& request) -> Reply {
               ZORVA_TRY(const std::string path, request.args.text("path"));
               return std::string(scope && scope->check(path) ? "true" : "false");
             }},
        });
      });
  zorva::end_process(status);
}
