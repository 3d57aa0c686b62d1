/* Texture slots: their path inside the owner, the notifier by owner kind, shared influence bits,
 * the coordinates a volume material offers, output nodes that vanish and the material slot's
 * enabled switch. */
#include "rna_data_fixture.h"
#include "rna_prototypes_gen.h"

#include "RNA_notifier.h"

#include "QKE_context.h"
#include "QKE_lamp_camera.h"
#include "QKE_material.h"
#include "QKE_object.h"
#include "QKE_texture.h"
#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "lamp_types.h"
#include "material_types.h"
#include "node_types.h"
#include "object_types.h"
#include "texture_types.h"

#include <cstring>
#include <vector>

// Exercises texture slots of a material, a lamp and an owner that has no slots, comparing property
// results with the raw MTex and Material fields. Tests hang an MTex in the material's array first
// and then fetch its pointer with slot_pointer(), which goes through the texture_slots collection.
// The context made in SetUp is needed for enum items computed at run time and is freed before the
// base fixture is torn down. Several properties depend on the owner found through the pointer, so
// the owner ID matters as much as the data.
class RNATextureSlotTest : public RNADataTest
{
protected:
  Material *ma = nullptr;
  PointerRNA ma_ptr = {};
  bContext *C = nullptr;

  void SetUp() override
  {
    RNADataTest::SetUp();
    C = CTX_create();
    ma = QKE_material_add("Material");
    ASSERT_NE(ma, nullptr);
    ma_ptr = id_pointer(&ma->id);
    RNA_notifier_record_clear();
  }
  void TearDown() override
  {
    CTX_free(C);
    RNADataTest::TearDown();
  }
  // Uses EXPECT because googletest's ASSERT macros cannot return from a function that yields a
  // value; on a failed lookup the caller gets the zeroed pointer.
  PointerRNA slot_pointer(int index)
  {
    PointerRNA item = {};
    EXPECT_TRUE(RNA_property_collection_find_by_index(
        &ma_ptr, RNA_struct_lookup_property(&ma_ptr, "texture_slots"), index, &item));
    return item;
  }
  // The item list may be a static table or a block built for this call, as the free flag tells.
  // Identifiers are copied into strings before that block is released.
  std::vector<std::string> item_identifiers(PointerRNA *ptr, const char *property)
  {
    const EnumPropertyItem *items = nullptr;
    int total = 0, free = 0;
    RNA_property_enum_item_list(C, ptr, RNA_struct_lookup_property(ptr, property), &items, &total,
                                &free);
    std::vector<std::string> got;
    for (int i = 0; i < total; i++) {
      got.push_back(items[i].identifier);
    }
    if (free) {
      MEM_free_block(const_cast<EnumPropertyItem *>(items));
    }
    return got;
  }
  // The built path is a heap block owned by the caller, so it is copied before being freed.
  static std::string path(PointerRNA *ptr)
  {
    char *built = RNA_path_from_id_to_struct_build(ptr);
    std::string result = built ? built : "(none)";
    MEM_free_block(built);
    return result;
  }
};

TEST_F(RNATextureSlotTest, PathNamesTheSlotInItsOwner)
{
  ma->mtex[3] = add_mtex();
  PointerRNA slot = slot_pointer(3);
  EXPECT_EQ(slot.type, &RNA_MaterialTextureSlot);
  EXPECT_EQ(slot.owner_id, &ma->id);
  EXPECT_EQ(path(&slot), "texture_slots[3]");

  /* An owner without a slot collection. */
  Object *ob = QKE_object_create_bare(OB_EMPTY, "Empty");
  MTex *loose = add_mtex();
  // Made by hand because an object has no collection to look the slot up in. The path then falls
  // back to index 0, or to the texture's name once one is assigned.
  PointerRNA loose_ptr = {&ob->id, &RNA_MaterialTextureSlot, loose};
  EXPECT_EQ(path(&loose_ptr), "texture_slots[0]");
  loose->tex = QKE_texture_add("Clouds");
  EXPECT_EQ(path(&loose_ptr), "texture_slots[\"Clouds\"]");
  char name[32];
  RNA_string_get(&loose_ptr, "name", name);
  EXPECT_STREQ(name, "Clouds");
  MEM_free_block(loose);
}

TEST_F(RNATextureSlotTest, ChangesNotifyByOwnerKind)
{
  Lamp *la = QKE_lamp_create("Lamp");
  la->mtex[0] = add_mtex();
  PointerRNA lamp_slot = {&la->id, &RNA_LampTextureSlot, la->mtex[0]};
  ma->mtex[0] = add_mtex();
  PointerRNA material_slot = slot_pointer(0);
  const struct {
    PointerRNA *slot;
    const char *property;
    unsigned int notifier;
  } cases[] = {
      {&lamp_slot, "offset", 0x08280000u},
      {&lamp_slot, "color_factor", 0x08280000u},
      {&material_slot, "offset", 0x061E0000u},
      {&material_slot, "map_emit", 0x061E0000u},
      {&material_slot, "map_reflection", 0x07000000u},
  };
  for (const auto &c : cases) {
    // Cleared for each case, so that the single record read below belongs to this property.
    RNA_notifier_record_clear();
    RNA_property_update_with_main(QKE_globals.main, nullptr, c.slot,
                                  RNA_struct_lookup_property(c.slot, c.property));
    ASSERT_EQ(RNA_notifier_record_count(), 1) << c.property;
    EXPECT_EQ(RNA_notifier_record_at(0)->type, c.notifier) << c.property;
  }
}

TEST_F(RNATextureSlotTest, SurfaceAndVolumeNamesShareBits)
{
  ma->mtex[0] = add_mtex();
  PointerRNA slot = slot_pointer(0);
  RNA_boolean_set(&slot, "map_emit", true);
  EXPECT_TRUE(RNA_boolean_get(&slot, "map_emission"));
  EXPECT_NE(ma->mtex[0]->mapto & 0x40, 0);
  // The factor is shared like the flag: 0.75 written under the surface name is read back under the
  // volume name.
  RNA_float_set(&slot, "emit_factor", 0.75f);
  EXPECT_FLOAT_EQ(RNA_float_get(&slot, "emission_factor"), 0.75f);
}

TEST_F(RNATextureSlotTest, CoordinatesFollowTheMaterialType)
{
  ma->mtex[0] = add_mtex();
  PointerRNA slot = slot_pointer(0);
  // The list is computed from the material's type at each request, so the same slot pointer gives
  // three items for a volume and the full eleven for a wire material.
  ma->material_type = MA_TYPE_VOLUME;
  EXPECT_EQ(item_identifiers(&slot, "texture_coordinates"),
            (std::vector<std::string>{"GLOBAL", "OBJECT", "ORCO"}));
  ma->material_type = MA_TYPE_WIRE;
  EXPECT_EQ(item_identifiers(&slot, "texture_coordinates"),
            (std::vector<std::string>{"GLOBAL", "OBJECT", "ORCO", "UV", "STRAND", "STICKY",
                                      "WINDOW", "NORMAL", "REFLECTION", "STRESS", "TANGENT"}));
}

TEST_F(RNATextureSlotTest, OutputNodeFallsBackWhenItsNodeIsGone)
{
  Tex *tex = QKE_texture_add("Nodes");
  ma->mtex[0] = add_mtex();
  ma->mtex[0]->tex = tex;
  bNodeTree *tree = MEM_calloc_struct<bNodeTree>("node tree");
  bNode *node = MEM_calloc_struct<bNode>("node");
  node->type = 401;
  // This number, not the node's position, is what which_output is matched against; the name in the
  // storage becomes the item's identifier.
  node->custom1 = 2;
  TexNodeOutput *output = MEM_calloc_struct<TexNodeOutput>("TEX_output");
  strcpy(output->name, "Bump");
  node->storage = output;
  QVI_list_push_back(&tree->nodes, node);
  tex->nodetree = tree;

  PointerRNA slot = slot_pointer(0);
  EXPECT_EQ(item_identifiers(&slot, "output_node"),
            (std::vector<std::string>{"NOT_SPECIFIED", "Bump"}));
  ma->mtex[0]->which_output = 2;
  EXPECT_EQ(RNA_enum_get(&slot, "output_node"), 2);
  // Renumbering the node leaves which_output at 2 with nothing to match, the same as if the node
  // had been removed.
  node->custom1 = 5;
  EXPECT_EQ(RNA_enum_get(&slot, "output_node"), 0);
  // Reading the enum has a side effect: the stale 2 is also overwritten with 0 in the slot.
  EXPECT_EQ(ma->mtex[0]->which_output, 0);

  // Detached before the tree is freed, since the texture outlives this test body and would
  // otherwise keep a dangling pointer.
  tex->nodetree = nullptr;
  MEM_free_block(output);
  MEM_free_block(node);
  MEM_free_block(tree);
}

TEST_F(RNATextureSlotTest, EnabledFindsTheSlotInItsMaterial)
{
  MTex *mtex = add_mtex();
  ma->mtex[2] = mtex;
  PointerRNA slot = slot_pointer(2);
  EXPECT_TRUE(RNA_boolean_get(&slot, "enabled"));
  RNA_boolean_set(&slot, "enabled", false);
  // A set bit means disabled, and the slot's index picks it: index 2 gives 1 << 2 = 0x4.
  EXPECT_EQ(ma->septex, 0x4);

  /* Taken out of the array: reads false, writes change nothing. */
  ma->mtex[2] = nullptr;
  // The slot pointer still refers to the MTex, but a search of the material's array no longer
  // finds it, so there is no index to derive a bit from.
  ma->septex = 0;
  EXPECT_FALSE(RNA_boolean_get(&slot, "enabled"));
  RNA_boolean_set(&slot, "enabled", false);
  EXPECT_EQ(ma->septex, 0);
  // Out of the array, the MTex has no owner left but this test.
  MEM_free_block(mtex);
}
