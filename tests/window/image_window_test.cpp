// The image service through the real window.

#include "support/temp_dir.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

// Takes an image through its life from one page script: made from pixels, read back, closed, then
// asked for again, followed by four ways of making one that must fail. The page holds only a
// number and passes it back as rid. The calls run in the order of the object's members, so the
// close falls between size and afterClose.
TEST_F(WindowTest, ImagesAreHandlesOfThePageMadeFromPixelsBytesOrAChosenFile) {
  TempDir dir;
  write_text(dir / "icon.png", "not really");
  start("const file = " + js(dir / "icon.png") + ";\n" + R"(
    const image = (command, args) => zorva.invoke('plugin:image|' + command, args).then(
      (v) => (v instanceof ArrayBuffer ? [...new Uint8Array(v)] : v), (e) => ({ error: e }));
    const rid = await image('new', { rgba: [1, 2, 3, 4, 5, 6, 7, 8], width: 2, height: 1 });
    report({
      made: typeof rid,
      rgba: await image('rgba', { rid }),
      size: await image('size', { rid }),
      closed: await zorva.invoke('plugin:resources|close', { rid }),
      afterClose: await image('size', { rid }),
      wrongLength: await image('new', { rgba: [1, 2, 3], width: 2, height: 1 }),
      huge: await image('new', { rgba: [], width: 100000, height: 100000 }),
      badBytes: await image('from_bytes', { bytes: [1, 2, 3] }),
      outsideScope: await image('from_path', { path: file }),
    });
  )");
  // Two pixels need 2 x 1 x 4 = 8 bytes. The huge case passes no bytes, yet its error is about
  // size, so that check precedes the length check.
  EXPECT_EQ(report(), R"({"made":"number","rgba":[1,2,3,4,5,6,7,8],"size":{"width":2,"height":1},"closed":null,)"
                      R"("afterClose":{"error":"resource id 1 is not open in this page"},)"
                      R"("wrongLength":{"error":"expected 8 bytes of RGBA for 2 x 1 pixels, got 3"},)"
                      R"("huge":{"error":"image too large: 100000 x 100000 pixels"},)"
                      R"("badBytes":{"error":"invalid image data: Unrecognized image file format"},)"
                      R"("outsideScope":{"error":"forbidden path: )" +
                          dir.path() + R"(/icon.png"}})");
}

}  // namespace
}  // namespace zorva::test
