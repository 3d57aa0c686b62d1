/* Renders a document built in the test through the program in background mode. */
#pragma once

#include "run_program.h"

#include "IMB_formats.h"
#include "IMB_imbuf_types.h"
#include "QVO_writefile.h"

struct Main;

/* Writes main as folder/name.quorv, renders its frame 1 with the program into
 * folder/name_0001.png and loads the picture; the test fails when any step does. */
inline ImBuf *render_document(Main *main, const std::filesystem::path &folder,
                              const std::string &name)
{
  const std::string doc = (folder / (name + ".quorv")).string();
  EXPECT_TRUE(QVO_write_file(main, doc.c_str(), 0, nullptr)) << doc;
  const Outcome o = run_quorvix({"-b", doc, "-o", "//" + name + "_", "-F", "PNG", "-f", "1"},
                                folder);
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  const std::string png = (folder / (name + "_0001.png")).string();
  EXPECT_NE(o.out.find("Saved: " + png), std::string::npos) << o.out << o.err;
  return IMB_imbuf_load_file(png.c_str(), 0);
}
