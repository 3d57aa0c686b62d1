/* Documents on which OpenCOLLADA's loader throws instead of reporting: the import is refused
 * naming the file before the loader reads it (its exception would leave libxml2's parser and
 * the loader's part loaders behind), and the program goes on. */
#include "collada_fixture.h"

#include "QKE_main.h"

/* The loader throws on a "bind_vertex_input" without its semantic (what the exporter wrote for
 * an unnamed UV layer): the import is refused naming the file and the line. */
TEST_F(ColladaTest, BindingWithoutItsSemanticIsRefused)
{
  const std::string triangle =
      "<triangles count=\"1\" material=\"a\"><input semantic=\"VERTEX\" source=\"#G-v\" "
      "offset=\"0\"/><p>0 1 2</p></triangles>";
  const std::string binding =
      "<instance_geometry url=\"#G\"><bind_material><technique_common>"
      "<instance_material symbol=\"a\" target=\"#MatA\">"
      "<bind_vertex_input input_semantic=\"TEXCOORD\" input_set=\"0\"/></instance_material>"
      "</technique_common></bind_material></instance_geometry>";
  EXPECT_FALSE(import_body("<library_geometries>" +
                           geometry("G", "0 0 0 1 0 0 1 1 0", 3, triangle) +
                           "</library_geometries>\n" +
                           visual_scene("<node id=\"One\" name=\"One\">" + binding + "</node>")));
  EXPECT_NE(messages.find("doc.dae: cannot read the COLLADA document: line 5: a "
                          "\"bind_vertex_input\" without its \"semantic\""),
            std::string::npos)
      << messages;
  EXPECT_EQ(count_of(QKE_globals.main->objects), 0);
  EXPECT_EQ(count_of(QKE_globals.main->meshes), 0);
}
