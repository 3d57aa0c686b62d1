/* Documents of a few hundred bytes with an element lacking what the loader takes without
 * looking: it crashed on some, threw on others, or reserved an array by its claimed count. Each
 * is refused naming the file, the element and its line, and makes nothing. Primitives whose
 * counts run past their indices, which the loader drops without a word, are reported. */
#include "collada_fixture.h"

#include "QKE_main.h"

/* What the loader makes at an element's start it never frees when its error handler stops it
 * inside that element (the input without its offset below). */
extern "C" const char *__lsan_default_suppressions()
{
  // LeakSanitizer drops a leak report when a frame of its allocation stack matches the pattern.
  // The asterisks stand for any text, so the line covers each function whose name starts with
  // "begin__" in a class of that namespace, and leaks allocated elsewhere are still reported. The
  // hook holds for the whole program this file is linked into.
  return "leak:COLLADASaxFWL::*::begin__\n";
}

namespace
{

// Three corners of three coordinates, nine numbers in all. The expected "holds 9 values" and the
// three vertices checked in the second test both rest on this.
const char *const TRIANGLE = "0 0 0 1 0 0 0 1 0";

// The primitive reaches the positions in two steps: its VERTEX input names "G-v", whose own input
// names "G-p". The ids are fixed here and in the pieces passed in, so a change to one has to be
// made in the others. No line break is added, which keeps every element on the body's first line.
std::string triangle_geometry(const std::string &sources, const std::string &vertices_input,
                              const std::string &primitive)
{
  return "<library_geometries><geometry id=\"G\"><mesh>" + sources + "<vertices id=\"G-v\">" +
         vertices_input + "</vertices>" + primitive + "</mesh></geometry></library_geometries>";
}

// The attributes are passed as raw text, so a case can leave one out or give it a bad value. Only
// the first param can be varied; the accessor's count of 3 and the Y and Z params are fixed, so
// accessor_attributes must not hold a count of its own.
std::string position_source(const std::string &array_attributes,
                            const std::string &accessor_attributes,
                            const std::string &first_param)
{
  return "<source id=\"G-p\"><float_array id=\"G-p-a\" " + array_attributes + ">" + TRIANGLE +
         "</float_array><technique_common><accessor " + accessor_attributes +
         " count=\"3\"><param " + first_param +
         "/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor>"
         "</technique_common></source>";
}

// The faultless attributes. A case swaps one of them for a bad one and keeps the rest, so that its
// refusal can have one cause only. They agree with each other: 3 elements at a stride of 3 read
// exactly the 9 values counted here.
const char *const ARRAY = "count=\"9\"";
const char *const ACCESSOR = "source=\"#G-p-a\" stride=\"3\"";
const char *const PARAM = "name=\"X\" type=\"float\"";
const char *const VERTEX_INPUT = "<input semantic=\"POSITION\" source=\"#G-p\"/>";

// primitive_inputs stands for everything in the VERTEX input but its semantic, so passing only an
// offset leaves the source out. indices and count are independent: "0 1 2 2 1" with a count of 2
// claims six indices and gives five.
std::string one_triangle(const std::string &primitive_inputs = "offset=\"0\" source=\"#G-v\"",
                         const std::string &indices = "0 1 2", int count = 1)
{
  return "<triangles count=\"" + std::to_string(count) + "\"><input semantic=\"VERTEX\" " +
         primitive_inputs + "/><p>" + indices + "</p></triangles>";
}

// Instances the geometry "G" that the other pieces define. Appended to each body, it would make an
// object if the document were let through, which gives the checks for zero objects their meaning.
const std::string NODE = visual_scene("<node id=\"N\"><instance_geometry url=\"#G\"/></node>");

/* A skin's joint names, whose array the loader reads like any other source. */
std::string skin_with_names(const std::string &name_array_attributes)
{
  // The skin refers to "#G", so this goes behind a geometry with that id. The array holds one name
  // to match its accessor's count of 1; with empty attributes the missing count is its fault.
  return "<library_controllers><controller id=\"C\"><skin source=\"#G\">"
         "<source id=\"C-j\"><Name_array id=\"C-j-a\" " +
         name_array_attributes +
         ">Bone</Name_array><technique_common><accessor source=\"#C-j-a\" count=\"1\">"
         "<param name=\"JOINT\" type=\"name\"/></accessor></technique_common></source>"
         "<joints><input semantic=\"JOINT\" source=\"#C-j\"/></joints></skin></controller>"
         "</library_controllers>";
}

/* An animation whose sampler reads its times from the given input. */
std::string animation_with_input(const std::string &input)
{
  // The times are well formed, two values for a count of 2, and the channel aims at the node "N"
  // of NODE. That leaves the sampler's input as the part a case can spoil.
  return "<library_animations><animation id=\"A\"><source id=\"A-t\"><float_array id=\"A-t-a\" "
         "count=\"2\">0 1</float_array><technique_common><accessor source=\"#A-t-a\" count=\"2\">"
         "<param name=\"TIME\" type=\"float\"/></accessor></technique_common></source>"
         "<sampler id=\"A-s\">" +
         input +
         "</sampler><channel source=\"#A-s\" target=\"N/location.X\"/></animation>"
         "</library_animations>";
}

} // namespace

TEST_F(ColladaTest, ElementsWithoutWhatTheLoaderNeedsRefuseTheDocument)
{
  // Serves twice: in front of a faulty skin, animation or scene, and by itself at the end as the
  // document that has to import.
  const std::string geometry_ok = triangle_geometry(position_source(ARRAY, ACCESSOR, PARAM),
                                                    VERTEX_INPUT, one_triangle());
  // The reason is the message's text from behind the line number up to its line break.
  const struct {
    const char *name;
    std::string body;
    const char *reason;
  } cases[] = {
      {"float_array without count",
       triangle_geometry(position_source("", ACCESSOR, PARAM), VERTEX_INPUT,
                         one_triangle()),
       "a \"float_array\" without its \"count\""},
      {"int_array without count",
       triangle_geometry("<source id=\"G-i\"><int_array id=\"G-i-a\">1 2</int_array></source>" +
                             position_source(ARRAY, ACCESSOR, PARAM),
                         VERTEX_INPUT, one_triangle()),
       "an \"int_array\" without its \"count\""},
      {"bool_array without count",
       triangle_geometry("<source id=\"G-b\"><bool_array id=\"G-b-a\">true</bool_array>"
                         "</source>" +
                             position_source(ARRAY, ACCESSOR, PARAM),
                         VERTEX_INPUT, one_triangle()),
       "a \"bool_array\" without its \"count\""},
      {"Name_array without count", geometry_ok + skin_with_names("") ,
       "a \"Name_array\" without its \"count\""},
      {"a count past the values",
       triangle_geometry(position_source("count=\"12\"", ACCESSOR, PARAM),
                         VERTEX_INPUT, one_triangle()),
       "a \"float_array\" of count 12 holds 9 values"},
      /* The loader used to reserve 16 GB for it before reading the nine values. */
      {"a count of two billion",
       triangle_geometry(position_source("count=\"2000000000\"", ACCESSOR, PARAM),
                         VERTEX_INPUT, one_triangle()),
       "a \"float_array\" of count 2000000000 holds 9 values"},
      {"a count that is no number",
       triangle_geometry(position_source("count=\"nine\"", ACCESSOR, PARAM),
                         VERTEX_INPUT, one_triangle()),
       "a \"float_array\" whose \"count\" is not a count"},
      {"accessor without source",
       triangle_geometry(position_source(ARRAY, "stride=\"3\"", PARAM), VERTEX_INPUT,
                         one_triangle()),
       "an \"accessor\" without its \"source\""},
      {"accessor of stride 0",
       triangle_geometry(position_source(ARRAY, "source=\"#G-p-a\" stride=\"0\"", PARAM),
                         VERTEX_INPUT, one_triangle()),
       "an \"accessor\" of stride 0"},
      {"param without type",
       triangle_geometry(position_source(ARRAY, ACCESSOR, "name=\"X\""), VERTEX_INPUT,
                         one_triangle()),
       "a \"param\" without its \"type\""},
      {"param without name",
       triangle_geometry(position_source(ARRAY, ACCESSOR, "type=\"float\""), VERTEX_INPUT,
                         one_triangle()),
       "a \"param\" without its \"name\""},
      {"vertices input without source",
       triangle_geometry(position_source(ARRAY, ACCESSOR, PARAM),
                         "<input semantic=\"POSITION\"/>", one_triangle()),
       "an \"input\" without its \"source\""},
      {"primitive input without source",
       triangle_geometry(position_source(ARRAY, ACCESSOR, PARAM), VERTEX_INPUT,
                         one_triangle("offset=\"0\"")),
       "an \"input\" without its \"source\""},
      {"sampler input without source",
       geometry_ok + animation_with_input("<input semantic=\"INPUT\"/>"),
       "an \"input\" without its \"source\""},
      {"primitive without its VERTEX input",
       triangle_geometry(position_source(ARRAY, ACCESSOR, PARAM), VERTEX_INPUT,
                         "<triangles count=\"1\"><inupt semantic=\"VERTEX\" source=\"#G-v\" "
                         "offset=\"0\"/><p>0 1 2</p></triangles>"),
       "a \"triangles\" whose \"p\" comes before its \"VERTEX\" input"},
      {"VERTEX input naming no vertices",
       triangle_geometry(position_source(ARRAY, ACCESSOR, PARAM), VERTEX_INPUT,
                         one_triangle("offset=\"0\" source=\"#G-p\"")),
       "an \"input\" whose \"source\" names no \"vertices\" of its mesh"},
      {"vertices without positions",
       triangle_geometry(position_source(ARRAY, ACCESSOR, PARAM),
                         "<input semantic=\"NORMAL\" source=\"#G-p\"/>", one_triangle()),
       "a \"vertices\" without its \"POSITION\" input"},
      /* The loader reserved by it: a count of four billion asked for 16 GB. */
      {"primitive count past its indices",
       triangle_geometry(position_source(ARRAY, ACCESSOR, PARAM), VERTEX_INPUT,
                         "<polylist count=\"4294967295\"><input semantic=\"VERTEX\" "
                         "source=\"#G-v\" offset=\"0\"/><vcount>3</vcount><p>0 1 2</p>"
                         "</polylist>"),
       "a \"polylist\" of count 4294967295 holds 3 indices"},
      {"matrix of too many values",
       geometry_ok + visual_scene("<node id=\"M\"><matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 0 "
                                  "0 0</matrix></node>"),
       "a \"matrix\" of 19 values (at most 16)"},
      /* Past the scan: the loader's own attribute errors stop it too. */
      {"primitive input without offset",
       triangle_geometry(position_source(ARRAY, ACCESSOR, PARAM), VERTEX_INPUT,
                         one_triangle("source=\"#G-v\"")),
       "an \"input\" without its \"offset\""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(import_body(c.body + NODE, "broken.dae"));
    EXPECT_NE(messages.find("broken.dae: cannot read the COLLADA document: line 4: " +
                            std::string(c.reason) + "\n"),
              std::string::npos)
        << messages;
    // Actions are counted too because one case carries an animation. The refusal has to come
    // before anything is made, not after a part of the document has been converted.
    EXPECT_EQ(count_of(QKE_globals.main->objects), 0);
    EXPECT_EQ(count_of(QKE_globals.main->meshes), 0);
    EXPECT_EQ(count_of(QKE_globals.main->actions), 0);
  }
  /* The same document whole imports. */
  ASSERT_TRUE(import_body(geometry_ok + NODE)) << messages;
  // Shows that the refusals above come from the spoiled pieces and not from the shared ones. The
  // count is exactly one only because the refused documents left nothing behind; this loop does
  // not reset the fixture.
  EXPECT_EQ(count_of(QKE_globals.main->objects), 1);
}

// Unlike the refusals above, these imports succeed: the mesh keeps its vertices, loses the faces
// that lack indices, and a message says so.
TEST_F(ColladaTest, PrimitivesWhoseCountsRunPastTheirIndicesAreReported)
{
  const std::string sources = position_source(ARRAY, ACCESSOR, PARAM);
  const struct {
    const char *name;
    std::string primitive;
    // Faces that remain. A polygon short of corners goes entirely, while whole triangles ahead of
    // the shortage stay: 5 indices at a stride of 1 hold one triangle of 3, and the 2 left over
    // make none.
    int faces;
    // The stride in the text is the highest input offset plus one. An offset of 3 gives a stride
    // of 4, so one triangle would need 12 indices and the 3 present hold none.
    const char *message;
  } cases[] = {
      {"vcount past the indices",
       "<polylist count=\"1\"><input semantic=\"VERTEX\" source=\"#G-v\" offset=\"0\"/>"
       "<vcount>5</vcount><p>0 1 2</p></polylist>",
       0,
       "Primitive POLYLIST in G: 3 indices at a stride of 1 hold 3 of the 5 corners its vcount "
       "gives; it is dropped\n"},
      {"input offset past the indices",
       one_triangle("source=\"#G-v\" offset=\"3\""), 0,
       "Primitive TRIANGLES in G: 3 indices at a stride of 4 hold 0 of its 1 triangles; the rest "
       "are dropped\n"},
      {"count past the indices", one_triangle("source=\"#G-v\" offset=\"0\"", "0 1 2 2 1", 2), 1,
       "Primitive TRIANGLES in G: 5 indices at a stride of 1 hold 1 of its 2 triangles; the rest "
       "are dropped\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(import_body(triangle_geometry(sources, VERTEX_INPUT, c.primitive) + NODE));
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    Object *ob = object_named("N");
    ASSERT_NE(ob, nullptr);
    // The vertices come from the position source and not from the indices, so there are three even
    // when no face is left.
    EXPECT_EQ(static_cast<Mesh *>(ob->data)->totvert, 3);
    EXPECT_EQ(static_cast<Mesh *>(ob->data)->totface, c.faces);
    // Each case looks up "N" and counts its mesh afresh, so the fixture is renewed between them;
    // ob must not be used past this point. The order matters: GoogleTest runs its own SetUp before
    // the body and TearDown after it, and ending on SetUp keeps those calls paired.
    TearDown();
    SetUp();
  }
}
