/* Documents with a document type declaration: neither libxml2 reading of an import defines the
 * entities one declares, so no entity is ever expanded (however many times it would multiply)
 * or fetched, and nothing outside the document is read, from the disk or the network; a
 * document that refers to an entity is refused before the loader reads it. */
#include "collada_fixture.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>

namespace
{

/* Every external resource libxml2 is asked for while the recorder is installed. */
std::vector<std::string> requested;
xmlExternalEntityLoader default_loader = nullptr;

xmlParserInputPtr recording_loader(const char *url, const char *id, xmlParserCtxtPtr ctxt)
{
  requested.emplace_back(url ? url : id ? id : "");
  return default_loader(url, id, ctxt);
}

class ColladaEntitiesTest : public ColladaTest
{
protected:
  void SetUp() override
  {
    ColladaTest::SetUp();
    requested.clear();
    default_loader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(recording_loader);
  }
  void TearDown() override
  {
    xmlSetExternalEntityLoader(default_loader);
    ColladaTest::TearDown();
  }

  /* A whole document with one triangle node "N", the given prolog and further nodes. */
  static std::string document(const std::string &doctype, const std::string &nodes)
  {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + doctype +
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
           "version=\"1.4.1\">\n<asset><up_axis>Z_UP</up_axis></asset>\n"
           "<library_geometries>" +
           geometry("G", "0 0 0 1 0 0 0 1 0", 3,
                    "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#G-v\" "
                    "offset=\"0\"/><p>0 1 2</p></triangles>") +
           "</library_geometries>\n" +
           visual_scene("<node id=\"N\" name=\"N\"><instance_geometry url=\"#G\"/></node>" +
                        nodes) +
           "<scene><instance_visual_scene url=\"#Scene\"/></scene>\n</COLLADA>\n";
  }
};

TEST_F(ColladaEntitiesTest, EntitiesAreNeverExpandedOrFetched)
{
  /* Outside the document's folder's file: what a fetch would have brought in. */
  const std::string outside = write_file("outside.xml", "<node id=\"Leak\" name=\"Leak\"/>");
  const std::string outside_dtd =
      write_file("outside.dtd", "<!ENTITY n \"<node id='Leak' name='Leak'/>\">");
  const std::string network = "http://127.0.0.1:9/collada.dtd";
  /* Ten levels of ten references each: 10^10 letters, expanded. */
  std::string laughs = "<!ENTITY a \"aaaaaaaaaa\">";
  for (char level = 'b'; level <= 'j'; level++) {
    laughs += std::string("<!ENTITY ") + level + " \"";
    for (int i = 0; i < 10; i++) {
      laughs += std::string("&") + char(level - 1) + ";";
    }
    laughs += "\">";
  }
  const std::string hidden = "<!ENTITY n \"<node id='Hidden' name='Hidden'/>\">";
  const struct {
    const char *name;
    std::string doctype, nodes;
    const char *refused; /* libxml2's words, or null: imported */
  } cases[] = {
      {"internal.dae", "<!DOCTYPE COLLADA [" + hidden + "]>\n", "&n;", "Entity 'n' not defined"},
      {"laughs.dae", "<!DOCTYPE COLLADA [" + laughs + "]>\n", "<node id=\"L\" name=\"&j;\"/>",
       "Entity 'j' not defined"},
      {"external_entity.dae", "<!DOCTYPE COLLADA [<!ENTITY n SYSTEM \"" + outside + "\">]>\n",
       "&n;", "Entity 'n' not defined"},
      {"external_parameter.dae",
       "<!DOCTYPE COLLADA [<!ENTITY % p SYSTEM \"" + outside_dtd + "\"> %p;]>\n", "&n;",
       "PEReference: %p; not found"},
      {"network_parameter.dae",
       "<!DOCTYPE COLLADA [<!ENTITY % p SYSTEM \"" + network + "\"> %p;]>\n", "",
       "PEReference: %p; not found"},
      {"external_subset.dae", "<!DOCTYPE COLLADA SYSTEM \"" + outside_dtd + "\">\n", "&n;",
       "Entity 'n' not defined"},
      /* Declared and never used, or an external subset never read: an ordinary document. */
      {"declared_unused.dae", "<!DOCTYPE COLLADA [" + laughs + hidden + "]>\n", "", nullptr},
      {"network_subset.dae", "<!DOCTYPE COLLADA SYSTEM \"" + network + "\">\n", "", nullptr},
  };
  for (const auto &c : cases) {
    requested.clear();
    const std::string path = write_file(c.name, document(c.doctype, c.nodes));
    EXPECT_EQ(import_path(path), c.refused == nullptr) << c.name << ": " << messages;
    if (c.refused) {
      EXPECT_NE(messages.find(std::string(c.name) + ": cannot read the COLLADA document: "),
                std::string::npos)
          << messages;
      EXPECT_NE(messages.find(c.refused), std::string::npos) << c.name << ": " << messages;
    }
    for (const std::string &url : requested) {
      EXPECT_EQ(url, path) << c.name << " had libxml2 read something else";
    }
    EXPECT_EQ(object_named("Leak"), nullptr) << c.name;
    EXPECT_EQ(object_named("Hidden"), nullptr) << c.name;
  }
  EXPECT_NE(object_named("N"), nullptr) << "the ordinary documents imported";
}

} // namespace
