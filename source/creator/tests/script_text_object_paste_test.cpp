/* Pasting into a 3D text object from a background script: a file that does not fit is said to be
 * too long and the operator is cancelled, the text left as it was. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct TextObjectPaste : ScriptFolderTest {
};

TEST_F(TextObjectPaste, AFileTooLongForTheTextIsReportedAndCancelled)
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

} // namespace
