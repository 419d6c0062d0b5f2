// The program's own commands, run through the command table and dispatch.
#include "file_commands/commands.h"

#include <gtest/gtest.h>

#include "calls/json_writer.h"
#include "calls/payload.h"
#include "shell/core/event_hub.h"
#include "support/temp_dir.h"

namespace zorva::file_commands {
namespace {

// What one run left behind. `handled` says the table had the name and `answered` that the
// responder was called; `answer` means something only when `answered` is true, and otherwise keeps
// its default.
struct Outcome {
  bool handled = false;
  bool answered = false;
  calls::Answer answer;
};

// Runs the entry named `name`, as the router would for a local page.
Outcome run(std::string name, calls::Payload payload) {
  Outcome outcome;
  calls::Call c;
  c.name = std::move(name);
  c.payload = std::move(payload);
  // The responder writes into a local by reference, so it has to be called before run() returns.
  // The tests rely on that too: they read the outcome straight after the call.
  c.responder = calls::Responder([&outcome](calls::Answer a) {
    outcome.answered = true;
    outcome.answer = std::move(a);
  });
  // The table is built on the first run and kept for the rest of the program, so the pointer
  // find_command gives into it stays good.
  static const auto commands = own_commands();
  // Looked up by c.name, as `name` has been moved from by now.
  const calls::Command* command = calls::find_command(commands, c.name);
  outcome.handled = command != nullptr;
  if (command) {
    // Each run gets an event hub of its own, so nothing one case subscribes or sends can reach the
    // next.
    calls::dispatch(*command, c, {.app = calls::AppHandle(std::make_shared<shell::core::EventHub>())});
  }
  return outcome;
}

// Runs a command on a payload given as text, read as JSON unless the case asks for raw bytes.
Outcome call(std::string name, std::string payload, calls::Payload::Kind kind = calls::Payload::Kind::json) {
  calls::Payload p{kind, std::move(payload)};
  // Keeps at least 64 bytes of capacity behind the text. It is done before the payload is moved
  // into run(), after which this copy is gone.
  p.data.reserve(p.data.size() + 64);
  return run(std::move(name), std::move(p));
}

// GoogleTest makes a new fixture for each test, so every test starts with a temporary directory of
// its own.
class Dispatch : public ::testing::Test {
 protected:
  test::TempDir dir;
};

TEST_F(Dispatch, ArgumentErrorsAreExact) {
  const std::string file = dir / "f.txt";
  struct Case {
    std::string name, payload, failure;
  };
  // An object left open after its path member; the cases add the content and the closing brace.
  // With "content":[-1]} appended the path is valid, so the content alone is at fault.
  const std::string p = "{\"path\":\"" + file + "\",";
  // A payload that is valid JSON but no object, such as [1], counts as lacking the key, and key
  // names are matched by case. Numbers are reported by how they were read: 1e2 as floating point
  // `100.0`, -0 as floating point `-0.0`. For bytes the type is judged before the range, so 256 is
  // an invalid value while 1.0 is an invalid type, although its value would fit.
  const Case cases[] = {
      {"read_dir", "{}", "invalid args `path` for command `read_dir`: command read_dir missing required key path"},
      {"read_dir", R"({"Path":"x"})",
       "invalid args `path` for command `read_dir`: command read_dir missing required key path"},
      {"read_dir", "[1]", "invalid args `path` for command `read_dir`: command read_dir missing required key path"},
      {"read_dir", R"({"path":5})",
       "invalid args `path` for command `read_dir`: invalid type: integer `5`, expected a path string"},
      {"read_dir", R"({"path":-3})",
       "invalid args `path` for command `read_dir`: invalid type: integer `-3`, expected a path string"},
      {"read_dir", R"({"path":true})",
       "invalid args `path` for command `read_dir`: invalid type: boolean `true`, expected a path string"},
      {"read_dir", R"({"path":[]})",
       "invalid args `path` for command `read_dir`: invalid type: sequence, expected a path string"},
      {"read_dir", R"({"path":{}})",
       "invalid args `path` for command `read_dir`: invalid type: map, expected a path string"},
      {"read_dir", R"({"path":1e2})",
       "invalid args `path` for command `read_dir`: invalid type: floating point `100.0`, expected a path string"},
      {"get_file_url", R"({"path":null})",
       "invalid args `path` for command `get_file_url`: invalid type: null, expected a path string"},
      {"watch_directory", R"({"path":null,"app":1})",
       "invalid args `path` for command `watch_directory`: invalid type: null, expected a string"},
      {"rename_path", "{}",
       "invalid args `from` for command `rename_path`: command rename_path missing required key from"},
      {"rename_path", R"({"from":"a"})",
       "invalid args `to` for command `rename_path`: command rename_path missing required key to"},
      {"write_file", p + R"("content":[104,256]})",
       "invalid args `content` for command `write_file`: invalid value: integer `256`, expected u8"},
      {"write_file", p + R"("content":[-1]})",
       "invalid args `content` for command `write_file`: invalid value: integer `-1`, expected u8"},
      {"write_file", p + R"("content":[1.0]})",
       "invalid args `content` for command `write_file`: invalid type: floating point `1.0`, expected u8"},
      {"write_file", p + R"("content":[-0]})",
       "invalid args `content` for command `write_file`: invalid type: floating point `-0.0`, expected u8"},
      {"write_file", p + R"("content":["a\tb"]})",
       "invalid args `content` for command `write_file`: invalid type: string \"a\\tb\", expected u8"},
      {"write_file", p + R"("content":[null]})",
       "invalid args `content` for command `write_file`: invalid type: null, expected u8"},
      {"write_file", p + R"("content":{}})",
       "invalid args `content` for command `write_file`: invalid type: map, expected a sequence"},
      {"write_file", p + R"("content":"hi"})",
       "invalid args `content` for command `write_file`: invalid type: string \"hi\", expected a sequence"},
      {"write_file", R"({"path":"x"})",
       "invalid args `content` for command `write_file`: command write_file missing required key content"},
      // The path is reported before the content is looked at.
      {"write_file", R"({"content":[300],"path":7})",
       "invalid args `path` for command `write_file`: invalid type: integer `7`, expected a path string"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = call(c.name, c.payload);
    EXPECT_TRUE(outcome.handled && outcome.answered) << c.payload;
    EXPECT_FALSE(outcome.answer.ok) << c.payload;
    // Failures travel as JSON strings, so the expected text is quoted the same way before the
    // comparison.
    EXPECT_EQ(outcome.answer.body, json::quoted(c.failure)) << c.payload;
  }
  // Several cases carry this file's valid path with bad content, so a command that opened the file
  // before checking its bytes would leave it behind.
  EXPECT_FALSE(test::exists(file)) << "no argument error may touch the disk";
}

// Anything that is not one JSON value is refused as a whole before the
// command runs, whichever member is broken and wherever.
TEST_F(Dispatch, PayloadsThatAreNotJsonRunNothing) {
  const std::string file = dir / "f.txt";
  const std::string path = json::quoted(file);
  // Each payload holds a usable path and content next to the broken part, so a reader that stopped
  // once it had both would write the file. The flaw comes before them in the first two and after
  // them in the others, some inside the object and one behind its closing brace.
  const std::string payloads[] = {
      R"({"x":tru,"path":)" + path + R"(,"content":[1]})",
      R"({"x":[1,2,,,,],"path":)" + path + R"(,"content":[1]})",
      R"({"path":)" + path + R"(,"content":[1,2]]})",
      R"({"path":)" + path + R"(,"content":[1,2] "x":1})",
      R"({"path":)" + path + R"(,"content":[1,2]} {})",
      R"({"path":)" + path + R"(,"content":[1,2],"x":"\q"})",
      R"({"path":)" + path + R"(,"content":[1,2],"x":01})",
      R"({"path":)" + path + R"(,"content":[1,2],"x":nul})",
      R"({"path":)" + path + R"(,"content":[1,2],"x":{"y":[}]})",
  };
  for (const std::string& payload : payloads) {
    const Outcome outcome = call("write_file", payload);
    EXPECT_FALSE(outcome.answer.ok) << payload;
    // The prefix alone is compared; the detail after it may differ from one flaw to the next.
    EXPECT_TRUE(outcome.answer.body.starts_with(R"("invalid JSON in the arguments of command `write_file`: )"))
        << payload << " -> " << outcome.answer.body;
  }
  EXPECT_FALSE(test::exists(file)) << "no malformed payload may reach the disk";
}

TEST_F(Dispatch, MemberNamesAreReadUnescapedAndOnlyOnce) {
  const std::string file = dir / "f.txt";
  test::write_text(file, "Hi");
  const std::string path = json::quoted(file);
  // The file's bytes come back as numbers: "H" is 72 and "i" is 105.
  EXPECT_EQ(call("read_file", R"({"path":)" + path + "}").answer.json(), "[72,105]");
  // A repeated member that the command reads is an error; neither the first nor the last value
  // wins.
  EXPECT_EQ(call("read_file", R"({"path":)" + path + R"(,"path":"/etc/passwd"})").answer.body,
            json::quoted("invalid args `path` for command `read_file`: duplicate field `path`"));
  // A duplicate nobody reads changes nothing.
  EXPECT_EQ(call("read_file", R"({"x":1,"x":2,"path":)" + path + "}").answer.json(), "[72,105]");
  // 1e400 is too large for a double, so the message repeats it as written, where 1e2 is shown by
  // its value, `100.0`.
  EXPECT_EQ(call("read_dir", R"({"path":1e400})").answer.body,
            json::quoted("invalid args `path` for command `read_dir`: invalid type: floating point `1e400`, "
                         "expected a path string"));
}

// A payload of raw bytes has no members to look in, so the command fails on the first argument it
// asks for. That is `from` and not `to` for rename_path, and an empty payload fails in the same
// way as a filled one.
TEST_F(Dispatch, BytesPayloadNamesTheFirstArgument) {
  const Outcome read = call("read_file", "\x01\x02", calls::Payload::Kind::raw_bytes);
  EXPECT_EQ(read.answer.body, json::quoted("invalid args `path` for command `read_file`: command read_file "
                                           "expected a value for key path but the IPC call used a bytes payload"));
  const Outcome rename = call("rename_path", "", calls::Payload::Kind::raw_bytes);
  EXPECT_EQ(rename.answer.body, json::quoted("invalid args `from` for command `rename_path`: command rename_path "
                                             "expected a value for key from but the IPC call used a bytes payload"));
}

TEST_F(Dispatch, ByteMembersMeanWhatTheirJsonArraysWould) {
  // {"path": <file>, "content": [104, 105]} with the content sent as raw bytes.
  const std::string file = dir / "raw.txt";
  // Lays a payload out as JSON text, one zero byte, then the raw bytes. The descriptor lists each
  // byte member with its length, so [["content",2]] says that the two bytes "hi" belong to
  // `content`, whose place in the JSON is held by null.
  const auto with_bytes = [](std::string json, std::string bytes, std::string descriptor) {
    calls::Payload payload{calls::Payload::Kind::json, json + '\0' + bytes};
    payload.data.reserve(payload.data.size() + 64);
    // EXPECT and not ASSERT, since ASSERT returns without a value and this lambda has to return a
    // payload.
    EXPECT_TRUE(calls::attach_byte_members(payload, descriptor));
    return payload;
  };
  EXPECT_EQ(run("write_file", with_bytes(R"({"path":")" + file + R"(","content":null})", "hi", R"([["content",2]])"))
                .answer.body,
            "null");
  // The bytes must have taken the place of the null in the JSON; had the null been read instead,
  // the call would have failed as an invalid type.
  EXPECT_EQ(test::read_text(file), "hi");
  // Attached bytes do not change the order of the checks: the missing path is still what gets
  // reported.
  EXPECT_EQ(run("write_file", with_bytes(R"({"content":null})", "hi", R"([["content",2]])")).answer.body,
            json::quoted("invalid args `path` for command `write_file`: command write_file missing required key path"));
  // Bytes under `path` are refused as the array [97,98] would be, with the word "sequence".
  EXPECT_EQ(run("read_dir", with_bytes(R"({"path":null})", "ab", R"([["path",2]])")).answer.body,
            json::quoted("invalid args `path` for command `read_dir`: invalid type: sequence, expected a path string"));
  // The length 6 is given because the text holds a zero byte, at which a plain literal would end:
  // two characters of JSON, the zero, three bytes. The descriptor accounts for only two of those
  // three.
  calls::Payload mismatched{calls::Payload::Kind::json, std::string("{}\0abc", 6)};
  EXPECT_FALSE(calls::attach_byte_members(mismatched, R"([["content",2]])"));
  EXPECT_FALSE(calls::attach_byte_members(mismatched, "not json"));
  // Descriptors the transport never makes, forged by hand: a key twice, a key
  // whose JSON value the bytes would silently replace, a key the JSON lacks.
  const struct {
    const char* json;
    const char* descriptor;
  } forged[] = {
      {R"({"path":"/x","content":null})", R"([["content",1],["content",2]])"},
      {R"({"path":"/x","content":[9,9,9]})", R"([["content",3]])"},
      {R"({"path":"/x"})", R"([["content",3]])"},
      {R"([null])", R"([["content",3]])"},
  };
  // The lengths in each descriptor add up to 3, the size of "abc", so a wrong total cannot be what
  // gets these refused; the check must look at the keys and at the JSON values they stand for.
  for (const auto& c : forged) {
    calls::Payload payload{calls::Payload::Kind::json, std::string(c.json) + '\0' + "abc"};
    payload.data.reserve(payload.data.size() + 64);
    const auto attached = calls::attach_byte_members(payload, c.descriptor);
    // Stops here if the payload was accepted, because error() may be read only from a failed
    // result.
    ASSERT_FALSE(attached) << c.json << " " << c.descriptor;
    EXPECT_EQ(attached.error().text, "malformed call: byte members do not match the payload");
  }
}

// Names are matched whole and exactly: another case, a trailing space or a missing underscore
// finds nothing, and neither does a command's name behind a plugin prefix. The command is then not
// run at all, which `handled` shows.
TEST_F(Dispatch, UnknownNamesAreDeclined) {
  for (const char* name : {"Read_dir", "read_dir ", "", "readdir", "plugin:fs|read_dir"})
    EXPECT_FALSE(call(name, "{}").handled) << name;
}

TEST_F(Dispatch, SuccessValuesAreEncodedByKind) {
  const std::string file = dir / "hi.txt";
  test::write_text(file, "Hi");
  struct Case {
    std::string name, payload, body;
  };
  // The order of the cases matters, as they work on the same directory. "empty" is written, read
  // back, renamed to "moved" and then deleted, and "new" has to be created before it is listed; it
  // lists as [] because nothing is put inside it. Commands with nothing to return answer null.
  const Case cases[] = {
      {"read_file", R"({"path":")" + file + R"(","extra":[1,2,{"x":null}]})", "[72,105]"},
      {"get_file_url", R"({"path":")" + file + R"("})", json::quoted("file://" + file)},
      {"create_directory", R"({"path":")" + (dir / "new") + R"("})", "null"},
      {"write_file", R"({"path":")" + (dir / "empty") + R"(","content":[]})", "null"},
      {"read_file", R"({"path":")" + (dir / "empty") + R"("})", "[]"},
      {"rename_path", R"({"from":")" + (dir / "empty") + R"(","to":")" + (dir / "moved") + R"("})", "null"},
      {"delete_path", R"({"path":")" + (dir / "moved") + R"("})", "null"},
      {"read_dir", R"({"path":")" + (dir / "new") + R"("})", "[]"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = call(c.name, c.payload);
    EXPECT_TRUE(outcome.answer.ok) << c.name << ": " << outcome.answer.body;
    // Compares json() and not `body`, since an answer may be held in a form other than JSON text,
    // as the byte_list check after the loop shows.
    EXPECT_EQ(outcome.answer.json(), c.body) << c.name;
  }
  EXPECT_EQ(call("read_file", R"({"path":")" + file + R"("})").answer.form, calls::Answer::Form::byte_list);
}

TEST_F(Dispatch, CommandFailuresAreJsonStrings) {
  const Outcome missing = call("get_file_url", R"({"path":")" + (dir / "none") + R"("})");
  EXPECT_FALSE(missing.answer.ok);
  EXPECT_EQ(missing.answer.body, R"("File not found")");
  // The JSON text a\"b is the path a"b, and its quote must be escaped again when the path is
  // repeated in the failure; otherwise the answer would not be valid JSON.
  const Outcome listing = call("read_dir", R"({"path":"a\"b"})");
  EXPECT_EQ(listing.answer.body, R"("Directory not found: a\"b")");
}

}  // namespace
}  // namespace zorva::file_commands
