// The dialog service and the page's alert and confirm, driven with keys as a
// user would; "test_dialogs" (the test app's) reads what is on screen.

#include <thread>

#include "support/temp_dir.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

// Page helpers: `shown()` waits for a message dialog and describes it;
// `gone()` waits until none is left.
constexpr const char* kDialogHelpers = R"(
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const shown = async () => {
    for (let i = 0; i < 400; ++i) { const d = await zorva.invoke('test_dialogs'); if (d.length) return d; await sleep(25); }
    return [];
  };
  const gone = async () => { for (let i = 0; i < 400 && (await zorva.invoke('test_dialogs')).length; ++i) await sleep(25); };
  const settle = (p) => p.then((v) => ({ ok: v }), (e) => ({ error: e }));
)";

// Presses `keys` in the focused window (the dialog, which is modal and on top).
void press(const std::string& keys) {
  std::this_thread::sleep_for(150ms);  // the window manager has focused the new dialog
  // `keys` reaches the shell unquoted, so "Tab Return" becomes two arguments that xdotool presses
  // in order, while "alt+n" stays one chord.
  run_command("xdotool key --clearmodifiers " + keys);
}

// Page and test walk the same seven cases in lockstep, with two reports per case. The first is
// sent while the dialog is up, the second only once a key has answered it, so the order of reads
// and presses below must match the page's.
TEST_F(WindowTest, MessageDialogsShowEachButtonSetAndAnswerTheButtonPressed) {
  // The message call is not awaited at once, because it settles only when the user answers.
  // shown() polls for the dialog meanwhile, and gone() at the end of a round keeps the next
  // shown() from describing the dialog just answered.
  start(std::string(kAwaitMarkers) + kDialogHelpers + R"(
    const cases = [
      ['Ok', 'info'], ['OkCancel', 'warning'], ['YesNo', 'ERROR'], ['YesNoCancel', 'critical'],
      [{ OkCustom: 'Got it' }], [{ OkCancelCustom: ['Keep', 'Drop'] }], [{ YesNoCancelCustom: ['Save', 'Discard', 'Back'] }],
    ];
    for (const [buttons, kind] of cases) {
      const answer = settle(zorva.invoke('plugin:dialog|message', { message: 'Body', title: 'Head', kind, buttons }));
      report({ shown: await shown() });
      report({ answer: await answer });
      await gone();
    }
  )");
  // `buttons` and `answer` are JSON text pasted as they stand into the expected report. `kind` is
  // what the dialog shows, which can differ from what the page asked for.
  struct Case {
    const char* buttons;
    const char* kind;
    const char* keys;
    const char* answer;
  };
  // Rows follow the order of the page's `cases`. The kind 'ERROR' comes back as "error", while
  // 'critical' and a kind left out both come back as "info". The underscore marks GTK's mnemonic
  // letter, so alt+n presses _No. The custom labels have none, so Tab moves from Save to Discard
  // before Return presses it. Escape answers Cancel where there is one, and the only button in the
  // 'Got it' case.
  const Case cases[] = {
      {R"(["_OK"])", "info", "Return", R"({"ok":"Ok"})"},
      {R"(["_OK","_Cancel"])", "warning", "Escape", R"({"ok":"Cancel"})"},
      {R"(["_Yes","_No"])", "error", "alt+n", R"({"ok":"No"})"},
      {R"(["_Yes","_No","_Cancel"])", "info", "Escape", R"({"ok":"Cancel"})"},
      {R"(["Got it"])", "info", "Escape", R"({"ok":"Got it"})"},
      {R"(["Keep","Drop"])", "info", "Return", R"({"ok":"Keep"})"},
      {R"(["Save","Discard","Back"])", "info", "Tab Return", R"({"ok":"Discard"})"},
  };
  for (const Case& c : cases) {
    // Every row fails at the same lines, so the trace says which button set was up.
    SCOPED_TRACE(c.buttons);
    EXPECT_EQ(report(), std::string(R"({"shown":[{"text":"Head","secondary":"Body","kind":")") + c.kind +
                            R"(","buttons":)" + c.buttons + R"(,"modalTo":"ZORVA Workspace"}]})");
    // Reading the "shown" report first matters: it proves the dialog exists, so the keys have
    // something to land on.
    press(c.keys);
    EXPECT_EQ(report(), std::string(R"({"answer":)") + c.answer + "}");
  }
}

// Calls made in one turn travel together: each keeps its own answer and
// error, in call order, and one waiting on the user (a dialog) holds none of
// the others, however many batches they fill.
TEST_F(WindowTest, CallsMadeTogetherAnswerEachOnItsOwnAndADialogHoldsNoneOfThem) {
  // settle() turns each refusal into a value; without it the first rejected call would make
  // Promise.all reject and the report would not be sent. The first 600 results are folded into one
  // boolean, and slice(600) leaves the last four to compare in full.
  start(std::string(kAwaitMarkers) + kDialogHelpers + R"(
    const first = zorva.invoke('plugin:app|name');  // the first call of a turn goes alone; the rest together
    const dialog = settle(zorva.invoke('plugin:dialog|message', { message: 'Slow' }));
    const rest = [
      ...Array.from({ length: 600 }, (_, i) => zorva.invoke('plugin:path|join', { paths: ['/a', String(i)] })),
      zorva.invoke('plugin:path|join', { paths: 5 }),
      zorva.invoke('plugin:nosuch|thing'),
      zorva.invoke('get_file_url', { path: '/tmp' }),
      zorva.invoke('plugin:fs|exists', { path: '/etc/passwd' }),
    ].map(settle);
    const settled = await Promise.all(rest);  // the dialog is still on screen
    report({
      name: await first,
      joined: settled.slice(0, 600).every((r, i) => r.ok === '/a/' + i),
      rest: settled.slice(600),
    });
    report({ shown: (await shown()).map((d) => d.text) });
    report({ dialog: await dialog });
  )");
  // No key has been pressed yet, so the arrival of this report is itself the proof that the open
  // dialog held up none of the 604 other calls. The four results keep call order, with the one
  // success sitting between refusals.
  EXPECT_EQ(report(),
            R"({"name":"ZORVA Workspace","joined":true,"rest":[)"
            R"({"error":"invalid args `paths` for command `join`: invalid type: integer `5`, expected a sequence"},)"
            R"({"error":"Command plugin:nosuch|thing not allowed by ACL"},{"ok":"file:///tmp"},)"
            R"({"error":"forbidden path: /etc/passwd"}]})");
  EXPECT_EQ(report(), R"({"shown":["Slow"]})");
  press("Return");
  EXPECT_EQ(report(), R"({"dialog":{"ok":"Ok"}})");
}

// Both `first` and `second` are asked before either is awaited, so they compete for the screen.
// Each expected list has exactly one entry, which also checks that a waiting dialog is not listed
// as shown.
TEST_F(WindowTest, AskConfirmAndTheQueueOfDialogsAskedAtOnce) {
  // There is no gone() between the first answer and the next shown(): the first dialog must
  // already be off the list when its answer arrives, or shown() would describe it again instead of
  // the second.
  start(std::string(kAwaitMarkers) + kDialogHelpers + R"(
    const ask = settle(zorva.invoke('plugin:dialog|ask', { message: 'Go?', yesButtonLabel: 'Go', noButtonLabel: 'Wait' }));
    report({ shown: await shown() });
    report({ ask: await ask });
    await gone();
    const first = settle(zorva.invoke('plugin:dialog|confirm', { message: 'First' }));
    const second = settle(zorva.invoke('plugin:dialog|message', { message: 'Second', buttons: 'YesNo' }));
    report({ shown: await shown() });
    report({ first: await first });
    report({ shown: await shown() });
    report({ second: await second });
    await gone();
    report({ malformed: [
      await settle(zorva.invoke('plugin:dialog|message', { message: 'x', buttons: 'Maybe' })),
      await settle(zorva.invoke('plugin:dialog|message', { message: 'x', buttons: { OkCancelCustom: ['one'] } })),
      await settle(zorva.invoke('plugin:dialog|open', { options: { multiple: 'yes' } })),
      await settle(zorva.invoke('plugin:dialog|open', { options: { pickerMode: 'audio' } })),
      await settle(zorva.invoke('plugin:dialog|save', { options: { filters: [{ name: 'Text' }] } })),
      await settle(zorva.invoke('plugin:dialog|confirm', {})),
    ], shown: await zorva.invoke('test_dialogs') });
  )");
  EXPECT_EQ(
      report(),
      R"({"shown":[{"text":"Go?","secondary":"","kind":"info","buttons":["Go","Wait"],"modalTo":"ZORVA Workspace"}]})");
  // `ask` answers a boolean, so Escape on Go/Wait comes back as false, the same as declining, and
  // not as an error or null.
  press("Escape");
  EXPECT_EQ(report(), R"({"ask":{"ok":false}})");
  // Two at once: one after the other, in order.
  EXPECT_EQ(
      report(),
      R"({"shown":[{"text":"First","secondary":"","kind":"info","buttons":["_OK","_Cancel"],"modalTo":"ZORVA Workspace"}]})");
  press("Return");
  EXPECT_EQ(report(), R"({"first":{"ok":true}})");
  EXPECT_EQ(
      report(),
      R"({"shown":[{"text":"Second","secondary":"","kind":"info","buttons":["_Yes","_No"],"modalTo":"ZORVA Workspace"}]})");
  // `message` answers with the name of the button, here "Yes", where `ask` and `confirm` answer
  // true or false.
  press("alt+y");
  EXPECT_EQ(report(), R"({"second":{"ok":"Yes"}})");
  // The page awaits the six calls one by one and reads test_dialogs after them, so the empty
  // "shown" means none left a dialog up. No key is pressed here: a call that did open one would
  // wait and this report would not come. The backslashes in the raw strings are part of the JSON,
  // which escapes the quotes inside the error texts.
  EXPECT_EQ(
      report(),
      R"({"malformed":[)"
      R"({"error":"invalid args `buttons` for command `message`: expected \"Ok\", \"OkCancel\", \"YesNo\", \"YesNoCancel\", {\"OkCustom\": text}, {\"OkCancelCustom\": [text, text]} or {\"YesNoCancelCustom\": [text, text, text]}"},)"
      R"({"error":"invalid args `buttons` for command `message`: `buttons.OkCancelCustom` must be a list of 2 strings"},)"
      R"({"error":"invalid args `options` for command `open`: `multiple` must be a boolean"},)"
      R"({"error":"invalid args `options` for command `open`: `pickerMode` must be one of \"document\", \"media\", \"image\", \"video\""},)"
      R"({"error":"invalid args `options` for command `save`: `filters` must be a list of {name, extensions}"},)"
      R"({"error":"invalid args `message` for command `confirm`: command confirm missing required key message"}],)"
      R"("shown":[]})");
}

TEST_F(WindowTest, ThePagesAlertReturnsAtOnceAndConfirmIsAPromise) {
  // Object properties are evaluated left to right, so `quick` is measured before `await shown()`
  // starts polling. Placed after it, the time would include the wait for the dialog.
  start(std::string(kAwaitMarkers) + kDialogHelpers + R"(
    const t0 = performance.now();
    const returned = alert('Hello');
    report({ returned: returned === undefined, quick: performance.now() - t0 < 100, shown: await shown() });
    await gone();
    const answer = confirm('Sure?');
    report({ promise: answer instanceof Promise, shown: await shown() });
    report({ confirmed: await answer });
    await gone();
    const again = confirm(42);
    await shown();
    report({ ready: true });
    report({ confirmed: await again });
  )");
  EXPECT_EQ(
      report(),
      R"({"returned":true,"quick":true,"shown":[{"text":"Hello","secondary":"","kind":"info","buttons":["_OK"],"modalTo":"ZORVA Workspace"}]})");
  press("Return");
  EXPECT_EQ(
      report(),
      R"({"promise":true,"shown":[{"text":"Sure?","secondary":"","kind":"info","buttons":["_OK","_Cancel"],"modalTo":"ZORVA Workspace"}]})");
  press("Return");
  EXPECT_EQ(report(), R"({"confirmed":true})");
  // This report is sent after shown() has seen the third dialog, so Escape cannot be pressed too
  // early.
  EXPECT_EQ(report(), R"({"ready":true})");
  press("Escape");
  EXPECT_EQ(report(), R"({"confirmed":false})");
}

// A document that ends takes its dialogs with it, the one on screen too: the
// next document's first question is the one on screen, and answers.
TEST_F(WindowTest, ADialogOfADocumentThatEndedClosesWithIt) {
  // The same script runs in both documents, and the sessionStorage entry, which survives a reload,
  // tells them apart. The second run reads test_dialogs before asking anything, so whatever it
  // finds there belongs to the old document.
  start(std::string(kAwaitMarkers) + kDialogHelpers + R"(
    if (sessionStorage.getItem('reloaded')) {
      const shownFirst = await zorva.invoke('test_dialogs');
      const answer = confirm('New page?');
      report({ shownFirst, shown: await shown() });
      report({ confirmed: await answer });
      return;
    }
    for (let i = 0; i < 200; ++i) alert('Old ' + i);
    await report({ shown: await shown() });  // sent before the reload can cancel it
    sessionStorage.setItem('reloaded', '1');
    location.reload();
  )");
  EXPECT_EQ(
      report(),
      R"({"shown":[{"text":"Old 0","secondary":"","kind":"info","buttons":["_OK"],"modalTo":"ZORVA Workspace"}]})");
  // Nothing is pressed between these two reports: "Old 0" and the 199 alerts behind it have to go
  // because of the reload alone.
  EXPECT_EQ(
      report(),
      R"({"shownFirst":[],"shown":[{"text":"New page?","secondary":"","kind":"info","buttons":["_OK","_Cancel"],"modalTo":"ZORVA Workspace"}]})")
      << "the old page's alert stayed on screen";
  press("Return");
  EXPECT_EQ(report(), R"({"confirmed":true})");
}

TEST_F(WindowTest, APageOfAnotherOriginGetsNoDialog) {
  std::string foreign = server->url();
  foreign.replace(foreign.find("127.0.0.1"), 9, "localhost");
  // The page reports with its own fetch to the server's first address, which is cross-origin from
  // here, hence 'no-cors'. The error goes through String() because JSON.stringify would turn an
  // Error object into {}.
  server->set_file("/foreign.html", R"(<!doctype html><script>
    alert('from elsewhere');
    confirm('from elsewhere?').then((v) => ({ ok: v }), (e) => ({ error: String(e) }))
      .then((r) => fetch(')" + server->url() +
                                        R"(report', { method: 'POST', mode: 'no-cors', body: JSON.stringify(r) }));
  </script>)");
  start("location.href = '" + foreign + "foreign.html';");
  // Its call never left its own process: the engine failed it as a load.
  EXPECT_EQ(report(), R"({"error":"TypeError: Load failed"})");
  // The report covers only confirm; nothing tells the test how alert fared. The pause gives a
  // dialog time to appear before the windows are counted.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(run_command("xdotool search --onlyvisible --pid " + std::to_string(app->pid()) + " | wc -l"), "1")
      << "only the main window is on screen";
}

// Frames of the app's own origin get the page's alert and confirm as the top
// page does; a frame of another origin is refused and shows nothing.
TEST_F(WindowTest, LocalFramesGetNativeAlertAndConfirmAndForeignFramesNone) {
  std::string foreign = server->url();
  foreign.replace(foreign.find("127.0.0.1"), 9, "localhost");
  // One text serves as a file for two frames and as the srcdoc of a third. The refusal of `listen`
  // is caught into a value and sent along with confirm's result, so one message per frame carries
  // both. The target '*' is needed because the frames do not share one origin.
  const char* ask = R"(<script>
    alert('from a frame');
    const listened = window[Symbol.for('zorva.ipc')].listen('fs-change', () => {}).catch((e) => e);
    confirm('from a frame?').then((v) => ({ ok: v }), (e) => ({ error: String(e) }))
      .then(async (r) => parent.postMessage({ ...r, listen: await listened }, '*'));
  </script>)";
  server->set_file("/frame.html", ask);
  // The listener for a frame's message is in place before the frame can run, so the message is not
  // missed. In the srcdoc text, "</" is written as "<\/", which JavaScript reads the same, because
  // a literal closing script tag would end the page's own script. One replacement is enough, as
  // `ask` contains it once.
  start(std::string(kAwaitMarkers) + kDialogHelpers + R"(
    const heard = () => new Promise((r) => addEventListener('message', (e) => r(e.data), { once: true }));
    const frame = (props) => document.body.append(Object.assign(document.createElement('iframe'), props));
    frame({ src: ')" +
        foreign + R"(frame.html' });
    const refused = await heard();
    await sleep(300);
    report({ foreign: refused, shown: await zorva.invoke('test_dialogs') });
    // The frame's confirm waits behind its alert, so each is awaited by its text.
    const showing = async (text) => {
      for (let i = 0; i < 400; ++i) {
        const d = await zorva.invoke('test_dialogs');
        if (d.length && d[0].text === text) return d;
        await sleep(25);
      }
      return [];
    };
    for (const props of [{ src: '/frame.html' }, { srcdoc: )" +
        js(ask).replace(js(ask).find("</"), 2, "<\\/") + R"( }]) {
      const answer = heard();
      frame(props);
      report({ alert: await showing('from a frame') });
      report({ confirm: await showing('from a frame?') });
      report(await answer);
      await gone();
    }
  )");
  // The foreign frame's call never left its own process.
  EXPECT_EQ(report(), R"({"foreign":{"error":"TypeError: Load failed",)"
                      R"("listen":"events reach only the top frame of a window"},"shown":[]})");
  // `name` only labels failures, `keys` answers the confirm, and `answer` is the whole message the
  // frame posts.
  struct Frame {
    const char *name, *keys, *answer;
  };
  // The order follows the page's list of props, and each frame yields three reports: its alert,
  // its confirm and its message. Return in one and Escape in the other cover both answers.
  for (const Frame frame :
       {Frame{"same address", "Return", R"({"ok":true,"listen":"events reach only the top frame of a window"})"},
        Frame{"srcdoc", "Escape", R"({"ok":false,"listen":"events reach only the top frame of a window"})"}}) {
    SCOPED_TRACE(frame.name);
    EXPECT_EQ(
        report(),
        R"({"alert":[{"text":"from a frame","secondary":"","kind":"info","buttons":["_OK"],"modalTo":"ZORVA Workspace"}]})");
    // The confirm is queued behind the alert, so the page's wait for 'from a frame?' ends only
    // after this key.
    press("Return");
    EXPECT_EQ(
        report(),
        R"({"confirm":[{"text":"from a frame?","secondary":"","kind":"info","buttons":["_OK","_Cancel"],"modalTo":"ZORVA Workspace"}]})");
    press(frame.keys);
    EXPECT_EQ(report(), frame.answer);
  }
}

// Closing the window the way a user does (the window manager's Alt+F4).
void close_window(const std::string& id) {
  // Chaining both commands in one xdotool run sends the chord only after --sync has seen the
  // window become active.
  run_command("xdotool windowactivate --sync " + id + " key --clearmodifiers alt+F4");
}

// The count comes back as text: "1" is the main window alone, "2" means a dialog is up as well.
std::string visible_windows(pid_t pid) {
  return run_command("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null | wc -l");
}

// Presses `keys` in the app's window other than `main` (its dialog), focused
// first: under load the window manager may not have focused it yet.
void press_in_dialog(pid_t pid, const std::string& main, const std::string& keys) {
  // Call this once visible_windows() has given "2", so that there is another window to find. The
  // -x makes grep match whole lines: with a main id of 41, a dialog numbered 410 is kept.
  const std::string dialog = run_command("xdotool search --onlyvisible --pid " + std::to_string(pid) +
                                         " 2>/dev/null | grep -vx " + main + " | head -n1");
  run_command("xdotool windowactivate --sync " + dialog + " key --clearmodifiers " + keys);
}

TEST_F(WindowTest, ClosingAPageWithUnsavedWorkAsksAndStaysUntilTheUserLeaves) {
  // The body is stretched to the window's height so that the click at 300,300 lands on it, and
  // 'ready' is sent after both listeners are added.
  start(R"(
    window.addEventListener('beforeunload', (e) => { e.preventDefault(); e.returnValue = ''; });
    document.body.style.height = '100vh';
    document.body.addEventListener('click', () => report('clicked'));
    report('ready');
  )");
  EXPECT_EQ(report(), "\"ready\"");
  const std::string id = app->window_id();
  // The engine asks only for a page the user has interacted with.
  run_command("xdotool windowactivate --sync " + id + " mousemove --window " + id + " 300 300 click 1");
  // Waiting for the page to see the click ensures the interaction has counted before the window is
  // asked to close.
  EXPECT_EQ(report(), "\"clicked\"");

  close_window(id);
  std::string shown;
  // Polls for up to five seconds (100 times 50 ms). The assignment inside the condition keeps the
  // last count for the check that follows.
  for (int i = 0; i < 100 && (shown = visible_windows(app->pid())) != "2"; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(shown, "2") << "the leave/stay question is on screen";
  press_in_dialog(app->pid(), id, "Escape");  // stay
  for (int i = 0; i < 100 && (shown = visible_windows(app->pid())) != "1"; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(shown, "1");
  // One visible window does not yet prove that the app stayed, so the process is also watched for
  // half a second and must not end.
  EXPECT_FALSE(app->wait(500ms)) << "the window stays open";

  // The second round checks that choosing to stay did not use up the question: the same page asks
  // again.
  close_window(id);
  for (int i = 0; i < 100 && (shown = visible_windows(app->pid())) != "2"; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(shown, "2");
  press_in_dialog(app->pid(), id, "Return");  // leave
  const auto ended = app->wait(10s);
  // ASSERT, not EXPECT, because the next line dereferences `ended`, which is empty if the process
  // outlived the ten seconds.
  ASSERT_TRUE(ended) << "the window closed once the user chose to leave";
  EXPECT_EQ(ended->code, 0);
}

// The counterpart of the test above: with no beforeunload handler and no key pressed after Alt+F4,
// a question on screen would keep the process running past the wait.
TEST_F(WindowTest, APageThatDoesNotAskClosesAtOnce) {
  start("report('ready');");
  EXPECT_EQ(report(), "\"ready\"");
  close_window(app->window_id());
  const auto ended = app->wait(10s);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->code, 0);
}

}  // namespace
}  // namespace zorva::test
