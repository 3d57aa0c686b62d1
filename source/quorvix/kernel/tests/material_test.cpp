/*
 * Follows material blocks through creation, copying, freeing, making local, renaming by colour,
 * the copy buffer and node lookups. Node trees and GPU materials are stood in for by fakes that
 * are installed in hook tables and count their calls. Ownership is read from user counts and
 * pointer comparisons: parts such as texture slots, ramps and trees must be duplicated, while
 * textures and groups are shared and gain a user. Some of the state is global, such as the hooks,
 * the copy buffer and the default material, so tests set it up or put it back explicitly.
 */
#include "QKE_material.h"

#include "QKE_icons.h"
#include "QKE_id.h"

#include "group_types.h"
#include "node_types.h"
#include "previewimage_types.h"

#include "material_fixture.h"

#include <cmath>
#include <string>

namespace
{

/* A node tree as the fake node library sees it. */
struct FakeTree {
  ID id;
  // Tells trees apart in the checks. A copy made through the hook gets 100 more, so tree 1 gives
  // 101.
  int serial;
  int pad;
};

// Returns a reference to a static local, so the fake can count up and SetUp can reset the same
// number.
int &nodetree_frees()
{
  static int count = 0;
  return count;
}

bNodeTree *fake_nodetree_copy(bNodeTree *tree)
{
  FakeTree *copy = static_cast<FakeTree *>(MEM_duplicate_block(tree));
  copy->serial += 100;
  return reinterpret_cast<bNodeTree *>(copy);
}

// Counts the call and does not release the block.
void fake_nodetree_free(bNodeTree *)
{
  nodetree_frees()++;
}

bNodeTree *fake_tree(int serial)
{
  FakeTree *tree = MEM_calloc_struct<FakeTree>("test tree");
  tree->serial = serial;
  return reinterpret_cast<bNodeTree *>(tree);
}

int tree_serial(const bNodeTree *tree)
{
  return reinterpret_cast<const FakeTree *>(tree)->serial;
}

int &gpu_frees()
{
  static int count = 0;
  return count;
}

// Also empties the list, because the test allocated its links and handed them over to the
// material.
void fake_gpu_material_free(Material *ma)
{
  gpu_frees()++;
  QVI_list_free_links(&ma->gpumaterial);
}

// Builds a band with a single stop, whose red value is enough to recognise it after a copy.
ColorBand *ramp(float first_red)
{
  ColorBand *coba = MEM_calloc_struct<ColorBand>("test ramp");
  coba->tot = 1;
  coba->data[0].r = first_red;
  return coba;
}

struct MaterialTest : MaterialFixture {
  // The counters are statics that outlive a test, so they are reset here.
  void SetUp() override
  {
    MaterialFixture::SetUp();
    nodetree_frees() = 0;
    gpu_frees() = 0;
  }

  // Left out of SetUp so that the tests without a node library can run with these hooks unset.
  void install_fake_nodes()
  {
    QKE_scene_hooks.nodetree_copy = fake_nodetree_copy;
    QKE_scene_hooks.nodetree_free = fake_nodetree_free;
  }

  /* An object holding ma in its one object slot. */
  Object *object_using(Material *ma, const char *name, Library *lib)
  {
    Object *ob = QKE_object_create_bare(OB_EMPTY, name);
    ob->mat = MEM_calloc_array<Material *>(1, "test mat");
    ob->matbits = MEM_calloc_array<char>(1, "test matbits");
    // Written directly, which adds no user to the material. A test that cares about the count has
    // to set it itself.
    ob->mat[0] = ma;
    // An empty has no data to hold the material, so the slot must be linked to the object.
    ob->matbits[0] = 1;
    ob->totcol = ob->actcol = 1;
    ob->id.lib = lib;
    return ob;
  }
};

TEST_F(MaterialTest, NewMaterialHasTheDefaults)
{
  Material *ma = material("Material");
  ASSERT_NE(ma, nullptr);
  struct Row {
    const char *name;
    double value; /* fields of every width, exactly */
    double expected;
  };
  // The float literals are widened to double just as the fields are, so 0.8f matches its field
  // exactly, where a plain 0.8 would not.
  const Row rows[] = {
      {"r", ma->r, 0.8f},
      {"g", ma->g, 0.8f},
      {"b", ma->b, 0.8f},
      {"spec", ma->spec, 0.5f},
      {"har", double(ma->har), 50},
      {"specr", ma->specr, 1.0f},
      {"mirb", ma->mirb, 1.0f},
      {"amb", ma->amb, 1.0f},
      {"ang", ma->ang, 1.0f},
      {"spectra", ma->spectra, 1.0f},
      {"alpha", ma->alpha, 1.0f},
      {"ref", ma->ref, 0.8f},
      {"ray_depth", double(ma->ray_depth), 2},
      {"ray_depth_tra", double(ma->ray_depth_tra), 2},
      {"seed2", double(ma->seed2), 6},
      {"fresnel_mir_i", ma->fresnel_mir_i, 1.25f},
      {"fresnel_tra_i", ma->fresnel_tra_i, 1.25f},
      {"tx_falloff", ma->tx_falloff, 1.0f},
      {"gloss_tra", ma->gloss_tra, 1.0f},
      {"samp_gloss_mir", double(ma->samp_gloss_mir), 18},
      {"adapt_thresh_tra", ma->adapt_thresh_tra, 0.005f},
      {"shade_flag", double(ma->shade_flag), 4},
      {"flarec", double(ma->flarec), 1},
      {"starc", double(ma->starc), 4},
      {"linec", double(ma->linec), 12},
      {"ringc", double(ma->ringc), 4},
      {"hasize", ma->hasize, 0.5f},
      {"flareboost", ma->flareboost, 1.0f},
      {"strand_end", ma->strand_end, 1.0f},
      {"shad_alpha", ma->shad_alpha, 1.0f},
      {"pr_type", double(ma->pr_type), 1},
      {"pr_lamp", double(ma->pr_lamp), 3},
      {"roughness", ma->roughness, 0.5f},
      {"refrac", ma->refrac, 4.0f},
      {"param[1]", ma->param[1], 0.1f},
      {"param[2]", ma->param[2], 0.5f},
      {"rms", ma->rms, 0.1f},
      {"darkness", ma->darkness, 1.0f},
      {"rampfac_spec", ma->rampfac_spec, 1.0f},
      {"friction", ma->friction, 0.5f},
      {"sss_radius[2]", ma->sss_radius[2], 1.0f},
      {"sss_col[0]", ma->sss_col[0], 1.0f},
      {"sss_error", ma->sss_error, 0.05f},
      {"sss_scale", ma->sss_scale, 0.1f},
      {"sss_ior", ma->sss_ior, 1.3f},
      {"sss_texfac", ma->sss_texfac, 0.0f},
      {"sss_back", ma->sss_back, 1.0f},
      {"vol.density", ma->vol.density, 1.0f},
      {"vol.emission", ma->vol.emission, 0.0f},
      {"vol.transmission_col[1]", ma->vol.transmission_col[1], 1.0f},
      {"vol.depth_cutoff", ma->vol.depth_cutoff, 0.01f},
      {"vol.shadeflag", double(ma->vol.shadeflag), 0x8},
      {"vol.shade_type", double(ma->vol.shade_type), 1},
      {"vol.precache_resolution", double(ma->vol.precache_resolution), 50},
      {"vol.stepsize", ma->vol.stepsize, 0.2f},
      {"vol.ms_spread", ma->vol.ms_spread, 0.2f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.value, row.expected);
  }
  EXPECT_EQ(ma->mode, 0x3400043);
  EXPECT_EQ(ma->preview, nullptr);
  EXPECT_EQ(ma->id.us, 1);
  EXPECT_EQ(QKE_material_default.har, 50) << "the default material is initialised at start-up";
}

TEST_F(MaterialTest, AddNamesUniquely)
{
  // Names include the two-letter type code. A taken name gets a numeric suffix, and a null name
  // becomes Untitled.
  EXPECT_STREQ(material("Material")->id.name, "MAMaterial");
  EXPECT_STREQ(material("Material")->id.name, "MAMaterial.001");
  EXPECT_STREQ(material(nullptr)->id.name, "MAUntitled");
  EXPECT_EQ(list_names(list(ID_MA)).size(), 3u);
}

TEST_F(MaterialTest, CopyOwnsItsParts)
{
  install_fake_nodes();
  Tex *tex = texture("Tex");
  Material *ma = material("Material");
  slot(ma, 3, tex)->texco = 16;
  ma->ramp_col = ramp(0.25f);
  ma->ramp_spec = ramp(0.75f);
  ma->preview = QKE_previewimg_create();
  ma->nodetree = fake_tree(1);
  Group *group = reinterpret_cast<Group *>(add_bare_block(list(ID_GR), ID_GR, "Lights"));
  ma->group = group;
  // Gives the source a non-empty GPU list, to show that a copy starts without one and that freeing
  // the source calls the hook.
  QVI_list_push_back(&ma->gpumaterial, MEM_calloc_struct<LinkData>("test gpu material"));
  QKE_material_hooks.gpu_material_free = fake_gpu_material_free;

  Material *copy = QKE_material_copy(ma);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->id.name, "MAMaterial.001");
  EXPECT_EQ(copy->id.us, 1);
  ASSERT_NE(copy->mtex[3], nullptr);
  EXPECT_NE(copy->mtex[3], ma->mtex[3]);
  EXPECT_EQ(copy->mtex[3]->texco, 16);
  EXPECT_EQ(copy->mtex[3]->tex, tex);
  EXPECT_EQ(copy->mtex[0], nullptr);
  // One user from creation and one from the texture slot of each material.
  EXPECT_EQ(tex->id.us, 3);
  ASSERT_NE(copy->ramp_col, nullptr);
  EXPECT_NE(copy->ramp_col, ma->ramp_col);
  EXPECT_FLOAT_EQ(copy->ramp_spec->data[0].r, 0.75f);
  EXPECT_NE(copy->preview, ma->preview);
  ASSERT_NE(copy->nodetree, nullptr);
  // 1 plus the 100 added by the fake shows that the tree came through the copy hook.
  EXPECT_EQ(tree_serial(copy->nodetree), 101);
  // The pointer in the source was set by hand without adding a user, so the second user comes from
  // the copy.
  EXPECT_EQ(group->id.us, 2);
  EXPECT_EQ(copy->gpumaterial.first, nullptr);

  // Freeing the source must release its own parts and leave the copy's alone: the texture goes
  // from 3 users to 2, and one tree is freed.
  QKE_id_free_from_list(list(ID_MA), &ma->id);
  EXPECT_EQ(tex->id.us, 2);
  EXPECT_EQ(nodetree_frees(), 1);
  EXPECT_EQ(gpu_frees(), 1);
  QKE_id_free_from_list(list(ID_MA), &copy->id);
  EXPECT_EQ(tex->id.us, 1);
  EXPECT_EQ(gpu_frees(), 1) << "no GPU materials, no GPU call";
}

// With no copy hook there is no way to duplicate the tree, and sharing the pointer would give it
// two owners. The copy therefore gets none.
TEST_F(MaterialTest, CopyWithoutTheNodeLibraryHasNoTree)
{
  Material *ma = material("Material");
  ma->nodetree = fake_tree(1);
  Material *copy = QKE_material_copy(ma);
  EXPECT_EQ(copy->nodetree, nullptr) << "never shared";
  EXPECT_EQ(QKE_material_copy(nullptr), nullptr);
}

TEST_F(MaterialTest, FreeDeletesTheIcon)
{
  // The background setting is global, so it is saved here and put back at the end for the tests
  // that follow.
  const short saved_background = QKE_globals.background;
  QKE_globals.background = 0;
  QKE_icons_init(1);
  Material *ma = material("Material");
  const int icon_id = QKE_icon_getid(&ma->id);
  ASSERT_NE(icon_id, 0);
  // Gives the material a preview as well, so that freeing has both an icon and a preview to deal
  // with.
  QKE_previewimg_get(&ma->id);

  QKE_id_free_from_list(list(ID_MA), &ma->id);

  // Looking up an icon that is gone may print to stdout; capturing the output keeps it out of the
  // test log.
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_icon_get(icon_id), nullptr);
  testing::internal::GetCapturedStdout();
  QKE_icons_free();
  QKE_globals.background = saved_background;
}

// A single user, or local users alone, turn the block itself local. Library users alone leave it
// untouched. Mixed users need a second block, because the library's objects must keep the one they
// point to.
TEST_F(MaterialTest, MakeLocal)
{
  struct Row {
    const char *name;
    int local_objects, library_objects;
    bool local_mesh;
    bool becomes_local, copied, texture_extern;
  };
  const Row rows[] = {
      {"one user", 1, 0, false, true, false, true},
      {"one library user", 0, 1, false, true, false, true},
      {"local users only", 1, 0, true, true, false, true},
      {"library users only", 0, 2, false, false, false, false},
      /* The copy's slot adds a user to the texture, which makes it extern. */
      {"local and library users", 1, 1, true, false, true, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    install_fake_obdata(ID_ME);
    Tex *tex = texture("Tex");
    tex->id.lib = &library;
    // Starts as indirect so that a change to extern is visible in the check.
    tex->id.flag = ID_FLAG_INDIRECT;
    Material *ma = material("Shared");
    slot(ma, 0, tex);
    ma->id.lib = &library;
    Object *local = nullptr, *linked = nullptr;
    // The loop keeps just the last object it makes, which is enough because the row that is copied
    // has one object of each kind.
    for (int i = 0; i < row.local_objects; i++) {
      local = object_using(ma, "Local", nullptr);
    }
    for (int i = 0; i < row.library_objects; i++) {
      linked = object_using(ma, "Linked", &library);
    }
    FakeObData *mesh = nullptr;
    if (row.local_mesh) {
      mesh = obdata(ID_ME, "Mesh");
      mesh->mat = MEM_calloc_array<Material *>(1, "test mat");
      mesh->mat[0] = ma;
      mesh->totcol = 1;
    }
    // The slots above were filled by hand without adding users, so the count is set to the number
    // of slots that really hold the material. In the last row that is 1 + 1 + 1 = 3.
    ma->id.us = short(row.local_objects + row.library_objects + int(row.local_mesh));

    QKE_material_make_local(ma);

    EXPECT_EQ(ma->id.lib == nullptr, row.becomes_local);
    EXPECT_EQ(tex->id.flag == ID_FLAG_EXTERN, row.texture_extern);
    EXPECT_EQ(QVI_list_count(list(ID_MA)), row.copied ? 2 : 1);
    if (row.copied) {
      Material *copy = local->mat[0];
      ASSERT_NE(copy, ma);
      EXPECT_EQ(copy->id.lib, nullptr);
      EXPECT_EQ(mesh->mat[0], copy);
      EXPECT_EQ(linked->mat[0], ma);
      // The three users are split: the local object and the mesh move to the copy, and the linked
      // object stays with the original.
      EXPECT_EQ(copy->id.us, 2);
      EXPECT_EQ(ma->id.us, 1);
    }
    // Rebuilds the database so that the next row's material count starts from nothing. The pointer
    // is cleared in between so that it does not refer to the destroyed one.
    QKE_main_destroy(bmain());
    QKE_globals.main = nullptr;
    QKE_globals_init();
  }
  QKE_material_make_local(nullptr);
}

TEST_F(MaterialTest, NameByColour)
{
  struct Row {
    const char *name;
    float r, g, b, ref;
    int mode;
    const char *expected;
  };
  // In these rows a channel gives a step that weighs 1 for red, 5 for green and 25 for blue. Green
  // at 0.5 gives step 2, so entry 2 * 5 = 10. Blue at full strength gives step 4, so entry 100.
  // Shadeless materials ignore ref: blue would otherwise be scaled to 0.8 and reach step 3. White
  // is 4 + 20 + 100 = 124.
  const Row rows[] = {
      {"shadeless white is the last entry", 1, 1, 1, 0.8f, MA_SHLESS, "MAWhite"},
      {"red at intensity 0.8 is entry 3", 1, 0, 0, 0.8f, 0, "MARed"},
      {"black", 0, 0, 0, 0.8f, 0, "MABlack"},
      {"shadeless blue is entry 100", 0, 0, 1, 0.8f, MA_SHLESS, "MABlue"},
      {"half green is entry 10", 0, 1, 0, 0.5f, 0, "MAHalfGreen"},
      {"negative colour is limited to 0", -1, -1, -1, 1.0f, 0, "MABlack"},
      {"overbright colour is limited to 124", 100, 0, 0, 1.0f, 0, "MAWhite"},
      {"not a number", NAN, 0, 0, 1.0f, 0, "MABlack"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Material *ma = material("Material");
    ma->r = row.r;
    ma->g = row.g;
    ma->b = row.b;
    ma->ref = row.ref;
    ma->mode = row.mode;
    QKE_material_name_by_colour(ma);
    EXPECT_STREQ(ma->id.name, row.expected);
    // Freed so that its name is available again. Black is expected in several rows and would
    // otherwise get a numeric suffix.
    QKE_id_free_from_list(list(ID_MA), &ma->id);
  }
  Material *first = material("One");
  Material *second = material("Two");
  QKE_material_name_by_colour(first);
  QKE_material_name_by_colour(second);
  // 0.8 * 0.8 = 0.64 gives step 3 in each channel: 3 + 15 + 75 = 93.
  EXPECT_STREQ(first->id.name, "MAGrey") << "the default 0.8 grey at intensity 0.8 is entry 93";
  EXPECT_STREQ(second->id.name, "MAGrey.001");
  QKE_material_name_by_colour(nullptr);

  /* Outside the database there is no list to sort in: only the name changes. */
  QKE_material_name_by_colour(&QKE_material_default);
  EXPECT_STREQ(QKE_material_default.id.name + 2, "Grey");
  EXPECT_EQ(QKE_material_default.id.next, nullptr);
  // The default material is global, so its name is cleared again for the tests that follow.
  std::memset(QKE_material_default.id.name, 0, sizeof(QKE_material_default.id.name));
}

TEST_F(MaterialTest, CopyBufferPastesSettingsWithItsOwnParts)
{
  Tex *tex = texture("Tex");
  Tex *old_tex = texture("Old");
  Material *source = material("Source");
  source->r = 0.1f;
  source->har = 99;
  slot(source, 2, tex);
  source->ramp_col = ramp(0.5f);
  Material *target = material("Target");
  // Gives the target a slot of its own, to show that a paste releases what was there before.
  slot(target, 0, old_tex);
  target->preview = QKE_previewimg_create();
  // Remembered because the preview belongs to the target and has to survive the paste, like its
  // name and user count.
  PreviewImage *target_preview = target->preview;

  QKE_material_copybuf_paste(target);
  EXPECT_EQ(target->har, 50) << "an empty buffer pastes nothing";

  QKE_material_copybuf_copy(source);
  QKE_material_copybuf_copy(source); /* copying again frees the first copy */
  QKE_material_copybuf_paste(target);

  EXPECT_STREQ(target->id.name, "MATarget");
  EXPECT_EQ(target->id.us, 1);
  EXPECT_FLOAT_EQ(target->r, 0.1f);
  EXPECT_EQ(target->har, 99);
  EXPECT_EQ(target->preview, target_preview);
  EXPECT_EQ(target->mtex[0], nullptr);
  // The target's old slot is dropped by the paste, so this texture falls from 2 users to 1.
  EXPECT_EQ(old_tex->id.us, 1);
  ASSERT_NE(target->mtex[2], nullptr);
  EXPECT_NE(target->mtex[2], source->mtex[2]);
  EXPECT_EQ(target->mtex[2]->tex, tex);
  // One user from creation, one from the source and one from the target. The copy held in the
  // buffer adds none.
  EXPECT_EQ(tex->id.us, 3);
  ASSERT_NE(target->ramp_col, nullptr);
  EXPECT_NE(target->ramp_col, source->ramp_col);
  EXPECT_FLOAT_EQ(target->ramp_col->data[0].r, 0.5f);

  /* A texture freed after the copy is not brought back by a paste. */
  QKE_id_free_from_list(list(ID_MA), &source->id);
  QKE_id_free_from_list(list(ID_MA), &target->id);
  QKE_id_free_from_list(list(ID_TE), &tex->id);
  Material *again = material("Again");
  QKE_material_copybuf_paste(again);
  // The slot and its settings are still pasted; just the link to the freed texture is emptied.
  ASSERT_NE(again->mtex[2], nullptr);
  EXPECT_EQ(again->mtex[2]->tex, nullptr);

  QKE_material_copybuf_free();
  QKE_material_copybuf_paste(again);
  EXPECT_EQ(again->har, 99) << "a freed buffer pastes nothing";
}

TEST_F(MaterialTest, ActiveNodeMaterial)
{
  Material *ma = material("Nodes");
  Material *inner = material("Inner");
  // Static so that the lambda below can use it without a capture.
  static bNode active = {};
  active.id = &inner->id;
  // The conditions are met one at a time from here: first a tree, then use_nodes, then the hook,
  // so each null result has a single cause.
  ma->nodetree = fake_tree(0);
  EXPECT_EQ(QKE_material_active_node_material(ma), nullptr) << "use_nodes is off";
  ma->use_nodes = 1;
  EXPECT_EQ(QKE_material_active_node_material(ma), nullptr) << "no node library";
  // Answers for the material code alone, so a lookup with another block type would return null and
  // fail the next check.
  QKE_texture_hooks.node_get_active_id = [](bNodeTree *, short code) -> bNode * {
    return code == ID_MA ? &active : nullptr;
  };
  EXPECT_EQ(QKE_material_active_node_material(ma), inner);
  active.id = nullptr;
  EXPECT_EQ(QKE_material_active_node_material(ma), nullptr) << "an active node without block";
  EXPECT_EQ(QKE_material_active_node_material(nullptr), nullptr);
}

TEST_F(MaterialTest, ClearingAGroupAndTheNodeTest)
{
  Material *ma = material("Material");
  Material *other = material("Other");
  Group *group = reinterpret_cast<Group *>(add_bare_block(list(ID_GR), ID_GR, "Lights"));
  Group *kept = reinterpret_cast<Group *>(add_bare_block(list(ID_GR), ID_GR, "Kept"));
  ma->group = group;
  other->group = kept;
  // Only materials that point to this very group are cleared; a material in another group keeps
  // it.
  QKE_materials_clear_group(bmain(), group);
  EXPECT_EQ(ma->group, nullptr);
  EXPECT_EQ(other->group, kept);

  // Reached through the type table, the way generic ID code can ask without knowing the material
  // type.
  EXPECT_EQ(QKE_idtype_ops(ID_MA)->uses_nodes(&ma->id), 0);
  ma->use_nodes = 1;
  EXPECT_EQ(QKE_idtype_ops(ID_MA)->uses_nodes(&ma->id), 1);
}

} // namespace
