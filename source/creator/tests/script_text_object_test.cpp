/* 3D text objects edited from a background script: a pasted file that does not fit is said to be
 * too long and the operator is cancelled, the text left as it was; a text beyond ASCII leaves edit
 * mode and is saved and read back whole. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct TextObject : ScriptFolderTest {
};

TEST_F(TextObject, AFileTooLongForTheTextIsReportedAndCancelled)
{
  struct Row {
    const char *name;
    std::string contents;
    const char *said;
  };
  const Row rows[] = {
      {"fits", "abc", "{'FINISHED'} 7\n"},
      {"too long", std::string(40000, 'y'), "{'CANCELLED'} 4\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    write_text_file(folder / "in.txt", row.contents);
    Outcome r;
    const std::string said = script({},
                                    "qpy.ops.object.text_add()\n"
                                    "ob = qpy.context.object\n"
                                    "qpy.ops.object.editmode_toggle()\n"
                                    "result = qpy.ops.font.file_paste(path='in.txt')\n"
                                    "qpy.ops.object.editmode_toggle()\n"
                                    "say(result, len(ob.data.body))\n",
                                    &r);
    EXPECT_EQ(said, row.said) << r.err;
    EXPECT_EQ(r.out.find("Warning: Text too long.") != std::string::npos,
              std::string(row.name) == "too long")
        << r.out;
  }
}

TEST_F(TextObject, ATextBeyondAsciiLeavesEditModeAndIsSavedWhole)
{
  const std::string text = "\u00e9\u2192\u20ac" + std::string(40, 'x') + "\u00e9";
  Outcome r;
  const std::string said = script({},
                                  "qpy.ops.object.text_add()\n"
                                  "ob = qpy.context.object\n"
                                  "ob.data.body = '" +
                                      text +
                                      "' * 8\n"
                                      "qpy.ops.object.editmode_toggle()\n"
                                      "qpy.ops.object.editmode_toggle()\n"
                                      "say(qpy.ops.wm.save_mainfile(path='saved.quorv'))\n",
                                  &r);
  EXPECT_EQ(said, "{'FINISHED'}\n") << r.err;
  const std::string reread =
      script({"saved.quorv"},
             "say(ascii([o.data.body for o in qpy.data.objects if o.type == 'TEXT'][0]))\n", &r);
  std::string expected;
  for (int i = 0; i < 8; i++) {
    expected += "\\xe9\\u2192\\u20ac" + std::string(40, 'x') + "\\xe9";
  }
  EXPECT_EQ(reread, "'" + expected + "'\n") << r.err;
}

} // namespace
