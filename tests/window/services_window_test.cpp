// The core services in the real window, each answer held against a source of
// its own: the configuration, GLib's folders, the X server and the window
// manager.

#include <glib.h>
#include <unistd.h>
#include <simdjson.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include "app/config.h"
#include "support/temp_dir.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

// Starts the app on `script` with `prepare` run in the app's process first
// (its environment, its config folder).
void start_with(std::unique_ptr<AppProcess>& app, TestServer& server, const std::string& script,
                std::function<void()> prepare) {
  // The page is set before the process exists, so an app that loads it at once finds the right
  // script.
  server.set_page(script);
  // The new process is built before the assignment destroys the one `app` held, so a caller that
  // starts several in a row resets `app` first to keep two from running side by side.
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{}, std::move(prepare));
}

// The numbers in `text` that `pattern` captures, e.g. "Geometry: (\d+)x(\d+)".
std::vector<std::int64_t> captured(const std::string& text, const std::string& pattern) {
  // The match keeps iterators into `text`, not copies, so the string has to outlive it; the
  // caller's argument does.
  std::smatch match;
  std::vector<std::int64_t> out;
  // No match gives an empty list rather than a failure, so callers check the count before they
  // index.
  if (!std::regex_search(text, match, std::regex(pattern))) return out;
  // Entry 0 is the whole match and is skipped: "1280x1024 pixels" against (\d+)x(\d+) gives {1280,
  // 1024}. The groups must capture digits, with an optional minus, or stoll throws.
  for (std::size_t i = 1; i < match.size(); ++i) out.push_back(std::stoll(match[i].str()));
  return out;
}

// The page gathers all answers in one report, and the test then works out what each should be from
// the configuration, HOME and GLib. A rejected call becomes {"failed": message}, so an expected
// error sits in the list beside the values instead of ending the script.
TEST_F(WindowTest, AppAndPathAnswerFromTheConfigurationAndTheSystemsFolders) {
  // The test's own HOME is the measure for the app's, so the two must be the same. It has to be
  // set: a string cannot be built from a null pointer.
  const std::string home = std::getenv("HOME");
  start_with(app, *server, R"(
    const call = (command, args = {}) => zorva.invoke(command, args).catch((e) => ({ failed: e }));
    const folder = (directory, path) => call('plugin:path|resolve_directory', path ? { directory, path } : { directory });
    report({
      app: [await call('plugin:app|name'), await call('plugin:app|version'), await call('plugin:app|identifier'),
            await call('plugin:app|shell_version'), await call('plugin:app|bundle_type')],
      folders: [await folder(21), await folder(2), await folder(3), await folder(4), await folder(12), await folder(13),
                await folder(16, 'thumbs/../x.png'), await folder(6), await folder(1), await folder(10),
                await folder(22), await folder(24)],
      text: [await call('plugin:path|join', { paths: ['/a', 'b', '../c'] }),
             await call('plugin:path|basename', { path: '/a/b.txt', ext: '.txt' }),
             await call('plugin:path|join', { paths: ['a', 7] })],
    });
  )",
             [] {
               // The user's named folders as the desktop configures them: two set, the rest not.
               const std::string config = std::getenv("XDG_CONFIG_HOME");
               // An output stream creates a file but not the folders above it.
               std::filesystem::create_directories(config);
               // The stream is a temporary, closed at the end of this statement, so the file is
               // complete before the app can read it. $HOME goes in literally and is expanded by
               // whoever reads the file, which is why home + "/Papers" is expected below.
               std::ofstream(config + "/user-dirs.dirs")
                   << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\n";
               ::unsetenv("XDG_RUNTIME_DIR");
             });
  const std::string reported = report();
  // `got` and the elements taken from it point into the parser's own memory, so the parser must
  // stay alive, and parse nothing else, while they are in use.
  simdjson::dom::parser parser;
  const simdjson::dom::element got = parser.parse(reported);
  const shell::Context context = build_context(compiled_config_source()).value();
  EXPECT_EQ(simdjson::minify(got["app"]), "[\"ZORVA Workspace\",\"" + shell::to_string(context.identity.version) +
                                              "\",\"com.zorva.workspace\",\"" + context.shell_version + "\",null]");

  // The app's XDG folders are its own (see AppProcess); GLib reads the same variables.
  const std::string xdg = std::string(simdjson::dom::element(got["folders"].at(1)).get_string().value());
  // Cuts the app's private root out of its cache folder: "/tmp/x/XDG_CACHE_HOME" gives "/tmp/x".
  // Were that ending absent, the whole answer would be kept and the comparison of entry 1 would
  // fail.
  const std::string app_home = xdg.substr(0, xdg.rfind("/XDG_CACHE_HOME"));
  // In the order of the page's first nine folder calls: 21, 2, 3, 4, 12, 13, 16, 6, 1. The one
  // with a path, 'thumbs/../x.png', is expected with the step back resolved, as x.png directly
  // under the app's cache folder.
  const std::vector<std::string> expected = {
      home,
      app_home + "/XDG_CACHE_HOME",
      app_home + "/XDG_CONFIG_HOME",
      app_home + "/XDG_DATA_HOME",
      g_get_tmp_dir(),
      app_home + "/XDG_CONFIG_HOME/com.zorva.workspace",
      app_home + "/XDG_CACHE_HOME/com.zorva.workspace/x.png",
      home + "/Papers",
      home + "/Tunes",
  };
  // Stops after the nine folders that exist; the three entries behind them are error objects. An
  // error object among these nine would make value() throw, which also fails the test.
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(std::string(got["folders"].at(i).get_string().value()), expected[i]) << i;
  // The index is the place in the page's list, not the directory number: entry 9 is folder(10),
  // which user-dirs.dirs leaves out.
  EXPECT_EQ(simdjson::minify(got["folders"].at(9)), R"({"failed":"the folder $VIDEO is not defined on this system"})");
  // Entry 10 is folder(22), undefined because XDG_RUNTIME_DIR was unset before the app started.
  EXPECT_EQ(simdjson::minify(got["folders"].at(10)),
            R"({"failed":"the folder $RUNTIME is not defined on this system"})");
  // Entry 11 is folder(24), one past the range that the message gives.
  EXPECT_EQ(simdjson::minify(got["folders"].at(11)),
            R"({"failed":"unknown base directory 24: expected a number from 1 to 23"})");
  // '/a', 'b' and '../c' join to /a/b/../c, which resolves to /a/c; basename drops the given
  // ending, so b.txt becomes b. The number in the last list is refused by type, not turned into
  // text.
  EXPECT_EQ(
      simdjson::minify(got["text"]),
      R"(["/a/c","b",{"failed":"invalid args `paths` for command `join`: invalid type: integer `7`, expected a path string"}])");
}

// The page asks the service for everything in one go, and the test then asks xwininfo, xprop,
// xrandr and xdotool about the same window. Answers are compared as minified JSON text, so the
// order of keys counts as well as the values.
TEST_F(WindowTest, WindowServiceReportsWhatTheXServerAndWindowManagerSee) {
  // Puts the pointer at a known place before the app starts; the cursor_position answer is held
  // against these two numbers at the end.
  run_command("xdotool mousemove 123 321");
  // The page first waits for the focus, up to 200 tries 25 ms apart, about 5 s, because is_focused
  // is among the states expected to be true. It then files each answer under its command's name,
  // which is how the test looks them up.
  start(std::string(kAwaitMarkers) + R"(
    const w = (command, args = {}) => zorva.invoke('plugin:window|' + command, args).catch((e) => ({ failed: e }));
    const v = (command, args = {}) => zorva.invoke('plugin:webview|' + command, args).catch((e) => ({ failed: e }));
    for (let i = 0; i < 200 && !(await w('is_focused')); ++i) await new Promise((r) => setTimeout(r, 25));
    const state = {};
    for (const name of ['inner_size', 'outer_size', 'inner_position', 'outer_position', 'scale_factor', 'title',
                        'theme', 'is_focused', 'is_visible', 'is_maximized', 'is_minimized', 'is_fullscreen',
                        'is_resizable', 'is_decorated', 'is_closable', 'is_maximizable', 'is_minimizable',
                        'is_always_on_top', 'is_enabled', 'available_monitors', 'primary_monitor', 'current_monitor',
                        'cursor_position', 'get_all_windows'])
      state[name] = await w(name);
    state.inside = await w('monitor_from_point', { x: 10, y: 10 });
    state.outside = await w('monitor_from_point', { x: -5000, y: 0 });
    state.other = await w('inner_size', { label: 'other' });
    state.webviews = await v('get_all_webviews');
    state.webview = [await v('webview_position'), await v('webview_size')];
    state.page = [innerWidth, innerHeight, devicePixelRatio];
    report(state);
  )");
  const std::string reported = report();
  simdjson::dom::parser parser;
  const simdjson::dom::element got = parser.parse(reported);
  const std::string id = app->window_id();
  ASSERT_FALSE(id.empty());
  // The content window and the window manager's frame around it, as the X server has them.
  const std::string content = run_command("xwininfo -id " + id);
  // The window manager put the content in a frame window of its own: its parent.
  std::smatch parent;
  // Kept in a variable because `parent` holds iterators into it and is read again in the next
  // command.
  const std::string tree = run_command("xwininfo -tree -id " + id);
  ASSERT_TRUE(std::regex_search(tree, parent, std::regex(R"(Parent window id: (0x[0-9a-f]+))"))) << tree;
  const std::string framed = run_command("xwininfo -id " + parent[1].str());
  // X and Y stand on different lines of xwininfo's output and a dot does not match a line break in
  // this regex grammar, hence [\s\S]* between them. The sign is optional because a window may
  // start left of or above the screen.
  const auto corner = [](const std::string& info) {
    return captured(info, R"(Absolute upper-left X:\s+(-?\d+)[\s\S]*Absolute upper-left Y:\s+(-?\d+))");
  };
  const auto extent = [](const std::string& info) { return captured(info, R"(Width: (\d+)[\s\S]*Height: (\d+))"); };
  const auto position = corner(content), size = extent(content);
  const auto frame_position = corner(framed), frame_size = extent(framed);
  // Each of the four captures holds two numbers or none, so a sum of 8 proves that all matched; a
  // single miss gives 6. The indexing below depends on it.
  ASSERT_EQ(position.size() + size.size() + frame_position.size() + frame_size.size(), 8u) << content << framed;
  // Builds the text a size has in the answers, keys in this order and no spaces: 1400 and 900 give
  // {"width":1400,"height":900}.
  const auto as_size = [](std::int64_t width, std::int64_t height) {
    return R"({"width":)" + std::to_string(width) + R"(,"height":)" + std::to_string(height) + "}";
  };
  const auto as_position = [](std::int64_t x, std::int64_t y) {
    return R"({"x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + "}";
  };
  // Inner values are those of the content window, outer values those of the frame the window
  // manager put around it.
  EXPECT_EQ(simdjson::minify(got["inner_size"]), as_size(size[0], size[1]));
  EXPECT_EQ(simdjson::minify(got["inner_position"]), as_position(position[0], position[1]));
  EXPECT_EQ(simdjson::minify(got["outer_size"]), as_size(frame_size[0], frame_size[1]));
  EXPECT_EQ(simdjson::minify(got["outer_position"]), as_position(frame_position[0], frame_position[1]));
  EXPECT_GT(frame_size[1], size[1]) << "openbox draws a title bar";
  // The page measures in CSS pixels and the X server in device pixels; the two agree because the
  // ratio, the last number, is 1.
  EXPECT_EQ(simdjson::minify(got["page"]), "[" + std::to_string(size[0]) + "," + std::to_string(size[1]) + ",1]");
  EXPECT_EQ(simdjson::minify(got["scale_factor"]), "1");
  EXPECT_EQ(simdjson::minify(got["title"]), "\"" + run_command("xdotool getwindowname " + id) + "\"");
  EXPECT_EQ(simdjson::minify(got["theme"]), "\"light\"");
  // State as the window manager keeps it, and the settings as configured.
  for (const char* flag : {"is_focused", "is_visible", "is_resizable", "is_decorated", "is_closable", "is_maximizable",
                           "is_minimizable", "is_enabled"})
    EXPECT_EQ(simdjson::minify(got[flag]), "true") << flag;
  for (const char* flag : {"is_maximized", "is_minimized", "is_fullscreen", "is_always_on_top"})
    EXPECT_EQ(simdjson::minify(got[flag]), "false") << flag;
  EXPECT_EQ(run_command("xdotool getactivewindow"), id);

  // Xvfb's one screen, as xrandr and xdpyinfo describe it.
  const auto screen = captured(run_command("xdpyinfo"), R"(dimensions:\s+(\d+)x(\d+) pixels)");
  ASSERT_EQ(screen.size(), 2u);
  std::smatch named;
  const std::string monitors = run_command("xrandr --listmonitors");
  // Skips the marks + and * that xrandr puts before a monitor's name: " 0: +*screen
  // 1280/338x1024/270" gives "screen".
  ASSERT_TRUE(std::regex_search(monitors, named, std::regex(R"(\d+: [+*]*(\S+) )"))) << monitors;
  // The property holds x, y, width and height for each desktop in turn; the pattern takes the four
  // numbers of the first.
  const auto work = captured(run_command("xprop -root _NET_WORKAREA"), R"(= (\d+), (\d+), (\d+), (\d+))");
  ASSERT_EQ(work.size(), 4u);
  // The whole monitor as the service should describe it, its full size from xdpyinfo and its work
  // area from the window manager. One text serves the list, the primary, the current and the point
  // lookup, as there is one screen.
  const std::string monitor = R"({"name":")" + named[1].str() + R"(","position":{"x":0,"y":0},"size":)" +
                              as_size(screen[0], screen[1]) + R"(,"scaleFactor":1,"workArea":{"position":)" +
                              as_position(work[0], work[1]) + R"(,"size":)" + as_size(work[2], work[3]) + "}}";
  EXPECT_EQ(simdjson::minify(got["available_monitors"]), "[" + monitor + "]");
  for (const char* which : {"primary_monitor", "current_monitor", "inside"})
    EXPECT_EQ(simdjson::minify(got[which]), monitor) << which;
  // The point x = -5000 lies on no monitor, and that is answered with null, not an error.
  EXPECT_EQ(simdjson::minify(got["outside"]), "null");
  EXPECT_EQ(simdjson::minify(got["cursor_position"]), as_position(123, 321));
  EXPECT_EQ(simdjson::minify(got["get_all_windows"]), R"(["main"])");
  EXPECT_EQ(simdjson::minify(got["other"]), R"({"failed":"window not found: other"})");

  EXPECT_EQ(simdjson::minify(got["webviews"]), R"([{"label":"main","windowLabel":"main"}])");
  // The web view starts at the window's corner and fills the content, so its size is the inner
  // size.
  EXPECT_EQ(simdjson::minify(got["webview"]), "[" + as_position(0, 0) + "," + as_size(size[0], size[1]) + "]");
}

// Docks and task switchers match the window to the desktop entry by its
// class, which comes from the program name.
TEST_F(WindowTest, TheWindowsClassIsTheOneTheDesktopEntryNames) {
  start("report('up');");
  // Waiting for the page's word means the window is up before its id is asked for.
  ASSERT_EQ(report(), "\"up\"");
  const std::string window_class = run_command("xprop -id " + app->window_id() + " WM_CLASS");
  EXPECT_EQ(window_class, R"(WM_CLASS(STRING) = "zorva-workspace", "zorva-workspace")");
  std::ifstream entry(ZORVA_DESKTOP_ENTRY);
  std::string line, wm_class;
  // Takes the value after "StartupWMClass=", which is 15 characters long; if the key came twice,
  // the last would count.
  while (std::getline(entry, line))
    if (line.starts_with("StartupWMClass=")) wm_class = line.substr(15);
  // The quotes make it a match of the full name: "zorva" alone would not be found in
  // "zorva-workspace". An entry without the key leaves `wm_class` empty, and the search for ""
  // then fails the test.
  EXPECT_NE(window_class.find('"' + wm_class + '"'), std::string::npos) << "the entry names " << wm_class;
}

// Misspelt words are underlined in the user's languages, from the locale,
// one dictionary per language however many a machine has (here a second
// English one, "en", in the user's own dictionary folder), and in English
// where the locale names no language. The engine leaves out languages with
// no dictionary installed.
TEST_F(WindowTest, SpellCheckingFollowsTheUsersLanguagesOneDictionaryEach) {
  struct Case {
    const char* locale;
    bool second_english;
  };
  for (const Case& c :
       {Case{"en_US.UTF-8", true}, Case{"en_US.UTF-8", false}, Case{"C.UTF-8", true}, Case{"C.UTF-8", false}}) {
    SCOPED_TRACE(std::string(c.locale) + (c.second_english ? " with a second English dictionary" : ""));
    // Dictionaries load when a text field first takes the focus, not before.
    server->set_page(R"(
      await new Promise((r) => setTimeout(r, 300));
      const before = (await zorva.invoke('test_spelling')).enabled;
      const field = document.body.appendChild(document.createElement('textarea'));
      field.focus();
      let spelling = await zorva.invoke('test_spelling');
      for (let i = 0; i < 200 && !spelling.enabled; ++i) {
        await new Promise((r) => setTimeout(r, 25));
        spelling = await zorva.invoke('test_spelling');
      }
      report({ before, ...spelling });
    )");
    // LC_ALL overrides the other locale variables, so it alone settles the language. `c` is
    // captured by reference, which holds because the list of cases lives until the loop ends.
    app =
        std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{"LANGUAGE", "LC_MESSAGES"}, [&c] {
          ::setenv("LC_ALL", c.locale, 1);
          if (!c.second_english) return;
          const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/enchant/hunspell";
          // The folder has to exist before links can be made in it.
          std::filesystem::create_directories(folder);
          // A Hunspell dictionary is a pair of files, so both are linked: en.aff to en_US.aff and
          // en.dic to en_US.dic. create_symlink throws where the link already exists, so this
          // counts on a config folder without links from an earlier round.
          for (const char* part : {".aff", ".dic"})
            std::filesystem::create_symlink(std::string("/usr/share/hunspell/en_US") + part, folder + "/en" + part);
        });
    // The same answer in all four cases: a second English dictionary adds no second language, and
    // the C locale falls back to English. `before` is false because no field has had the focus
    // yet.
    EXPECT_EQ(report(), R"({"before":false,"enabled":true,"languages":["en_US"]})");
    // Ends this app before the next round builds its own; assignment alone would start the new one
    // first.
    app.reset();
  }
}

// The dictionaries load for a field where the engine checks spelling, once
// it takes the focus or the user types in it, and never for one whose spell
// checking is off, itself or through an ancestor (a code editor): the engine
// checks nothing there. Each case is a fresh app, since they load once.
TEST_F(WindowTest, DictionariesLoadOnlyForAFieldThatChecksSpelling) {
  struct Case {
    const char* name;
    const char* html;    // the field is the page's first element with id "field"
    bool typed;          // the user types into it once it has the focus
    const char* change;  // script run on the focused field before the typing
    bool loads;
  };
  // The empty html stands for the shadow root case, which markup inserted by script cannot
  // express. The last two cases differ by the script run on the focused field: turning spell
  // checking on there is enough for typing to load the dictionaries.
  const Case cases[] = {
      {"a text area", "<textarea id=field></textarea>", false, "", true},
      {"an editable element", "<div id=field contenteditable>text</div>", false, "", true},
      {"a text input in a shadow root", "", false, "", true},
      {"a text area with spell checking off", "<textarea id=field spellcheck=false></textarea>", false, "", false},
      {"a text input in a form with spell checking off", "<form spellcheck=false><input id=field></form>", true, "",
       false},
      {"a code editor typed in", "<div id=field contenteditable spellcheck=false>code</div>", true, "", false},
      {"a code editor turned to prose, then typed in", "<div id=field contenteditable spellcheck=false>code</div>",
       true, "field.spellcheck = true;", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Tests the first character, so an empty string selects the branch that builds the shadow root
    // by script. Both branches leave the element in a constant named `field`, which the rest of
    // the page uses.
    const std::string make =
        *c.html ? std::string("document.body.insertAdjacentHTML('beforeend', ") + js(c.html) +
                      "); const field = document.getElementById('field');"
                : "const host = document.body.appendChild(document.createElement('div'));"
                  "const field = host.attachShadow({ mode: 'open' }).appendChild(document.createElement('input'));";
    // In a typed case the input listener is attached before 'focused' is reported, so the first
    // keystroke cannot be missed. Where a load is expected the page asks again for up to about 5
    // s; where none is, it asks once, and the order of messages described below makes that one
    // answer count.
    start(std::string(kAwaitMarkers) + make + R"(
      const before = (await zorva.invoke('test_spelling')).enabled;
      field.focus();
      )" + c.change +
          R"(
      if ()" +
          (c.typed ? "true" : "false") + R"() {
        const typed = new Promise((r) => field.addEventListener('input', r, { once: true }));
        await report('focused');
        await typed;
      }
      // The shell hears of the field before this call reaches it: both come
      // from this page's process, in order.
      const tries = )" +
          (c.loads ? "200" : "0") + R"(;
      let spelling = await zorva.invoke('test_spelling');
      for (let i = 0; i < tries && !spelling.enabled; ++i) {
        await new Promise((r) => setTimeout(r, 25));
        spelling = await zorva.invoke('test_spelling');
      }
      report({ before, enabled: spelling.enabled });
    )");
    if (c.typed) {
      // Keys sent before the field has the focus would go elsewhere, so the typing waits for this
      // report.
      ASSERT_EQ(report(), "\"focused\"");
      run_command("xdotool windowactivate --sync " + app->window_id() + " type --delay 20 'xy'");
    }
    // `before` must be false in every case: having the field on the page loads nothing until it
    // takes the focus.
    EXPECT_EQ(report(), std::string(R"({"before":false,"enabled":)") + (c.loads ? "true" : "false") + "}");
    app.reset();
  }
}

// `until` gives back the height when its condition holds or after about 5 s, and the comparison
// around it decides. An inspector that never opens is therefore reported as false rather than
// hanging the page. The null in each pair is the command's own answer.
TEST_F(WindowTest, TheDevtoolsToggleOpensAndClosesTheInspector) {
  // The inspector docks in the window: the page's own view shrinks while it is open.
  start(std::string(kAwaitMarkers) + R"(
    const toggle = () => zorva.invoke('plugin:webview|internal_toggle_devtools');
    const until = async (test) => {
      for (let i = 0; i < 200 && !test(); ++i) await new Promise((r) => setTimeout(r, 25));
      return innerHeight;
    };
    const full = innerHeight;
    const opened = [await toggle(), await until(() => innerHeight < full) < full];
    const closed = [await toggle(), await until(() => innerHeight === full) === full];
    report({ opened, closed });
  )");
  EXPECT_EQ(report(), R"({"opened":[null,true],"closed":[null,true]})");
}

// As in browsers, Ctrl+Shift+I opens the web inspector (docked: the page's
// view shrinks) and closes it again; the page never sees the key.
TEST_F(WindowTest, ControlShiftIOpensAndClosesTheWebInspector) {
  // The filter keeps just the letter, since the keydowns of Control and Shift themselves may still
  // reach the page. The three reports are the steps the test waits for between its key presses.
  start(std::string(kAwaitMarkers) + R"(
    const keys = [];
    addEventListener('keydown', (e) => keys.push(e.key));
    const until = async (test) => {
      for (let i = 0; i < 200 && !test(); ++i) await new Promise((r) => setTimeout(r, 25));
      return test();
    };
    const full = innerHeight;
    await report('ready');
    const opened = await until(() => innerHeight < full);
    await report({ opened });
    const closed = await until(() => innerHeight === full);
    report({ closed, keys: keys.filter((k) => k === 'I' || k === 'i') });
  )");
  ASSERT_EQ(report(), "\"ready\"");
  const std::string window = app->window_id();
  run_command("xdotool windowactivate --sync " + window + " key --clearmodifiers ctrl+shift+i");
  // The second press waits until the page has seen the inspector open; sent earlier, it could
  // close the inspector before its height was ever noticed.
  EXPECT_EQ(report(), R"({"opened":true})");
  run_command("xdotool windowactivate --sync " + window + " key --clearmodifiers ctrl+shift+i");
  EXPECT_EQ(report(), R"({"closed":true,"keys":[]})");
}

// A packaged or production build opens neither inspector on the keys that
// would (the toolkit's asks "Do you want to use GTK Inspector?" and then edits
// the window live), unless ZORVA_INSPECTOR=1 asks for them; the page still
// gets the keys.
TEST_F(WindowTest, AReleaseBuildOpensNoInspectorUnlessAskedTo) {
  ::setenv("ZORVA_TEST_AS_RELEASE", "1", 1);
  // The environment variable is set in the test's own process, for the app to inherit as it
  // starts. The page keeps keys one character long, which drops "Control" and "Shift", and waits 2
  // s after 'ready' so that both presses arrive and a window they opened would have time to show.
  start(std::string(kAwaitMarkers) + R"(
    const keys = [];
    addEventListener('keydown', (e) => { if (e.ctrlKey && e.shiftKey && e.key.length === 1) keys.push(e.key); });
    await report('ready');
    await new Promise((r) => setTimeout(r, 2000));
    report({ keys });
  )");
  ::unsetenv("ZORVA_TEST_AS_RELEASE");
  // The variable is already unset here: a failed assertion leaves the test at once and would
  // otherwise pass the setting on to later tests.
  ASSERT_EQ(report(), "\"ready\"");
  const std::string window = app->window_id();
  for (const char* keys : {"ctrl+shift+i", "ctrl+shift+d"})
    run_command("xdotool windowactivate --sync " + window + " key --clearmodifiers " + keys);
  // Capital letters, because Shift is held down.
  EXPECT_EQ(report(), R"({"keys":["I","D"]})");
  // Counted after the page's 2 s wait, so an inspector or its question would be on screen by now
  // and make the count 2.
  EXPECT_EQ(run_command("xdotool search --onlyvisible --pid " + std::to_string(app->pid()) + " | wc -l"), "1")
      << "only the main window is on screen";
}

// The page and the test take turns: the page maximizes and reports, the test looks at the window
// from outside, and the file /go tells the page to restore it.
TEST_F(WindowTest, ToggleMaximizeIsSeenByTheWindowManager) {
  // The second loop in `until` waits while "width is as before" equals `maximized`. Going up from
  // 1400 it waits as long as the width is still 1400; coming back it waits as long as it is not.
  start(std::string(kAwaitMarkers) + R"(
    const w = (command) => zorva.invoke('plugin:window|' + command);
    const pause = () => new Promise((r) => setTimeout(r, 25));
    const before = await w('inner_size');
    // Until the state and then the size have followed (the window manager answers in two steps).
    const until = async (maximized) => {
      for (let i = 0; i < 200 && (await w('is_maximized')) !== maximized; ++i) await pause();
      for (let i = 0; i < 200 && ((await w('inner_size')).width === before.width) === maximized; ++i) await pause();
      return [await w('is_maximized'), await w('inner_size')];
    };
    await w('internal_toggle_maximize');
    report({ before, after: await until(true) });
    while ((await fetch('/go')).status !== 200) await pause();
    await w('internal_toggle_maximize');
    report({ restored: await until(false) });
  )");
  const std::string maximized = report();
  const std::string id = app->window_id();
  EXPECT_NE(maximized.find(R"("after":[true,)"), std::string::npos) << maximized;
  const std::string state = run_command("xprop -id " + id + " _NET_WM_STATE");
  EXPECT_NE(state.find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos) << state;
  EXPECT_NE(state.find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos) << state;
  const auto size = captured(run_command("xwininfo -id " + id), R"(Width: (\d+)[\s\S]*Height: (\d+))");
  ASSERT_EQ(size.size(), 2u);
  EXPECT_NE(maximized.find(R"({"width":)" + std::to_string(size[0]) + R"(,"height":)" + std::to_string(size[1])),
            std::string::npos)
      << maximized;

  // Releases the page, which has been asking for /go since its first report. It comes after the
  // xprop and xwininfo calls, as a window restored sooner would no longer show them the maximized
  // state.
  server->set_file("/go", "");
  EXPECT_EQ(report(), R"({"restored":[false,{"width":1400,"height":900}]})");
  // The shorter word covers both the vertical and the horizontal state.
  EXPECT_EQ(run_command("xprop -id " + id + " _NET_WM_STATE").find("MAXIMIZED"), std::string::npos);
}

TEST_F(WindowTest, ThemeFollowsTheSystemAndAppEventsRegisterByName) {
  // The theme is set through the app's environment, so it is in place before GTK starts.
  // Registering handler 4 answers with 4, and that same number removes it; the resource ids 7 and
  // -1 were never opened by this page.
  start_with(app, *server, std::string(kAwaitMarkers) + R"(
    const call = (command, args = {}) => zorva.invoke(command, args).catch((e) => ({ failed: e }));
    report([
      await call('plugin:window|theme'),
      await call('plugin:app|register_listener', { event: 'theme-changed', handler: 4 }),
      await call('plugin:app|remove_listener', { event: 'theme-changed', id: 4 }),
      await call('plugin:app|register_listener', { event: 'quit', handler: 5 }),
      await call('plugin:resources|close', { rid: 7 }),
      await call('plugin:resources|close', { rid: -1 }),
    ]);
  )",
             [] { ::setenv("GTK_THEME", "Adwaita:dark", 1); });
  EXPECT_EQ(report(),
            R"(["dark",4,null,{"failed":"unknown app event `quit`; the app emits: theme-changed, launch-requested"},)"
            R"({"failed":"resource id 7 is not open in this page"},)"
            R"({"failed":"resource id -1 is not open in this page"}])");
}

TEST_F(WindowTest, ADesktopThemeSwitchReachesThePageLive) {
  // The desktop's settings daemon announces the theme over XSETTINGS, which GTK follows.
  TempDir dir;
  const std::string settings = dir / "xsettings";
  write_text(settings, "Net/ThemeName \"Adwaita\"\n");
  // The shell starts the daemon in the background and prints its process id, which becomes the
  // command's output. The daemon's own output goes to /dev/null so that it does not keep that pipe
  // open.
  const std::string daemon = run_command("xsettingsd -c " + settings + " >/dev/null 2>&1 & echo $!");
  ASSERT_FALSE(daemon.empty());
  // Ends the daemon however the test is left, a failed assertion included. It is declared after
  // `dir`, so it is destroyed first and the daemon stops before its settings folder goes.
  struct Stop {
    std::string pid;
    ~Stop() { run_command("kill " + pid); }
  } stop{daemon};
  std::this_thread::sleep_for(300ms);  // until it owns the settings selection

  // The listener is registered before the first report, so a switch made after that report cannot
  // be missed. The page then waits up to 400 times 25 ms, about 10 s, for the event.
  start(std::string(kAwaitMarkers) + R"(
    const theme = () => zorva.invoke('plugin:window|theme');
    const seen = [];
    await zorva.listen('zorva://theme-changed', ({ payload }) => seen.push(payload), {
      register: 'plugin:app|register_listener', remove: 'plugin:app|remove_listener', args: { event: 'theme-changed' } });
    report({ before: await theme() });
    for (let i = 0; i < 400 && seen.length === 0; ++i) await new Promise((r) => setTimeout(r, 25));
    report({ seen, after: await theme() });
  )");
  EXPECT_EQ(report(), R"({"before":"light"})");
  write_text(settings, "Net/ThemeName \"Adwaita-dark\"\n");
  // The hang-up signal makes xsettingsd read its file again, so the new theme has to be written
  // first.
  run_command("kill -HUP " + daemon);
  // The event and a fresh question to the window service must agree on the new theme.
  EXPECT_EQ(report(), R"({"seen":["dark"],"after":"dark"})");
}

}  // namespace
}  // namespace zorva::test
