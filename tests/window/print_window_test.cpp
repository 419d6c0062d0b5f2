// The page's window.print(): its dialog waits its turn behind the page's
// other dialogs, is modal to the window, holds the page's script until the
// user answers, goes with its document, and holds no quit.

#include <signal.h>

#include <thread>

#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

// The print dialog on screen, once it is up within `deadline`; empty if none is.
std::string print_dialog(std::chrono::milliseconds deadline = 20s) {
  for (auto waited = 0ms;; waited += 50ms) {
    std::string found = run_command("xdotool search --onlyvisible --name '^Print$' 2>/dev/null | head -n1");
    if (!found.empty() || waited >= deadline) return found;
    std::this_thread::sleep_for(50ms);
  }
}

// Whether window `id` is on screen (a search by name may miss a window
// while others come and go).
bool on_screen(const std::string& id) {
  return run_command("xwininfo -id " + id + " 2>/dev/null | grep -c IsViewable") == "1";
}

// Presses `keys` in window `id`, focused first.
void press_in(const std::string& id, const std::string& keys) {
  run_command("xdotool windowactivate --sync " + id + " key --clearmodifiers " + keys);
}

TEST_F(WindowTest, PrintWaitsItsTurnIsModalAndHoldsThePageUntilAnswered) {
  start(std::string(kAwaitMarkers) + R"(
    alert('Before printing');
    await report('printing');
    window.print();
    await report({ answered: true, name: await zorva.invoke('plugin:app|name') });
    window.print();
    await report('printed again');
  )");
  EXPECT_EQ(report(), "\"printing\"");
  const std::string main = app->window_id();
  std::string alert;
  for (int i = 0; i < 200 && alert.empty(); ++i) {
    alert = run_command("xdotool search --onlyvisible --pid " + std::to_string(app->pid()) +
                        " 2>/dev/null | grep -vx " + main + " | head -n1");
    if (alert.empty()) std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(alert.empty()) << "the page's alert is on screen";
  EXPECT_EQ(print_dialog(1500ms), "") << "the print dialog came up beside the page's alert";
  press_in(alert, "Return");

  const std::string dialog = print_dialog();
  ASSERT_FALSE(dialog.empty()) << "the print dialog came up once the alert was answered";
  EXPECT_EQ(run_command("xprop -id " + dialog + " WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*' | xargs printf '%d'"), main);
  EXPECT_NE(run_command("xprop -id " + dialog + " _NET_WM_STATE").find("_NET_WM_STATE_MODAL"), std::string::npos)
      << "the print dialog is modal to its window";
  EXPECT_FALSE(server->next_report(1500ms)) << "window.print() returned while its dialog was open";
  press_in(dialog, "Escape");
  EXPECT_EQ(report(), R"({"answered":true,"name":"ZORVA Workspace"})");

  const std::string again = print_dialog();
  ASSERT_FALSE(again.empty()) << "a later print gets its dialog too";
  press_in(again, "Escape");
  EXPECT_EQ(report(), "\"printed again\"");
}

// The page's process ends with its print dialog open, or waiting behind its
// alert: the page comes back, and what the ended document asked for is gone
// rather than left over the new one.
TEST_F(WindowTest, APrintDialogGoesWithItsDocument) {
  for (const bool behind_alert : {false, true}) {
    SCOPED_TRACE(behind_alert ? "waiting behind an alert" : "on screen");
    start(std::string(kAwaitMarkers) + "const behindAlert = " + (behind_alert ? "true" : "false") + ";\n" + R"(
      await report({ recovered: window.__ZORVA_RECOVERED_FROM__ ?? null });
      if (window.__ZORVA_RECOVERED_FROM__) return;
      if (behindAlert) alert('Before printing');
      window.print();
    )");
    EXPECT_EQ(report(), R"({"recovered":null})");
    const std::string main = app->window_id();
    std::string dialog;
    for (int i = 0; i < 200 && dialog.empty(); ++i) {
      dialog = run_command("xdotool search --onlyvisible --pid " + std::to_string(app->pid()) +
                           " 2>/dev/null | grep -vx " + main + " | head -n1");
      if (dialog.empty()) std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(dialog.empty());
    const pid_t web = web_process_of(app->pid());
    ASSERT_GT(web, 0);
    ::kill(web, SIGKILL);
    EXPECT_EQ(report(), R"({"recovered":"crashed"})");
    for (int i = 0; i < 200 && on_screen(dialog); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(on_screen(dialog)) << "a dialog of the ended document is still open: "
                                    << run_command("xdotool getwindowname " + dialog);
    EXPECT_EQ(print_dialog(1500ms), "") << "the ended document's print dialog came up";
    app.reset();
  }
}

// A logout or a terminal's Ctrl+C while the print dialog is open quits: the
// dialog's loop does not hold the app until someone answers it.
TEST_F(WindowTest, AQuitDoesNotWaitForThePrintDialog) {
  start("await report('printing'); window.print();");
  EXPECT_EQ(report(), "\"printing\"");
  ASSERT_FALSE(print_dialog().empty());
  ::kill(app->pid(), SIGTERM);
  const auto ended = app->wait(10s);
  ASSERT_TRUE(ended) << "the app waited for the print dialog's answer";
  EXPECT_EQ(ended->code, 0);
}

}  // namespace
}  // namespace zorva::test
