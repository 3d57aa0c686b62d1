/* Script panels whose draw fills a layout, end to end: `quorvix -b doc.quorv -P panel.py`
 * registering a Panel subclass that calls layout.label and layout.prop. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

// Runs the program in background mode on a temporary copy of the start-up document, where a script
// registers a panel class and writes what it finds to out.txt. The test then compares that file
// and searches the error stream, so it covers registration and the layout type's described
// functions and properties; no assertion looks at what draw produces.
TEST(ScriptLayout, PanelDrawingThroughTheLayoutRegisters)
{
  // mkdtemp overwrites the six X's in place, so the pattern has to be a named, writable string
  // rather than a temporary.
  std::string pattern = (std::filesystem::temp_directory_path() / "qv_slay_XXXXXX").string();
  const std::filesystem::path folder = std::filesystem::canonical(mkdtemp(pattern.data()));
  std::filesystem::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  write_text_file(folder / "panel.py",
                  "import sys, qpy\n"
                  "out = open(sys.argv[sys.argv.index('--') + 1], 'w')\n"
                  "class MyPanel(qpy.types.Panel):\n"
                  "    qv_idname = 'VIEW3D_PT_my_panel'\n"
                  "    qv_label = 'My Panel'\n"
                  "    qv_space_type = 'VIEW_3D'\n"
                  "    qv_region_type = 'UI'\n"
                  "    def draw(self, context):\n"
                  "        self.layout.label(text='Frame')\n"
                  "        self.layout.prop(context.scene, 'frame_current', icon_only=True)\n"
                  "qpy.types.register(MyPanel)\n"
                  "out.write(str(hasattr(qpy.types, 'VIEW3D_PT_my_panel')) + '\\n')\n"
                  "L = qpy.types.UILayout.qv_rna\n"
                  "names = [f.identifier for f in L.functions]\n"
                  "out.write(' '.join(str(n in names) for n in ('label', 'prop', 'row', "
                  "'operator', 'introspect', 'template_ID', 'template_triColorSet', "
                  "'template_header_3D', 'template_list')) + '\\n')\n"
                  "out.write(' '.join(p.identifier for p in L.properties if "
                  "p.identifier.startswith('scale')) + '\\n')\n"
                  "out.close()\n");
  const Outcome r = run_quorvix({"-b", "doc.quorv", "-P", "panel.py", "--", "out.txt"}, folder);
  // The first line answers whether the class is found under its qv_idname, the second has one True
  // per queried function name, and the third lists the scale properties in the order the type
  // holds them.
  EXPECT_EQ(read_text_file(folder / "out.txt"),
            "True\nTrue True True True True True True True True\nscale_x scale_y\n")
      << r.err;
  // A message on the error stream need not change out.txt, so it is checked separately.
  EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
  // With an error code the removal reports failure without throwing, so a leftover folder does not
  // fail the test.
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

/* The empty editor draws nothing: no region of it takes a script panel or header. */
TEST_F(ScriptFolderTest, PanelsAndHeadersOfTheEmptyEditorAreRefused)
{
  Outcome r;
  const std::string out = script(
      {},
      "for region in ('WINDOW', 'HEADER', 'CHANNELS', 'TEMPORARY', 'UI', 'TOOLS', 'TOOL_PROPS',\n"
      "               'PREVIEW'):\n"
      "    panel = type('P_' + region, (qpy.types.Panel,), {'qv_label': 'L',\n"
      "                 'qv_space_type': 'EMPTY', 'qv_region_type': region})\n"
      "    fails(lambda: qpy.types.register(panel))\n"
      "fails(lambda: qpy.types.register(type('H', (qpy.types.Header,),\n"
      "                                      {'qv_space_type': 'EMPTY'})))\n",
      &r);
  std::string expected;
  // Eight region types plus the one header class make nine refusals, each leaving the same line.
  for (int i = 0; i < 9; i++) {
    expected += "ValueError: qpy.types.register(...): the type refused the class\n";
  }
  EXPECT_EQ(out, expected) << r.err;
  size_t reported = 0;
  // The exception text is the same for any refusal, so the printed reason is counted too. The end
  // test runs before at + 1 is computed, so npos never wraps round to 0 and restarts the search.
  for (size_t at = r.out.find("Error: Region not found in spacetype.\n"); at != std::string::npos;
       at = r.out.find("Error: Region not found in spacetype.\n", at + 1)) {
    reported++;
  }
  EXPECT_EQ(reported, 9u) << r.out;
}

}  // namespace
