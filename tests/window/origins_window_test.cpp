// Which pages may call: the page-origin rules seen through the real window.
// Each probe page calls one service command and one of the program's own
// commands straight on the transport, and reports what came back.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "support/temp_dir.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

// A page that probes and reports to the test server (cross-origin, so no-cors).
std::string probe_page(const std::string& report_url, const std::string& extra = "") {
  return R"(<!doctype html><meta charset="utf-8"><script type="module">
// By fetch, the way a large call goes: the transport's own path, with the pass it has.
const call = (name, args) => window[Symbol.for('zorva.ipc')].invoke(name, args, { headers: {} })
  .then((v) => ({ ok: v }), (e) => (e instanceof Error ? { thrown: String(e) } : { refused: e }));
const results = { origin: location.origin,
  service: await call('plugin:event|emit', { event: 'probe' }), own: await call('get_file_url', { path: '/' }) };
)" + extra +
         R"(
fetch(')" +
         report_url + R"(report', { method: 'POST', mode: 'no-cors', body: JSON.stringify(results) });
</script>)";
}

constexpr const char* kAdmitted = R"("service":{"ok":null},"own":{"ok":"file:///"})";
std::string foreign_origin(const std::string& url) {
  std::string foreign = url;
  foreign.replace(foreign.find("127.0.0.1"), 9, "localhost");
  return foreign;
}

TEST_F(WindowTest, PagesOfTheStartOriginAreLocalWhateverTheirPath) {
  server->set_file("/deep/probe.html", probe_page(server->url()));
  start("location.href = '/deep/probe.html';");
  const std::string origin = server->url().substr(0, server->url().size() - 1);
  EXPECT_EQ(report(), R"({"origin":")" + origin + R"(",)" + kAdmitted + "}");
}

// A page of another origin, as the window's top document or as a frame in
// the app's page, has no pass for fetch calls: its calls never leave its own
// process (the engine fails them as a load it refused).
TEST_F(WindowTest, PagesOfAnyOtherOriginAreRemote) {
  const std::string foreign = foreign_origin(server->url());
  server->set_file("/probe.html", probe_page(server->url()));
  server->set_redirect("/away", foreign + "probe.html");
  const std::string remote =
      R"({"origin":")" + foreign.substr(0, foreign.size() - 1) +
      R"(","service":{"thrown":"TypeError: Load failed"},"own":{"thrown":"TypeError: Load failed"}})";
  const std::string target = "'" + foreign + "probe.html'";
  const std::string ways_there[] = {
      "location.href = " + target + ";",  // navigated to
      "location.href = '/away';",         // redirected from the start origin
      "document.body.append(Object.assign(document.createElement('iframe'), { src: " + target + " }));",
  };
  for (const std::string& way : ways_there) {
    SCOPED_TRACE(way);
    start(way);
    EXPECT_EQ(report(), remote);
    app.reset();
  }
}

// A frame's probe: the same call on the message path (the page's transport,
// which holds the frame's native call function; with fetch taken away, so
// the call cannot go that way instead) and on the fetch path.
std::string frame_probe(const std::string& name, const std::string& report_url) {
  return R"(<script type="module">
const byMessage = async () => {
  const fetching = window.fetch;
  window.fetch = () => Promise.reject('went by fetch');
  try {
    return 'j' + JSON.stringify(await window[Symbol.for('zorva.ipc')].invoke('get_file_url', { path: '/' }));
  } catch (e) {
    return 'e' + JSON.stringify(e);
  } finally {
    window.fetch = fetching;
  }
};
const byFetch = () => window[Symbol.for('zorva.ipc')].invoke('get_file_url', { path: '/' }, { headers: {} })
  .then((v) => 'j' + JSON.stringify(v), (e) => (e instanceof Error ? String(e) : 'e' + JSON.stringify(e)));
const results = { frame: ')" +
         name + R"(', origin: self.origin, message: await byMessage(), fetch: await byFetch() };
fetch(')" +
         report_url + R"(report', { method: 'POST', mode: 'no-cors', body: JSON.stringify(results) });
</script>)";
}

TEST_F(WindowTest, AFrameHasOneOriginOnBothTransports) {
  // The document's origin decides, as the engine's Origin header does: a
  // srcdoc frame is its parent's, a sandboxed or data: frame is opaque.
  struct Frame {
    std::string name, props;  // the iframe's properties, made from the probe's source `s`
    std::string origin;
    bool admitted;
  };
  const std::string local = server->url().substr(0, server->url().size() - 1);
  const Frame frames[] = {
      {"srcdoc", "{ srcdoc: s }", local, true},
      {"sandboxed", "{ sandbox: 'allow-scripts', srcdoc: s }", "null", false},
      {"sandboxed same-origin", "{ sandbox: 'allow-scripts allow-same-origin', srcdoc: s }", local, true},
      {"data", "{ src: 'data:text/html;charset=utf-8,' + encodeURIComponent(s) }", "null", false},
      {"blob", "{ src: URL.createObjectURL(new Blob([s], { type: 'text/html' })) }", local, true},
  };
  std::string page;
  for (const Frame& frame : frames) {
    std::string source = js(frame_probe(frame.name, server->url()));
    // Inside the page's own script element, "</script>" would end it.
    for (size_t at = 0; (at = source.find("</", at)) != std::string::npos; at += 3) source.insert(at + 1, "\\");
    page += "document.body.append(Object.assign(document.createElement('iframe'), ((s) => (" + frame.props + "))(" +
            source + ")));\n";
  }
  start(page);
  std::map<std::string, std::string> reports;
  for (size_t i = 0; i < std::size(frames); ++i) {
    const std::string got = report();
    reports[got.substr(0, got.find(',', 0))] = got;
  }
  for (const Frame& frame : frames) {
    SCOPED_TRACE(frame.name);
    // A frame that may not call has no native call function, so no pass:
    // its call can only go by fetch, and never leaves its process.
    const std::string by_message = frame.admitted ? R"("j\"file:///\"")" : R"("e\"went by fetch\"")";
    const std::string by_fetch = frame.admitted ? R"("j\"file:///\"")" : R"("TypeError: Load failed")";
    const std::string key = R"({"frame":")" + frame.name + R"(")";
    EXPECT_EQ(reports[key],
              key + R"(,"origin":")" + frame.origin + R"(","message":)" + by_message + R"(,"fetch":)" + by_fetch + "}");
  }
}

TEST_F(WindowTest, ACallFunctionTakenFromAFrameSpeaksForTheDocumentItCameFrom) {
  // A foreign frame takes the call hook of a child of its own origin, sends
  // the child to a page of the app's origin, and calls through what it took.
  // The call is still the foreign document's, refused: an origin read when
  // the call is made, from the frame as it is then, would pass it as the
  // app's own and make the folder.
  TempDir dir;
  const std::string made = dir / "made";
  server->set_file("/own.html", "<!doctype html><p>own");
  server->set_file("/foreign.html", R"(<!doctype html><body><script type="module">
const child = document.createElement('iframe');
const loaded = () => new Promise((resolve) => child.addEventListener('load', resolve, { once: true }));
let next = loaded();
child.srcdoc = '<p>child';
document.body.append(child);
await next;
const taken = child.contentWindow[Symbol.for('zorva.ipc')];
next = loaded();
child.removeAttribute('srcdoc');
child.src = ')" + server->url() + R"(own.html';
await next;
const path = )" + js(made) + R"(;
const answer = taken.invoke('create_directory', { path }).then(() => 'made', String);
const results = { taken: typeof taken.invoke,
  answer: await Promise.race([answer, new Promise((r) => setTimeout(() => r('none'), 1000))]) };
fetch(')" + server->url() + R"(report', { method: 'POST', mode: 'no-cors', body: JSON.stringify(results) });
</script>)");
  start("document.body.append(Object.assign(document.createElement('iframe'), { src: " +
        js(foreign_origin(server->url()) + "foreign.html") + " }));");
  // The foreign child never had a native call function, and a fetch from a
  // document that has gone never reaches the shell.
  EXPECT_EQ(report(), R"({"taken":"function","answer":"TypeError: Load failed"})");
  EXPECT_FALSE(std::filesystem::exists(made));
}

// The app's page goes to a foreign page that frames the app's own address
// (its size and what lies over it the foreign page's choice): the frame is of
// the app's origin but speaks for nobody, on either path, and makes nothing.
TEST_F(WindowTest, AnAppFrameUnderAForeignTopDocumentSpeaksForNobody) {
  TempDir dir;
  const std::string made = dir / "made";
  const std::string local = server->url().substr(0, server->url().size() - 1);
  server->set_file("/frame.html", frame_probe("app frame", server->url()) + R"(<script type="module">
const answer = await window[Symbol.for('zorva.ipc')].invoke('create_directory', { path: )" +
                                      js(made) + R"( }).then(() => 'made', String);
fetch(')" + server->url() + R"(report', { method: 'POST', mode: 'no-cors', body: JSON.stringify({ answer }) });
</script>)");
  server->set_file("/top.html",
                   "<!doctype html><iframe style=\"opacity:.3\" src=\"" + server->url() + "frame.html\"></iframe>");
  start("location.replace(" + js(foreign_origin(server->url()) + "top.html") + ");");
  std::set<std::string> reports{report(), report()};
  EXPECT_EQ(reports, (std::set<std::string>{R"({"frame":"app frame","origin":")" + local +
                                                R"(","message":"e\"went by fetch\"","fetch":"TypeError: Load failed"})",
                                            R"({"answer":"TypeError: Load failed"})"}));
  EXPECT_FALSE(std::filesystem::exists(made));
}

TEST_F(WindowTest, PackagedPagesOnTheContentAddressAreLocalAndCannotLeaveTheirFolder) {
  TempDir root;
  make_dirs(root / "pages");
  write_text(root / "secret.txt", "outside");
  write_text(root / "pages/style.css", "body{}");
  ASSERT_EQ(::symlink((root / "secret.txt").c_str(), (root / "pages/link.txt").c_str()), 0);
  write_text(root / "big.bin", std::string(3 << 20, 'z'));  // a large answer travels on the loopback side path
  const std::string fetches = "const big = " + js(root / "big.bin") + ";\n" + R"(
results.big = await window[Symbol.for('zorva.ipc')].invoke('read_file', { path: big }).then((a) => a.length, (e) => String(e));
const status = (url) => fetch(url).then((r) => r.status + ' ' + r.headers.get('Content-Type'), () => 'failed');
results.files = [];
for (const url of ['style.css', 'missing.css', '../secret.txt', '%2e%2e/secret.txt', '..%2fsecret.txt',
                   '%2e%2e%2fsecret.txt', 'link.txt', 'zorva://localhost/get_file_url', 'zorva-app://LOCALHOST/style.css'])
  results.files.push(await status(url));
)";
  write_text(root / "pages/probe.html", probe_page(server->url(), fetches));
  ::setenv("ZORVA_TEST_CONTENT_FOLDER", (root / "pages").c_str(), 1);
  start("location.href = 'zorva-app://localhost/probe.html';");
  EXPECT_EQ(report(), std::string(R"({"origin":"zorva-app://localhost",)") + kAdmitted +
                          R"(,"big":3145728,"files":["200 text/css","404 text/plain; charset=utf-8",)"
                          R"("404 text/plain; charset=utf-8","404 text/plain; charset=utf-8",)"
                          R"("404 text/plain; charset=utf-8","404 text/plain; charset=utf-8",)"
                          R"("404 text/plain; charset=utf-8","failed","200 text/css"]})");
  ::unsetenv("ZORVA_TEST_CONTENT_FOLDER");
}

// A foreign frame in the app's page that sends what it can to the call
// scheme (ten 64 MiB bodies at once, and a name of a million bytes) is
// refused in its own process, before anything it sends is handed on, while
// the app page's own calls go on being answered.
TEST_F(WindowTest, AForeignFramesFloodIsRefusedUnreadAndTheAppsCallsGoOn) {
  server->set_file("/flood.html", R"(<!doctype html><script type="module">
const post = (name, body) => fetch('zorva://localhost/' + name, { method: 'POST', body })
  .then(async (r) => r.status + ' ' + (await r.text()), (e) => String(e));
const body = 'B'.repeat(64 * 1024 * 1024);
const posts = await Promise.all(Array.from({ length: 10 }, () => post('read_dir', body)));
const name = await post('A'.repeat(1024 * 1024), '{}');
fetch(')" + server->url() + R"(report', { method: 'POST', mode: 'no-cors',
  body: JSON.stringify({ posts: [...new Set(posts)], name }) });
</script>)");
  start("document.body.append(Object.assign(document.createElement('iframe'), { src: " +
        js(foreign_origin(server->url()) + "flood.html") + R"( }));
    let answered = 0;
    for (let i = 0; i < 1000 && answered < 1000; ++i) {
      if ((await zorva.invoke('get_file_url', { path: '/' })) === 'file:///') ++answered;
      await new Promise((r) => setTimeout(r, 5));
    }
    report({ answered });
  )");
  std::set<std::string> reports{report(), report()};
  EXPECT_EQ(reports, (std::set<std::string>{R"({"posts":["TypeError: Load failed"],"name":"TypeError: Load failed"})",
                                            R"({"answered":1000})"}));
}

}  // namespace
}  // namespace zorva::test
