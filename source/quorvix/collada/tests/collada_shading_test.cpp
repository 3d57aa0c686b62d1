/* Materials, effects, textures, images, cameras and lamps of small hand-written documents. */
#include "collada_fixture.h"

#include "camera_types.h"
#include "image_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "texture_types.h"

#include "QKE_customdata.h"
#include "QKE_lamp_camera.h"
#include "QKE_material.h"

#include <filesystem>
#include <map>

/* What the loader makes at an element's start it never frees when its error handler stops it
 * inside that element (the material without its effect's url below). */
extern "C" const char *__lsan_default_suppressions()
{
  // LeakSanitizer finds this function by its name, hence the C linkage; in a build without it
  // nothing needs the function.
  return "leak:COLLADASaxFWL::*::begin__\n";
}

namespace
{

// The technique argument goes straight into profile_COMMON, so callers can put newparam elements
// ahead of their technique. Line breaks in this text matter: some tests expect messages that give
// a line of the document.
std::string effect_document(const std::string &technique, const std::string &extra_libraries = "")
{
  return extra_libraries +
         "<library_effects><effect id=\"E\"><profile_COMMON>" + technique +
         "</profile_COMMON></effect></library_effects>"
         "<library_materials><material id=\"Mat\"><instance_effect url=\"#E\"/></material>"
         "</library_materials>\n" +
         visual_scene("");
}

// Returns the first material with exactly this name, or null. The comparison leaves out the
// two-character prefix of the ID name.
Material *material_named(const char *name)
{
  for (ID *id = static_cast<ID *>(QKE_globals.main->materials.first); id;
       id = static_cast<ID *>(id->next)) {
    if (std::strcmp(id->name + 2, name) == 0) {
      return reinterpret_cast<Material *>(id);
    }
  }
  return nullptr;
}

std::string color(const char *channel, const char *rgba)
{
  return std::string("<") + channel + "><color>" + rgba + "</color></" + channel + ">";
}

} // namespace

TEST_F(ColladaTest, CommonProfileShadingValues)
{
  // What a material is expected to hold after the import of one technique; shader_message tells
  // whether the log has to report an unsupported shader type.
  struct Case {
    const char *name;
    std::string technique;
    short spec_shader, har;
    float spec, ray_mirror, ang;
    bool shader_message;
  };
  /* The defaults a new material has, for the fields a case leaves alone. */
  Material *fresh = QKE_material_add("Fresh");
  // The defaults are copied before the loop, so that no case reads fresh after TearDown and SetUp
  // have run.
  const short har0 = fresh->har;
  const float spec0 = fresh->spec;
  const std::string index = "<index_of_refraction><float>1.5</float></index_of_refraction>"
                            "<reflectivity><float>0.25</float></reflectivity>";
  // A phong shininess is multiplied by 4 and then cut, not rounded: 12.7 gives 50.8 and har 50.
  // Without a shininess har is -4, four times the -1 that ray_mirror and ang show when their
  // elements are absent. For blinn the shininess goes to spec instead, and har keeps its default.
  const Case cases[] = {
      {"phong 12.7", "<phong><shininess><float>12.7</float></shininess>" + index + "</phong>", 1,
       50, spec0, 0.25f, 1.5f, false},
      {"blinn 0.5", "<blinn><shininess><float>0.5</float></shininess></blinn>", 2, har0, 0.5f,
       -1.0f, -1.0f, false},
      {"phong without shininess", "<phong/>", 1, -4, spec0, -1.0f, -1.0f, false},
      {"constant", "<constant/>", fresh->spec_shader, har0, spec0, -1.0f, -1.0f, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(import_body(effect_document("<technique sid=\"t\">" + c.technique + "</technique>")));
    Material *ma = material_named("Mat");
    ASSERT_NE(ma, nullptr);
    EXPECT_EQ(ma->spec_shader, c.spec_shader);
    EXPECT_EQ(ma->har, c.har);
    EXPECT_FLOAT_EQ(ma->spec, c.spec);
    EXPECT_FLOAT_EQ(ma->ray_mirror, c.ray_mirror);
    EXPECT_FLOAT_EQ(ma->ang, c.ang);
    EXPECT_EQ(ma->diff_shader, 0);
    // Comparing the two booleans also fails a case in which the message turns up although it
    // should not.
    EXPECT_EQ(messages.find("Current shader type is not supported.\n") != std::string::npos,
              c.shader_message)
        << messages;
    // The next case needs an empty database; with this one's "Mat" still there, material_named
    // could return the wrong material.
    TearDown();
    SetUp();
  }
}

TEST_F(ColladaTest, ColoursCountOnlyWithEveryComponentInRange)
{
  // The diffuse colour lies within 0 to 1 and is taken over; the ambient one has a red of 1.5,
  // outside that range.
  ASSERT_TRUE(import_body(effect_document(
      "<technique sid=\"t\"><lambert>" + color("diffuse", "0.8 0.2 0.2 1") +
      color("ambient", "1.5 0.5 0.5 1") + "</lambert></technique>")));
  Material *ma = material_named("Mat");
  ASSERT_NE(ma, nullptr);
  EXPECT_FLOAT_EQ(ma->r, 0.8f);
  EXPECT_FLOAT_EQ(ma->g, 0.2f);
  EXPECT_FLOAT_EQ(ma->b, 0.2f);
  Material *fresh = QKE_material_add("Fresh");
  // The green of 0.5 would be valid by itself, but one bad component drops the whole colour, so
  // ambg has to equal a new material's value too.
  EXPECT_FLOAT_EQ(ma->ambr, fresh->ambr);
  EXPECT_FLOAT_EQ(ma->ambg, fresh->ambg);
}

TEST_F(ColladaTest, FailedTexturesLeaveTheirSlotToTheNextValidOne)
{
  /* A 2x2 binary PPM in a subfolder, referenced relative to the document. */
  std::filesystem::create_directories(dir + "/tex");
  // After the header come 2 x 2 pixels of three bytes each, hence the 12 equal bytes.
  write_file("tex/wood.ppm", std::string("P6\n2 2\n255\n") + std::string(12, '\x80'));
  const std::string images =
      "<library_images><image id=\"Img\"><init_from>tex/wood.ppm</init_from></image>"
      "</library_images>\n";
  // COLLADA reaches an image in steps: a texture names the sampler's sid, the sampler names the
  // surface's sid, and the surface names the image's id. An image id missing from library_images
  // breaks the last step.
  auto sampler = [](const std::string &sid, const std::string &image) {
    return "<newparam sid=\"" + sid + "-surface\"><surface type=\"2D\"><init_from>" + image +
           "</init_from></surface></newparam><newparam sid=\"" + sid +
           "\"><sampler2D><source>" + sid + "-surface</source></sampler2D></newparam>";
  };
  // The two textures with missing images come first, so a failed one that used up a slot would
  // push the good one to mtex[1] or mtex[2].
  const std::string technique =
      sampler("missing1", "Nope1") + sampler("missing2", "Nope2") + sampler("good", "Img") +
      "<technique sid=\"t\"><phong>"
      "<diffuse><texture texture=\"missing1\" texcoord=\"uv\"/></diffuse>"
      "<ambient><texture texture=\"missing2\" texcoord=\"uv\"/></ambient>"
      "<specular><texture texture=\"good\" texcoord=\"uv\"/></specular>"
      "</phong></technique>";
  ASSERT_TRUE(import_body(effect_document(technique, images)));
  Material *ma = material_named("Mat");
  ASSERT_NE(ma, nullptr);
  size_t at = 0;
  int found = 0;
  // Counts the message's occurrences; moving at one past each match keeps find from returning the
  // same one for ever. One is due for each of the two missing images.
  while ((at = messages.find("Couldn't find an image by UID.\n", at)) != std::string::npos) {
    found++;
    at++;
  }
  EXPECT_EQ(found, 2) << messages;
  ASSERT_NE(ma->mtex[0], nullptr) << messages;
  EXPECT_EQ(ma->mtex[1], nullptr);
  EXPECT_EQ(ma->mtex[0]->mapto, MAP_SPEC);
  EXPECT_EQ(ma->mtex[0]->texco, TEXCO_UV);
  ASSERT_NE(ma->mtex[0]->tex, nullptr);
  EXPECT_EQ(ma->mtex[0]->tex->type, TEX_IMAGE);
  ASSERT_NE(ma->mtex[0]->tex->ima, nullptr);
  // The stored name may have a directory in front, so only the part the document gave is searched
  // for.
  EXPECT_NE(std::string(ma->mtex[0]->tex->ima->name).find("tex/wood.ppm"), std::string::npos);
}

TEST_F(ColladaTest, CamerasAndLampsTakeTheirOptics)
{
  // The camera has both an id and a name, and the name "Side" is expected to win. The lights have
  // just an id, which then becomes the lamp's name.
  const std::string libraries =
      "<library_cameras>"
      "<camera id=\"Ortho\" name=\"Side\"><optics><technique_common><orthographic>"
      "<xmag>2</xmag><znear>0.25</znear><zfar>40</zfar></orthographic></technique_common>"
      "</optics></camera></library_cameras>"
      "<library_lights>"
      "<light id=\"Spot\"><technique_common><spot><color>0.5 0.25 1</color>"
      "<linear_attenuation>0.2</linear_attenuation>"
      "<quadratic_attenuation>0.1</quadratic_attenuation>"
      "<falloff_angle>45</falloff_angle><falloff_exponent>0.3</falloff_exponent></spot>"
      "</technique_common></light>"
      "<light id=\"Bright\"><technique_common><point><color>2 2 2</color></point>"
      "</technique_common></light>"
      "<light id=\"Sky\"><technique_common><ambient><color>1 1 1</color></ambient>"
      "</technique_common></light>"
      "<light id=\"Sun\"><technique_common><directional><color>1 1 1</color></directional>"
      "</technique_common></light>"
      "</library_lights>\n";
  ASSERT_TRUE(import_body(libraries + visual_scene("")));
  Camera *cam = static_cast<Camera *>(QKE_globals.main->cameras.first);
  ASSERT_NE(cam, nullptr);
  EXPECT_STREQ(cam->id.name + 2, "Side");
  EXPECT_EQ(cam->type, CAM_ORTHO);
  EXPECT_FLOAT_EQ(cam->clipsta, 0.25f);
  EXPECT_FLOAT_EQ(cam->clipend, 40.0f);

  std::map<std::string, Lamp *> lamps;
  for (ID *id = static_cast<ID *>(QKE_globals.main->lamps.first); id;
       id = static_cast<ID *>(id->next)) {
    lamps[id->name + 2] = reinterpret_cast<Lamp *>(id);
  }
  // Checked before the lookups below, because operator[] on a map adds a null entry for a name it
  // does not hold.
  ASSERT_EQ(lamps.size(), 4u);
  Lamp *spot = lamps["Spot"];
  EXPECT_EQ(spot->type, LA_SPOT);
  // The spot light gives both a linear and a quadratic attenuation; they select the slider falloff
  // and land in att1 and att2.
  EXPECT_EQ(spot->falloff_type, LA_FALLOFF_SLIDERS);
  // The falloff angle arrives as the same number, in degrees, neither halved nor doubled.
  EXPECT_FLOAT_EQ(spot->spotsize, 45.0f);
  EXPECT_FLOAT_EQ(spot->spotblend, 0.3f);
  EXPECT_FLOAT_EQ(spot->att1, 0.2f);
  EXPECT_FLOAT_EQ(spot->att2, 0.1f);
  EXPECT_FLOAT_EQ(spot->g, 0.25f);
  // Made after the lamps were collected and counted, so it does not disturb the expected four.
  Lamp *fresh = QKE_lamp_create("Fresh");
  EXPECT_EQ(lamps["Bright"]->type, LA_LOCAL);
  // A colour of 2 2 2 is out of range and is dropped as a whole, so the lamp keeps the red of a
  // new one.
  EXPECT_FLOAT_EQ(lamps["Bright"]->r, fresh->r);
  EXPECT_EQ(lamps["Sky"]->type, LA_HEMI);
  EXPECT_EQ(lamps["Sun"]->type, LA_SUN);
}

/* The loader hands a sampler that has no surface to sample over unset, and crashed freeing it
 * once a texture named it. */
TEST_F(ColladaTest, ATextureNamingASamplerWithoutASurfaceGetsNoSlot)
{
  const std::string images =
      "<library_images><image id=\"Img\"><init_from>tex/wood.ppm</init_from></image>"
      "</library_images>\n";
  const std::string good =
      "<newparam sid=\"good-surface\"><surface type=\"2D\"><init_from>Img</init_from>"
      "</surface></newparam><newparam sid=\"good\"><sampler2D><source>good-surface</source>"
      "</sampler2D></newparam>";
  // Two ways to a sampler without a surface: one has no source element at all, the other has a
  // source whose sid does not exist.
  const struct {
    const char *name;
    std::string sampler;
  } cases[] = {
      {"no source", "<newparam sid=\"bad\"><sampler2D/></newparam>"},
      {"a source naming no surface",
       "<newparam sid=\"bad\"><sampler2D><source>nowhere</source></sampler2D></newparam>"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(dir + "/tex");
    // Written again in each pass, since TearDown and SetUp run at the end of the one before.
    write_file("tex/wood.ppm", std::string("P6\n2 2\n255\n") + std::string(12, '\x80'));
    // The bad texture is on the diffuse channel, ahead of the good one on specular, so the good
    // one reaches mtex[0] only if the bad one took no slot. The bad element has a line break and a
    // closing tag here; the first document after the loop uses the self-closing form.
    const std::string technique =
        good + c.sampler +
        "<technique sid=\"t\"><phong>"
        "<diffuse><texture texture=\"bad\" texcoord=\"uv\">\n</texture></diffuse>"
        "<specular><texture texture=\"good\" texcoord=\"uv\"/></specular>"
        "</phong></technique>";
    ASSERT_TRUE(import_body(effect_document(technique, images))) << messages;
    EXPECT_NE(messages.find("Effect E: the sampler \"bad\" a texture names has no surface to "
                            "sample; the texture gets no slot\n"),
              std::string::npos)
        << messages;
    Material *ma = material_named("Mat");
    ASSERT_NE(ma, nullptr);
    ASSERT_NE(ma->mtex[0], nullptr) << messages;
    EXPECT_EQ(ma->mtex[0]->mapto, MAP_SPEC);
    EXPECT_EQ(ma->mtex[1], nullptr);
    TearDown();
    SetUp();
  }
  /* Read from bytes, the loader would load a document naming itself again and again. */
  EXPECT_FALSE(import_body(
      effect_document(good + "<newparam sid=\"bad\"><sampler2D/></newparam>"
                      "<technique sid=\"t\"><phong><diffuse><texture texture=\"bad\" "
                      "texcoord=\"uv\"/></diffuse></phong></technique>",
                      images) +
      visual_scene("<node id=\"N\"><instance_node url=\"?self\"/></node>")));
  // Both conditions are needed for this refusal: the same kind of sampler without a reference to
  // another document was imported in the loop above. The instance_node's url supplies that
  // reference.
  EXPECT_NE(messages.find(": line 5: a \"texture\" names a sampler without a surface, and the "
                          "document refers to other documents\n"),
            std::string::npos)
      << messages;
  /* The texture taken out keeps the lines of what follows it. */
  EXPECT_FALSE(import_body(
      effect_document(good + "<newparam sid=\"bad\"><sampler2D/></newparam>"
                      "<technique sid=\"t\"><phong><diffuse><texture texture=\"bad\" "
                      "texcoord=\"uv\">\n\n</texture></diffuse></phong></technique>",
                      images) +
      "<library_materials><material id=\"Other\"><instance_effect/></material>"
      "</library_materials>"));
  // The texture element spans two line breaks. Were they lost when it is taken out, the error in
  // the added material would be reported two lines too early.
  EXPECT_NE(messages.find(": line 9: an \"instance_effect\" without its \"url\""),
            std::string::npos)
      << messages;
}

TEST_F(ColladaTest, ColourTexturesReachTheFacesOfTheirMaterial)
{
  std::filesystem::create_directories(dir + "/tex");
  write_file("tex/wood.ppm", std::string("P6\n2 2\n255\n") + std::string(12, '\x80'));
  const std::string libraries =
      "<library_images><image id=\"Img\"><init_from>tex/wood.ppm</init_from></image>"
      "</library_images>"
      "<library_effects><effect id=\"E\"><profile_COMMON>"
      "<newparam sid=\"s-surface\"><surface type=\"2D\"><init_from>Img</init_from></surface>"
      "</newparam><newparam sid=\"s\"><sampler2D><source>s-surface</source></sampler2D>"
      "</newparam><technique sid=\"t\"><lambert><diffuse><texture texture=\"s\" "
      "texcoord=\"CHANNEL0\"/></diffuse></lambert></technique></profile_COMMON></effect>"
      "</library_effects><library_materials><material id=\"Mat\"><instance_effect url=\"#E\"/>"
      "</material></library_materials>\n";
  // Three coordinate pairs, one for each vertex: the accessor's count of 3 times its stride of 2
  // makes the 6 floats of the array.
  const std::string uv =
      "<source id=\"T-uv\"><float_array id=\"T-uv-a\" count=\"6\">0 0 1 0 0 1</float_array>"
      "<technique_common><accessor source=\"#T-uv-a\" count=\"3\" stride=\"2\">"
      "<param name=\"S\" type=\"float\"/><param name=\"T\" type=\"float\"/></accessor>"
      "</technique_common></source>";
  // Each corner is a pair of indices, vertex then texture coordinate, so "0 0 1 1 2 2" is one
  // triangle. Both triangles use the same three vertices, the second in the opposite order and
  // without a material symbol.
  const std::string prims =
      "<triangles count=\"1\" material=\"m\"><input semantic=\"VERTEX\" source=\"#T-v\" "
      "offset=\"0\"/><input semantic=\"TEXCOORD\" source=\"#T-uv\" offset=\"1\" set=\"0\"/>"
      "<p>0 0 1 1 2 2</p></triangles>"
      "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#T-v\" offset=\"0\"/>"
      "<input semantic=\"TEXCOORD\" source=\"#T-uv\" offset=\"1\" set=\"0\"/>"
      "<p>0 0 2 2 1 1</p></triangles>";
  // Two bindings meet here: symbol "m" ties the first triangle to Mat, and CHANNEL0, the name the
  // effect's texture uses, is tied to TEXCOORD set 0, the set both triangles carry.
  const std::string node =
      "<node id=\"Tri\"><instance_geometry url=\"#T\"><bind_material><technique_common>"
      "<instance_material symbol=\"m\" target=\"#Mat\"><bind_vertex_input semantic=\"CHANNEL0\" "
      "input_semantic=\"TEXCOORD\" input_set=\"0\"/></instance_material></technique_common>"
      "</bind_material></instance_geometry></node>";
  ASSERT_TRUE(import_body(libraries + "<library_geometries>" +
                          geometry("T", "0 0 0 1 0 0 0 1 0", 3, prims, uv) +
                          "</library_geometries>\n" + visual_scene(node)));
  Object *ob = object_named("Tri");
  ASSERT_NE(ob, nullptr) << messages;
  Mesh *me = static_cast<Mesh *>(ob->data);
  // The checks below index mtface[0] and mtface[1], so both faces have to exist first.
  ASSERT_EQ(me->totface, 2);
  Material *ma = material_named("Mat");
  ASSERT_NE(ma, nullptr);
  ASSERT_NE(ma->mtex[0], nullptr) << messages;
  EXPECT_EQ(ma->mtex[0]->mapto, MAP_COL);
  // The texture has to name the UV layer that the CHANNEL0 binding leads to, here the mesh's first
  // one.
  EXPECT_STREQ(ma->mtex[0]->uvname, me->fdata.layers[CustomData_index_of_first_layer(
                                                         &me->fdata, CDMTFace)]
                                        .name);
  ASSERT_NE(me->mtface, nullptr);
  /* The bound material's face shows the image; the other face is left alone. */
  EXPECT_EQ(me->mtface[0].mode & TF_TEX, TF_TEX);
  EXPECT_EQ(me->mtface[0].tpage, ma->mtex[0]->tex->ima);
  EXPECT_EQ(me->mtface[1].tpage, nullptr);
}
