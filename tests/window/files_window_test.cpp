// The file commands as the page sees them.

#include "support/temp_dir.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

// Builds a small tree, lets one page script run the file commands in sequence, and compares the
// whole report as exact text, so member order and error wording count too. The listing is taken
// before the write, which is why "new" is not in it. The write has to make new/sub itself, since
// no step creates it first. The rename then takes c.txt out of sub before sub is deleted, leaving
// d.txt alone in "new".
TEST_F(WindowTest, PageBrowsesEditsAndSeesErrorTexts) {
  TempDir dir;
  make_dirs(dir / "Zeta");
  write_text(dir / "b.txt", "bee");
  write_text(dir / "A.txt", "");
  start("const dir = " + js(dir.path()) + ";\n" + R"(
    const out = {};
    out.listing = await zorva.invoke('read_dir', { path: dir });
    await zorva.invoke('write_file', { path: dir + '/new/sub/c.txt', content: [0, 127, 255] });
    out.read = await zorva.invoke('read_file', { path: dir + '/new/sub/c.txt' });
    await zorva.invoke('rename_path', { from: dir + '/new/sub/c.txt', to: dir + '/new/d.txt' });
    await zorva.invoke('delete_path', { path: dir + '/new/sub' });
    out.after = (await zorva.invoke('read_dir', { path: dir + '/new' })).map((e) => e.name);
    out.errors = [
      await zorva.invoke('read_dir', { path: dir + '/none' }).catch((e) => e),
      await zorva.invoke('read_file', { path: dir + '/none' }).catch((e) => e),
      await zorva.invoke('get_file_url', { path: dir + '/none' }).catch((e) => e),
      await zorva.invoke('create_directory', { path: dir + '/b.txt' }).catch((e) => e),
    ];
    report(out);
  )");
  const std::string d = dir.path();
  // The folder comes before the files, though plain byte order would give A.txt, Zeta, b.txt. The
  // j delimiter is needed where the text itself holds a parenthesis followed by a quote.
  EXPECT_EQ(report(),
            R"({"listing":[{"name":"Zeta","path":")" + d + R"(/Zeta","is_dir":true,"size":4096,"extension":""},)"
            R"({"name":"A.txt","path":")" + d + R"(/A.txt","is_dir":false,"size":0,"extension":"txt"},)"
            R"({"name":"b.txt","path":")" + d + R"(/b.txt","is_dir":false,"size":3,"extension":"txt"}],)"
            R"("read":[0,127,255],"after":["d.txt"],)"
            R"("errors":["Directory not found: )" + d + R"j(/none","No such file or directory (os error 2)",)j"
            R"j("File not found","File exists (os error 17)"]})j");
}

}  // namespace
}  // namespace zorva::test
