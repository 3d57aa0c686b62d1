/* Writes the seeds of the COLLADA import's fuzz target into a folder: small hand-written
 * documents, each exercising one part of the import (meshes of every primitive kind the import
 * reads, shading and textures, cameras and lights, node transforms, animation, skins). */
#include <cstdio>
#include <string>

namespace
{

// Builds small COLLADA 1.4.1 documents as strings and writes each to its own file in the folder
// named on the command line. A document is HEAD, then its libraries, then one visual scene, then
// TAIL; source, mesh and scene produce the repeated XML. The document strings are built before
// main runs, in the order they are defined here, so a string used by another has to stand above
// it. main only writes them out and turns a failed write into the exit status.
const char *const HEAD =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
    "<asset><unit name=\"meter\" meter=\"1\"/><up_axis>Z_UP</up_axis></asset>\n";
// Closes the COLLADA element that HEAD leaves open. The reference to #S resolves because scene
// gives its visual scene that id.
const char *const TAIL = "<scene><instance_visual_scene url=\"#S\"/></scene>\n</COLLADA>\n";

// Writes a float source whose accessor describes count elements of stride numbers each. The array
// length is their product, 8 * 3 = 24 for the cube, and values must hold exactly that many
// numbers, since nothing here counts them. The array's own id is the source id with -a added.
std::string source(const std::string &id, const std::string &values, int count, int stride,
                   const std::string &params)
{
  /* One float param per word of params. */
  std::string params_xml;
  // Cuts params at single spaces. For "X Y Z" the words start at 0, 2 and 4; the last search finds
  // no space, so end becomes 5, at becomes 6 and the loop stops. Two spaces in a row would give a
  // param with an empty name.
  size_t at = 0;
  while (at < params.size()) {
    size_t end = params.find(' ', at);
    end = end == std::string::npos ? params.size() : end;
    params_xml += "<param name=\"" + params.substr(at, end - at) + "\" type=\"float\"/>";
    at = end + 1;
  }
  return "<source id=\"" + id + "\"><float_array id=\"" + id + "-a\" count=\"" +
         std::to_string(count * stride) + "\">" + values +
         "</float_array><technique_common><accessor source=\"#" + id + "-a\" count=\"" +
         std::to_string(count) + "\" stride=\"" + std::to_string(stride) + "\">" + params_xml +
         "</accessor></technique_common></source>\n";
}

// Corners of a cube from -1 to 1. Indices 0 to 3 go round the face at z = -1, and 4 to 7 go round
// the face at z = 1 in the same order, so corner i + 4 lies directly above corner i.
const char *const CUBE = "-1 -1 -1 1 -1 -1 1 1 -1 -1 1 -1 -1 -1 1 1 -1 1 1 1 1 -1 1 1";

// Wraps the cube's corners and the given primitives in one geometry. The ids derive from id: for T
// the positions are T-p and the vertices T-v, so primitives must refer to #T-v. Sources for
// normals or texture coordinates go in extra_sources, which lands before the vertices element, as
// the mesh layout requires.
std::string mesh(const std::string &id, const std::string &primitives,
                 const std::string &extra_sources = "")
{
  return "<geometry id=\"" + id + "\" name=\"" + id + "\"><mesh>" +
         source(id + "-p", CUBE, 8, 3, "X Y Z") + extra_sources + "<vertices id=\"" + id +
         "-v\"><input semantic=\"POSITION\" source=\"#" + id + "-p\"/></vertices>\n" + primitives +
         "</mesh></geometry>\n";
}

// The id S is fixed because TAIL refers to it; a document can therefore use this only once.
std::string scene(const std::string &nodes)
{
  return "<library_visual_scenes><visual_scene id=\"S\">" + nodes +
         "</visual_scene></library_visual_scenes>\n";
}

// Two triangles of three indices each, 0 1 2 and 0 2 3, share the diagonal of the cube's lower
// face. The node adds a plain translation.
const std::string TRIANGLES =
    std::string(HEAD) + "<library_geometries>" +
    mesh("T", "<triangles count=\"2\"><input semantic=\"VERTEX\" source=\"#T-v\" offset=\"0\"/>"
              "<p>0 1 2 0 2 3</p></triangles>\n") +
    "</library_geometries>\n" +
    scene("<node id=\"N\" name=\"N\"><translate>1 2 3</translate>"
          "<instance_geometry url=\"#T\"/></node>") +
    TAIL;

// A triangle, a quad and a pentagon have 3 + 4 + 5 = 12 corners, and with three inputs each corner
// takes three indices, so p holds 36 numbers. The quad's first corner, 4 1 3, is position 4,
// normal 1 and texture coordinate 3. The second geometry uses polygons, with a separate p for each
// face instead of a vcount. The symbol m on the polylist is tied to material M only in node A's
// bind_material, so the two spellings must match.
const std::string POLYLIST =
    std::string(HEAD) + "<library_geometries>" +
    mesh("P",
         "<polylist count=\"3\" material=\"m\"><input semantic=\"VERTEX\" source=\"#P-v\" "
         "offset=\"0\"/><input semantic=\"NORMAL\" source=\"#P-n\" offset=\"1\"/>"
         "<input semantic=\"TEXCOORD\" source=\"#P-uv\" offset=\"2\" set=\"0\"/>"
         "<vcount>3 4 5</vcount><p>0 0 0 1 0 1 2 0 2 4 1 3 5 1 0 6 1 1 7 1 2 0 2 3 1 2 0 2 2 "
         "1 3 2 2 4 2 3</p></polylist>\n",
         source("P-n", "0 0 1 0 0 -1 1 0 0", 3, 3, "X Y Z") +
             source("P-uv", "0 0 1 0 1 1 0 1", 4, 2, "S T")) +
    "<geometry id=\"Q\"><mesh>" + source("Q-p", CUBE, 8, 3, "X Y Z") +
    "<vertices id=\"Q-v\"><input semantic=\"POSITION\" source=\"#Q-p\"/></vertices>"
    "<polygons count=\"2\"><input semantic=\"VERTEX\" source=\"#Q-v\" offset=\"0\"/>"
    "<p>0 1 2 3</p><p>4 5 6 7 0</p></polygons></mesh></geometry>\n"
    "</library_geometries>\n"
    "<library_effects><effect id=\"E\"><profile_COMMON><technique sid=\"t\"><lambert/>"
    "</technique></profile_COMMON></effect></library_effects>"
    "<library_materials><material id=\"M\"><instance_effect url=\"#E\"/></material>"
    "</library_materials>\n" +
    scene("<node id=\"A\"><instance_geometry url=\"#P\"><bind_material><technique_common>"
          "<instance_material symbol=\"m\" target=\"#M\"><bind_vertex_input semantic=\"uv\" "
          "input_semantic=\"TEXCOORD\" input_set=\"0\"/></instance_material>"
          "</technique_common></bind_material></instance_geometry></node>"
          "<node id=\"B\"><instance_geometry url=\"#Q\"/></node>") +
    TAIL;

// Covers the four shading models phong, blinn, constant and lambert, two camera kinds and four
// light kinds. The diffuse texture is reached through a chain of names: samp is a sampler whose
// source is surf, and surf is a surface that starts from image Img. No geometry is present, so the
// materials are defined but not bound to anything, whereas each camera and light is placed by its
// own node. The image names a file that this program does not write.
const std::string SHADING =
    std::string(HEAD) +
    "<library_images><image id=\"Img\"><init_from>wood.png</init_from></image>"
    "</library_images>\n"
    "<library_effects><effect id=\"E1\"><profile_COMMON>"
    "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>Img</init_from></surface></newparam>"
    "<newparam sid=\"samp\"><sampler2D><source>surf</source></sampler2D></newparam>"
    "<technique sid=\"t\"><phong><emission><color>0 0 0 1</color></emission>"
    "<ambient><color>0.1 0.1 0.1 1</color></ambient>"
    "<diffuse><texture texture=\"samp\" texcoord=\"uv\"/></diffuse>"
    "<specular><color>0.5 0.5 0.5 1</color></specular><shininess><float>12.7</float>"
    "</shininess><reflectivity><float>0.2</float></reflectivity>"
    "<index_of_refraction><float>1.3</float></index_of_refraction></phong></technique>"
    "</profile_COMMON></effect>\n"
    "<effect id=\"E2\"><profile_COMMON><technique sid=\"t\"><blinn><diffuse><color>0.8 0.2 0.2 "
    "1</color></diffuse><shininess><float>0.5</float></shininess></blinn></technique>"
    "</profile_COMMON></effect>\n"
    "<effect id=\"E3\"><profile_COMMON><technique sid=\"t\"><constant><emission><color>1 1 1 "
    "1</color></emission></constant></technique></profile_COMMON></effect>\n"
    "<effect id=\"E4\"><profile_COMMON><technique sid=\"t\"><lambert/></technique>"
    "</profile_COMMON></effect></library_effects>\n"
    "<library_materials><material id=\"M\"><instance_effect url=\"#E1\"/></material>"
    "<material id=\"M2\"><instance_effect url=\"#E2\"/></material>"
    "<material id=\"M3\"><instance_effect url=\"#E3\"/></material>"
    "<material id=\"M4\"><instance_effect url=\"#E4\"/></material></library_materials>\n"
    "<library_cameras><camera id=\"C1\" name=\"Persp\"><optics><technique_common>"
    "<perspective><yfov>45</yfov><aspect_ratio>1.5</aspect_ratio><znear>0.1</znear>"
    "<zfar>100</zfar></perspective></technique_common></optics></camera>"
    "<camera id=\"C2\"><optics><technique_common><orthographic><xmag>2</xmag><znear>1</znear>"
    "<zfar>10</zfar></orthographic></technique_common></optics></camera></library_cameras>\n"
    "<library_lights><light id=\"L1\"><technique_common><point><color>1 1 1</color>"
    "<constant_attenuation>1</constant_attenuation><linear_attenuation>0.1"
    "</linear_attenuation><quadratic_attenuation>0.01</quadratic_attenuation></point>"
    "</technique_common></light><light id=\"L2\"><technique_common><spot><color>1 0.5 0"
    "</color><falloff_angle>45</falloff_angle><falloff_exponent>0.2</falloff_exponent></spot>"
    "</technique_common></light><light id=\"L3\"><technique_common><directional><color>1 1 1"
    "</color></directional></technique_common></light><light id=\"L4\"><technique_common>"
    "<ambient><color>0.2 0.2 0.2</color></ambient></technique_common></light>"
    "</library_lights>\n" +
    scene("<node id=\"Cam\"><instance_camera url=\"#C1\"/></node>"
          "<node id=\"Cam2\"><instance_camera url=\"#C2\"/></node>"
          "<node id=\"Lamp\"><instance_light url=\"#L1\"/></node>"
          "<node id=\"Spot\"><instance_light url=\"#L2\"/></node>"
          "<node id=\"Sun\"><instance_light url=\"#L3\"/></node>"
          "<node id=\"Sky\"><instance_light url=\"#L4\"/></node>") +
    TAIL;

// Nests transforms and adds nodes of unusual kinds. The matrix is written row by row, so Root
// moves by 1 along X. Grand sits at (0, 0, 1) inside Child, whose scale doubles that to (0, 0, 2);
// the turn about Z leaves it there, and Root takes it to (1, 0, 2). Look has only a lookat, Ref
// only points to a library node, and Empty has no content at all.
const std::string NODES =
    std::string(HEAD) + "<library_geometries>" +
    mesh("T", "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#T-v\" offset=\"0\"/>"
              "<p>0 1 2</p></triangles>\n") +
    "</library_geometries>\n"
    "<library_nodes><node id=\"Lib\"><instance_geometry url=\"#T\"/></node></library_nodes>\n" +
    scene("<node id=\"Root\"><matrix>1 0 0 1 0 1 0 0 0 0 1 0 0 0 0 1</matrix>"
          "<node id=\"Child\"><rotate>0 0 1 90</rotate><scale>2 2 2</scale>"
          "<instance_geometry url=\"#T\"/><node id=\"Grand\"><translate>0 0 1</translate>"
          "</node></node><node id=\"Look\"><lookat>0 0 5 0 0 0 0 1 0</lookat></node>"
          "<node id=\"Ref\"><instance_node url=\"#Lib\"/></node></node>"
          "<node id=\"Empty\"/>") +
    TAIL;

// Two channels drive one node. A target is the node's id, a slash, the sid of a transform and the
// component, so N/loc.X moves the X of the translate whose sid is loc; renaming a sid in the scene
// would break the link. Channel A spells out an interpolation for its three keys, while R leaves
// that input out. R's values are angles in degrees, from 0 to 90.
const std::string ANIMATION =
    std::string(HEAD) + "<library_animations><animation id=\"A\">" +
    source("A-in", "0 1 2", 3, 1, "TIME") + source("A-out", "0 1 0", 3, 1, "X") +
    "<source id=\"A-interp\"><Name_array id=\"A-interp-a\" count=\"3\">LINEAR LINEAR LINEAR"
    "</Name_array><technique_common><accessor source=\"#A-interp-a\" count=\"3\">"
    "<param name=\"INTERPOLATION\" type=\"name\"/></accessor></technique_common></source>"
    "<sampler id=\"A-s\"><input semantic=\"INPUT\" source=\"#A-in\"/>"
    "<input semantic=\"OUTPUT\" source=\"#A-out\"/>"
    "<input semantic=\"INTERPOLATION\" source=\"#A-interp\"/></sampler>"
    "<channel source=\"#A-s\" target=\"N/loc.X\"/></animation>"
    "<animation id=\"R\">" +
    source("R-in", "0 1", 2, 1, "TIME") + source("R-out", "0 90", 2, 1, "ANGLE") +
    "<sampler id=\"R-s\"><input semantic=\"INPUT\" source=\"#R-in\"/>"
    "<input semantic=\"OUTPUT\" source=\"#R-out\"/></sampler>"
    "<channel source=\"#R-s\" target=\"N/rotZ.ANGLE\"/></animation></library_animations>\n" +
    scene("<node id=\"N\"><translate sid=\"loc\">0 0 0</translate>"
          "<rotate sid=\"rotZ\">0 0 1 0</rotate></node>") +
    TAIL;

// A skin over the cube with two joints. The vcount entries add up to 9 influences for 8 vertices,
// and each is a joint and weight index pair, so v holds 18 numbers. Vertex 4 has the pairs 0 1 and
// 1 1, half its weight on each joint; the others follow one joint with weight 1. The second
// inverse bind matrix moves by -1 along Y, undoing J2's translate of 0 1 0. Names, matrices and
// their sources are written by hand because source only makes plain float params.
const std::string SKIN =
    std::string(HEAD) + "<library_geometries>" +
    mesh("T", "<triangles count=\"2\"><input semantic=\"VERTEX\" source=\"#T-v\" offset=\"0\"/>"
              "<p>0 1 2 0 2 3</p></triangles>\n") +
    "</library_geometries>\n"
    "<library_controllers><controller id=\"K\"><skin source=\"#T\">"
    "<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>"
    "<source id=\"K-j\"><Name_array id=\"K-j-a\" count=\"2\">J1 J2</Name_array>"
    "<technique_common><accessor source=\"#K-j-a\" count=\"2\"><param name=\"JOINT\" "
    "type=\"name\"/></accessor></technique_common></source>"
    "<source id=\"K-b\"><float_array id=\"K-b-a\" count=\"32\">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 "
    "1 0 0 0 0 1 0 -1 0 0 1 0 0 0 0 1</float_array><technique_common><accessor "
    "source=\"#K-b-a\" count=\"2\" stride=\"16\"><param name=\"TRANSFORM\" type=\"float4x4\"/>"
    "</accessor></technique_common></source>" +
    source("K-w", "1 0.5", 2, 1, "WEIGHT") +
    "<joints><input semantic=\"JOINT\" source=\"#K-j\"/><input semantic=\"INV_BIND_MATRIX\" "
    "source=\"#K-b\"/></joints><vertex_weights count=\"8\"><input semantic=\"JOINT\" "
    "source=\"#K-j\" offset=\"0\"/><input semantic=\"WEIGHT\" source=\"#K-w\" offset=\"1\"/>"
    "<vcount>1 1 1 1 2 1 1 1</vcount><v>0 0 0 0 1 0 1 0 0 1 1 1 1 0 1 0 1 0</v>"
    "</vertex_weights></skin></controller></library_controllers>\n" +
    scene("<node id=\"Arm\"><node id=\"J1\" sid=\"J1\" type=\"JOINT\"><node id=\"J2\" "
          "sid=\"J2\" type=\"JOINT\"><translate>0 1 0</translate></node></node></node>"
          "<node id=\"Body\"><instance_controller url=\"#K\"><skeleton>#J1</skeleton>"
          "</instance_controller></node>") +
    TAIL;

// Returns false when opening, writing or closing fails. The folder must already exist, since
// opening a file does not create it.
bool write_seed(const std::string &path, const std::string &bytes)
{
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing comes first in the expression so that it happens even after a short write. Its result
  // counts as well, because buffered bytes may reach the disk, and fail, only at this point.
  return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    // Wrong usage exits with 2, which keeps it apart from the 1 returned for a failed write.
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = write_seed(dir + "/triangles.dae", TRIANGLES);
  // The call stands to the left of && so that it runs even when an earlier seed failed; the other
  // order would skip the remaining files.
  ok = write_seed(dir + "/polylist_polygons.dae", POLYLIST) && ok;
  ok = write_seed(dir + "/shading_cameras_lights.dae", SHADING) && ok;
  ok = write_seed(dir + "/nodes.dae", NODES) && ok;
  ok = write_seed(dir + "/animation.dae", ANIMATION) && ok;
  ok = write_seed(dir + "/skin.dae", SKIN) && ok;
  return ok ? 0 : 1;
}
