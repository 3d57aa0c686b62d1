/* Lattice and metaball types through the data-access layer: grid requests and their rebuild,
 * the outside mode and vertex group in edit mode, grid positions of points, and metaball
 * settings spreading over a family. */
#include "rna_geometry_fixture.h"
#include "rna_prototypes_gen.h"

#include "QKE_lattice.h"
#include "QKE_mball.h"
#include "QKE_object.h"
#include "QKE_scene.h"

#include "lattice_types.h"
#include "metaball_types.h"
#include "object_types.h"

// Checks lattices and metaballs on the geometry fixture, with the generated struct types given
// explicitly when pointers are made. For a lattice, a point count is first a request and takes
// effect in the update, and the points listed come from the edit copy while there is one. For
// metaballs, a setting written to one object's data reaches its family through the update. Setup
// creates a fresh lattice with two points along each axis checked here.
class RNALatticeTest : public RNAGeometryTest {
 protected:
  Lattice *lt = nullptr;
  PointerRNA ptr = {};

  void SetUp() override
  {
    RNAGeometryTest::SetUp();
    lt = QKE_lattice_create("Lattice");
    ptr = id_pointer(&RNA_Lattice, &lt->id);
  }
};

TEST_F(RNALatticeTest, PointCountsAreRequestedAndAppliedByTheUpdate)
{
  PropertyRNA *prop = RNA_struct_lookup_property(&ptr, "points_u");
  const struct {
    int written, requested;
  } cases[] = {{100, 64}, {0, 1}, {-3, 1}, {5, 5}};
  for (const auto &c : cases) {
    RNA_property_int_write(&ptr, prop, c.written);
    EXPECT_EQ(lt->opntsu, c.requested) << c.written;
    // Reading gives the count in use, so it stays at 2 whatever was requested until the update
    // runs.
    EXPECT_EQ(RNA_property_int_read(&ptr, prop), 2) << c.written;
  }
  RNA_property_int_write(&ptr, prop, 100);
  RNA_property_update_with_main(QKE_globals.main, nullptr, &ptr, prop);
  EXPECT_EQ(RNA_property_int_read(&ptr, prop), 64);
  EXPECT_EQ(lt->pntsv, 2);
  // The update rebuilds the point array for the new grid: 64 * 2 * 2 = 256 points.
  EXPECT_EQ(RNA_property_collection_count(&ptr, RNA_struct_lookup_property(&ptr, "points")),
            64 * 2 * 2);
}

TEST_F(RNALatticeTest, PointsKnowTheirGridPosition)
{
  // U runs fastest, so point 5 in a grid four wide is u = 5 % 4 = 1, v = 5 / 4 = 1, w = 0. Its
  // position is the start plus index times step: -1 + 0.5 = -0.5, 0 + 2 = 2, and 3.
  QKE_lattice_resize(lt, 4, 2, 2, nullptr);
  lt->fu = -1.0f;
  lt->du = 0.5f;
  lt->fv = 0.0f;
  lt->dv = 2.0f;
  lt->fw = 3.0f;
  lt->dw = 1.0f;
  PointerRNA point;
  ASSERT_TRUE(RNA_property_collection_find_by_index(
      &ptr, RNA_struct_lookup_property(&ptr, "points"), 5, &point));
  float co[3];
  RNA_float_get_array(&point, "co", co);
  EXPECT_FLOAT_EQ(co[0], -0.5f);
  EXPECT_FLOAT_EQ(co[1], 2.0f);
  EXPECT_FLOAT_EQ(co[2], 3.0f);

  /* Weights through a lattice point have no path: that is for mesh vertices only. */
  lt->dvert = MEM_calloc_array<MDeformVert>(16, "lattice dvert");
  lt->dvert[5].dw = MEM_calloc_struct<MDeformWeight>("deformWeight");
  // The count must agree with the block allocated above, as it is the length the "groups"
  // collection reports.
  lt->dvert[5].totweight = 1;
  PropertyRNA *groups = RNA_struct_lookup_property(&point, "groups");
  EXPECT_EQ(RNA_property_collection_count(&point, groups), 1);
  PointerRNA weight;
  ASSERT_TRUE(RNA_property_collection_find_by_index(&point, groups, 0, &weight));
  EXPECT_EQ(RNA_path_from_id_to_struct_build(&weight), nullptr);
}

TEST_F(RNALatticeTest, EditCopyFollowsOutsideAndVertexGroup)
{
  /* An edit copy as edit mode makes one; the lattice frees it with itself. */
  Lattice *edit = MEM_calloc_struct<Lattice>("editlatt");
  *edit = *lt;
  // The struct copy also took over the list links of the original, which the copy is not part of.
  edit->id.next = edit->id.prev = nullptr;
  // Gives the copy its own points; with the shared pointer both lattices would free the same
  // block.
  edit->def = static_cast<BPoint *>(MEM_duplicate_block(lt->def));
  lt->editlatt = edit;
  RNA_boolean_set(&ptr, "outside", 1);
  EXPECT_EQ(lt->flag & LT_OUTSIDE, LT_OUTSIDE);
  EXPECT_EQ(edit->flag & LT_OUTSIDE, LT_OUTSIDE);
  RNA_string_set(&ptr, "vertex_group", "0123456789012345678901234567890123456789");
  // Forty characters are cut to 31, and the edit copy gets the same shortened name.
  EXPECT_STREQ(lt->vgroup, "0123456789012345678901234567890");
  EXPECT_STREQ(edit->vgroup, lt->vgroup);
  /* The listed points are the edit copy's. */
  PointerRNA point;
  RNA_property_collection_find_by_index(&ptr, RNA_struct_lookup_property(&ptr, "points"), 0,
                                        &point);
  EXPECT_EQ(point.data, edit->def);
}

class RNAMetaBallTest : public RNAGeometryTest {};

TEST_F(RNAMetaBallTest, SettingsSpreadOverTheFamily)
{
  Scene *scene = QKE_scene_add("Scene");
  Object *first = QKE_object_add_of_type(scene, OB_META);
  Object *second = QKE_object_add_of_type(scene, OB_META);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The two balls have separate data, so an equal threshold later cannot come from sharing one
  // block.
  ASSERT_NE(first->data, second->data);
  MetaBall *mb = static_cast<MetaBall *>(first->data);
  PointerRNA ptr = id_pointer(&RNA_MetaBall, &mb->id);
  PropertyRNA *threshold = RNA_struct_lookup_property(&ptr, "threshold");
  // Too large a value is clamped to 5 by the write itself, before any update.
  RNA_property_float_write(&ptr, threshold, 9.0f);
  EXPECT_FLOAT_EQ(mb->thresh, 5.0f);
  RNA_property_float_write(&ptr, threshold, 1.5f);
  // The new threshold is copied to the second ball by this update, which needs the scene's objects
  // to find the family.
  RNA_property_update_with_main(QKE_globals.main, scene, &ptr, threshold);
  EXPECT_FLOAT_EQ(static_cast<MetaBall *>(second->data)->thresh, 1.5f);

  PropertyRNA *loc = RNA_struct_lookup_property(&ptr, "texspace_loc");
  // While this bit is set the texture space location is read-only, and clearing it makes the
  // property editable again.
  mb->texflag = 1;
  EXPECT_FALSE(RNA_property_is_editable(&ptr, loc));
  mb->texflag = 0;
  EXPECT_TRUE(RNA_property_is_editable(&ptr, loc));
}
