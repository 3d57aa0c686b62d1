#include "DV_ListSlot.h"
#include "RAS_Deformer.h"
#include "RAS_IRenderTools.h"
#include "RAS_MaterialBucket.h"
#include "RAS_MeshSlot.h"
#include "RAS_PrimitiveArray.h"
#include "mesh_fixture.h"
#include "stub_rasterizer.h"

#include <gtest/gtest.h>

// The source index sets x and is kept as the original index; everything else is equal.
static RAS_MeshVertex corner(int source)
{
  return RAS_MeshVertex(MT_Point3(source, 0, 0), MT_Vector2{0, 0}, MT_Vector2{0, 0},
                        MT_Vector4(0, 0, 0, 0), 0xFFFFFFFFu, MT_Vector3(0, 0, 1), false, source);
}

/* Triangles with three fresh vertices each, as a mesh without shared corners builds them. */
static void add_triangles(RAS_MeshSlot *slot, int count)
{
  for (int t = 0; t < count; t++) {
    // Asked before every triangle, because this is where a full array is left for a new one; a
    // triangle is never split over two arrays.
    slot->SelectArrayFor(3);
    for (int i = 0; i < 3; i++) {
      slot->AddIndex(slot->AddVertex(corner(3 * t + i)));
    }
  }
}

TEST(MeshSlot, TriangleArrayStopsBelowTheIndexLimit)
{
  RAS_IPolyMaterial material;
  RAS_MaterialBucket bucket(&material);
  RAS_MeshSlot *slot = bucket.NewMeshSlot(3);
  // 21844 triangles make 65532 indices. One more would bring the array to 65535, and the slot
  // opens a second array instead.
  add_triangles(slot, 21844);
  ASSERT_EQ(slot->m_displayArrays.size(), 1u);
  EXPECT_EQ(slot->m_displayArrays[0]->m_index.size(), 65532u);
  add_triangles(slot, 1);
  ASSERT_EQ(slot->m_displayArrays.size(), 2u);
  EXPECT_EQ(slot->m_displayArrays[1]->m_index.size(), 3u);
  EXPECT_EQ(slot->m_endarray, 1);
  // The end marks describe the last array alone: three indices and three vertices in array 1.
  EXPECT_EQ(slot->m_endindex, 3);
  EXPECT_EQ(slot->m_endvertex, 3);

  int indices = 0;
  RAS_MeshSlot::iterator it;
  for (slot->Begin(it); !slot->IsEnd(it); slot->Next(it)) {
    indices += it.totindex;
  }
  // The iterator has to cross from the first array to the second: 65532 + 3.
  EXPECT_EQ(indices, 65535);
}

TEST(MeshSlot, KindsKeepTheirOwnArrays)
{
  MeshFixture f;
  RAS_Polygon *tri = f.Polygon({MT_Point3(0, 0, 0), MT_Point3(1, 0, 0), MT_Point3(0, 1, 0)});
  RAS_Polygon *quad = f.Polygon(
      {MT_Point3(0, 0, 1), MT_Point3(1, 0, 1), MT_Point3(1, 1, 1), MT_Point3(0, 1, 1)}, 3);
  RAS_Polygon *line = f.Polygon({MT_Point3(0, 0, 2), MT_Point3(1, 0, 2)}, 7);
  RAS_Polygon *tri2 = f.Polygon({MT_Point3(0, 0, 3), MT_Point3(1, 0, 3), MT_Point3(0, 1, 3)}, 9);
  RAS_MeshSlot *base = f.mesh.GetMaterialEntry(0)->m_baseslot;
  ASSERT_EQ(base->m_displayArrays.size(), 3u);
  EXPECT_EQ(quad->GetArray()->m_type, RAS_PrimitiveArray::QUAD);
  EXPECT_EQ(line->GetArray()->m_type, RAS_PrimitiveArray::LINE);
  // The second triangle comes after a quad and a line, yet returns to the first triangle's array,
  // which then holds six indices.
  EXPECT_EQ(tri2->GetArray(), tri->GetArray());
  EXPECT_EQ(tri->GetArray()->m_index.size(), 6u);
}

TEST(MeshSlot, CopiesShareArraysByCount)
{
  RAS_IPolyMaterial material;
  RAS_MaterialBucket bucket(&material);
  RAS_MeshSlot *base = bucket.NewMeshSlot(3);
  add_triangles(base, 1);
  // Asking for four corners opens an array of another kind, so the copy has two arrays to count. A
  // single vertex is enough for that.
  base->SelectArrayFor(4);
  base->AddIndex(base->AddVertex(corner(0)));
  RAS_PrimitiveArray *first = base->m_displayArrays[0];
  RAS_PrimitiveArray *second = base->m_displayArrays[1];
  RAS_MeshSlot *copy = bucket.CopyMeshSlot(base);
  EXPECT_EQ(first->m_users, 2);
  EXPECT_EQ(second->m_users, 2);
  EXPECT_FALSE(copy->IsQueued());
  EXPECT_EQ(copy->m_clientObj, nullptr);
  // Deleting the copy gives back its share of each array; the base slot still uses them, so they
  // must survive.
  bucket.DeleteMeshSlot(copy);
  EXPECT_EQ(first->m_users, 1);
  EXPECT_EQ(second->m_users, 1);
  EXPECT_EQ(bucket.GetMeshSlots().size(), 1u);
  /* A slot the bucket does not hold is left alone. */
  RAS_MeshSlot stranger;
  bucket.DeleteMeshSlot(&stranger);
  EXPECT_EQ(bucket.GetMeshSlots().size(), 1u);
}

// A deformer whose answers are picked by the test: whether it shares the mesh's vertices, whether
// it draws from vertex arrays at all, and whether it changes from frame to frame.
struct TestDeformer : RAS_Deformer {
  TestDeformer(bool share, bool vertex_array, bool dynamic) : m_share(share), m_va(vertex_array)
  {
    m_bDynamic = dynamic;
  }
  bool Apply(RAS_IPolyMaterial *) override
  {
    applied++;
    return true;
  }
  bool ShareVertexArray() override { return m_share; }
  bool UseVertexArray() override { return m_va; }
  bool m_share, m_va;
  int applied = 0;
};

TEST(MeshSlot, DeformersWithOwnVerticesCopyOnlySharedArrays)
{
  MeshFixture f;
  f.Polygon({MT_Point3(0, 0, 0), MT_Point3(1, 0, 0), MT_Point3(0, 1, 0)});
  f.Polygon({MT_Point3(0, 0, 1), MT_Point3(1, 0, 1), MT_Point3(1, 1, 1), MT_Point3(0, 1, 1)}, 3);
  RAS_MeshSlot *base = f.mesh.GetMaterialEntry(0)->m_baseslot;
  RAS_PrimitiveArray *tris = base->m_displayArrays[0];
  RAS_PrimitiveArray *quads = base->m_displayArrays[1];

  RAS_MeshSlot *user = f.bucket.CopyMeshSlot(base);
  user->m_mesh = &f.mesh;
  /* Make the quad array private to the base slot first, as an earlier deformer would. */
  quads->m_users--;
  // From here the triangle array has two users and the quad array one each in base and user slot,
  // so a single attach meets both cases.
  user->m_displayArrays[1] = new RAS_PrimitiveArray(*quads);
  user->m_displayArrays[1]->m_users = 1;
  RAS_PrimitiveArray *own_quads = user->m_displayArrays[1];

  // Not sharing means the slot needs vertices of its own. The triangle array is copied and its
  // count drops to 1; the quad array already has one user and is kept as it is.
  TestDeformer skin(false, true, true);
  user->AttachDeformer(&skin);
  EXPECT_NE(user->m_displayArrays[0], tris);
  EXPECT_EQ(user->m_displayArrays[0]->m_users, 1);
  EXPECT_EQ(tris->m_users, 1);
  EXPECT_EQ(user->m_displayArrays[1], own_quads);
  EXPECT_EQ(user->m_pDeformer, &skin);

  /* Back to the base arrays, then to a derived mesh: no arrays at all. */
  TestDeformer shape(true, true, false);
  // A sharing deformer takes the slot back to the mesh's own arrays, and the triangle array counts
  // two users again.
  user->AttachDeformer(&shape);
  EXPECT_EQ(user->m_displayArrays[0], tris);
  EXPECT_EQ(tris->m_users, 2);
  TestDeformer modifiers(false, false, false);
  user->AttachDeformer(&modifiers);
  EXPECT_TRUE(user->m_displayArrays.empty());
  EXPECT_EQ(tris->m_users, 1);
  user->AttachDeformer(nullptr);
  EXPECT_EQ(user->m_pDeformer, nullptr);
}

// Counts transforms and lighting calls. Pushes and pops move depth up and down, so 0 after a draw
// shows that they were balanced.
struct CountingRenderTools : RAS_IRenderTools {
  void BeginFrame(RAS_IRasterizer *) override {}
  void EndFrame(RAS_IRasterizer *) override {}
  void applyTransform(RAS_IRasterizer *, double *, int) override { transforms++; }
  void RenderText2D(int, const char *, int, int, int, int) override {}
  void RenderText(int, RAS_IPolyMaterial *, float *, float *, float *, float *, int) override {}
  void ProcessLighting(RAS_IRasterizer *, bool uselights, const MT_Xform &) override
  {
    lit = uselights;
    lightings++;
  }
  void PushMatrix() override { depth++; }
  void PopMatrix() override { depth--; }
  void MotionBlur(RAS_IRasterizer *) override {}
  int transforms = 0, lightings = 0, depth = 0;
  bool lit = false;
};

struct DrawingRasterizer : StubRasterizer {
  // True for the first call and false for the next, so the ApplyMaterial loop runs one pass and
  // ends.
  bool SetMaterial(const RAS_IPolyMaterial &) override { return passes-- > 0; }
  void DrawPrimitives(RAS_MeshSlot &) override { plain++; }
  void DrawPrimitivesMulti(RAS_MeshSlot &) override { multi++; }
  // The rasterizer agrees to display lists, so a refusal in the test has to come from the material
  // or the slot.
  bool KeepsDisplayLists() const override { return true; }
  int passes = 1, plain = 0, multi = 0;
};

struct RecordingList : DV_ListSlot {
  void SetModified(bool modified) override { told = modified ? 1 : 0; }
  // Starts at -1 to tell "never told" apart from a false, which is stored as 0.
  int told = -1;
};

struct SortMaterial : RAS_IPolyMaterial {
  explicit SortMaterial(bool zsort) { Initialize("t", "m", 0, 0, 0, 0, 0, 0, false, zsort); }
  // Added to the flags, not assigned, so what Initialize set for sorting is kept.
  void TakeGLSL() { m_flag |= SHADER_GLSL; }
};

static const double identity_gl[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST(MaterialBucket, DisplayListsAllowedUnlessSortedColouredOrDynamic)
{
  struct Row {
    const char *name;
    bool zsort;
    bool object_colour;
    bool dynamic;
    bool glsl;
    bool allowed;
  };
  // One reason at a time is switched on against the plain row. Object colour rules out a display
  // list for ordinary materials but not for GLSL ones, which the fourth row separates from the
  // third.
  const Row rows[] = {
      {"plain", false, false, false, false, true},
      {"z-sorted", true, false, false, false, false},
      {"object colour", false, true, false, false, false},
      {"object colour of a GLSL material", false, true, false, true, true},
      {"dynamic deformer", false, false, true, false, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    SortMaterial material(row.zsort);
    if (row.glsl) {
      material.TakeGLSL();
    }
    RAS_MaterialBucket bucket(&material);
    RAS_MeshObject mesh(nullptr);
    RAS_Polygon *poly = mesh.AddPolygon(&bucket, 3);
    poly->SetVisible(true);
    for (int i = 0; i < 3; i++) {
      mesh.AddVertex(poly, i, MT_Point3(i, i, i), MT_Vector2{0, 0}, MT_Vector2{0, 0},
                     MT_Vector4(0, 0, 0, 0), 0xFFFFFFFFu, MT_Vector3(0, 0, 1), false, i);
    }
    RAS_MeshSlot *slot = bucket.CopyMeshSlot(mesh.GetMaterialEntry(0)->m_baseslot);
    double matrix[16];
    std::copy(identity_gl, identity_gl + 16, matrix);
    // The slot stores the pointer, not the sixteen numbers, so the matrix has to live until
    // drawing is done.
    slot->m_OpenGLMatrix = matrix;
    slot->m_bObjectColour = row.object_colour;
    TestDeformer deformer(true, true, row.dynamic);
    if (row.dynamic) {
      slot->AttachDeformer(&deformer);
    }
    RecordingList *list = new RecordingList();
    slot->m_DisplayList = list;

    DrawingRasterizer rasty;
    CountingRenderTools tools;
    MT_Xform camera;
    camera.set_identity();
    int draws = 0;
    while (bucket.ApplyMaterial(camera, &rasty, &tools)) {
      bucket.DrawMeshSlot(camera, &rasty, &tools, *slot);
      draws++;
    }
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(slot->m_bDisplayList, row.allowed);
    EXPECT_EQ(tools.depth, 0);
    EXPECT_EQ(tools.transforms, 1);
    EXPECT_EQ(rasty.plain + rasty.multi, 1);
    // GLSL materials are drawn through DrawPrimitivesMulti, the others through DrawPrimitives; the
    // line before makes sure it is one call in total.
    EXPECT_EQ(rasty.multi, row.glsl ? 1 : 0);
    EXPECT_EQ(list->told, 1); /* a fresh mesh counts as modified */
    // Drawing passes the modified state on to the list and then clears it on the mesh, so that the
    // next frame can reuse the list.
    EXPECT_FALSE(mesh.MeshModified());
    EXPECT_EQ(deformer.applied, row.dynamic ? 1 : 0);
  }
}

TEST(MaterialBucket, QueueTakesSlotsFromTheFront)
{
  RAS_IPolyMaterial material;
  RAS_MaterialBucket bucket(&material);
  RAS_MeshSlot *a = bucket.NewMeshSlot(3);
  RAS_MeshSlot *b = bucket.CopyMeshSlot(a);
  bucket.ActivateMeshSlot(*a);
  bucket.ActivateMeshSlot(*b);
  // Each call takes the front slot out of the queue, so the two come in the order they were
  // activated and the third call finds it empty.
  EXPECT_EQ(bucket.GetNextActiveMeshSlot(), a);
  EXPECT_EQ(bucket.GetNextActiveMeshSlot(), b);
  EXPECT_EQ(bucket.GetNextActiveMeshSlot(), nullptr);
  /* Still queued when the bucket goes: its destructor unlinks the slot first. */
  bucket.ActivateMeshSlot(*b);
}
