/*
 * Builds small meshes corner by corner and checks how RAS_MeshObject stores, finds and orders
 * them. Polygons go in through AddPolygon and AddVertex, which place vertices in the display
 * arrays of the material's base slot and share them by source vertex. Later tests work on that
 * result: client slots that use the base slot's arrays, depth sorting that rewrites the index
 * order, and the modified flag. The last test leaves geometry aside and follows the vertex group
 * weights cached on shape keys.
 */
#include "RAS_Deformer.h"
#include "RAS_MeshObject.h"
#include "RAS_MeshSlot.h"
#include "RAS_PrimitiveArray.h"
#include "mesh_fixture.h"

#include "MEM_guardedalloc.h"
#include "key_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "deform_types.h"

#include <gtest/gtest.h>

#include <cstring>

// Position and UV depend on the source index alone, so two corners of one source can differ in
// nothing but colour and normal. The result is the offset of the vertex in its display array, new
// or reused.
static int add_corner(MeshFixture &f, RAS_Polygon *poly, int i, int source, uint32_t rgba,
                      const MT_Vector3 &normal)
{
  return f.mesh.AddVertex(poly, i, MT_Point3(source, 0, 0), MT_Vector2{0.5, 0.5}, MT_Vector2{0, 0},
                          MT_Vector4(0, 0, 0, 0), rgba, normal, false, source);
}

/* A quad whose corners all repeat source vertex 0: the colour or normal decides whether the
 * placed vertex is reused. */
TEST(MeshObject, RepeatedSourceVertexSharesOnlyWhenClose)
{
  struct Row {
    const char *name;
    uint32_t rgba;
    MT_Vector3 normal;
    int expected_offset;
  };
  // The second row's colour differs from the first corner's by one step in a single byte (0x40
  // against 0x41), which is already enough to split the vertex.
  const Row rows[] = {
      {"equal colour and normal reuse the offset", 0xFF8040FFu, MT_Vector3(0, 0, 1), 0},
      {"slightly different colour makes a vertex", 0xFF8041FFu, MT_Vector3(0, 0, 1), 1},
      {"different normal makes a vertex", 0xFF8040FFu, MT_Vector3(0, 1, 0), 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MeshFixture f;
    // Source vertex 0 is the only one used, so one entry is enough.
    f.mesh.SizeSharedVertexMap(1);
    RAS_Polygon *first = f.mesh.AddPolygon(&f.bucket, 4);
    first->SetVisible(true);
    add_corner(f, first, 0, 0, 0xFF8040FFu, MT_Vector3(0, 0, 1));
    for (int i = 1; i < 4; i++) {
      // In the rows expecting 1, corner 1 places the new vertex and corners 2 and 3 must find it
      // again. This needs the map to remember several placed vertices for one source, not just the
      // first.
      EXPECT_EQ(add_corner(f, first, i, 0, row.rgba, row.normal), row.expected_offset);
    }
    EXPECT_EQ(first->GetArray()->m_vertex.size(), size_t(1 + row.expected_offset));
    EXPECT_EQ(first->GetArray()->m_index.size(), 4u);
    EXPECT_EQ(first->GetVertexOffset(3), row.expected_offset);
  }
}

// AddPolygon's result is left without SetVisible(true) here, and that alone keeps its corners out
// of the index list. The vertices are still stored, so lookups by source vertex go on working for
// faces that are not drawn.
TEST(MeshObject, InvisiblePolygonsKeepVerticesButNoIndices)
{
  MeshFixture f;
  RAS_Polygon *poly = f.mesh.AddPolygon(&f.bucket, 3);
  for (int i = 0; i < 3; i++) {
    add_corner(f, poly, i, i, 0xFFFFFFFFu, MT_Vector3(0, 0, 1));
  }
  EXPECT_EQ(poly->GetArray()->m_vertex.size(), 3u);
  EXPECT_TRUE(poly->GetArray()->m_index.empty());
  // Source vertex 2 was placed at x = 2. Index 3 is one past the last source and answers null.
  EXPECT_FLOAT_EQ(f.mesh.GetSharedVertexPosition(2)[0], 2.0f);
  EXPECT_EQ(f.mesh.GetSharedVertexPosition(3), nullptr);
}

/* The converter sizes the map to the document's vertex count; a hand-made or damaged document
 * can name a vertex beyond it. */
TEST(MeshObject, SourceIndexBeyondTheMapGrowsIt)
{
  MeshFixture f;
  f.mesh.SizeSharedVertexMap(2);
  RAS_Polygon *poly = f.mesh.AddPolygon(&f.bucket, 3);
  poly->SetVisible(true);
  add_corner(f, poly, 0, 0, 0xFFFFFFFFu, MT_Vector3(0, 0, 1));
  add_corner(f, poly, 1, 1000, 0xFFFFFFFFu, MT_Vector3(0, 0, 1));
  add_corner(f, poly, 2, 1000, 0xFFFFFFFFu, MT_Vector3(0, 0, 1));
  // Index 1000 needs 1001 entries. The third corner repeats the second, so it is found in the
  // grown part of the map and gets offset 1 again.
  EXPECT_EQ(f.mesh.SharedVertexMapSize(), 1001);
  EXPECT_EQ(poly->GetVertexOffset(2), 1);
  /* A negative source index is placed but never shared. */
  RAS_Polygon *other = f.mesh.AddPolygon(&f.bucket, 3);
  for (int i = 0; i < 3; i++) {
    // The first polygon left two vertices in the array, so three equal corners without a source
    // land at offsets 2, 3 and 4.
    EXPECT_EQ(add_corner(f, other, i, -1, 0xFFFFFFFFu, MT_Vector3(0, 0, 1)), 2 + i);
  }
}

TEST(MeshObject, MaterialsInOrderOfFirstUse)
{
  MeshFixture f;
  RAS_IPolyMaterial second_material;
  second_material.Initialize("tex2", "mat2", 1, 0, 0, 0, 0, 0, false, false);
  RAS_MaterialBucket second(&second_material);
  // The fixture's own bucket comes second on purpose: the order of entries has to follow the
  // polygons, not the order in which the buckets were made.
  f.Polygon({MT_Point3(0, 0, 0), MT_Point3(1, 0, 0), MT_Point3(0, 1, 0)}, 0, &second);
  f.Polygon({MT_Point3(0, 0, 1), MT_Point3(1, 0, 1), MT_Point3(0, 1, 1)}, 3);
  f.Polygon({MT_Point3(0, 0, 2), MT_Point3(1, 0, 2), MT_Point3(0, 1, 2)}, 6, &second);
  ASSERT_EQ(f.mesh.NumMaterials(), 2);
  EXPECT_EQ(f.mesh.GetMaterialEntry(0)->m_bucket, &second);
  EXPECT_EQ(f.mesh.GetMaterialEntry(1)->m_bucket, &f.bucket);
  EXPECT_NE(f.mesh.GetMaterialEntry(0)->m_baseslot, f.mesh.GetMaterialEntry(1)->m_baseslot);
  EXPECT_EQ(f.mesh.GetMaterialEntry(&f.material), f.mesh.GetMaterialEntry(1));
  // Two polygons went to the second bucket and one to the first, yet each bucket holds a single
  // base slot for this mesh.
  EXPECT_EQ(f.bucket.GetMeshSlots().size(), 1u);
  EXPECT_EQ(second.GetMeshSlots().size(), 1u);
  EXPECT_STREQ(f.mesh.GetMaterialName(0).Text(), "mat2");
  EXPECT_STREQ(f.mesh.GetTextureName(0).Text(), "tex2");
  EXPECT_EQ(f.mesh.GetVertexArrayLength(&second_material), 6);
  // Entry 0 holds the first and third polygons, three vertices each. Vertex 4 is therefore the
  // middle corner of the third one, at z = 2, and vertex 6 is one past the end.
  EXPECT_FLOAT_EQ(f.mesh.GetVertex(0, 4)->getXYZ()[2], 2.0f);

  /* Lookups beyond the materials answer null and empty names. */
  EXPECT_EQ(f.mesh.GetMaterialEntry(2), nullptr);
  EXPECT_EQ(f.mesh.GetMaterialEntry(-1), nullptr);
  EXPECT_EQ(f.mesh.GetMaterialName(5).Length(), 0);
  EXPECT_EQ(f.mesh.GetTextureName(5).Length(), 0);
  EXPECT_EQ(f.mesh.GetVertex(7, 0), nullptr);
  EXPECT_EQ(f.mesh.GetVertex(0, 6), nullptr);
  RAS_IPolyMaterial foreign;
  EXPECT_EQ(f.mesh.GetMaterialEntry(&foreign), nullptr);
}

TEST(MeshObject, VertexColourOfOneMaterial)
{
  MeshFixture f;
  f.Polygon({MT_Point3(0, 0, 0), MT_Point3(1, 0, 0), MT_Point3(0, 1, 0)});
  // 0.999 * 255 is 254.7, so the expected 254 pins down that channels are cut off, not rounded.
  f.mesh.SetVertexColour(&f.material, MT_Vector4(1.0, 0.0, 0.999, 1.0));
  for (int i = 0; i < 3; i++) {
    const unsigned char *rgba = f.mesh.GetVertex(0, i)->getRGBA();
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[2], 254);
  }
}

// Answers false to both vertex array questions, which marks it as a deformer that draws by itself
// through a derived mesh.
struct DerivedDrawer : RAS_Deformer {
  bool Apply(RAS_IPolyMaterial *) override { return true; }
  bool ShareVertexArray() override { return false; }
  bool UseVertexArray() override { return false; }
};

// A material of a chosen index that counts as GLSL. The flag is assigned after Initialize, so it
// replaces whatever flags were set there.
struct GLSLMaterial : RAS_IPolyMaterial {
  GLSLMaterial(const char *name, int index)
  {
    Initialize("t", name, index, 0, 0, 0, 0, 0, false, false);
    m_flag = SHADER_GLSL;
  }
};

TEST(MeshObject, ClientSlotsComeAndGo)
{
  MeshFixture f;
  f.Polygon({MT_Point3(0, 0, 0), MT_Point3(1, 0, 0), MT_Point3(0, 1, 0)});
  SG_QList client_slots;
  int client = 0;
  // The client's address serves purely as a key for finding and removing its slots, so a plain int
  // will do.
  f.mesh.AddClientSlots(&client, &client_slots, nullptr);
  ASSERT_EQ(f.bucket.GetMeshSlots().size(), 2u);
  RAS_MeshSlot *user = f.mesh.GetMaterialEntry(0)->m_slots.Find(&client);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->m_clientObj, &client);
  EXPECT_TRUE(user->IsQueued());
  EXPECT_EQ(static_cast<RAS_MeshSlot *>(client_slots.QFirst()), user);
  // The user slot points at the base slot's array instead of copying it, so the array counts two
  // users.
  EXPECT_EQ(user->m_displayArrays[0]->m_users, 2);
  f.mesh.RemoveClientSlots(&client);
  EXPECT_EQ(f.bucket.GetMeshSlots().size(), 1u);
  EXPECT_TRUE(client_slots.QEmpty());
  // Removal has to undo all three links: the bucket's slot, the client's queue and the entry's
  // lookup by client.
  EXPECT_EQ(f.mesh.GetMaterialEntry(0)->m_slots.Find(&client), nullptr);
}

/* A derived mesh draws every face of one GLSL material index at once, so the later entry of the
 * same index gets no user slot. */
TEST(MeshObject, DerivedMeshDrawsOneSlotPerGLSLIndex)
{
  MeshFixture f;
  GLSLMaterial m1("a", 1), m2("b", 2), m3("c", 2);
  RAS_MaterialBucket b1(&m1), b2(&m2), b3(&m3);
  f.Polygon({MT_Point3(0, 0, 0), MT_Point3(1, 0, 0), MT_Point3(0, 1, 0)}, 0, &b1);
  f.Polygon({MT_Point3(0, 0, 1), MT_Point3(1, 0, 1), MT_Point3(0, 1, 1)}, 3, &b2);
  f.Polygon({MT_Point3(0, 0, 2), MT_Point3(1, 0, 2), MT_Point3(0, 1, 2)}, 6, &b3);
  SG_QList slots;
  int client = 0;
  DerivedDrawer drawer;
  f.mesh.AddClientSlots(&client, &slots, &drawer);
  // Two slots are the base and the user's. Materials b and c both have index 2; b comes first and
  // gets the user slot, so c's bucket keeps its base slot alone.
  EXPECT_EQ(b1.GetMeshSlots().size(), 2u);
  EXPECT_EQ(b2.GetMeshSlots().size(), 2u);
  EXPECT_EQ(b3.GetMeshSlots().size(), 1u);
  // The deformer uses no vertex arrays, so the slot it was given lets go of the ones copied from
  // the base.
  EXPECT_TRUE(f.mesh.GetMaterialEntry(1)->m_slots.Find(&client)->m_displayArrays.empty());
  f.mesh.RemoveClientSlots(&client);
  /* Without a derived-mesh deformer every entry gets its slot. */
  f.mesh.AddClientSlots(&client, &slots, nullptr);
  EXPECT_EQ(b3.GetMeshSlots().size(), 2u);
  f.mesh.RemoveClientSlots(&client);
}

TEST(MeshObject, CommitMarksTheMeshModifiedOnce)
{
  MeshFixture f;
  // Cleared first, so that a true flag afterwards can only come from the commit. The second commit
  // repeats the same value and has to leave the flag down.
  f.mesh.SetMeshModified(false);
  f.mesh.CommitModifications(3);
  EXPECT_TRUE(f.mesh.MeshModified());
  f.mesh.SetMeshModified(false);
  f.mesh.CommitModifications(3);
  EXPECT_FALSE(f.mesh.MeshModified());
}

// Flattens the slot's arrays into one list in drawing order, which lets the sort tests compare
// whole sequences.
static std::vector<int> slot_indices(RAS_MeshSlot *slot)
{
  std::vector<int> out;
  RAS_MeshSlot::iterator it;
  for (slot->Begin(it); !slot->IsEnd(it); slot->Next(it)) {
    for (int i = 0; i < it.totindex; i++) {
      out.push_back(it.index[i]);
    }
  }
  return out;
}

/* Looking down -z: the camera's depth axis is the third row of the transform. */
static MT_Xform depth_along_z()
{
  // With the identity the third row is (0, 0, 1), so a polygon's depth is simply its z.
  MT_Xform t;
  t.set_identity();
  return t;
}

TEST(MeshObject, DepthSortIsAscendingAndStable)
{
  MeshFixture f;
  f.Polygon({MT_Point3(0, 0, 5), MT_Point3(1, 0, 5), MT_Point3(0, 1, 5)}, 0);    /* far */
  f.Polygon({MT_Point3(0, 0, 1), MT_Point3(1, 0, 1), MT_Point3(0, 1, 1)}, 3);    /* tie A */
  f.Polygon({MT_Point3(5, 0, 1), MT_Point3(6, 0, 1), MT_Point3(5, 1, 1)}, 6);    /* tie B */
  f.Polygon({MT_Point3(0, 0, -2), MT_Point3(1, 0, -2), MT_Point3(0, 1, -2)}, 9); /* near */
  RAS_MeshSlot *base = f.mesh.GetMaterialEntry(0)->m_baseslot;
  f.mesh.SortPolygonsByDepth(base, depth_along_z());
  // No corners are shared, so polygon n owns indices 3n to 3n + 2. By z the order is -2, 1, 1, 5:
  // the fourth polygon, the two ties as added, then the first. Sorting the sorted list again must
  // change nothing.
  const std::vector<int> expected = {9, 10, 11, 3, 4, 5, 6, 7, 8, 0, 1, 2};
  EXPECT_EQ(slot_indices(base), expected);
  f.mesh.SortPolygonsByDepth(base, depth_along_z());
  EXPECT_EQ(slot_indices(base), expected);
}

/* Enough equal depths that an unstable sort would reorder them: each depth keeps the order the
 * polygons were added in, frame after frame. */
TEST(MeshObject, DepthSortKeepsTheOrderOfEqualDepths)
{
  MeshFixture f;
  std::vector<int> near_first, far_first;
  for (int t = 0; t < 60; t++) {
    // Twenty triangles at z = 5 are mixed among forty at z = 1, so the expected list starts with
    // triangles 1, 2 and 4, that is with indices 3, 6 and 12.
    const double z = (t % 3 == 0) ? 5.0 : 1.0;
    f.Polygon({MT_Point3(t, 0, z), MT_Point3(t + 1, 0, z), MT_Point3(t, 1, z)}, 3 * t);
    (z < 2.0 ? near_first : far_first).push_back(3 * t);
  }
  std::vector<int> expected;
  for (const std::vector<int> *group : {&near_first, &far_first}) {
    for (int first : *group) {
      expected.insert(expected.end(), {first, first + 1, first + 2});
    }
  }
  RAS_MeshSlot *base = f.mesh.GetMaterialEntry(0)->m_baseslot;
  for (int frame = 0; frame < 3; frame++) {
    f.mesh.SortPolygonsByDepth(base, depth_along_z());
    EXPECT_EQ(slot_indices(base), expected);
  }
}

TEST(MeshObject, DepthSortLeavesSinglePolygonsAndLines)
{
  MeshFixture f;
  f.Polygon({MT_Point3(0, 0, 5), MT_Point3(1, 0, 5), MT_Point3(0, 1, 5)}, 0);
  f.Polygon({MT_Point3(0, 0, 5), MT_Point3(1, 0, 5)}, 3);
  // The two lines lie at z = 5 and z = 1, so a sort that touched line arrays would swap them. The
  // triangle is alone in its array and has nothing to be sorted against.
  f.Polygon({MT_Point3(0, 0, 1), MT_Point3(1, 0, 1)}, 5);
  RAS_MeshSlot *base = f.mesh.GetMaterialEntry(0)->m_baseslot;
  const std::vector<int> before = slot_indices(base);
  f.mesh.SortPolygonsByDepth(base, depth_along_z());
  EXPECT_EQ(slot_indices(base), before);
}

/* A mesh with two shape keys, the second weighted by the object's second vertex group. */
TEST(MeshObject, WeightCacheFollowsTheKeysVertexGroup)
{
  KeyBlock basis = {}, smile = {};
  std::strcpy(smile.vgroup, "mouth");
  basis.next = &smile;
  smile.prev = &basis;
  Key key = {};
  key.block.first = &basis;
  key.block.last = &smile;
  // Each pair is a group number and a weight. Group 1 is "mouth", the second in the object's list,
  // so 0.3 belongs to "eyes" and must not turn up in the cache.
  MDeformWeight w0[] = {{0, 0.3f}, {1, 0.75f}};
  MDeformWeight w2[] = {{1, 0.5f}};
  MDeformVert dvert[3] = {{w0, 2, 0}, {nullptr, 0, 0}, {w2, 1, 0}};
  Mesh me = {};
  me.key = &key;
  me.dvert = dvert;
  me.totvert = 3;
  bDeformGroup eyes = {}, mouth = {};
  std::strcpy(eyes.name, "eyes");
  std::strcpy(mouth.name, "mouth");
  eyes.next = &mouth;
  Object ob = {};
  ob.defbase.first = &eyes;
  ob.defbase.last = &mouth;

  {
    // The inner scope ends the mesh's life before the last check, while the key blocks on the
    // stack are still there to be looked at.
    RAS_MeshObject mesh(&me);
    EXPECT_EQ(mesh.WeightCacheIndex(0), -1);
    EXPECT_EQ(mesh.WeightCacheIndex(1), -1);
    mesh.RefreshWeightCache(&ob);
    // The basis names no vertex group, so it gets no weights.
    EXPECT_EQ(basis.weights, nullptr);
    EXPECT_EQ(mesh.WeightCacheIndex(1), 1);
    ASSERT_NE(smile.weights, nullptr);
    EXPECT_FLOAT_EQ(smile.weights[0], 0.75f);
    // Vertex 1 belongs to no group and counts as weight 0; the cache has one entry per mesh
    // vertex.
    EXPECT_FLOAT_EQ(smile.weights[1], 0.0f);
    EXPECT_FLOAT_EQ(smile.weights[2], 0.5f);
    /* The group gone: the weights go too. */
    std::strcpy(mouth.name, "lips");
    // The key still asks for "mouth", which no group is called now. Renaming the group back makes
    // the next refresh build the weights afresh.
    mesh.RefreshWeightCache(&ob);
    EXPECT_EQ(smile.weights, nullptr);
    EXPECT_EQ(mesh.WeightCacheIndex(1), -1);
    std::strcpy(mouth.name, "mouth");
    mesh.RefreshWeightCache(&ob);
    EXPECT_NE(smile.weights, nullptr);
  }
  /* The mesh frees the cached weights when it goes. */
  EXPECT_EQ(smile.weights, nullptr);
}
