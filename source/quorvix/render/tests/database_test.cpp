/*
 * Checks the element store that a render object keeps: vertices, faces, strands and halos are
 * found or made by index in blocks of 256, and optional layers hang off the block that holds the
 * element. The tests create elements through the lookup functions, ask for layers with a last
 * argument that says whether to make them, and compare pointers, counts and values. Instances are
 * made one by one and then packed into an array, which also drops those without an object. Element
 * counts are kept by the caller, as the lookups only go by index.
 */
#include "RE_database.h"

#include "RE_render_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_customdata.h"
#include "QVI_listbase.h"
#include "customdata_types.h"
#include "meshdata_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

class DatabaseTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // The session starts zeroed, and obr is made without a source object, since these tests need
    // only its storage.
    re = MEM_calloc_struct<RenderSession>("test session");
    obr = rdb_new_object(re, nullptr, nullptr, 0, 0, 1);
  }
  void TearDown() override
  {
    // The database goes first, because its records are reached through the session.
    rdb_free(re);
    MEM_free_block(re);
  }
  // The old count is the new element's index, so index and count stay in step. Tests that call the
  // lookup with a bare index leave the count untouched.
  RenderVertex *add_vert() { return findOrAddVert(obr, obr->totvert++); }
  RenderFace *add_face() { return findOrAddVlak(obr, obr->totface++); }

  RenderSession *re = nullptr;
  ObjectRen *obr = nullptr;
};

TEST_F(DatabaseTest, NodeArrayGrowsWhenTheLastNodeIsReached)
{
  findOrAddVert(obr, 0);
  EXPECT_EQ(obr->vertnodeslen, 1024);
  // 261887 = 1022 * 256 + 255 is the last vertex of block 1022, and one more starts block 1023.
  // The array grows as soon as its last node would be used, which keeps a zeroed node at the end.
  findOrAddVert(obr, 261887); /* block 1022 */
  EXPECT_EQ(obr->vertnodeslen, 1024);
  findOrAddVert(obr, 261888); /* block 1023 = length - 1 */
  EXPECT_EQ(obr->vertnodeslen, 2048);
  /* Earlier blocks survive the growth. */
  EXPECT_EQ(findOrAddVert(obr, 261887)->index, 261887);
}

TEST_F(DatabaseTest, NewElementsReportTheirOwnIndex)
{
  // 255 and 256 lie on either side of a block border, and 1000 is in block 3. Halos are only
  // checked for existence.
  for (int index : {0, 255, 256, 1000}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(findOrAddVert(obr, index)->index, index);
    EXPECT_EQ(findOrAddVlak(obr, index)->index, index);
    EXPECT_EQ(findOrAddStrand(obr, index)->index, index);
    EXPECT_NE(findOrAddHalo(obr, index), nullptr);
  }
  /* Blocks never move: a second lookup gives the same element. */
  RenderVertex *v = findOrAddVert(obr, 300);
  // 70000 falls in block 273, so a new block is made while vertex 300 stays in block 1.
  findOrAddVert(obr, 70000);
  EXPECT_EQ(findOrAddVert(obr, 300), v);
}

TEST_F(DatabaseTest, NegativeIndicesAreRefusedWithAMessage)
{
  findOrAddVlak(obr, 0);
  findOrAddStrand(obr, 0);
  struct Row {
    const char *name;
    // The lambdas in the rows bring four different return types to one signature.
    void *(*lookup)(ObjectRen *, int);
  };
  const Row rows[] = {
      {"Vert", [](ObjectRen *o, int i) -> void * { return findOrAddVert(o, i); }},
      {"Vlak", [](ObjectRen *o, int i) -> void * { return findOrAddVlak(o, i); }},
      {"Strand", [](ObjectRen *o, int i) -> void * { return findOrAddStrand(o, i); }},
      {"Halo", [](ObjectRen *o, int i) -> void * { return findOrAddHalo(o, i); }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    testing::internal::CaptureStdout();
    EXPECT_EQ(row.lookup(obr, -1), nullptr);
    // The whole captured text is compared, so any additional output fails the test too.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("error in findOrAdd") + row.name + ": -1\n");
  }
}

TEST_F(DatabaseTest, LayerTablesExistOnlyInBlocksThatMadeThem)
{
  RenderVertex *first = findOrAddVert(obr, 0);
  RenderVertex *other = findOrAddVert(obr, 256);
  // Asking with 1 makes the table for all of block 0. Vertex 255 then finds a zeroed entry without
  // asking for one, while vertex 256 in block 1 finds none, and the sticky table is still missing.
  ASSERT_NE(rdb_vertex_tangent(obr, first, 1), nullptr);
  EXPECT_EQ(rdb_vertex_tangent(obr, other, 0), nullptr);
  EXPECT_EQ(rdb_vertex_sticky(obr, first, 0), nullptr);
  const float *tangent = rdb_vertex_tangent(obr, findOrAddVert(obr, 255), 0);
  ASSERT_NE(tangent, nullptr);
  EXPECT_EQ(tangent[0], 0.0f);
}

TEST_F(DatabaseTest, FaceUvLayersGrowOneNodeAtATime)
{
  RenderFace *face = add_face();
  // Asking for layer 2 makes layers 0 to 2 in this face's block, hence a count of 3, all of them
  // zeroed.
  MTFace *uv = rdb_face_uv(obr, face, 2, nullptr, 1);
  ASSERT_NE(uv, nullptr);
  EXPECT_EQ(obr->vlaknodes[0].totmtface, 3);
  for (int n = 0; n < 3; n++) {
    const MTFace *layer = rdb_face_uv(obr, face, n, nullptr, 0);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->uv[0][0], 0.0f);
    EXPECT_EQ(layer->tpage, nullptr);
  }
  EXPECT_EQ(rdb_face_uv(obr, face, 3, nullptr, 0), nullptr);

  uv->uv[1][0] = 0.5f;
  // Growing from 3 to 5 layers has to carry the old values over. The layer is looked up afresh
  // instead of read through uv, so the check does not rely on the table staying in place.
  rdb_face_uv(obr, face, 4, nullptr, 1);
  EXPECT_EQ(rdb_face_uv(obr, face, 2, nullptr, 0)->uv[1][0], 0.5f);
}

TEST_F(DatabaseTest, LayerNamesComeFromTheFaceData)
{
  CustomDataLayer layers[3] = {};
  layers[0].type = CDMTFace;
  layers[0].active_rnd = 1;
  layers[0].active = 1;
  strcpy(layers[0].name, "UVMap");
  layers[1].type = CDMTFace;
  layers[1].active_rnd = 1;
  layers[1].active = 1;
  strcpy(layers[1].name, "Second");
  layers[2].type = CDMCol;
  layers[2].active_rnd = 5;
  strcpy(layers[2].name, "Col");
  CustomData data = {};
  data.layers = layers;
  data.totlayer = 3;
  // Names are numbered within their type: the colour layer is third in the array but gets name 0.
  // The render layer comes from active_rnd and the bake layer from active.
  rdb_layer_names(obr, &data);
  EXPECT_STREQ(obr->mtfacenames[0], "UVMap");
  EXPECT_STREQ(obr->mtfacenames[1], "Second");
  EXPECT_STREQ(obr->mcolnames[0], "Col");
  EXPECT_EQ(obr->render_uv_layer, 1);
  EXPECT_EQ(obr->bake_uv_layer, 1);
  EXPECT_EQ(obr->render_colour_layer, 1); /* clamped to the layer count */

  RenderFace *face = add_face();
  rdb_face_uv(obr, face, 1, nullptr, 1);
  char *name = nullptr;
  // With a name pointer the lookup also hands back the name stored for that layer number.
  rdb_face_uv(obr, face, 1, &name, 0);
  EXPECT_STREQ(name, "Second");
}

TEST_F(DatabaseTest, CopiedVertexTakesItsLayersIntoANewBlock)
{
  // 256 vertices fill block 0 exactly, so the copy becomes the first vertex of block 1, which has
  // no layer tables yet.
  for (int i = 0; i < 256; i++) {
    add_vert();
  }
  RenderVertex *source = findOrAddVert(obr, 10);
  source->co[0] = 3.0f;
  float *sticky = rdb_vertex_sticky(obr, source, 1);
  sticky[0] = 0.25f;
  sticky[1] = 0.75f;

  RenderVertex *copy = rdb_copy_vertex(obr, source);
  EXPECT_EQ(copy->index, 256);
  EXPECT_EQ(copy->co[0], 3.0f);
  const float *copied = rdb_vertex_sticky(obr, copy, 0);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied[0], 0.25f);
  EXPECT_EQ(copied[1], 0.75f);
  // The source never had stress values, and copying must not make a table for them.
  EXPECT_EQ(rdb_vertex_stress(obr, copy, 0), nullptr);
}

TEST_F(DatabaseTest, CopiedFaceTakesEveryLayer)
{
  RenderFace *source = add_face();
  source->flag = R_FACE_SMOOTH;
  rdb_face_colour(obr, source, 1, nullptr, 1)[2].r = 200;
  rdb_face_surface_normal(obr, source, 1)[1] = 1.0f;
  // The source is face 0, so the loop brings the count to 300 and the copy lands in block 1, as
  // 300 = 256 + 44.
  for (int i = 1; i < 300; i++) {
    add_face();
  }
  RenderFace *copy = rdb_copy_face(obr, source);
  EXPECT_EQ(copy->index, 300);
  EXPECT_EQ(copy->flag, R_FACE_SMOOTH);
  // The source's block has two colour layers because layer 1 was asked for, and the copy's block
  // must be given both.
  EXPECT_EQ(obr->vlaknodes[1].totmcol, 2);
  EXPECT_EQ(rdb_face_colour(obr, copy, 1, nullptr, 0)[2].r, 200);
  EXPECT_EQ(rdb_face_surface_normal(obr, copy, 0)[1], 1.0f);
  EXPECT_EQ(rdb_face_tangents(obr, copy, 0), nullptr);
}

TEST_F(DatabaseTest, PackingDropsInstancesWithoutAnObject)
{
  ObjectRen *second_obr = rdb_new_object(re, nullptr, nullptr, 1, 0, 1);
  rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, nullptr, 1);
  rdb_new_instance(re, nullptr, nullptr, nullptr, 1, 0, nullptr, 1);
  rdb_new_instance(re, second_obr, nullptr, nullptr, 2, 0, nullptr, 1);
  rdb_new_instance(re, obr, nullptr, nullptr, 3, 0, nullptr, 1);
  // Packing keeps the order and each instance's own index. After it, index and position differ:
  // the instance at position 1 still says 2.
  rdb_pack_instances(re);
  ASSERT_EQ(re->instance_count, 3);
  EXPECT_EQ(re->instances[0].index, 0);
  EXPECT_EQ(re->instances[1].index, 2);
  EXPECT_EQ(re->instances[2].index, 3);
  EXPECT_EQ(re->instances[1].object_ren, second_obr);
  int listed = 0;
  for (ObjectInstanceRen *obi = static_cast<ObjectInstanceRen *>(re->instance_list.first); obi;
       obi = obi->next) {
    // The list is relinked through the array elements, so walking it and stepping through the
    // array visit the same records.
    EXPECT_EQ(obi, &re->instances[listed]);
    listed++;
  }
  EXPECT_EQ(listed, 3);
}

TEST_F(DatabaseTest, InstanceMatrixGivesItsNormalMatrix)
{
  float mat[4][4] = {{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1}};
  ObjectInstanceRen *obi = rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, mat, 1);
  EXPECT_EQ(obi->flag, R_INST_TRANSFORMED);
  // Normals take the inverse transposed matrix: a scale of 2 along x becomes 0.5, and the
  // translation plays no part.
  EXPECT_FLOAT_EQ(obi->normal_matrix[0][0], 0.5f);
  EXPECT_FLOAT_EQ(obi->normal_matrix[1][1], 1.0f);
  EXPECT_FLOAT_EQ(obi->mat[3][0], 5.0f);
}

TEST_F(DatabaseTest, FaceNormalsPointAwayFromTheCamera)
{
  RenderVertex *v1 = add_vert();
  v1->co[2] = -5.0f;
  ObjectInstanceRen *obi = rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, nullptr, 1);
  struct Row {
    const char *name;
    float no[3];
    float co[3];
    int face_flag;
    int ortho;
    int flipped;
  };
  // In perspective the sign of the dot product of co and no decides: (0, 0, -5) and (0, 0, 1) give
  // -5 and flip, while 0 and 5 do not. The orthographic rows use a co for which that product would
  // give the opposite answer, so they pass only when the normal's own z decides.
  const Row rows[] = {
      {"facing the camera", {0, 0, 1}, {0, 0, -5}, 0, 0, 1},
      {"away from the camera", {0, 0, -1}, {0, 0, -5}, 0, 0, 0},
      {"edge-on", {1, 0, 0}, {0, 0, -5}, 0, 0, 0},
      {"kept as stored", {0, 0, 1}, {0, 0, -5}, R_FACE_NOPUNOFLIP, 0, 0},
      {"orthographic toward", {0, 0, 1}, {3, 0, 5}, 0, 1, 1},
      {"orthographic away", {0, 0, -1}, {3, 0, 5}, 0, 1, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    RenderFace *face = add_face();
    face->v1 = v1;
    memcpy(v1->co, row.co, sizeof(row.co));
    memcpy(face->no, row.no, sizeof(row.no));
    face->flag = (unsigned char)row.face_flag;
    re->settings.mode = row.ortho ? R_ORTHO : 0;
    float out[3];
    EXPECT_EQ(rdb_face_normal_for_instance(re, obi, face, out), row.flipped);
    const float sign = row.flipped ? -1.0f : 1.0f;
    // A flipped zero is -0.0, which compares equal to 0.0, so zero components need no special
    // case.
    EXPECT_EQ(out[0], sign * row.no[0]);
    EXPECT_EQ(out[2], sign * row.no[2]);
  }
}

TEST_F(DatabaseTest, SpeedTableHoldsVerticesThenStrands)
{
  for (int i = 0; i < 3; i++) {
    add_vert();
  }
  RenderStrand *strand = findOrAddStrand(obr, obr->totstrand++);
  ObjectInstanceRen *obi = rdb_new_instance(re, obr, nullptr, nullptr, 0, 0, nullptr, 1);
  EXPECT_EQ(rdb_vertex_speed(obi, findOrAddVert(obr, 1), 0), nullptr);
  // The first call that asks for it makes the whole table, sized by the counts at that time, so
  // vertices and strands have to be counted beforehand. Three vertices and one strand take 4
  // entries of 4 floats: vertex 1 starts at 4 and strand 0 at (3 + 0) * 4 = 12.
  float *v1 = rdb_vertex_speed(obi, findOrAddVert(obr, 1), 1);
  ASSERT_NE(v1, nullptr);
  EXPECT_EQ(v1, obi->speed_table + 4);
  EXPECT_EQ(rdb_strand_speed(obi, strand, 0), obi->speed_table + 12);
  EXPECT_EQ(MEM_block_length(obi->speed_table), sizeof(float) * 4 * 4);
  rdb_pack_instances(re);
}

TEST_F(DatabaseTest, StrandLayersFollowTheFaceRules)
{
  RenderStrand *strand = findOrAddStrand(obr, obr->totstrand++);
  EXPECT_EQ(rdb_strand_simplify(obr, strand, 0), nullptr);
  rdb_strand_simplify(obr, strand, 1)[1] = 0.5f;
  EXPECT_EQ(rdb_strand_simplify(obr, strand, 0)[1], 0.5f);
  *rdb_strand_face(obr, strand, 1) = 7;
  EXPECT_EQ(*rdb_strand_face(obr, strand, 0), 7);
  EXPECT_EQ(rdb_strand_uv(obr, strand, 1, nullptr, 0), nullptr);
  // Layer 1 brings layer 0 with it, hence a count of 2, whereas asking for colour layer 0 makes no
  // layer 1.
  ASSERT_NE(rdb_strand_uv(obr, strand, 1, nullptr, 1), nullptr);
  EXPECT_EQ(obr->strandnodes[0].totuv, 2);
  ASSERT_NE(rdb_strand_colour(obr, strand, 0, nullptr, 1), nullptr);
  EXPECT_EQ(rdb_strand_colour(obr, strand, 1, nullptr, 0), nullptr);
}

TEST_F(DatabaseTest, FreeingAFullNodeArrayFreesEveryBlock)
{
  /* 1023 blocks in use: all nodes but the trailing zeroed one. */
  const int last = 1023 * 256 - 1;
  // This index lies in block 1022, the highest that fits without growth. The loop then makes the
  // blocks below it, each with a stress table, so that freeing has to walk the full array.
  findOrAddVert(obr, last);
  for (int block = 0; block < 1023; block++) {
    RenderVertex *v = findOrAddVert(obr, block * 256);
    rdb_vertex_stress(obr, v, 1);
  }
  EXPECT_EQ(obr->vertnodeslen, 1024);
  rdb_new_strand_buffer(obr, 10);
  findOrAddHalo(obr, 5);
  /* The leak check of the test runner fails on any block left behind. */
}

} // namespace
