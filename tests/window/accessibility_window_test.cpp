// What a screen reader finds, read over a real accessibility bus (at-spi2's
// own bus launcher and registry) on a private session bus: the application
// by the product's name, its window as a frame named by its title, and the
// page's menu bar, a dialog and the find bar in the tree. (The page's own
// content is the engine's, which GTK 4.8 cannot take into the tree.)

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <thread>
#include <vector>

#include "window/tray_host.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

// The at-spi2 role of an application's main window.
constexpr std::uint32_t kFrame = 23;

struct AccessibilityTest : WindowTest {
  std::unique_ptr<TrayHost> session;  // a private session bus, for the app this test starts
  pid_t launcher = -1;
  std::string address;  // the accessibility bus's

  void SetUp() override {
    WindowTest::SetUp();
    session = std::make_unique<TrayHost>(false);
    launcher = ::fork();
    if (launcher == 0) {
      ::setpgid(0, 0);  // with the bus it starts, ended as one group
      execl("/usr/libexec/at-spi-bus-launcher", "at-spi-bus-launcher", "--launch-immediately", nullptr);
      _exit(127);
    }
    for (int i = 0; i < 100 && address.empty(); ++i) {
      const std::string answer = run_command(
          "gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress "
          "2>/dev/null");
      if (answer.starts_with("('") && answer.size() > 5) address = answer.substr(2, answer.size() - 5);
      if (address.empty()) std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(address.empty()) << "no accessibility bus (is at-spi2-core installed?)";
  }
  void TearDown() override {
    app.reset();
    if (launcher > 0) {
      ::kill(-launcher, SIGTERM);
      ::waitpid(launcher, nullptr, 0);
    }
    session.reset();
    WindowTest::TearDown();
  }
  void run_app(const std::string& page) {
    server->set_page(page);
    app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{"GTK_A11Y"});
  }

  // The applications on the accessibility bus and everything below them, a
  // line each: "<role>: <name>", indented two spaces a level.
  std::string tree() {
    GError* error = nullptr;
    GDBusConnection* bus =
        g_dbus_connection_new_for_address_sync(address.c_str(),
                                               GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                               nullptr, nullptr, &error);
    if (!bus) {
      std::string why = error->message;
      g_error_free(error);
      return "(no accessibility bus: " + why + ")";
    }
    const auto call = [bus](const std::string& name, const std::string& path, const char* interface, const char* method,
                            GVariant* parameters) -> GVariant* {
      return g_dbus_connection_call_sync(bus, name.c_str(), path.c_str(), interface, method, parameters, nullptr,
                                         G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    };
    std::string out;
    int nodes = 0;
    std::function<void(const std::string&, const std::string&, int)> walk = [&](const std::string& name,
                                                                                const std::string& path, int depth) {
      if (++nodes > 400 || depth > 10) return;
      std::string role = "?", label;
      if (GVariant* got = call(name, path, "org.a11y.atspi.Accessible", "GetRoleName", nullptr)) {
        const char* text = nullptr;
        g_variant_get(got, "(&s)", &text);
        role = text;
        g_variant_unref(got);
      }
      if (GVariant* got = call(name, path, "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.a11y.atspi.Accessible", "Name"))) {
        GVariant* value = nullptr;
        g_variant_get(got, "(v)", &value);
        label = g_variant_get_string(value, nullptr);
        g_variant_unref(value);
        g_variant_unref(got);
      }
      std::uint32_t number = 0;
      if (GVariant* got = call(name, path, "org.a11y.atspi.Accessible", "GetRole", nullptr)) {
        g_variant_get(got, "(u)", &number);
        g_variant_unref(got);
      }
      // The toolkit's own role names, and the standard role of a frame, which is what readers go by.
      if (number == kFrame) role += " (frame)";
      out += std::string(2 * depth, ' ') + role + ": " + label + "\n";
      GVariant* children = call(name, path, "org.a11y.atspi.Accessible", "GetChildren", nullptr);
      if (!children) return;
      GVariantIter* iter = nullptr;
      g_variant_get(children, "(a(so))", &iter);
      const char *child_name = nullptr, *child_path = nullptr;
      while (g_variant_iter_next(iter, "(&s&o)", &child_name, &child_path)) walk(child_name, child_path, depth + 1);
      g_variant_iter_free(iter);
      g_variant_unref(children);
    };
    if (GVariant* apps = call("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible",
                              "GetChildren", nullptr)) {
      GVariantIter* iter = nullptr;
      g_variant_get(apps, "(a(so))", &iter);
      const char *app_name = nullptr, *app_path = nullptr;
      while (g_variant_iter_next(iter, "(&s&o)", &app_name, &app_path)) walk(app_name, app_path, 0);
      g_variant_iter_free(iter);
      g_variant_unref(apps);
    }
    g_object_unref(bus);
    return out;
  }
  // The tree once it holds `line`, or as it is at the deadline.
  std::string tree_with(const std::string& line) {
    std::string now;
    for (int i = 0; i < 100; ++i) {
      now = tree();
      if (now.find(line) != std::string::npos) break;
      std::this_thread::sleep_for(100ms);
    }
    return now;
  }
};

TEST_F(AccessibilityTest, TheAppItsWindowMenusDialogsAndFindBarAreThereForAScreenReader) {
  run_app(std::string(kAwaitMarkers) + R"(
    const menu = (command, args) => zorva.invoke('plugin:menu|' + command, args);
    const make = async (kind, options) => (await menu('new', { kind, options })).rid;
    const save = await make('MenuItem', { id: 'save', text: 'Save' });
    const file = await make('Submenu', { text: 'File', items: [save] });
    await menu('set_as_window_menu', { rid: await make('Menu', { items: [file] }) });
    report('menu');
    while ((await fetch('/alert')).status !== 200) await new Promise((r) => setTimeout(r, 50));
    alert('Saved everything');
  )");
  ASSERT_EQ(report(), "\"menu\"");
  std::string now = tree_with("(frame): ZORVA Workspace");
  EXPECT_TRUE(now.starts_with("application: ZORVA Workspace\n  window (frame): ZORVA Workspace\n")) << now;
  EXPECT_NE(now.find("search box: Find in page\n"), std::string::npos) << "the find bar\n" << now;
  now = tree_with("File");
  EXPECT_NE(now.find("menu bar"), std::string::npos) << now;
  EXPECT_NE(now.find("menu item: File\n"), std::string::npos) << now;

  server->set_file("/alert", "");
  now = tree_with("Saved everything");
  EXPECT_NE(now.find("Saved everything"), std::string::npos) << "the dialog's text\n" << now;
  run_command("xdotool key --clearmodifiers Return");
}

// What a reader says for the controls the app makes itself: a dialog's
// buttons by their words alone (the access letter is the toolkit's to show,
// not the reader's to say), the find bar's close button and the menu bar by
// what they are for, never by the toolkit's class names.
TEST_F(AccessibilityTest, ButtonsTheFindBarAndTheMenuBarAreNamedInWordsNotMarksOrClassNames) {
  run_app(std::string(kAwaitMarkers) + R"(
    const menu = (command, args) => zorva.invoke('plugin:menu|' + command, args);
    const make = async (kind, options) => (await menu('new', { kind, options })).rid;
    const file = await make('Submenu', { text: 'File', items: [await make('MenuItem', { id: 'quit', text: 'Quit' })] });
    await menu('set_as_window_menu', { rid: await make('Menu', { items: [file] }) });
    report('menu');
    while ((await fetch('/ask')).status !== 200) await new Promise((r) => setTimeout(r, 50));
    zorva.invoke('plugin:dialog|message', { message: 'Keep going?', buttons: 'YesNoCancel' });
  )");
  ASSERT_EQ(report(), "\"menu\"");
  run_command("xdotool windowactivate --sync " + app->window_id() + "; xdotool key --clearmodifiers ctrl+f");
  // The line `first` starts and the lines below it.
  const auto below = [](const std::string& tree, const std::string& first) -> std::string {
    const std::size_t at = tree.find(first);
    if (at == std::string::npos) return "";
    const std::size_t line = tree.rfind('\n', at) + 1, depth = at - line;
    std::size_t end = tree.find('\n', at);
    while (end != std::string::npos && end + 1 < tree.size() && tree.find_first_not_of(' ', end + 1) > end + 1 + depth)
      end = tree.find('\n', end + 1);
    return tree.substr(line, end == std::string::npos ? std::string::npos : end + 1 - line);
  };
  std::string now = tree_with("menu item: File\n");
  const std::string bar = below(now, "menu bar: ");
  ASSERT_FALSE(bar.empty()) << now;
  EXPECT_FALSE(bar.starts_with("menu bar: \n")) << "an unnamed menu bar\n" << now;
  EXPECT_EQ(bar.find("Gtk"), std::string::npos) << now;
  const std::string find = below(now, "search: ");
  EXPECT_NE(find.find("search box: Find in page\n"), std::string::npos) << now;
  EXPECT_NE(find.find("button: Close find bar\n"), std::string::npos) << now;
  // Nothing in the bar, the close button's image included, read by its class name.
  EXPECT_EQ(find.find("Gtk"), std::string::npos) << now;
  EXPECT_EQ(now.find("GtkOverlay"), std::string::npos) << "the page's frame read by its class name\n" << now;

  server->set_file("/ask", "");
  now = tree_with("Keep going?");
  const std::string dialog = below(now, "dialog: ");
  ASSERT_NE(dialog.find("Keep going?"), std::string::npos) << now;
  std::vector<std::string> buttons;
  for (std::size_t at = dialog.find(" button: "); at != std::string::npos; at = dialog.find(" button: ", at + 1)) {
    const std::size_t from = at + std::string(" button: ").size();
    buttons.push_back(dialog.substr(from, dialog.find('\n', from) - from));
  }
  EXPECT_EQ(buttons, (std::vector<std::string>{"Yes", "No", "Cancel"})) << now;
  run_command("xdotool key --clearmodifiers Escape");
}

// GTK's own file chooser (no portal runs here) is a dialog to a reader, as
// the app's messages are, not a bare widget.
TEST_F(AccessibilityTest, TheFileChooserIsADialogForAScreenReader) {
  run_app(std::string(kAwaitMarkers) + R"(
    report('ready');
    await zorva.invoke('plugin:dialog|open', { options: { title: 'Pick a project' } });
    report('closed');
  )");
  ASSERT_EQ(report(), "\"ready\"");
  const std::string now = tree_with("Pick a project");
  EXPECT_NE(now.find("\n  dialog: Pick a project\n"), std::string::npos) << now;
  // Its buttons by their words alone, as the message dialogs' are.
  EXPECT_NE(now.find(" button: Open\n"), std::string::npos) << now;
  EXPECT_NE(now.find(" button: Cancel\n"), std::string::npos) << now;
  EXPECT_EQ(now.find("_Open"), std::string::npos) << now;
  EXPECT_EQ(now.find("_Cancel"), std::string::npos) << now;
  run_command("xdotool key --clearmodifiers Escape");
  EXPECT_EQ(report(), "\"closed\"");
}

// In a German session a reader hears German: the toolkit's own words for a
// dialog's standard buttons and the app's catalogue for the controls it
// makes itself, still words alone, with no access marks.
TEST_F(AccessibilityTest, InAGermanSessionAReaderHearsTheButtonsAndTheAppsOwnControlsInGerman) {
  if (run_command("locale -a | grep -ic '^de_DE.utf-\\?8$'") == "0")
    FAIL() << "no de_DE.UTF-8 locale (scripts/setup.sh --test makes it)";
  server->set_page(std::string(kAwaitMarkers) + R"(
    const menu = (command, args) => zorva.invoke('plugin:menu|' + command, args);
    const make = async (kind, options) => (await menu('new', { kind, options })).rid;
    const file = await make('Submenu', { text: 'Datei', items: [await make('MenuItem', { id: 'quit', text: 'Beenden' })] });
    await menu('set_as_window_menu', { rid: await make('Menu', { items: [file] }) });
    report('menu');
    while ((await fetch('/ask')).status !== 200) await new Promise((r) => setTimeout(r, 50));
    zorva.invoke('plugin:dialog|message', { message: 'Weiter?', buttons: 'YesNoCancel' });
  )");
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY,
                                     std::vector<std::string>{"GTK_A11Y", "LANGUAGE", "LC_ALL", "LC_MESSAGES"},
                                     [] { ::setenv("LANG", "de_DE.UTF-8", 1); });
  ASSERT_EQ(report(), "\"menu\"");
  run_command("xdotool windowactivate --sync " + app->window_id() + "; xdotool key --clearmodifiers ctrl+f");
  std::string now = tree_with("menu item: Datei\n");
  EXPECT_NE(now.find("menu bar: Menüleiste\n"), std::string::npos) << now;
  EXPECT_NE(now.find("search box: Auf der Seite suchen\n"), std::string::npos) << now;
  EXPECT_NE(now.find("button: Suchleiste schließen\n"), std::string::npos) << now;

  server->set_file("/ask", "");
  now = tree_with("Weiter?");
  const std::size_t dialog = now.find("dialog: ");
  ASSERT_NE(dialog, std::string::npos) << now;
  std::vector<std::string> buttons;
  for (std::size_t at = now.find(" button: ", dialog); at != std::string::npos; at = now.find(" button: ", at + 1)) {
    const std::size_t from = at + std::string(" button: ").size();
    buttons.push_back(now.substr(from, now.find('\n', from) - from));
  }
  EXPECT_EQ(buttons, (std::vector<std::string>{"Ja", "Nein", "Abbrechen"})) << now;
  run_command("xdotool key --clearmodifiers Escape");
}

}  // namespace
}  // namespace zorva::test
