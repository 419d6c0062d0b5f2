// What the engine asks on a page's behalf: the application's own pages may
// show notifications (through the desktop's notification service, here a
// recording one on a private session bus) and read what another program
// copied; location and the rest are denied, and a page that is not the
// application's own gets nothing. The engine asks for notifications and the
// clipboard only from a user's click, so the tests click.

#include <chrono>
#include <thread>

#include "window/tray_host.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

// Asks for everything at once, from a click anywhere in the page.
constexpr const char* kAskOnClick = R"(
  document.body.style.height = '100vh';
  document.body.addEventListener('click', async () => {
    const asked = [
      Notification.requestPermission(),
      navigator.clipboard.readText().catch((e) => e.name),
      new Promise((r) => navigator.geolocation.getCurrentPosition(() => r('allowed'), (e) => r(e.code))),
    ];
    const [permission, clip, where] = await Promise.all(asked);
    if (permission === 'granted') new Notification('Saved', { body: 'notes.txt is on disk' });
    report({ permission, clip, where });
  }, { once: true });
  report('ready');
)";

void click_into(const std::string& window) {
  run_command("xdotool windowactivate --sync " + window + " mousemove --window " + window + " 300 300 click 1");
}

void copy_in_another_program(const std::string& text) {
  // xclip stays to serve the selection; its output must not hold the pipe open.
  run_command("printf '" + text + "' | xclip -selection clipboard >/dev/null 2>&1");
}

TEST_F(WindowTest, OwnPagesMayNotifyAndReadTheClipboardAndNothingElse) {
  TrayHost bus(/*with_watcher=*/false);
  bus.serve_notifications();
  copy_in_another_program("copied elsewhere");
  start(kAskOnClick);
  ASSERT_EQ(report(), "\"ready\"");
  click_into(app->window_id());
  // Location is refused: 1 is PERMISSION_DENIED.
  EXPECT_EQ(report(), R"({"permission":"granted","clip":"copied elsewhere","where":1})");
  std::vector<std::string> shown;
  for (int i = 0; i < 100 && shown.empty(); ++i, std::this_thread::sleep_for(50ms)) shown = bus.notifications();
  EXPECT_EQ(shown, std::vector<std::string>{"Saved | notes.txt is on disk"});
}

// A notification goes to the desktop in the app's name, icon and desktop
// entry; a click on it brings the window forward and reaches the page as the
// notification's click.
TEST_F(WindowTest, ANotificationIsTheAppsAndAClickOnItComesBackToThePage) {
  TrayHost bus(/*with_watcher=*/false);
  bus.serve_notifications();
  start(R"(
    document.body.style.height = '100vh';
    document.body.addEventListener('click', async () => {
      if ((await Notification.requestPermission()) !== 'granted') return report('refused');
      const shown = new Notification('Saved', { body: 'notes.txt is on disk' });
      shown.onclick = () => report('clicked');
      report('shown');
    }, { once: true });
    report('ready');
  )");
  ASSERT_EQ(report(), "\"ready\"");
  const std::string window = app->window_id();
  click_into(window);
  EXPECT_EQ(report(), "\"shown\"");
  std::vector<std::string> senders;
  for (int i = 0; i < 100 && senders.empty(); ++i, std::this_thread::sleep_for(50ms)) senders = bus.notification_senders();
  EXPECT_EQ(senders, std::vector<std::string>{"ZORVA Workspace | com.zorva.workspace | com.zorva.workspace"});

  const auto state = [&window] { return run_command("xprop -id " + window + " WM_STATE"); };
  run_command("xdotool windowminimize --sync " + window);
  ASSERT_NE(state().find("Iconic"), std::string::npos) << state();
  bus.activate_notification(1);
  EXPECT_EQ(report(), "\"clicked\"");
  for (int i = 0; i < 100 && state().find("Normal") == std::string::npos; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_NE(state().find("Normal"), std::string::npos) << "the window came forward";
}

TEST_F(WindowTest, APageThatIsNotTheApplicationsOwnGetsNoPermission) {
  TrayHost bus(/*with_watcher=*/false);
  bus.serve_notifications();
  copy_in_another_program("copied elsewhere");
  std::string foreign = server->url();
  foreign.replace(foreign.find("127.0.0.1"), 9, "localhost");
  server->set_file("/foreign.html", std::string("<body><script type=module>\nconst report = (v) => fetch('") +
                                        server->url() +
                                        "report', { method: 'POST', mode: 'no-cors', body: JSON.stringify(v) });\n" +
                                        kAskOnClick + "</script></body>");
  start("location.href = '" + foreign + "foreign.html';");
  ASSERT_EQ(report(), "\"ready\"");
  click_into(app->window_id());
  EXPECT_EQ(report(), R"({"permission":"denied","clip":"NotAllowedError","where":1})");
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(bus.notifications().empty());
}

// The engine would let a frame of another origin inside the application's page
// read the clipboard after a click in it; the frame that had the click decides.
TEST_F(WindowTest, AFrameOfAnotherOriginInTheAppsPageGetsNoPermission) {
  copy_in_another_program("copied elsewhere");
  std::string foreign = server->url();
  foreign.replace(foreign.find("127.0.0.1"), 9, "localhost");
  const std::string read_on_click = R"(
    document.body.addEventListener('click', async () => {
      const asked = [Notification.requestPermission(), navigator.clipboard.readText().catch((e) => e.name)];
      report([FRAME, ...await Promise.all(asked)]);
    });)";
  std::string in_frame = read_on_click;
  in_frame.replace(in_frame.find("FRAME"), 5, "'frame'");
  server->set_file("/frame.html", "<body style='height:100vh;margin:0'><script type=module>\nconst report = (v) => fetch('" +
                                      server->url() +
                                      "report', { method: 'POST', mode: 'no-cors', body: JSON.stringify(v) });\n" +
                                      in_frame + "\nreport('frame ready');</script></body>");
  std::string in_page = read_on_click;
  in_page.replace(in_page.find("FRAME"), 5, "'page'");
  start("document.body.style.height = '100vh';\n"
        "const frame = document.createElement('iframe');\n"
        "frame.style = 'position:fixed;left:0;top:0;width:50vw;height:100vh;border:0';\n"
        "frame.src = '" + foreign + "frame.html';\n"
        "document.body.append(frame);\n" + in_page);
  ASSERT_EQ(report(), "\"frame ready\"");
  const std::string window = app->window_id();
  run_command("xdotool windowactivate --sync " + window + " mousemove --window " + window + " 200 300 click 1");
  EXPECT_EQ(report(), R"(["frame","denied","NotAllowedError"])");
  // Back in the page's own part, the page may read again.
  run_command("xdotool mousemove --window " + window + " 1000 300 click 1");
  EXPECT_EQ(report(), R"(["page","granted","copied elsewhere"])");
  run_command("xdotool mousemove --window " + window + " 200 300 click 1");
  EXPECT_EQ(report(), R"(["frame","denied","NotAllowedError"])");
}

}  // namespace
}  // namespace zorva::test
