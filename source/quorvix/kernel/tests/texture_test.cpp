#include "QKE_texture.h"

#include "texture_fixture.h"

#include "QKE_colorband.h"
#include "QKE_icons.h"
#include "QKE_object.h"

#include "brush_types.h"
#include "image_types.h"
#include "node_types.h"
#include "object_types.h"

#include "IMB_imbuf.h"

namespace
{

struct TextureTest : TextureFixture {
};

TEST_F(TextureTest, NewTextureHasTheDefaults)
{
  Tex *tex = QKE_texture_add("Tex");
  ASSERT_NE(tex, nullptr);
  // The two-letter type code comes first in the stored name, so "Tex" is kept as "TETex".
  EXPECT_STREQ(tex->id.name, "TETex");
  EXPECT_EQ(tex->id.us, 1);
  struct Row {
    const char *name;
    // Fields of different types are widened to float so one table can hold them; the small
    // integers here convert exactly.
    float value, expected;
  };
  const Row rows[] = {
      {"type CLOUDS", float(tex->type), 1},
      {"flag checker_odd", float(tex->flag), 8},
      {"imaflag interpolation|use_alpha|mipmap", float(tex->imaflag), 7},
      {"extend REPEAT", float(tex->extend), 3},
      {"cropxmax", tex->cropxmax, 1.0f},
      {"cropymax", tex->cropymax, 1.0f},
      {"xrepeat", float(tex->xrepeat), 1},
      {"fie_ima", float(tex->fie_ima), 2},
      {"sfra", float(tex->sfra), 1},
      {"noisesize", tex->noisesize, 0.25f},
      {"turbul", tex->turbul, 5.0f},
      {"nabla", tex->nabla, 0.025f},
      {"bright", tex->bright, 1.0f},
      {"contrast", tex->contrast, 1.0f},
      {"bfac", tex->bfac, 1.0f},
      {"filtersize", tex->filtersize, 1.0f},
      {"noisedepth", float(tex->noisedepth), 2},
      {"mg_lacunarity", tex->mg_lacunarity, 2.0f},
      {"mg_octaves", tex->mg_octaves, 2.0f},
      {"vn_w1", tex->vn_w1, 1.0f},
      {"vn_w2", tex->vn_w2, 0.0f},
      {"vn_mexp", tex->vn_mexp, 2.5f},
      {"texfilter EWA", float(tex->texfilter), 1},
      {"afmax", float(tex->afmax), 8},
      {"image user ok", float(tex->iuser.ok), 1},
      {"image user fie_ima", float(tex->iuser.fie_ima), 2},
      {"image user frames", float(tex->iuser.frames), 100},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // An exact comparison works because the expected values are the same float literals, with no
    // arithmetic between.
    EXPECT_EQ(row.value, row.expected);
  }
  EXPECT_EQ(tex->env, nullptr);
  EXPECT_EQ(tex->coba, nullptr);
}

TEST_F(TextureTest, ResetTouchesTheOwnedRecords)
{
  Tex *tex = QKE_texture_add("Tex");
  tex->env = QKE_envmap_create();
  tex->env->stype = ENV_LOAD;
  // Each changed field gets a value that differs from its default, otherwise a reset that skipped
  // the record would pass unnoticed.
  tex->env->cuberes = 12;
  tex->pd = QKE_pointdensity_create();
  tex->pd->radius = 9.0f;
  tex->vd = QKE_voxeldata_create();
  tex->turbul = 1.0f;
  tex->stype = 3;
  tex->preview = QKE_previewimg_create();
  QKE_texture_reset_defaults(tex);
  EXPECT_EQ(tex->preview, nullptr) << "freed, not dropped (the leak check sees the difference)";
  EXPECT_EQ(tex->turbul, 5.0f);
  EXPECT_EQ(tex->stype, 0);
  // The env, pd and vd records stay attached and are refilled; the preview is the one that goes.
  EXPECT_EQ(tex->env->stype, ENV_ANIM);
  EXPECT_EQ(tex->env->cuberes, 600);
  EXPECT_EQ(tex->pd->radius, 0.3f);
  EXPECT_EQ(tex->vd->resol[0], 0) << "a reset voxel record has no resolution";
  EXPECT_EQ(tex->vd->file_format, TEX_VD_SMOKE);
}

TEST_F(TextureTest, OwnedRecordsHaveTheirDefaults)
{
  EnvMap *env = QKE_envmap_create();
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env->stype, ENV_ANIM);
  EXPECT_EQ(env->clipsta, 0.1f);
  EXPECT_EQ(env->clipend, 100.0f);
  EXPECT_EQ(env->viewscale, 0.5f);
  EXPECT_EQ(env->cuberes, 600);
  // This record holds no images, so freeing the block is enough; a used one needs
  // QKE_envmap_free_images first.
  MEM_free_block(env);

  PointDensity *pd = QKE_pointdensity_create();
  ASSERT_NE(pd, nullptr);
  EXPECT_EQ(pd->falloff_softness, 2.0f);
  EXPECT_EQ(pd->radius, 0.3f);
  EXPECT_EQ(pd->noise_size, 0.5f);
  EXPECT_EQ(pd->noise_depth, 1);
  EXPECT_EQ(pd->noise_fac, 1.0f);
  EXPECT_EQ(pd->speed_scale, 1.0f);
  ASSERT_NE(pd->coba, nullptr);
  EXPECT_EQ(pd->coba->data[0].a, 1.0f) << "band of range type 1";
  // The record owns its colour band, so freeing just the block would leave the band behind.
  QKE_pointdensity_release(pd);

  VoxelData *vd = QKE_voxeldata_create();
  ASSERT_NE(vd, nullptr);
  // A newly created record starts with a resolution of 1 here, while the texture reset above
  // leaves 0 in resol[0].
  EXPECT_EQ(vd->resol[2], 1);
  EXPECT_EQ(vd->interp_type, TEX_VD_LINEAR);
  EXPECT_EQ(vd->file_format, TEX_VD_SMOKE);
  EXPECT_EQ(vd->int_multiplier, 1.0f);
  EXPECT_EQ(vd->extend, TEX_CLIP);
  MEM_free_block(vd);
}

TEST_F(TextureTest, EnvmapImagesAreReleased)
{
  EnvMap *env = QKE_envmap_create();
  // Faces 0 and 5 are filled, one with byte and one with float pixels, and the faces between stay
  // null, so the release has to step over empty entries.
  env->cube[0] = IMB_imbuf_create(4, 4, 32, IMBUF_BYTE_PIXELS);
  env->cube[5] = IMB_imbuf_create(4, 4, 32, IMBUF_FLOAT_PIXELS);
  env->ok = 1;
  QKE_envmap_free_images(env);
  for (ImBuf *face : env->cube) {
    EXPECT_EQ(face, nullptr);
  }
  // The flag falls with the faces; left at 1 it would announce a rendered map that has no pixels.
  EXPECT_EQ(env->ok, 0);
  MEM_free_block(env);
}

TEST_F(TextureTest, MappingScalesThenRotatesThenMoves)
{
  TexMapping *map = QKE_texmapping_create();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->size[1], 1.0f);
  EXPECT_EQ(map->max[2], 1.0f);
  EXPECT_EQ(map->mat[3][3], 1.0f);
  EXPECT_EQ(map->mat[0][1], 0.0f);
  map->size[0] = 2.0f;
  // Rotation is given in degrees: 90 about z turns x onto y.
  map->rot[2] = 90.0f;
  map->loc[0] = 5.0f;
  QKE_texmapping_update_matrix(map);
  /* The x axis scaled by 2 and turned onto y: row 0 is (0, 2, 0); the move is row 3. */
  EXPECT_NEAR(map->mat[0][0], 0.0f, 1e-6f);
  // Scaling makes row 0 (2, 0, 0) and the turn makes it (0, 2, 0); row 1 goes from (0, 1, 0) to
  // (-1, 0, 0). The tolerance is there because the cosine of 90 degrees does not come out as an
  // exact zero in floats.
  EXPECT_NEAR(map->mat[0][1], 2.0f, 1e-6f);
  EXPECT_NEAR(map->mat[1][0], -1.0f, 1e-6f);
  EXPECT_NEAR(map->mat[2][2], 1.0f, 1e-6f);
  // The move is applied last and stays 5. Applied first, it would be doubled and turned, ending as
  // 10 on the y axis.
  EXPECT_EQ(map->mat[3][0], 5.0f);
  MEM_free_block(map);
}

TEST_F(TextureTest, SlotDefaults)
{
  MTex *mtex = add_mtex();
  ASSERT_NE(mtex, nullptr);
  EXPECT_EQ(mtex->texco, TEXCO_ORCO);
  EXPECT_EQ(mtex->mapto, MAP_COL);
  EXPECT_EQ(mtex->projx, 1);
  EXPECT_EQ(mtex->projz, 3);
  EXPECT_EQ(mtex->size[2], 1.0f);
  EXPECT_EQ(mtex->texflag, MTEX_NEW_BUMP);
  EXPECT_EQ(mtex->normapspace, MTEX_NSPACE_TANGENT);
  EXPECT_EQ(mtex->r, 1.0f);
  EXPECT_EQ(mtex->g, 0.0f);
  EXPECT_EQ(mtex->b, 1.0f);
  EXPECT_EQ(mtex->def_var, 1.0f);
  EXPECT_EQ(mtex->colfac, 1.0f);
  EXPECT_EQ(mtex->dispfac, 0.2f);
  EXPECT_EQ(mtex->warpfac, 0.0f);
  EXPECT_EQ(mtex->blendfac, 1.0f);
  EXPECT_EQ(mtex->zendownfac, 1.0f);
  MEM_free_block(mtex);
}

/* Copy and free. */

TEST_F(TextureTest, CopyOwnsItsRecords)
{
  Tex *tex = QKE_texture_add("Tex");
  tex->coba = QKE_colorband_create(0);
  tex->env = QKE_envmap_create();
  tex->env->ok = 1;
  // A rendered face and a set ok flag give the copy something it must not take over.
  tex->env->cube[2] = IMB_imbuf_create(2, 2, 32, IMBUF_BYTE_PIXELS);
  tex->vd = QKE_voxeldata_create();
  tex->vd->dataset = MEM_calloc_array<float>(8, "voxel dataset");
  tex->preview = QKE_previewimg_create();

  Tex *copy = QKE_texture_duplicate(tex);
  ASSERT_NE(copy, nullptr);
  // The copy starts with a user count of its own and does not inherit the source's.
  EXPECT_EQ(copy->id.us, 1);
  ASSERT_NE(copy->coba, nullptr);
  EXPECT_NE(copy->coba, tex->coba);
  ASSERT_NE(copy->env, nullptr);
  EXPECT_NE(copy->env, tex->env);
  EXPECT_EQ(copy->env->ok, 0) << "the copy is not rendered";
  // A face pointer carried over would be freed by both environment maps.
  EXPECT_EQ(copy->env->cube[2], nullptr);
  ASSERT_NE(copy->vd, nullptr);
  // The dataset is dropped rather than duplicated; a shared pointer would be freed twice.
  EXPECT_EQ(copy->vd->dataset, nullptr);
  ASSERT_NE(copy->preview, nullptr);
  EXPECT_NE(copy->preview, tex->preview);
  /* Both textures free cleanly: the sanitizer build catches shared records. */
}

TEST_F(TextureTest, PointDensityCopiesHaveIndependentBands)
{
  Tex *tex = QKE_texture_add("Tex");
  tex->type = TEX_POINTDENSITY;
  tex->pd = QKE_pointdensity_create();
  // Point data is cached state of the source, and the copy must come out without it.
  tex->pd->point_data = MEM_calloc_array<float>(3, "point data");
  Tex *copy = QKE_texture_duplicate(tex);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->pd, nullptr);
  EXPECT_NE(copy->pd->coba, tex->pd->coba);
  EXPECT_EQ(copy->pd->point_data, nullptr);
  EXPECT_EQ(copy->pd->point_tree, nullptr);

  // The source goes first on purpose: if the two shared a band, the access below would touch freed
  // memory.
  QKE_id_free_from_list(list(ID_TE), &tex->id);
  ASSERT_NE(copy->pd->coba, nullptr);
  copy->pd->coba->data[1].r = 0.5f; /* still its own band */
  EXPECT_EQ(copy->pd->coba->tot, 2);
}

TEST_F(TextureTest, ImageUsersFollowTheTextureType)
{
  Image *ima = reinterpret_cast<Image *>(add_bare_block(list(ID_IM), ID_IM, "Pic"));
  Tex *image_tex = QKE_texture_add("ImageTex");
  image_tex->type = TEX_IMAGE;
  image_tex->ima = ima;
  // The assignment above does not count a user, so it is added here; with the second texture below
  // the image reaches 1 + 2 = 3.
  ima->id.us++;
  Tex *cloud_tex = QKE_texture_add("CloudTex");
  cloud_tex->ima = ima; /* left over from an earlier image type */
  ima->id.us++;
  ASSERT_EQ(ima->id.us, 3);

  Tex *image_copy = QKE_texture_duplicate(image_tex);
  EXPECT_EQ(image_copy->ima, ima);
  EXPECT_EQ(ima->id.us, 4);
  Tex *cloud_copy = QKE_texture_duplicate(cloud_tex);
  // The copy of a texture that is not of image type drops the leftover pointer and takes no user,
  // so the count stays at 4. Keeping the pointer without counting it would make a later free take
  // away a user that was never added.
  EXPECT_EQ(cloud_copy->ima, nullptr);
  EXPECT_EQ(ima->id.us, 4);

  QKE_id_free_from_list(list(ID_TE), &image_copy->id);
  EXPECT_EQ(ima->id.us, 3) << "a freed texture gives its image user back";
}

TEST_F(TextureTest, EnvmapImageIsCounted)
{
  Image *ima = reinterpret_cast<Image *>(add_bare_block(list(ID_IM), ID_IM, "Env"));
  Tex *tex = QKE_texture_add("Tex");
  tex->env = QKE_envmap_create();
  tex->env->ima = ima;
  ima->id.us++;
  Tex *copy = QKE_texture_duplicate(tex);
  // The image starts at 1, the source's map makes it 2 and the copy's map 3. The texture type was
  // left at its default, so the count follows the map record and not the type.
  EXPECT_EQ(ima->id.us, 3);
  QKE_id_free_from_list(list(ID_TE), &copy->id);
  EXPECT_EQ(ima->id.us, 2);
}

TEST_F(TextureTest, FreeRemovesTheIcon)
{
  QKE_icons_init(10);
  Tex *tex = QKE_texture_add("Tex");
  const int icon = QKE_icon_getid(&tex->id);
  ASSERT_NE(icon, 0);
  // Releases what the texture owns but not the texture block, which is why tex can still be read
  // below.
  QKE_texture_release_contents(tex);
  EXPECT_EQ(tex->id.icon_id, 0);
  // The old number must no longer lead to an icon, or a lookup would reach an entry whose texture
  // is gone.
  EXPECT_EQ(QKE_icon_get(icon), nullptr);
  QKE_icons_free();
}

TEST_F(TextureTest, NodeTreeGoesThroughTheNodeLibrary)
{
  // The hooks are plain function pointers, so the lambdas cannot capture; static counters are how
  // they report back.
  static int ended = 0, copied = 0, freed = 0;
  // Statics keep their values when the test is repeated in one process, so they are cleared at the
  // start of each run.
  ended = copied = freed = 0;
  QKE_material_hooks.ntree_end_exec = [](bNodeTree *) { ended++; };
  QKE_scene_hooks.nodetree_copy = [](bNodeTree *) {
    copied++;
    return static_cast<bNodeTree *>(MEM_alloc_block_zeroed(16, "test tree"));
  };
  QKE_scene_hooks.nodetree_free = [](bNodeTree *) { freed++; };
  Tex *tex = QKE_texture_add("Tex");
  // The 16 bytes are a placeholder that is passed to the hooks and compared by address; its
  // content has no meaning.
  tex->nodetree = static_cast<bNodeTree *>(MEM_alloc_block_zeroed(16, "test tree"));
  Tex *copy = QKE_texture_duplicate(tex);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(copied, 1);
  EXPECT_NE(copy->nodetree, tex->nodetree);
  QKE_texture_release_contents(copy);
  EXPECT_EQ(freed, 1);
  // The pointer has to be cleared because the texture is still in the database and will be freed
  // again as a whole.
  EXPECT_EQ(copy->nodetree, nullptr);
}

TEST_F(TextureTest, CopyWithoutNodeLibraryHasNoTree)
{
  Tex *tex = QKE_texture_add("Tex");
  tex->nodetree = static_cast<bNodeTree *>(MEM_alloc_block_zeroed(16, "test tree"));
  Tex *copy = QKE_texture_duplicate(tex);
  // Copying the record by value would carry the source's pointer along, so it has to be dropped
  // when no hook can make a second tree.
  EXPECT_EQ(copy->nodetree, nullptr) << "never shares the source's tree";
}

/* Making local. */

TEST_F(TextureTest, LocalizeByUsers)
{
  struct Row {
    const char *name;
    // The first two flags say who uses the linked texture, the next two what localizing should do
    // with it.
    bool local_user, library_user;
    bool becomes_local, copied;
  };
  const Row rows[] = {
      {"only library users stay", false, true, false, false},
      {"only local users make it local", true, false, true, false},
      {"both give the local users a copy", true, true, false, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Tex *tex = QKE_texture_add("Shared");
    link(&tex->id);
    // Takes away the user given at creation, so the count starts from zero before the slots are
    // filled.
    tex->id.us = 0;
    Material *local_ma = QKE_material_add("LocalMat");
    Lamp *lib_la = QKE_lamp_create("LibLamp");
    link(&lib_la->id);
    if (row.local_user) {
      put_slot(local_ma->mtex, 0, tex);
    }
    if (row.library_user) {
      // Slot 3 of a lamp against slot 0 of a material: the search has to cover more than one block
      // type and more than the first slot.
      put_slot(lib_la->mtex, 3, tex);
    }
    tex->id.us += 1; /* not 1, so the one-user shortcut does not apply */
    const int users = tex->id.us;

    QKE_texture_localize(tex);
    // Both sides are booleans, so the same line checks that the texture became local and that it
    // stayed linked.
    EXPECT_EQ(tex->id.lib == nullptr, row.becomes_local);
    if (row.copied) {
      Tex *copy = local_ma->mtex[0]->tex;
      ASSERT_NE(copy, tex);
      EXPECT_EQ(copy->id.lib, nullptr);
      EXPECT_EQ(copy->id.us, 1);
      // The one local slot moved to the copy, so the source loses exactly that user.
      EXPECT_EQ(tex->id.us, users - 1);
      EXPECT_EQ(lib_la->mtex[3]->tex, tex) << "library users keep the library texture";
    } else if (row.local_user) {
      EXPECT_EQ(local_ma->mtex[0]->tex, tex);
    }
    // Each row starts from an empty database; blocks left from the previous row would be searched
    // for users again.
    QKE_main_destroy(QKE_globals.main);
    QKE_globals_init();
  }
}

TEST_F(TextureTest, LocalizeOneUserAndItsLibraryImage)
{
  Image *ima = reinterpret_cast<Image *>(add_bare_block(list(ID_IM), ID_IM, "Pic"));
  link(&ima->id);
  ima->id.flag = ID_FLAG_EXTERN;
  Tex *tex = QKE_texture_add("Tex");
  tex->ima = ima;
  ima->id.us++;
  link(&tex->id);
  tex->id.flag = ID_FLAG_EXTERN;
  // The texture has its single user from creation, so it is made local in place, and the linked
  // image it uses comes along with its flag cleared.
  QKE_texture_localize(tex);
  EXPECT_EQ(tex->id.lib, nullptr);
  EXPECT_EQ(tex->id.flag, 0);
  EXPECT_EQ(ima->id.lib, nullptr);
  EXPECT_EQ(ima->id.flag, 0);
}

TEST_F(TextureTest, LocalizeLeavesALocalImageAlone)
{
  Image *ima = reinterpret_cast<Image *>(add_bare_block(list(ID_IM), ID_IM, "Pic"));
  // The previous test ends with the image's flag at 0, so a flag that survives here shows the
  // local image was skipped.
  ima->id.flag = ID_FLAG_FAKEUSER;
  Tex *tex = QKE_texture_add("Tex");
  tex->ima = ima;
  ima->id.us++;
  link(&tex->id);
  QKE_texture_localize(tex);
  EXPECT_EQ(ima->id.flag, ID_FLAG_FAKEUSER) << "the local image keeps its fake user";
}

TEST_F(TextureTest, LocalizeCountsBrushSlots)
{
  Tex *tex = QKE_texture_add("Tex");
  link(&tex->id);
  Brush *brush = QKE_brush_create("Brush");
  // A brush holds its slot by value, not as an array of pointers, so localizing has to look at
  // brushes separately from the blocks with slot arrays.
  brush->mtex.tex = tex;
  tex->id.us++;
  Brush *lib_brush = QKE_brush_create("LibBrush");
  link(&lib_brush->id);
  lib_brush->mtex.tex = tex;
  tex->id.us++;
  QKE_texture_localize(tex);
  // One local and one library brush use the texture, so the local brush gets a copy with one user
  // and the library brush keeps the original.
  ASSERT_NE(brush->mtex.tex, tex);
  EXPECT_EQ(brush->mtex.tex->id.us, 1);
  EXPECT_EQ(lib_brush->mtex.tex, tex);
}

/* Slots of lamps, materials and worlds. */

TEST_F(TextureTest, ActiveSlotIsClampedToTheEighteenSlots)
{
  struct Row {
    const char *name;
    int index, expected;
  };
  // The slots run from 0 to 17, so 40 becomes 17 and -3 becomes 0.
  const Row rows[] = {{"in range", 5, 5}, {"above", 40, 17}, {"below", -3, 0}};
  Lamp *la = QKE_lamp_create("Lamp");
  Material *ma = QKE_material_add("Mat");
  World *wo = QKE_world_create("World");
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    for (ID *id : {&la->id, &ma->id, &wo->id}) {
      EXPECT_EQ(QKE_id_active_slot_set(id, row.index), row.expected);
      MTex **slots = nullptr;
      // Starts at a value no row expects, so a getter that leaves it unwritten is noticed.
      short active = -1;
      ASSERT_EQ(QKE_id_texture_slots_get(id, &slots, &active), 1);
      EXPECT_EQ(active, row.expected);
      EXPECT_NE(slots, nullptr);
    }
  }
  Tex *tex = QKE_texture_add("Tex");
  MTex *dummy[1] = {};
  MTex **slots = dummy;
  short active = 9;
  // A texture block has no slots: the getter returns 0 but still overwrites both outputs, so stale
  // caller values do not survive.
  EXPECT_EQ(QKE_id_texture_slots_get(&tex->id, &slots, &active), 0);
  EXPECT_EQ(slots, nullptr);
  EXPECT_EQ(active, 0);
  // The index is clamped and returned even for a block that has nowhere to store it.
  EXPECT_EQ(QKE_id_active_slot_set(&tex->id, 40), 17);
}

TEST_F(TextureTest, SettingTheActiveSlotTexture)
{
  Lamp *la = QKE_lamp_create("Lamp");
  World *wo = QKE_world_create("World");
  Material *ma = QKE_material_add("Mat");
  Tex *tex = QKE_texture_add("Tex");
  Tex *other = QKE_texture_add("Other");
  la->texact = 2;
  wo->texact = 4;

  // The active slots are still empty, so the setter has to create them. Lamps and worlds then
  // replace the default texture coordinates, while the material keeps them.
  QKE_lamp_active_slot_texture_set(la, tex);
  QKE_world_active_slot_texture_set(wo, tex);
  QKE_material_active_slot_texture_set(ma, tex);
  ASSERT_NE(la->mtex[2], nullptr);
  ASSERT_NE(wo->mtex[4], nullptr);
  ASSERT_NE(ma->mtex[0], nullptr);
  EXPECT_EQ(la->mtex[2]->texco, TEXCO_GLOB);
  EXPECT_EQ(wo->mtex[4]->texco, TEXCO_VIEW);
  EXPECT_EQ(ma->mtex[0]->texco, TEXCO_ORCO) << "a material slot keeps the slot defaults";
  // One user from creation and one for each of the three slots.
  EXPECT_EQ(tex->id.us, 4);
  EXPECT_EQ(QKE_lamp_active_slot_texture(la), tex);
  EXPECT_EQ(QKE_world_active_slot_texture(wo), tex);
  EXPECT_EQ(QKE_material_active_slot_texture(ma), tex);

  // Replacing a texture reuses the slot: the old one drops from 4 to 3 and the new one rises from
  // 1 to 2.
  QKE_lamp_active_slot_texture_set(la, other);
  EXPECT_EQ(tex->id.us, 3);
  EXPECT_EQ(other->id.us, 2);
  EXPECT_EQ(la->mtex[2]->texco, TEXCO_GLOB) << "the slot stays";

  // Setting null removes the slot itself as well as the texture, and the user goes back, 3 to 2.
  QKE_world_active_slot_texture_set(wo, nullptr);
  EXPECT_EQ(wo->mtex[4], nullptr);
  EXPECT_EQ(tex->id.us, 2);
  EXPECT_EQ(QKE_world_active_slot_texture(wo), nullptr);
  EXPECT_EQ(QKE_lamp_active_slot_texture(nullptr), nullptr);
}

TEST_F(TextureTest, DamagedActiveIndexReadsNoSlot)
{
  Lamp *la = QKE_lamp_create("Lamp");
  // Written directly to pass by the clamping of QKE_id_active_slot_set; 200 lies far outside the
  // 18 slots.
  la->texact = 200;
  EXPECT_EQ(QKE_lamp_active_slot_texture(la), nullptr);
  QKE_lamp_active_slot_texture_set(la, QKE_texture_add("Tex")); /* must not write anywhere */
}

/* A node tree stand-in: its active texture and material nodes. */
struct FakeTree {
  // Handed over under a cast to bNodeTree, so it works as long as the code under test passes the
  // pointer to the hook without reading through it.
  bNode *texture_node, *material_node;
};

static bNode *fake_active_node(bNodeTree *tree, short code)
{
  FakeTree *fake = reinterpret_cast<FakeTree *>(tree);
  // Any code other than ID_TE gets the material node.
  return code == ID_TE ? fake->texture_node : fake->material_node;
}

TEST_F(TextureTest, NodeMaterialsFindTheirTexture)
{
  QKE_texture_hooks.node_get_active_id = fake_active_node;
  Material *ma = QKE_material_add("Nodes");
  Material *inner = QKE_material_add("Inner");
  Tex *slot_tex = QKE_texture_add("Slot");
  Tex *inner_tex = QKE_texture_add("InnerTex");
  Tex *node_tex = QKE_texture_add("NodeTex");
  put_slot(ma->mtex, 0, slot_tex);
  put_slot(inner->mtex, 0, inner_tex);
  bNode texture_node = {};
  // The node's pointer is not counted here, so node_tex keeps just its creation user; that matters
  // for the count of 0 further down.
  texture_node.id = &node_tex->id;
  bNode material_node = {};
  material_node.id = &inner->id;
  FakeTree tree = {&texture_node, &material_node};
  ma->use_nodes = 1;
  ma->nodetree = reinterpret_cast<bNodeTree *>(&tree);

  EXPECT_EQ(QKE_material_texture_node_get(ma), &texture_node);
  // With nodes in use the active texture node decides, then the active material node's own slot.
  // The outer material's slot_tex is not returned in any of these three states.
  EXPECT_EQ(QKE_material_active_slot_texture(ma), node_tex);
  tree.texture_node = nullptr;
  EXPECT_EQ(QKE_material_active_slot_texture(ma), inner_tex);
  tree.material_node = nullptr;
  EXPECT_EQ(QKE_material_active_slot_texture(ma), nullptr) << "no active material node";

  /* Setting: the texture node first, else the node material's slot, else the material's. */
  tree.texture_node = &texture_node;
  // The node takes the new texture and the old one loses a user. Since the node was never counted,
  // it is the creation user that goes, 1 to 0.
  QKE_material_active_slot_texture_set(ma, slot_tex);
  EXPECT_EQ(texture_node.id, &slot_tex->id);
  EXPECT_EQ(node_tex->id.us, 0);
  tree.texture_node = nullptr;
  tree.material_node = &material_node;
  QKE_material_active_slot_texture_set(ma, node_tex);
  EXPECT_EQ(inner->mtex[0]->tex, node_tex);
  tree.material_node = nullptr;
  // Setting differs from getting here: with no active node the getter returns null, yet the setter
  // falls back to the material's own slot.
  QKE_material_active_slot_texture_set(ma, node_tex);
  EXPECT_EQ(ma->mtex[0]->tex, node_tex);
  ma->nodetree = nullptr; /* the stand-in is not a tree to free */
}

TEST_F(TextureTest, ObjectActiveTexture)
{
  Lamp *la = QKE_lamp_create("Lamp");
  Tex *tex = QKE_texture_add("Tex");
  QKE_lamp_active_slot_texture_set(la, tex);
  Object *lamp_ob = QKE_object_create_bare(OB_LAMP, "LampOb");
  lamp_ob->data = la;
  // The object's data pointer was set by hand, so its user is added by hand too.
  la->id.us++;
  EXPECT_EQ(QKE_object_active_slot_texture(lamp_ob), tex);
  Object *empty = QKE_object_create_bare(OB_EMPTY, "Empty");
  // An object without data and a null object both give null, so callers need not test the type
  // first.
  EXPECT_EQ(QKE_object_active_slot_texture(empty), nullptr);
  EXPECT_EQ(QKE_object_active_slot_texture(nullptr), nullptr);
}

TEST_F(TextureTest, InstallsTheNodeTestInTheDispatch)
{
  // A null entry would mean the dispatch table has no node test for textures.
  EXPECT_NE(QKE_idtype_ops(ID_TE)->uses_nodes, nullptr);
}

} // namespace
