/* COLLADA export of materials, effects, images, cameras and lights. */
#include "collada_export_fixture.h"

#include "QKE_image.h"
#include "QKE_texture.h"

#include "QVI_fileops.h"
#include "QVI_string.h"

#include "camera_types.h"
#include "image_types.h"
#include "lamp_types.h"
#include "object_types.h"
#include "texture_types.h"

// Builds small scenes out of materials, image textures, cameras and lamps, exports them as COLLADA
// and checks the written document with XPath queries. The helpers stack: image makes a file-backed
// Image, slot hangs it in a material, and mesh_with puts that material on a mesh, which brings it
// into the export. Queries such as one, count and numbers read the exported document, so they come
// after export_scene. Tests whose image paths start with "//" set QKE_globals.document_path first,
// because such paths are resolved against the folder of that document.
class ColladaExportShading : public ColladaExportTest
{
protected:
  Object *mesh_with(const char *name, Material *ma)
  {
    Object *ob = add(OB_MESH, name);
    Mesh *me = quad_strip(ob, 1);
    add_uv_layer(me, "UVMap");
    QKE_object_material_assign(ob, ma, 1);
    return ob;
  }

  static Image *image(const char *name, const std::string &path)
  {
    Image *ima = QKE_image_alloc(name, IMA_SRC_FILE, IMA_TYPE_IMAGE);
    QVI_str_copy_bounded(ima->name, path.c_str(), sizeof(ima->name));
    return ima;
  }

  // The index is the position in ma->mtex and starts at 0, unlike the material slot number 1 that
  // mesh_with passes on. A null ima is allowed and gives an image texture with nothing to copy.
  // The texco and mapto members are shorts, hence the casts; mapto is a set of bits choosing which
  // channels of the effect the texture feeds.
  static MTex *slot(Material *ma, int index, Image *ima, int texco, int mapto)
  {
    MTex *mtex = add_mtex();
    mtex->tex = QKE_texture_add("Tex");
    mtex->tex->type = 8;
    mtex->tex->ima = ima;
    mtex->texco = short(texco);
    mtex->mapto = short(mapto);
    ma->mtex[index] = mtex;
    return mtex;
  }

  // The path must start with dir and a slash: substr cuts that prefix off and write_file puts it
  // back, so dir + "/D/a.png" is passed on as "D/a.png". The parent folder is made first because
  // opening a file for writing does not create folders.
  void make_file(const std::string &path)
  {
    ASSERT_TRUE(QVI_path_ensure_parent_dir(path.c_str()));
    write_file(path.substr(dir.size() + 1), "png bytes");
  }

  // The rest is appended to the path of the technique, so it starts with the shader element, such
  // as c:phong, or with "*" where the test does not care which shader the material has.
  std::string effect(const std::string &material, const std::string &rest)
  {
    return "//c:effect[@id='" + material + "-effect']/c:profile_COMMON/c:technique/" + rest;
  }
};

// Three meshes use one material: the material and its effect must appear once, while the binding
// is repeated for each mesh, which gives the count of 3.
TEST_F(ColladaExportShading, MaterialOnThreeObjectsIsWrittenOnce)
{
  Material *ma = QKE_material_add("Shared");
  mesh_with("A", ma);
  mesh_with("B", ma);
  mesh_with("C", ma);
  ASSERT_TRUE(export_scene());
  EXPECT_EQ(count("//c:library_materials/c:material"), 1u);
  EXPECT_EQ(one("//c:material/@id"), "Shared");
  EXPECT_EQ(one("//c:material/c:instance_effect/@url"), "#Shared-effect");
  EXPECT_EQ(count("//c:library_effects/c:effect"), 1u);
  EXPECT_EQ(count("//c:instance_material[@symbol='Shared']"), 3u);
}

TEST_F(ColladaExportShading, ShaderShininessAndReflections)
{
  Material *phong = QKE_material_add("Phong");
  phong->spec_shader = 1;
  // Shininess comes from a different member per shader: phong takes it from har, where 50 comes
  // out as 12, and blinn takes spec as it is, 0.25.
  phong->har = 50;
  Material *blinn = QKE_material_add("Blinn");
  blinn->spec_shader = 2;
  blinn->spec = 0.25f;
  // Blinn alone gets this mode bit. With it, mirr shows up in the reflective colour and ray_mirror
  // as the reflectivity; phong goes without it and must show neither.
  blinn->mode |= 0x40000;
  blinn->mirr = 0.5f;
  blinn->ray_mirror = 0.75f;
  Material *lambert = QKE_material_add("Lambert");
  lambert->spec_shader = 0;
  mesh_with("P", phong);
  mesh_with("B", blinn);
  mesh_with("L", lambert);
  ASSERT_TRUE(export_scene());

  EXPECT_EQ(std::stod(one(effect("Phong", "c:phong/c:shininess/c:float"))), 12.0);
  EXPECT_EQ(std::stod(one(effect("Blinn", "c:blinn/c:shininess/c:float"))), 0.25);
  /* Without raytraced reflections: black and 0. */
  EXPECT_EQ(numbers(effect("Phong", "c:phong/c:reflective/c:color")), (Numbers{0, 0, 0, 1}));
  EXPECT_EQ(std::stod(one(effect("Phong", "c:phong/c:reflectivity/c:float"))), 0.0);
  EXPECT_EQ(numbers(effect("Blinn", "c:blinn/c:reflective/c:color"))[0], 0.5);
  EXPECT_EQ(std::stod(one(effect("Blinn", "c:blinn/c:reflectivity/c:float"))), 0.75);
  EXPECT_EQ(count(effect("Lambert", "c:lambert/c:specular")), 0u);
  EXPECT_EQ(count(effect("Lambert", "c:lambert/c:shininess")), 0u);
}

TEST_F(ColladaExportShading, ImagesAreCopiedBelowTheExportFolder)
{
  const std::string D = dir + "/D", E = dir + "/E";
  QVI_str_copy_bounded(QKE_globals.document_path, (D + "/doc.quorv").c_str(),
                       sizeof(QKE_globals.document_path));
  make_file(D + "/textures/wood.png");
  make_file(dir + "/elsewhere/stone.png");
  make_file(dir + "/outside/climb.png");
  Material *ma = QKE_material_add("Wood");
  slot(ma, 0, image("wood", "//textures/wood.png"), TEXCO_UV, 0x1);
  slot(ma, 1, image("stone", dir + "/elsewhere/stone.png"), TEXCO_UV, 0x20);
  /* A relative path climbing out of the document's folder must not climb out of E. */
  slot(ma, 2, image("climb", "//../outside/climb.png"), TEXCO_UV, 0);
  mesh_with("M", ma);
  // The export does not create the folder it writes to and fails when that is missing, so E has to
  // exist before export_scene.
  ASSERT_TRUE(QVI_path_ensure_parent_dir((E + "/out.dae").c_str()));
  ASSERT_TRUE(export_scene("E/out.dae")) << messages;

  EXPECT_TRUE(QVI_path_exists((E + "/textures/wood.png").c_str()));
  // An image below the document's folder keeps its subfolder, so the reference stays relative. The
  // stone image, given by an absolute path from elsewhere, is reduced to its bare file name, and
  // so is the one that climbs out.
  EXPECT_EQ(one("//c:image[@id='wood']/c:init_from"), "textures/wood.png");
  EXPECT_TRUE(QVI_path_exists((E + "/stone.png").c_str()));
  EXPECT_EQ(one("//c:image[@id='stone']/c:init_from"), "stone.png");
  EXPECT_TRUE(QVI_path_exists((E + "/climb.png").c_str()));
  EXPECT_EQ(one("//c:image[@id='climb']/c:init_from"), "climb.png");
  EXPECT_EQ(messages, "");
}

/* "#", "?" and "%" in a file name are escaped in its URI: unescaped, a reader takes "#1.png" for a
 * fragment and finds no image. */
TEST_F(ColladaExportShading, ImageFileNamesWithUriMarksAreEscaped)
{
  // The image already lies in dir, which is also where the default export goes, so the copy has
  // the same path as source and target. The export must still succeed.
  make_file(dir + "/a #1%?.png");
  Material *ma = QKE_material_add("Marks");
  slot(ma, 0, image("marks", dir + "/a #1%?.png"), TEXCO_UV, 0x1);
  mesh_with("M", ma);
  ASSERT_TRUE(export_scene()) << messages;
  // Character by character: the space becomes %20, "#" becomes %23, "1" stays, "%" becomes %25 and
  // "?" becomes %3F. The percent sign of the name must not be escaped after the others, or %20
  // would turn into %2520.
  EXPECT_EQ(one("//c:image[@id='marks']/c:init_from"), "a%20%231%25%3F.png");
}

TEST_F(ColladaExportShading, SamplersFollowUvImageSlotsAndAreSharedPerImage)
{
  const std::string D = dir + "/D";
  QVI_str_copy_bounded(QKE_globals.document_path, (D + "/doc.quorv").c_str(),
                       sizeof(QKE_globals.document_path));
  make_file(D + "/a.png");
  make_file(D + "/g.png");
  Material *ma = QKE_material_add("Mat");
  Image *a = image("a", "//a.png");
  slot(ma, 0, a, TEXCO_UV, 0x1);
  // Same Image pointer as slot 0 but another channel: diffuse and specular must both refer to the
  // one sampler "a-sampler" instead of getting a pair each.
  slot(ma, 1, a, TEXCO_UV, 0x20);
  /* Generated coordinates: copied and listed, but no sampler. */
  slot(ma, 2, image("g", "//g.png"), TEXCO_ORCO, 0x1);
  /* An image texture without an image: no copy, no image, no sampler. */
  slot(ma, 3, nullptr, TEXCO_UV, 0x80);
  mesh_with("M", ma);
  ASSERT_TRUE(export_scene());

  EXPECT_TRUE(QVI_path_exists((dir + "/g.png").c_str()));
  EXPECT_EQ(all("//c:library_images/c:image/@id"), (std::vector<std::string>{"a", "g"}));
  EXPECT_EQ(all("//c:effect//c:newparam/@sid"),
            (std::vector<std::string>{"a-surface", "a-sampler"}));
  EXPECT_EQ(one(effect("Mat", "*/c:diffuse/c:texture/@texture")), "a-sampler");
  EXPECT_EQ(one(effect("Mat", "*/c:diffuse/c:texture/@texcoord")), "UVMap");
  EXPECT_EQ(one(effect("Mat", "*/c:specular/c:texture/@texture")), "a-sampler");
  EXPECT_EQ(count(effect("Mat", "*/c:transparent/c:texture")), 0u);
}

// The file gone.png is not created, so the copy fails. That is a message and not a failed export:
// export_scene still returns true, and the image keeps the reference it would have had after a
// good copy.
TEST_F(ColladaExportShading, FailedImageCopyIsReportedAndTheImageStillListed)
{
  QVI_str_copy_bounded(QKE_globals.document_path, (dir + "/doc.quorv").c_str(),
                       sizeof(QKE_globals.document_path));
  Material *ma = QKE_material_add("Mat");
  slot(ma, 0, image("gone", "//gone.png"), TEXCO_UV, 0x1);
  mesh_with("M", ma);
  ASSERT_TRUE(QVI_path_ensure_parent_dir((dir + "/E/out.dae").c_str()));
  ASSERT_TRUE(export_scene("E/out.dae"));
  EXPECT_NE(messages.find("Cannot copy image to file's directory. \n"), std::string::npos)
      << messages;
  EXPECT_EQ(one("//c:image[@id='gone']/c:init_from"), "gone.png");
}

TEST_F(ColladaExportShading, CamerasAndLightsTakeFixedOpticsAndTheirKind)
{
  Object *persp = add(OB_CAMERA, "Persp");
  Camera *cam = static_cast<Camera *>(persp->data);
  cam->type = 0;
  cam->clipsta = 0.1f;
  cam->clipend = 100.0f;
  Object *ortho = add(OB_CAMERA, "Ortho");
  static_cast<Camera *>(ortho->data)->type = 1;
  struct Row {
    const char *name;
    short type;
    const char *element;
  };
  // Area lamps have no element of their own here and share "point" with the first row, so the
  // check below looks each light up by its id and not by its kind.
  const Row rows[] = {{"Point", 0, "point"}, {"Sun", 1, "directional"}, {"Spot", 2, "spot"},
                      {"Hemi", 3, "ambient"}, {"Area", 4, "point"}};
  for (const Row &row : rows) {
    Object *ob = add(OB_LAMP, row.name);
    static_cast<Lamp *>(ob->data)->type = row.type;
  }
  ASSERT_TRUE(export_scene());

  const std::string p = "//c:camera[@id='Persp-camera']/c:optics/c:technique_common/c:perspective/";
  EXPECT_EQ(std::stod(one(p + "c:xfov")), 1.0);
  // Compared as floats because 0.1 has no exact binary form: the text read back as a double
  // differs from 0.1f widened to double. The values 1 and 100 are exact and can be compared
  // directly.
  EXPECT_FLOAT_EQ(float(std::stod(one(p + "c:aspect_ratio"))), 0.1f);
  EXPECT_FLOAT_EQ(float(std::stod(one(p + "c:znear"))), 0.1f);
  EXPECT_EQ(std::stod(one(p + "c:zfar")), 100.0);
  EXPECT_EQ(std::stod(one("//c:camera[@id='Ortho-camera']//c:orthographic/c:xmag")), 1.0);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(count("//c:light[@id='" + std::string(row.name) + "-light']/c:technique_common/c:" +
                    row.element),
              1u);
  }
  EXPECT_EQ(count("//c:camera//@sid | //c:light//@sid"), 0u);
}
