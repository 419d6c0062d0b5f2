// The app in a German session: the dialogs' standard buttons in the
// toolkit's own words, the app's own texts from its catalogue (the build
// tree's, as a development build finds it).

#include <cstdlib>

#include "window/window_fixture.h"

namespace zorva::test {
namespace {

// Starts the app itself instead of using the fixture's plain start, because the language has to be
// in the environment before the process begins. The page is set first, so that it is there when
// the app asks for it.
struct GermanSessionTest : WindowTest {
  // Only LANG says the language: nothing set more narrowly overrides it.
  void start_german(const std::string& script) {
    server->set_page(script);
    app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY,
                                       std::vector<std::string>{"LANGUAGE", "LC_ALL", "LC_MESSAGES"},
                                       [] { ::setenv("LANG", "de_DE.UTF-8", 1); });
  }
  // `--sync` waits until the window is active, so the keys do not go to whatever had the focus
  // before.
  void keys(const std::string& keys) {
    run_command("xdotool windowactivate --sync " + app->window_id() + "; xdotool key --clearmodifiers " + keys);
  }
};

TEST_F(GermanSessionTest, DialogButtonsReadTheToolkitsGermanAndThePagesOwnLabelsStayAsWritten) {
  // `grep -c` prints a count, so "0" means the locale is absent. The pattern accepts both the
  // `utf8` and the `UTF-8` spelling.
  if (run_command("locale -a | grep -ic '^de_DE.utf-\\?8$'") == "0")
    FAIL() << "no de_DE.UTF-8 locale (scripts/setup.sh --test makes it)";
  // The request is not awaited at first, since it settles only when the dialog closes. The page
  // polls for the dialog, reports its labels, and then reports the answer: two reports for each
  // case.
  start_german(std::string(kAwaitMarkers) + R"(
    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
    const shown = async () => {
      for (let i = 0; i < 400; ++i) { const d = await zorva.invoke('test_dialogs'); if (d.length) return d; await sleep(25); }
      return [];
    };
    const cases = [
      ['ask', { message: 'Q' }],
      ['confirm', { message: 'Q' }],
      ['message', { message: 'Q', buttons: 'YesNoCancel' }],
      ['message', { message: 'Q', buttons: 'OkCancel' }],
      ['message', { message: 'Q', buttons: { OkCancelCustom: ['_Yes', 'Cancel'] } }],
    ];
    for (const [command, args] of cases) {
      const answer = zorva.invoke('plugin:dialog|' + command, args);
      report((await shown()).map((d) => d.buttons));
      report(await answer);
    }
  )");
  struct Case {
    const char* buttons;
    const char* answer;  // Escape: the cancelling button's
  };
  // In the same order as the page's `cases`. An underscore marks the letter used as the key
  // shortcut. Only labels are translated: `_Abbrechen` still answers "Cancel", so a page can
  // compare answers whatever the language.
  const Case cases[] = {
      {R"([["_Ja","_Nein"]])", "false"},
      {R"([["_OK","_Abbrechen"]])", "false"},
      {R"([["_Ja","_Nein","_Abbrechen"]])", R"("Cancel")"},
      {R"([["_OK","_Abbrechen"]])", R"("Cancel")"},
      {R"([["_Yes","Cancel"]])", R"("Cancel")"},  // the page's own words, as it wrote them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons);
    EXPECT_EQ(report(), c.buttons);
    run_command("sleep 0.15; xdotool key --clearmodifiers Escape");  // once the dialog has the focus
    EXPECT_EQ(report(), c.answer);
  }
}

TEST_F(GermanSessionTest, FindBarCountsInGerman) {
  if (run_command("locale -a | grep -ic '^de_DE.utf-\\?8$'") == "0")
    FAIL() << "no de_DE.UTF-8 locale (scripts/setup.sh --test makes it)";
  // `count` returns the last text it saw even when the wait runs out, so a failure shows what the
  // bar really said.
  start_german(std::string(kAwaitMarkers) + R"(
    document.body.innerHTML = '<p>apple pear apple</p>';
    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
    const bar = () => zorva.invoke('test_find_bar');
    // The count once it has stopped changing (each letter searches anew).
    const count = async (wanted) => {
      let now = '';
      for (let i = 0; i < 400 && (now = (await bar()).count) !== wanted; ++i) await sleep(25);
      return now;
    };
    report('ready');
    while (!(await bar()).open) await sleep(25);
    report('open');
    report(await count('1 von 2'));
    report(await count('Keine Treffer'));
  )");
  EXPECT_EQ(report(), "\"ready\"");
  keys("ctrl+f");
  EXPECT_EQ(report(), "\"open\"");
  run_command("xdotool type --delay 30 apple");
  EXPECT_EQ(report(), "\"1 von 2\"");
  // Added to what is already in the bar, this makes "applezz", which the page does not contain.
  run_command("xdotool type --delay 30 zz");
  EXPECT_EQ(report(), "\"Keine Treffer\"");
}

}  // namespace
}  // namespace zorva::test
