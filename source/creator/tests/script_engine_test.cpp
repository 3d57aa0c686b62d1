/* Script render engines end to end: `quorvix -b doc -P engine.py -E ... -o ... -F PNG -f 1`, where
 * a RenderEngine subclass renders the frame by writing pixels into a result it begins. */

#include "run_program.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

// Runs the whole program once and checks the two things it leaves behind: out.txt, where render()
// notes the sizes and the error it saw, and frame_0001.png, whose pixels must be the ones render()
// put into its tile. The notes go to a file of their own, so whatever else the program prints
// cannot mix with them.
TEST(ScriptEngine, RendersTheFrameThroughItsResults)
{
  // mkdtemp replaces the six X in place, so the pattern has to be a writable string. canonical
  // needs a folder that exists and resolves links in the path of the temporary directory.
  std::string pattern = (std::filesystem::temp_directory_path() / "qv_seng_XXXXXX").string();
  const std::filesystem::path folder = std::filesystem::canonical(mkdtemp(pattern.data()));
  std::filesystem::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  /* The script's globals are gone when the frame renders: render opens the output itself. */
  write_text_file(folder / "engine.py",
                  "import qpy\n"
                  "class TileEngine(qpy.types.RenderEngine):\n"
                  "    qv_idname = 'TILE_ENGINE'\n"
                  "    qv_label = 'Tile'\n"
                  "    def render(self, scene):\n"
                  "        import sys\n"
                  "        out = open(sys.argv[sys.argv.index('--') + 1], 'w')\n"
                  "        say = lambda *a: out.write(' '.join(str(x) for x in a) + '\\n')\n"
                  "        whole = self.begin_result(-10, -10, 100000, 100000)\n"
                  "        say('whole', whole.resolution_x, whole.resolution_y)\n"
                  "        self.end_result(whole)\n"
                  "        edge = self.begin_result(460, 0, 100, 10)\n"
                  "        say('edge', edge.resolution_x, edge.resolution_y)\n"
                  "        self.end_result(edge)\n"
                  "        tile = self.begin_result(2, 3, 4, 2)\n"
                  "        layer = tile.layers[0]\n"
                  "        say('rect', len(layer.rect), len(layer.rect[0]))\n"
                  "        layer.rect = [[1.0, 0.0, 0.0, 1.0]] * 8\n"
                  "        self.update_result(tile)\n"
                  "        say('break', self.test_break())\n"
                  "        self.update_stats('tile', 'written')\n"
                  "        try:\n"
                  "            layer.load_from_file('missing.png')\n"
                  "        except Exception as e:\n"
                  "            say(type(e).__name__ + ': ' + str(e).strip())\n"
                  "        self.end_result(tile)\n"
                  "        out.close()\n"
                  "qpy.types.register(TileEngine)\n");
  // What follows `--` is meant for the script: render() looks up `--` in sys.argv and opens the
  // next argument, out.txt, for its notes. That name is relative, so it lands where the test reads
  // it because the run takes place in folder.
  const Outcome r = run_quorvix({"-b", "doc.quorv", "-P", "engine.py", "-E", "TILE_ENGINE", "-o",
                                 "//frame_", "-F", "PNG", "-f", "1", "--", "out.txt"},
                                folder);
  // Results are clipped to the frame of 480 by 270. The whole one asks for 100000 each way and
  // gets the frame; the edge one starts at x 460 and keeps 480 - 460 = 20 of its 100 columns. The
  // tile's 4 by 2 pixels make a rect of 8 items with 4 channels each. The failed load raises, yet
  // the tile is ended after it and its pixels still reach the image.
  EXPECT_EQ(read_text_file(folder / "out.txt"),
            "whole 480 270\n"
            "edge 20 10\n"
            "rect 8 4\n"
            "break False\n"
            "SystemError: Error: RE_result_rect_from_file: failed to load 'missing.png'\n")
      << r.out << r.err;
  /* The classes are released before the interpreter ends: nothing leaks, no reference dangles. */
  EXPECT_EQ(r.out.find("Error Totblock"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("freed while holding"), std::string::npos) << r.err;

  IMB_library_init();
  ImBuf *ibuf = IMB_imbuf_load_file((folder / "frame_0001.png").c_str(), 0);
  // ASSERT leaves the test here, as the lines below read through the pointer.
  ASSERT_NE(ibuf, nullptr) << r.out << r.err;
  ASSERT_NE(ibuf->byte_pixels, nullptr);
  // The offset counts whole pixels, row after row, and the cast then gives the channels of one
  // pixel, red at 0 and green at 1. Rows count as in begin_result: the tile begun at y 3 is looked
  // for in rows 3 and 4.
  auto pixel = [&](int x, int y) {
    return reinterpret_cast<const unsigned char *>(ibuf->byte_pixels + y * ibuf->width + x);
  };
  /* The tile is red, its neighbours are what the engine left: nothing. */
  for (int y = 3; y < 5; y++) {
    for (int x = 2; x < 6; x++) {
      EXPECT_EQ(pixel(x, y)[0], 255) << x << "," << y;
      EXPECT_EQ(pixel(x, y)[1], 0) << x << "," << y;
    }
  }
  // The tile spans x 2 to 5 and y 3 to 4, so these are the pixel to its left, the one to its right
  // and one in the row after it.
  EXPECT_EQ(pixel(1, 3)[0], 0);
  EXPECT_EQ(pixel(6, 4)[0], 0);
  EXPECT_EQ(pixel(2, 5)[0], 0);
  IMB_imbuf_release(ibuf);
  IMB_library_exit();
  // Given an error code, remove_all does not throw: a folder that cannot be deleted does not fail
  // the test.
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

/* Results are freed when they end (with every result begun after them) and, left open, with
 * the engine once the frame is rendered; a script that kept one, its layer or the engine itself
 * gets ReferenceError, in that frame and the next. */
TEST(ScriptEngine, ResultsAndTheEngineKeptPastTheirEndRaiseReferenceError)
{
  std::string pattern = (std::filesystem::temp_directory_path() / "qv_seng_XXXXXX").string();
  const std::filesystem::path folder = std::filesystem::canonical(mkdtemp(pattern.data()));
  std::filesystem::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  // render() runs once for each frame and opens out.txt to append, or frame 2 would erase the
  // notes of frame 1. Frame 1 leaves its objects on the qpy module, which outlives the script's
  // globals; finding `kept` there is how frame 2 knows to take the other branch, try them and
  // return.
  write_text_file(folder / "engine.py",
                  "import qpy\n"
                  "class KeepingEngine(qpy.types.RenderEngine):\n"
                  "    qv_idname = 'KEEPING_ENGINE'\n"
                  "    qv_label = 'Keeping'\n"
                  "    def render(self, scene):\n"
                  "        import sys\n"
                  "        out = open(sys.argv[sys.argv.index('--') + 1], 'a')\n"
                  "        def fails(what, fn):\n"
                  "            try:\n"
                  "                fn()\n"
                  "                out.write(what + ': no error\\n')\n"
                  "            except Exception as e:\n"
                  "                out.write(what + ': ' + type(e).__name__ + '\\n')\n"
                  "        if hasattr(qpy, 'kept'):\n"
                  "            engine, result, layer = qpy.kept\n"
                  "            fails('last frame engine', lambda: engine.test_break())\n"
                  "            fails('last frame open result', lambda: result.resolution_x)\n"
                  "            fails('its layer', lambda: layer.rect)\n"
                  "            out.close()\n"
                  "            return\n"
                  "        first = self.begin_result(0, 0, 4, 4)\n"
                  "        later = self.begin_result(0, 0, 2, 2)\n"
                  "        layer = first.layers[0]\n"
                  "        self.end_result(first)\n"
                  "        fails('ended layer', lambda: layer.rect)\n"
                  "        fails('ended again', lambda: self.end_result(first))\n"
                  "        fails('begun after', lambda: later.resolution_x)\n"
                  "        fails('its end', lambda: self.end_result(later))\n"
                  "        left_open = self.begin_result(0, 0, 1, 1)\n"
                  "        qpy.kept = (self, left_open, left_open.layers[0])\n"
                  "        out.close()\n"
                  "qpy.types.register(KeepingEngine)\n");
  const Outcome r = run_quorvix({"-b", "doc.quorv", "-P", "engine.py", "-E", "KEEPING_ENGINE",
                                 "-o", "//frame_", "-F", "PNG", "-s", "1", "-e", "2", "-a", "--",
                                 "out.txt"},
                                folder);
  EXPECT_EQ(r.status, 0) << r.err;
  // The first four lines come from frame 1, where ending `first` also ends `later`, begun after
  // it; the last three come from frame 2.
  EXPECT_EQ(read_text_file(folder / "out.txt"),
            "ended layer: ReferenceError\n"
            "ended again: ReferenceError\n"
            "begun after: ReferenceError\n"
            "its end: ReferenceError\n"
            "last frame engine: ReferenceError\n"
            "last frame open result: ReferenceError\n"
            "its layer: ReferenceError\n")
      << r.out << r.err;
  EXPECT_EQ(r.out.find("Error Totblock"), std::string::npos) << r.out;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace
