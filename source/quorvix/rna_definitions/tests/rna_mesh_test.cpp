/* Mesh data blocks through the data-access layer: layer choices and collections, the methods,
 * and the element and face-layer types' conversions and paths. */
#include "rna_geometry_fixture.h"
#include "rna_prototypes_gen.h"

#include "QKE_image.h"
#include "QKE_material.h"
#include "QVI_editmesh_types.h"
#include "QVI_listbase.h"

#include "image_types.h"
#include "material_types.h"

#include <climits>
#include <cstring>

// Checks mesh properties, methods and paths by working on one side, the data-access layer or the
// raw mesh arrays, and reading the result on the other. Each test starts from a new mesh of five
// vertices, a quad and a triangle, with no edges. add_layers puts face layers straight into the
// mesh, while layer() and element() fetch items through the collections. Edit-mode tests hang an
// EditMesh from the stack on the mesh and must unhook it and release its layers before they
// return.
class RNAMeshTest : public RNAGeometryTest {
 protected:
  Mesh *me = nullptr;
  PointerRNA mesh_ptr = {};

  void SetUp() override
  {
    RNAGeometryTest::SetUp();
    me = make_quad_and_triangle();
    mesh_ptr = id_pointer(&RNA_Mesh, &me->id);
  }

  // Inserts unnamed layers directly, one item per face, without going through the mesh's own add
  // methods and their checks. The refresh afterwards is needed because me->mtface and me->mcol are
  // cached pointers into the layer data.
  void add_layers(int type, int count)
  {
    for (int i = 0; i < count; i++) {
      CustomData_insert_layer(&me->fdata, type, CD_DEFAULT, nullptr, me->totface, nullptr);
    }
    QKE_mesh_refresh_layer_pointers(me);
  }

  PointerRNA layer(const char *collection, int index)
  {
    // Starting from a null pointer and ignoring the search result means an index that is not found
    // comes back with null data, which callers can assert on.
    PointerRNA item = PointerRNA_NULL;
    RNA_property_collection_find_by_index(
        &mesh_ptr, RNA_struct_lookup_property(&mesh_ptr, collection), index, &item);
    return item;
  }

  PointerRNA element(const char *collection, int index)
  {
    return layer(collection, index);
  }
};

TEST_F(RNAMeshTest, UvTextureIndexIsStoredAsWrittenAndReadWithinTheLayers)
{
  EXPECT_EQ(RNA_int_get(&mesh_ptr, "active_uv_texture_index"), -1);
  EXPECT_EQ(RNA_pointer_get(&mesh_ptr, "active_uv_texture").data, nullptr);
  PropertyRNA *prop = RNA_struct_lookup_property(&mesh_ptr, "active_uv_texture_index");
  int min, max;
  // With no layers the index reads -1, but the range is still 0 to 0 rather than 0 to -1.
  RNA_property_int_hard_range(&mesh_ptr, prop, &min, &max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 0);

  add_layers(CDMTFace, 2);
  // An index past the end is stored raw in every layer of the type, here 5 with two layers.
  // Reading limits it to the last layer, 1, and the active pointer and me->mtface follow the
  // limited value.
  RNA_int_set(&mesh_ptr, "active_uv_texture_index", 5);
  const int first = CustomData_index_of_first_layer(&me->fdata, CDMTFace);
  EXPECT_EQ(me->fdata.layers[first].active, 5);
  EXPECT_EQ(me->fdata.layers[first + 1].active, 5);
  /* Readers stay on the layers that exist. */
  EXPECT_EQ(RNA_int_get(&mesh_ptr, "active_uv_texture_index"), 1);
  EXPECT_EQ(RNA_pointer_get(&mesh_ptr, "active_uv_texture").data, &me->fdata.layers[first + 1]);
  EXPECT_EQ(me->mtface, me->fdata.layers[first + 1].data);
  RNA_property_int_hard_range(&mesh_ptr, prop, &min, &max);
  EXPECT_EQ(max, 1);
}

TEST_F(RNAMeshTest, LayerChoicePointersTakeLayersOfTheMesh)
{
  add_layers(CDMTFace, 2);
  add_layers(CDMCol, 1);
  PointerRNA second = layer("uv_textures", 1);
  ASSERT_NE(second.data, nullptr);
  // The clone choice is separate from the active one: it moves to layer 1 while the active index
  // stays 0.
  pointer_set(&mesh_ptr, "uv_texture_clone", second);
  EXPECT_EQ(RNA_int_get(&mesh_ptr, "uv_texture_clone_index"), 1);
  EXPECT_EQ(RNA_int_get(&mesh_ptr, "active_uv_texture_index"), 0);
  EXPECT_EQ(RNA_boolean_get(&second, "active_clone"), 1);

  /* A layer record that is not the mesh's changes nothing. */
  CustomDataLayer stray = {};
  // The record has the right type, so it can be turned down only because its address is not among
  // the mesh's layers.
  stray.type = CDMTFace;
  pointer_set(&mesh_ptr, "uv_texture_stencil", pointer(&me->id, &RNA_MeshTextureFaceLayer, &stray));
  EXPECT_EQ(RNA_int_get(&mesh_ptr, "uv_texture_stencil_index"), 0);

  PointerRNA first = layer("uv_textures", 0);
  EXPECT_EQ(RNA_boolean_get(&first, "active"), 1);
  // The flag can be switched on but not off: writing 0 is ignored, and a layer stops being active
  // when another one is made active.
  RNA_boolean_set(&first, "active", 0);
  EXPECT_EQ(RNA_boolean_get(&first, "active"), 1);
  RNA_boolean_set(&second, "active", 1);
  EXPECT_EQ(RNA_int_get(&mesh_ptr, "active_uv_texture_index"), 1);
  // The cached face pointer has to move along with the active layer, or code reading me->mtface
  // would stay on the old one.
  EXPECT_EQ(me->mtface, me->fdata.layers[CustomData_index_of_first_layer(&me->fdata, CDMTFace) + 1].data);
}

TEST_F(RNAMeshTest, LayerCollectionsListOnlyTheirType)
{
  add_layers(CDMCol, 1);
  add_layers(CDMTFace, 2);
  add_layers(CDMIntProperty, 2);
  // The layers of different types share me->fdata, so each collection has to skip foreign ones.
  // Types without a layer give an empty collection, not an error.
  const struct {
    const char *collection;
    int count;
  } cases[] = {{"uv_textures", 2}, {"vertex_colors", 1}, {"int_layers", 2},
               {"float_layers", 0}, {"string_layers", 0}};
  for (const auto &c : cases) {
    PropertyRNA *prop = RNA_struct_lookup_property(&mesh_ptr, c.collection);
    EXPECT_EQ(RNA_property_collection_count(&mesh_ptr, prop), c.count) << c.collection;
    CollectionIterator iter;
    // Items are also counted by walking, because the count and the iterator could disagree about
    // which layers belong.
    int seen = 0;
    for (RNA_property_collection_start(&mesh_ptr, prop, &iter); iter.valid;
         RNA_property_collection_advance(&iter)) {
      seen++;
    }
    RNA_property_collection_finish(&iter);
    EXPECT_EQ(seen, c.count) << c.collection;
  }
  PointerRNA uv = layer("uv_textures", 1);
  PropertyRNA *data = RNA_struct_lookup_property(&uv, "data");
  // A layer's data has one item per face, so the quad and the triangle give 2.
  EXPECT_EQ(RNA_property_collection_count(&uv, data), 2);
}

TEST_F(RNAMeshTest, InEditModeLayersAreTheEditMeshsAndHaveNoFaceItems)
{
  add_layers(CDMTFace, 1);
  EditMesh em = {};
  // The edit mesh gets two layers and the mesh has one, so a count of 2 shows which of them is
  // being read.
  CustomData_insert_layer(&em.fdata, CDMTFace, CD_DEFAULT, nullptr, 0, "Edit A");
  CustomData_insert_layer(&em.fdata, CDMTFace, CD_DEFAULT, nullptr, 0, "Edit B");
  me->edit_mesh = &em;
  EXPECT_EQ(RNA_property_collection_count(&mesh_ptr, RNA_struct_lookup_property(&mesh_ptr, "uv_textures")), 2);
  PointerRNA uv = layer("uv_textures", 0);
  EXPECT_EQ(RNA_property_collection_count(&uv, RNA_struct_lookup_property(&uv, "data")), 0);
  EXPECT_EQ(RNA_int_get(&mesh_ptr, "total_vert_sel"), 0);

  std::string message;
  // The method returns 1 and its message, and the mesh keeps its five vertices.
  EXPECT_EQ(call(&mesh_ptr, "add_geometry", {{"verts", 1}}, &message), 1);
  EXPECT_EQ(message, "Can't add geometry in edit mode.");
  EXPECT_EQ(me->totvert, 5);
  // The edit mesh lives on the stack, so the mesh must let go of it before the test ends. Its
  // layers were inserted with 0 items and are released with the same count.
  me->edit_mesh = nullptr;
  CustomData_release_set(&em.fdata, 0);
}

TEST_F(RNAMeshTest, AddUvTextureStopsAtEightLayers)
{
  add_layers(CDMTFace, 1);
  // The old data pointer is kept to show later that the new layer has a copy of its own and does
  // not share the first layer's array.
  MTFace *tf = me->mtface;
  tf[0].uv[0][0] = 0.25f;
  EXPECT_EQ(call(&mesh_ptr, "add_uv_texture"), 0);
  EXPECT_EQ(CustomData_count_layers_of_type(&me->fdata, CDMTFace), 2);
  /* The new layer copies the active one and becomes active. */
  EXPECT_EQ(RNA_int_get(&mesh_ptr, "active_uv_texture_index"), 1);
  EXPECT_FLOAT_EQ(me->mtface[0].uv[0][0], 0.25f);
  EXPECT_NE(me->mtface, tf);

  // Two layers and six more make eight, the limit. The next call must add nothing and queue no
  // notifier.
  add_layers(CDMTFace, 6);
  RNA_notifier_record_clear();
  call(&mesh_ptr, "add_uv_texture");
  EXPECT_EQ(CustomData_count_layers_of_type(&me->fdata, CDMTFace), 8);
  EXPECT_EQ(RNA_notifier_record_count(), 0);

  // Eight UV layers do not stop a vertex colour layer from being added, although both kinds are
  // stored in me->fdata.
  call(&mesh_ptr, "add_vertex_color");
  EXPECT_EQ(CustomData_count_layers_of_type(&me->fdata, CDMCol), 1);
  EXPECT_NE(me->mcol, nullptr);
}

/* Exchange formats bind materials to UV sets by name: added layers are never unnamed. */
TEST_F(RNAMeshTest, AddedFaceLayersTakeUniqueNames)
{
  call(&mesh_ptr, "add_uv_texture");
  call(&mesh_ptr, "add_uv_texture");
  call(&mesh_ptr, "add_vertex_color");
  const char *const expected[][2] = {
      {"uv_textures", "UVTex"}, {"uv_textures", "UVTex.001"}, {"vertex_colors", "Col"}};
  // Each collection has its own running index, so the "Col" row looks at item 0 of the vertex
  // colours after two UV rows. Numbering is by name: the second UV layer gets ".001", the single
  // colour layer no suffix.
  int index[2] = {0, 0};
  for (const auto &want : expected) {
    const bool uv = std::string(want[0]) == "uv_textures";
    PointerRNA item = layer(want[0], index[uv ? 0 : 1]++);
    char name[64];
    RNA_string_get(&item, "name", name);
    EXPECT_STREQ(name, want[1]);
  }
}

TEST_F(RNAMeshTest, AddGeometryAppendsMarkedElements)
{
  call(&mesh_ptr, "add_geometry", {{"verts", 0}, {"edges", 0}, {"faces", 0}});
  EXPECT_EQ(me->totvert, 5);
  EXPECT_EQ(me->totedge, 0);

  // A marker on an old vertex shows that existing data is carried over when the arrays grow.
  me->mvert[0].co[0] = 7.0f;
  call(&mesh_ptr, "add_geometry", {{"verts", 4}, {"edges", 2}, {"faces", 1}});
  ASSERT_EQ(me->totvert, 9);
  EXPECT_FLOAT_EQ(me->mvert[0].co[0], 7.0f);
  EXPECT_EQ(me->mvert[0].flag & 0x1, 0);
  // Vertices 5 to 8 are the appended ones and come with flag 0x1 set, while vertex 0 stays
  // unflagged.
  for (int i = 5; i < 9; i++) {
    EXPECT_EQ(me->mvert[i].flag & 0x1, 0x1) << i;
  }
  ASSERT_EQ(me->totedge, 2);
  EXPECT_EQ(me->medge[1].flag & 0x23, 0x23);
  ASSERT_EQ(me->totface, 3);
  // The old quad still ends on vertex 3, so appending a face did not disturb the existing ones.
  EXPECT_EQ(me->mface[0].v4, 3);
  EXPECT_EQ(me->mface[2].flag & 0x2, 0x2);

  /* A total past the int range is refused and leaves the mesh as it was. */
  std::string message;
  // Nine vertices plus INT_MAX does not fit in an int, so the total must be checked before
  // anything is allocated or changed.
  EXPECT_EQ(call(&mesh_ptr, "add_geometry", {{"verts", INT_MAX}}, &message), 1);
  EXPECT_EQ(message, "Can't add 2147483647 vertices to mesh \"Mesh\"");
  EXPECT_EQ(me->totvert, 9);
  EXPECT_FLOAT_EQ(me->mvert[0].co[0], 7.0f);
}

TEST_F(RNAMeshTest, UpdateBuildsEdgesWhenAskedOrMissing)
{
  /* Faces without edges: edges are built even without calc_edges. */
  call(&mesh_ptr, "update", {{"calc_edges", 0}});
  // The quad has four sides and the triangle three, and they share one: 4 + 3 - 1 = 6.
  ASSERT_EQ(me->totedge, 6);
  for (int i = 0; i < me->totedge; i++) {
    EXPECT_EQ(me->medge[i].flag, 0x22);
  }
  // Normals are computed by the same call, not just the edges.
  EXPECT_NE(me->mvert[0].no[2], 0);

  /* With edges, calc_edges false keeps them. */
  me->medge[0].crease = 200;
  call(&mesh_ptr, "update", {{"calc_edges", 0}});
  EXPECT_EQ(me->totedge, 6);
  EXPECT_EQ(me->medge[0].crease, 200);

  /* calc_edges keeps an existing edge's settings and adds the missing ones. */
  call(&mesh_ptr, "update", {{"calc_edges", 1}});
  EXPECT_EQ(me->totedge, 6);
  EXPECT_EQ(me->medge[0].crease, 200);
}

TEST_F(RNAMeshTest, TransformMovesVerticesByTheMatrix)
{
  MethodRNA *func = RNA_struct_find_method(&mesh_ptr, "transform");
  ASSERT_NE(func, nullptr);
  MethodParameterList list;
  RNA_parameter_list_create(&list, &mesh_ptr, func);
  // The offset is in the last four entries, (2, 3, 4), and the rest is the identity. Vertex 1
  // moves from (1, 0, 0) to (3, 3, 4).
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1};
  RNA_parameter_store_by_name(&list, "matrix", matrix);
  RNA_method_call(nullptr, nullptr, &mesh_ptr, func, &list);
  RNA_parameter_list_release(&list);
  EXPECT_FLOAT_EQ(me->mvert[1].co[0], 3.0f);
  EXPECT_FLOAT_EQ(me->mvert[1].co[1], 3.0f);
  EXPECT_FLOAT_EQ(me->mvert[1].co[2], 4.0f);
}

TEST_F(RNAMeshTest, TextureSpaceIsReadOnlyWhileAutomatic)
{
  PropertyRNA *loc = RNA_struct_lookup_property(&mesh_ptr, "texspace_loc");
  EXPECT_FALSE(RNA_property_is_editable(&mesh_ptr, loc));
  /* Without a bound box the getter computes the automatic space first. */
  MEM_free_block(me->bb);
  me->bb = nullptr;
  float values[3];
  RNA_float_get_array(&mesh_ptr, "texspace_loc", values);
  // The location is the middle of the space the vertices span, here 1.0 in x and 0.5 in y.
  EXPECT_FLOAT_EQ(values[0], 1.0f);
  EXPECT_FLOAT_EQ(values[1], 0.5f);
  // Editability follows this switch, so the same property becomes writable as soon as the
  // automatic space is off.
  RNA_boolean_set(&mesh_ptr, "auto_texspace", 0);
  EXPECT_TRUE(RNA_property_is_editable(&mesh_ptr, loc));
}

TEST_F(RNAMeshTest, UnitBytesScaleClampAndTruncate)
{
  // Values are limited to 0..1, multiplied by 255 and cut off, not rounded: 0.5 gives 127.5 and is
  // stored as 127.
  const struct {
    float written;
    int stored;
  } cases[] = {{0.5f, 127}, {2.0f, 255}, {-1.0f, 0}, {1.0f, 255}};
  // The mesh starts without edges, so they are built first; otherwise there would be no edge 1 to
  // fetch.
  call(&mesh_ptr, "update", {{"calc_edges", 0}});
  PointerRNA vertex = element("verts", 2);
  PointerRNA edge = element("edges", 1);
  for (const auto &c : cases) {
    RNA_float_set(&vertex, "bevel_weight", c.written);
    EXPECT_EQ(me->mvert[2].bweight, c.stored) << c.written;
    RNA_float_set(&edge, "bevel_weight", c.written);
    EXPECT_EQ(me->medge[1].bweight, c.stored) << c.written;
    RNA_float_set(&edge, "crease", c.written);
    EXPECT_EQ(me->medge[1].crease, c.stored) << c.written;
  }
  RNA_float_set(&vertex, "bevel_weight", 2.0f);
  EXPECT_FLOAT_EQ(RNA_float_get(&vertex, "bevel_weight"), 1.0f);
}

TEST_F(RNAMeshTest, VertexNormalsAreNormalisedShorts)
{
  PointerRNA vertex = element("verts", 0);
  // A vector is brought to length one, scaled by 32767 and cut off. (3, 4, 0) has length 5, so 0.6
  // gives 19660.2, stored as 19660, and 0.8 gives 26213.6, stored as 26213. A zero vector has no
  // direction and stays zero.
  const struct {
    float written[3];
    short stored[3];
  } cases[] = {{{0, 0, 2}, {0, 0, 32767}}, {{0, 0, 0}, {0, 0, 0}}, {{3, 4, 0}, {19660, 26213, 0}}};
  for (const auto &c : cases) {
    RNA_float_set_array(&vertex, "normal", c.written);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(me->mvert[0].no[i], c.stored[i]) << i;
    }
  }
  me->mvert[0].no[0] = 32767;
  float read[3];
  RNA_float_get_array(&vertex, "normal", read);
  EXPECT_FLOAT_EQ(read[0], 1.0f);
}

TEST_F(RNAMeshTest, FaceCornerCountsFollowTheFourthVertex)
{
  add_layers(CDMTFace, 1);
  PointerRNA quad = element("faces", 0);
  PointerRNA tri = element("faces", 1);
  PropertyRNA *verts = RNA_struct_lookup_property(&tri, "verts");
  // The array length belongs to the item and not to the property: the same property gives 3 for
  // the triangle and 4 for the quad.
  EXPECT_EQ(RNA_property_array_count(&tri, verts), 3);
  EXPECT_EQ(RNA_property_array_count(&quad, verts), 4);
  int raw[4];
  RNA_int_get_array(&tri, "verts_raw", raw);
  EXPECT_EQ(raw[0], 1);
  // The raw array has four entries even for a triangle, and a fourth vertex of 0 is what marks it
  // as one.
  EXPECT_EQ(raw[3], 0);

  PointerRNA uv = layer("uv_textures", 0);
  PointerRNA tface;
  RNA_property_collection_find_by_index(&uv, RNA_struct_lookup_property(&uv, "data"), 1, &tface);
  ASSERT_NE(tface.data, nullptr);
  // Three corners with two coordinates each give 6; the face-layer item takes its corner count
  // from the mesh face with the same index.
  EXPECT_EQ(RNA_property_array_count(&tface, RNA_struct_lookup_property(&tface, "uv")), 6);

  float normal[3];
  RNA_float_get_array(&quad, "normal", normal);
  EXPECT_FLOAT_EQ(normal[2], 1.0f);
  EXPECT_FLOAT_EQ(RNA_float_get(&quad, "area"), 1.0f);
  EXPECT_FLOAT_EQ(RNA_float_get(&tri, "area"), 0.5f);
  EXPECT_EQ(RNA_int_get(&tri, "index"), 1);

  /* The material range is -1 on a mesh without materials. */
  int min, max;
  RNA_property_int_hard_range(&tri, RNA_struct_lookup_property(&tri, "material_index"), &min, &max);
  // The upper limit is the number of materials minus one, so an empty list gives -1, below the
  // smallest valid index.
  EXPECT_EQ(max, -1);
}

TEST_F(RNAMeshTest, ColoursLiveInTheReversedBytes)
{
  add_layers(CDMCol, 1);
  PointerRNA col = layer("vertex_colors", 0);
  PointerRNA face;
  RNA_property_collection_find_by_index(&col, RNA_struct_lookup_property(&col, "data"), 0, &face);
  ASSERT_NE(face.data, nullptr);
  const float red[3] = {1, 0, 0};
  RNA_float_set_array(&face, "color1", red);
  // Red, green and blue of a corner go to bytes 3, 2 and 1 of its four, in that order. The second
  // corner starts at byte 4, so its blue is byte 5, and 0.5 is cut off to 127.
  const unsigned char *bytes = static_cast<unsigned char *>(face.data);
  EXPECT_EQ(bytes[3], 255);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(bytes[1], 0);
  const float blue[3] = {0, 0, 0.5f};
  RNA_float_set_array(&face, "color2", blue);
  EXPECT_EQ(bytes[4 + 1], 127);
}

TEST_F(RNAMeshTest, PathsNameTheElementOrTheLayerHoldingIt)
{
  add_layers(CDMCol, 1);
  add_layers(CDMIntProperty, 2);
  PointerRNA ints = layer("int_layers", 1);
  // Layer paths use the name as the key, and the inserted layers have none of their own, so this
  // one is named before a path is built.
  RNA_string_set(&ints, "name", "Second");
  PointerRNA item;
  RNA_property_collection_find_by_index(&ints, RNA_struct_lookup_property(&ints, "data"), 1, &item);
  const struct {
    PointerRNA ptr;
    const char *path;
  } cases[] = {
      {item, "int_layers[\"Second\"].data[1]"},
      {ints, "int_layers[\"Second\"]"},
      {element("verts", 3), "verts[3]"},
      {element("faces", 1), "faces[1]"},
  };
  for (const auto &c : cases) {
    // The table rows are const, while the path builder takes a pointer it may change, so it gets a
    // copy.
    PointerRNA ptr = c.ptr;
    char *path = RNA_path_from_id_to_struct_build(&ptr);
    ASSERT_NE(path, nullptr) << c.path;
    EXPECT_STREQ(path, c.path);
    // The path is a new block that belongs to the caller, so each one is freed here.
    MEM_free_block(path);
  }
}

TEST_F(RNAMeshTest, VertexGroupWeightsAndTheirPaths)
{
  // The layer is zeroed and has one record per vertex, so vertices other than the one filled below
  // have no weights.
  me->dvert = static_cast<MDeformVert *>(
      CustomData_add_layer_of_type(&me->vdata, CDMDeformVert, CD_ZEROED, nullptr, me->totvert));
  me->dvert[2].dw = MEM_calloc_array<MDeformWeight>(2, "deformWeight");
  me->dvert[2].totweight = 2;
  me->dvert[2].dw[1].def_nr = 4;
  PointerRNA vertex = element("verts", 2);
  PropertyRNA *groups = RNA_struct_lookup_property(&vertex, "groups");
  EXPECT_EQ(RNA_property_collection_count(&vertex, groups), 2);
  PointerRNA weight;
  RNA_property_collection_find_by_index(&vertex, groups, 1, &weight);
  ASSERT_NE(weight.data, nullptr);
  // The group number comes from def_nr of the second weight, so it is 4 even though the weight's
  // own index is 1.
  EXPECT_EQ(RNA_int_get(&weight, "group"), 4);
  RNA_float_set(&weight, "weight", 3.0f);
  // A weight above 1 is limited on writing, so 3.0 is stored as 1.0.
  EXPECT_FLOAT_EQ(me->dvert[2].dw[1].weight, 1.0f);
  char *path = RNA_path_from_id_to_struct_build(&weight);
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path, "verts[2].groups[1]");
  MEM_free_block(path);
  PointerRNA other = element("verts", 0);
  EXPECT_EQ(RNA_property_collection_count(&other, groups), 0);
  /* A vertex record that is not one of the mesh's has no weights. */
  MVert strays[8] = {};
  // The stray sits at index 7 of its own array, past the mesh's five vertices, and there is no
  // weight record to match it with.
  PointerRNA stray = pointer(&me->id, &RNA_MeshVertex, &strays[7]);
  EXPECT_EQ(RNA_property_collection_count(&stray, groups), 0);
}

TEST_F(RNAMeshTest, RenamingKeepsUvAndColourLayerNamesUnique)
{
  add_layers(CDMTFace, 2);
  add_layers(CDMIntProperty, 2);
  PointerRNA uv0 = layer("uv_textures", 0), uv1 = layer("uv_textures", 1);
  RNA_string_set(&uv0, "name", "Map");
  RNA_string_set(&uv1, "name", "Map");
  // The second "Map" clashes with the first UV layer and gets a suffix. Integer layers are not
  // made unique, so two of them can both be called "Same".
  EXPECT_STREQ(static_cast<CustomDataLayer *>(uv1.data)->name, "Map.001");
  PointerRNA i0 = layer("int_layers", 0), i1 = layer("int_layers", 1);
  RNA_string_set(&i0, "name", "Same");
  RNA_string_set(&i1, "name", "Same");
  EXPECT_STREQ(static_cast<CustomDataLayer *>(i1.data)->name, "Same");
}

TEST_F(RNAMeshTest, SelectionFlagsNotifyWithoutTagging)
{
  PointerRNA vertex = element("verts", 1);
  PropertyRNA *selected = RNA_struct_lookup_property(&vertex, "selected");
  RNA_property_boolean_write(&vertex, selected, 1);
  RNA_property_update_with_main(QKE_globals.main, nullptr, &vertex, selected);
  EXPECT_EQ(me->mvert[1].flag & 0x1, 0x1);
  // Writing the flag and running its update leave a single record, and it refers to the mesh and
  // not to the vertex.
  ASSERT_EQ(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x105A0000u);
  EXPECT_EQ(RNA_notifier_record_at(0)->reference, me);
}

TEST_F(RNAMeshTest, AddMaterialAppendsOnceWithAUser)
{
  Material *ma = QKE_material_add("Red");
  const short users = ma->id.us;
  PointerRNA mesh = mesh_ptr;
  call(&mesh, "add_material", {}, nullptr, "material", ma);
  ASSERT_EQ(me->totcol, 1);
  EXPECT_EQ(me->mat[0], ma);
  EXPECT_EQ(ma->id.us, users + 1);
  // Adding the same material again must leave both the slot count and the user count alone, or the
  // material would hold a user that no slot accounts for.
  call(&mesh, "add_material", {}, nullptr, "material", ma);
  EXPECT_EQ(me->totcol, 1);
  EXPECT_EQ(ma->id.us, users + 1);
  PropertyRNA *materials = RNA_struct_lookup_property(&mesh, "materials");
  PointerRNA item;
  ASSERT_TRUE(RNA_property_collection_find_by_index(&mesh, materials, 0, &item));
  EXPECT_EQ(item.data, ma);
}

TEST_F(RNAMeshTest, FaceImageCountsAUserOnlyForAnUnusedImage)
{
  add_layers(CDMTFace, 1);
  PointerRNA uv = layer("uv_textures", 0);
  PointerRNA tface;
  RNA_property_collection_find_by_index(&uv, RNA_struct_lookup_property(&uv, "data"), 0, &tface);
  ASSERT_NE(tface.data, nullptr);
  Image *used = QKE_image_alloc("Used", 1, 0);
  Image *unused = QKE_image_alloc("Unused", 1, 0);
  // The count is set to 0 by hand because the image starts out with a user, and assigning adds one
  // only when there is none.
  unused->id.us = 0;
  pointer_set(&tface, "image", id_pointer(&RNA_Image, &used->id));
  EXPECT_EQ(used->id.us, 1);
  pointer_set(&tface, "image", id_pointer(&RNA_Image, &unused->id));
  EXPECT_EQ(unused->id.us, 1);
  // Replacing an image on the face does not take a user away from the old one.
  EXPECT_EQ(used->id.us, 1);
  EXPECT_EQ(me->mtface[0].tpage, unused);
}

/* Mesh editing's slots: face layers added to the edit mesh, selection totals. */
TEST_F(RNAMeshTest, EditModeGoesThroughMeshEditing)
{
  EditMesh em = {};
  me->edit_mesh = &em;
  call(&mesh_ptr, "add_uv_texture");
  call(&mesh_ptr, "add_uv_texture");
  // While an edit mesh is attached, new layers go to its face data, and the mesh's own layers stay
  // as they were.
  EXPECT_EQ(CustomData_count_layers_of_type(&em.fdata, CDMTFace), 2);
  EXPECT_EQ(CustomData_count_layers_of_type(&me->fdata, CDMTFace), 0);
  // The second layer added becomes the active one, read from the edit mesh.
  EXPECT_EQ(RNA_int_get(&mesh_ptr, "active_uv_texture_index"), 1);

  /* Three of four vertices and the one face selected. */
  EditMeshVert verts[4] = {};
  EditMeshFace face = {};
  for (int i = 0; i < 4; i++) {
    // One vertex is left unselected, so a total of 3 shows that selected vertices are counted, not
    // all four.
    verts[i].select = i < 3 ? EM_SELECT : 0;
    QVI_list_push_back(&em.verts, &verts[i]);
  }
  face.select = EM_SELECT;
  QVI_list_push_back(&em.faces, &face);
  EXPECT_EQ(RNA_int_get(&mesh_ptr, "total_vert_sel"), 3);
  EXPECT_EQ(RNA_int_get(&mesh_ptr, "total_face_sel"), 1);
  // The lists link records on the stack, so they are emptied and not freed, and this happens
  // before those records go out of scope.
  em.verts = em.faces = {};
  me->edit_mesh = nullptr;
  CustomData_release_set(&em.fdata, 0);
}
