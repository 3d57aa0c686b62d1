/* The properties editor's context path: the chain each tab edits, which tabs are available and
 * shown, and the context members answered from the chain. */
#include "buttons_fixture.h"

#include "ED_particle.h"
#include "UI_icons.h"

#include "QKE_action.h"
#include "QKE_armature.h"
#include "QKE_brush.h"
#include "QKE_material.h"
#include "QKE_modifier.h"
#include "QKE_node.h"
#include "QKE_paint.h"
#include "QKE_texture.h"
#include "QKE_world.h"

#include "armature_types.h"
#include "bone_types.h"
#include "brush_types.h"
#include "material_types.h"
#include "modifier_types.h"
#include "node_types.h"
#include "particle_types.h"
#include "pose_types.h"
#include "texture_types.h"
#include "world_types.h"

namespace
{

using Chain = std::vector<std::string>;

class ButtonsContext : public ButtonsFixture
{
protected:
  Brush *paint_brush()
  {
    Brush *brush = QKE_brush_create("Brush");
    QKE_paint_select_brush(&scene->toolsettings->imapaint.paint, brush);
    return brush;
  }
  Material *material_on(Object *ob)
  {
    Material *ma = QKE_material_add("Material");
    QKE_object_material_assign(ob, ma, 1);
    ob->actcol = 1;
    return ma;
  }
  MTex *texture_in(MTex **slot, const char *name)
  {
    *slot = add_mtex();
    (*slot)->tex = QKE_texture_add(name);
    return *slot;
  }
  /* A node tree for ma by hand whose one node is the active texture node. */
  void texture_node_tree(Material *ma, Tex *tex)
  {
    node.id = &tex->id;
    node.flag = NODE_ACTIVE_ID;
    QVI_list_push_back(&ntree.nodes, &node);
    ma->use_nodes = 1;
    ma->nodetree = &ntree;
  }
  int member(const char *name, ContextDataResult *result)
  {
    *result = {};
    const int answer = buttons_context_member(C, name, result);
    QVI_list_free_links(&result->list);
    return answer;
  }

  bNodeTree ntree = {};
  bNode node = {};
};

TEST_F(ButtonsContext, TabsOfAScene)
{
  /* Without world the world tab still shows, its chain ending at the scene. */
  ASSERT_EQ(scene->world, nullptr);
  show(BCONTEXT_WORLD);
  EXPECT_EQ(sbuts.mainb, BCONTEXT_WORLD);
  EXPECT_EQ(chain(), (Chain{"Scene"}));
  EXPECT_EQ(sbuts.pathflag, (1 << BCONTEXT_RENDER) | (1 << BCONTEXT_SCENE) | (1 << BCONTEXT_WORLD));

  scene->world = QKE_world_create("World");
  show(BCONTEXT_WORLD);
  EXPECT_EQ(chain(), (Chain{"Scene", "World"}));
  /* The world tab is a shading tab. */
  EXPECT_TRUE(sbuts.flag & SB_SHADING_CONTEXT);
  show(BCONTEXT_SCENE);
  EXPECT_FALSE(sbuts.flag & SB_SHADING_CONTEXT);
}

TEST_F(ButtonsContext, AnEmptyObjectHasAnEmptyDataTab)
{
  active(OB_EMPTY);
  show(BCONTEXT_DATA);
  EXPECT_EQ(sbuts.mainb, BCONTEXT_DATA);
  EXPECT_EQ(chain(), (Chain{"Scene", "Object", "-"}));
  EXPECT_EQ(sbuts.dataicon, ICON_EMPTY_DATA);
  for (int tab : {BCONTEXT_MATERIAL, BCONTEXT_PARTICLE, BCONTEXT_MODIFIER}) {
    EXPECT_FALSE(available(tab)) << tab;
  }
  EXPECT_TRUE(available(BCONTEXT_OBJECT));
  /* An unavailable user tab falls back to the object tab. */
  show(BCONTEXT_MATERIAL);
  EXPECT_EQ(sbuts.mainb, BCONTEXT_OBJECT);
  EXPECT_EQ(sbuts.mainbuser, BCONTEXT_MATERIAL);
}

TEST_F(ButtonsContext, TextureChains)
{
  struct Case {
    const char *name;
    int type;
    bool brush;
    Chain texture; /* empty: no texture tab */
    int flag = 0;
  };
  const Case cases[] = {
      /* Neither material nor lamp: the chain is cut back to the scene for the brush. */
      {"camera with a brush", OB_CAMERA, true, {"Scene", "Brush", "Texture"}},
      {"camera without brush", OB_CAMERA, false, {}},
      {"lamp", OB_LAMP, false, {"Scene", "Object", "Lamp", "Texture"}},
      /* The brush-texture bit without a brush falls through to the other rules. */
      {"lamp, brush textures without a brush",
       OB_LAMP,
       false,
       {"Scene", "Object", "Lamp", "Texture"},
       SB_BRUSH_TEX},
      /* An empty material slot ends the chain, so the lamp step finds no object. */
      {"mesh with an empty slot", OB_MESH, false, {}},
      {"mesh with an empty slot and a brush", OB_MESH, true, {"Scene", "Brush", "Texture"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QKE_paint_release_slots(&scene->toolsettings->imapaint.paint);
    if (c.brush) {
      paint_brush();
    }
    active(c.type);
    sbuts.flag = char(c.flag);
    show(BCONTEXT_TEXTURE);
    EXPECT_EQ(available(BCONTEXT_TEXTURE), !c.texture.empty());
    if (!c.texture.empty()) {
      EXPECT_EQ(sbuts.mainb, BCONTEXT_TEXTURE);
      EXPECT_EQ(chain(), c.texture);
    }
  }
}

TEST_F(ButtonsContext, TextureFlagsChooseBrushWorldOrMaterial)
{
  Object *ob = active(OB_MESH);
  Material *ma = material_on(ob);
  Tex *mtex = texture_in(&ma->mtex[0], "MaTex")->tex;
  scene->world = QKE_world_create("World");
  Tex *wtex = texture_in(&scene->world->mtex[0], "WoTex")->tex;
  Brush *brush = paint_brush();
  brush->mtex.tex = QKE_texture_add("BrTex");

  struct Case {
    int flag;
    Chain chain;
    Tex *tex;
  };
  const Case cases[] = {
      {0, {"Scene", "Object", "Material", "Texture"}, mtex},
      {SB_WORLD_TEX, {"Scene", "World", "Texture"}, wtex},
      {SB_BRUSH_TEX, {"Scene", "Brush", "Texture"}, brush->mtex.tex},
      {SB_BRUSH_TEX | SB_WORLD_TEX, {"Scene", "Brush", "Texture"}, brush->mtex.tex},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flag);
    sbuts.flag = char(c.flag);
    show(BCONTEXT_TEXTURE);
    EXPECT_EQ(chain(), c.chain);
    EXPECT_EQ(path()->ptr[path()->len - 1].data, c.tex);
    EXPECT_EQ(path()->flag, c.flag);
  }
}

TEST_F(ButtonsContext, PinnedMaterialAndFallbacks)
{
  Object *ob = active(OB_MESH);
  Material *ma = material_on(ob);
  sbuts.pinid = &ma->id;
  show(BCONTEXT_OBJECT);
  /* Neither object nor scene tabs: the lowest available tab is the material's. */
  EXPECT_FALSE(available(BCONTEXT_OBJECT));
  EXPECT_FALSE(available(BCONTEXT_SCENE));
  EXPECT_EQ(sbuts.mainb, BCONTEXT_MATERIAL);
  EXPECT_EQ(chain(), (Chain{"Material"}));
  EXPECT_TRUE(available(BCONTEXT_TEXTURE));
  sbuts.pinid = nullptr;

  /* With the shading bit, a camera without material shows its data. */
  active(OB_CAMERA);
  sbuts.flag = SB_SHADING_CONTEXT;
  show(BCONTEXT_MATERIAL);
  EXPECT_EQ(sbuts.mainb, BCONTEXT_DATA);
  EXPECT_EQ(chain(), (Chain{"Scene", "Object", "Camera"}));
  EXPECT_TRUE(sbuts.flag & SB_SHADING_CONTEXT);
  /* ... and an empty object falls to the world tab. */
  active(OB_EMPTY);
  show(BCONTEXT_MATERIAL);
  EXPECT_EQ(sbuts.mainb, BCONTEXT_WORLD);
}

TEST_F(ButtonsContext, BoneTabs)
{
  Object *ob = active(OB_ARMATURE);
  if (!ob->data) {
    ob->data = QKE_armature_create("Armature");
  }
  auto *arm = static_cast<bArmature *>(ob->data);
  ASSERT_NE(arm, nullptr);
  /* Without an active bone the bone tab shows the armature. */
  show(BCONTEXT_BONE);
  EXPECT_EQ(sbuts.mainb, BCONTEXT_BONE);
  EXPECT_EQ(chain(), (Chain{"Scene", "Object", "Armature"}));
  EXPECT_FALSE(available(BCONTEXT_BONE_CONSTRAINT));

  /* In edit mode too; the bone-constraint tab needs pose data. */
  ListBase edit_bones = {};
  arm->edbo = &edit_bones;
  show(BCONTEXT_BONE);
  EXPECT_EQ(chain(), (Chain{"Scene", "Object", "Armature"}));
  EXPECT_FALSE(available(BCONTEXT_BONE_CONSTRAINT));
  arm->edbo = nullptr;

  /* An active bone and its pose channel. */
  Bone bone = {};
  QVI_str_copy_bounded(bone.name, "Arm", sizeof(bone.name));
  arm->act_bone = &bone;
  show(BCONTEXT_BONE);
  EXPECT_EQ(chain(), (Chain{"Scene", "Object", "Armature", "Bone"}));
  EXPECT_FALSE(available(BCONTEXT_BONE_CONSTRAINT));
  ob->pose = MEM_calloc_struct<bPose>("pose");
  bPoseChannel *pchan = QKE_pose_channel_verify(ob->pose, "Arm");
  show(BCONTEXT_BONE_CONSTRAINT);
  EXPECT_EQ(chain(), (Chain{"Scene", "Object", "PoseBone"}));
  EXPECT_EQ(path()->ptr[2].data, pchan);
  EXPECT_EQ(path()->ptr[2].owner_id, &ob->id);
  ContextDataResult result = {};
  EXPECT_EQ(buttons_context_member(C, "pose_bone", &result), 1);
  EXPECT_EQ(result.ptr.data, pchan);
  QKE_pose_destroy(ob->pose);
  ob->pose = nullptr;
  arm->act_bone = nullptr;
}

TEST_F(ButtonsContext, EditableParticleSystemInParticleEditMode)
{
  Object *ob = active(OB_MESH);
  ParticleSettings part = {};
  part.type = PART_HAIR;
  PTCacheEdit edit = {};
  ParticleSystem psys = {};
  psys.part = &part;
  psys.flag = PSYS_CURRENT;
  psys.edit = &edit;
  QVI_list_push_back(&ob->particlesystem, &psys);
  show(BCONTEXT_PARTICLE);
  EXPECT_EQ(chain(), (Chain{"Scene", "Object", "ParticleSystem"}));

  ContextDataResult result = {};
  EXPECT_EQ(buttons_context_member(C, "particle_system", &result), 1);
  EXPECT_EQ(result.ptr.data, &psys);
  result = {};
  EXPECT_EQ(buttons_context_member(C, "particle_system_editable", &result), 1);
  EXPECT_EQ(result.ptr.data, nullptr) << "not in particle edit mode";
  ob->mode |= OB_MODE_PARTICLE_EDIT;
  result = {};
  EXPECT_EQ(buttons_context_member(C, "particle_system_editable", &result), 1);
  EXPECT_EQ(result.ptr.data, &psys);
  /* Without edit data the system is not editable. */
  psys.edit = nullptr;
  result = {};
  EXPECT_EQ(buttons_context_member(C, "particle_system_editable", &result), 1);
  EXPECT_EQ(result.ptr.data, nullptr);
  ob->mode = 0;
  QVI_list_unlink(&ob->particlesystem, &psys);
}

TEST_F(ButtonsContext, AFullPathRefusesANinthPointer)
{
  ButsContextPath full = {};
  PointerRNA scene_ptr;
  RNA_pointer_make_for_id(&scene->id, &scene_ptr);
  for (int i = 0; i < BUTS_PATH_MAX; i++) {
    full.ptr[full.len++] = scene_ptr;
  }
  active(OB_MESH);
  scene->world = QKE_world_create("World");
  EXPECT_EQ(buttons_path_object(&full), 0);
  EXPECT_EQ(buttons_path_material(&full), 0);
  EXPECT_EQ(buttons_path_texture(&full), 0);
  /* The world step still succeeds, at the scene, without appending. */
  EXPECT_EQ(buttons_path_world(&full), 1);
  EXPECT_EQ(full.len, BUTS_PATH_MAX);
}

TEST_F(ButtonsContext, MembersBeforeTheFirstUpdateAndListing)
{
  ContextDataResult result;
  EXPECT_EQ(member("object", &result), 0);
  show(BCONTEXT_SCENE);
  ASSERT_EQ(member("", &result), 1);
  ASSERT_NE(result.dir, nullptr);
  std::vector<std::string> names;
  for (const char *const *name = result.dir; *name; name++) {
    names.push_back(*name);
  }
  EXPECT_EQ(names.size(), 24u);
  EXPECT_EQ(names.front(), "world");
  EXPECT_EQ(names.back(), "brush");
  EXPECT_EQ(member("not_a_member", &result), 0);
}

TEST_F(ButtonsContext, MembersFromTheChain)
{
  ContextDataResult result;
  /* A scene-only chain. */
  show(BCONTEXT_SCENE);
  EXPECT_EQ(member("cloth", &result), -1);
  EXPECT_EQ(member("object", &result), 1);
  EXPECT_EQ(result.ptr.data, nullptr);
  EXPECT_EQ(member("texture_slot", &result), 1);
  EXPECT_EQ(result.ptr.data, nullptr);

  Object *ob = active(OB_MESH);
  Material *ma = material_on(ob);
  MTex *slot = texture_in(&ma->mtex[0], "Tex");
  show(BCONTEXT_TEXTURE);
  EXPECT_EQ(member("object", &result), 1);
  EXPECT_EQ(result.ptr.data, ob);
  /* Only the data tab's chain holds the mesh. */
  EXPECT_EQ(member("mesh", &result), 1);
  EXPECT_EQ(result.ptr.data, nullptr);
  EXPECT_EQ(member("texture", &result), 1);
  EXPECT_EQ(result.ptr.data, slot->tex);
  EXPECT_EQ(member("material_slot", &result), 1);
  EXPECT_EQ(result.ptr.data, ob->mat);
  EXPECT_STREQ(RNA_struct_identifier_get(result.ptr.type), "MaterialSlot");
  EXPECT_EQ(member("texture_slot", &result), 1);
  EXPECT_EQ(result.ptr.data, slot);
  EXPECT_EQ(result.ptr.owner_id, &ma->id);
  EXPECT_STREQ(RNA_struct_identifier_get(result.ptr.type), "MaterialTextureSlot");
  /* An object without such a modifier: answered, empty. */
  EXPECT_EQ(member("cloth", &result), 1);
  EXPECT_EQ(result.ptr.data, nullptr);
  ModifierData collision = {};
  collision.type = 23;
  QVI_list_push_back(&ob->modifiers, &collision);
  EXPECT_EQ(member("collision", &result), 1);
  EXPECT_EQ(result.ptr.data, &collision);
  EXPECT_STREQ(RNA_struct_identifier_get(result.ptr.type), "CollisionModifier");
  QVI_list_unlink(&ob->modifiers, &collision);
  /* Not in particle edit mode: an empty particle system. */
  EXPECT_EQ(member("particle_system_editable", &result), 1);
  EXPECT_EQ(result.ptr.data, nullptr);
  EXPECT_STREQ(RNA_struct_identifier_get(result.ptr.type), "ParticleSystem");

  /* A node material whose tree has an active texture node leaves the slot to others. */
  QKE_node_hooks_install();
  texture_node_tree(ma, slot->tex);
  show(BCONTEXT_MATERIAL);
  EXPECT_EQ(member("texture_slot", &result), 0);
  EXPECT_EQ(member("texture_node", &result), 1);
  EXPECT_NE(result.ptr.data, nullptr);
  ma->use_nodes = 0;
  ma->nodetree = nullptr;
}

} // namespace
