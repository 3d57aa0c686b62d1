/* What a mesh holds: vertices, edges, faces, vertex-group weights, sticky coordinates and the
 * face layers (UV faces, vertex colours, user-defined float, int and string values) with their
 * per-face records. Element pointers have the mesh as owner; stored shorts and bytes are read
 * and written as floats. */
#include "rna_internal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <climits>
#include <initializer_list>

#include "rna_mesh_intern.h"

#ifdef RNA_RUNTIME

#include "MEM_guardedalloc.h"
#include "QVI_math_geom.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"

#include <cstdio>

/* Elements. */

static int rna_element_index(const void *element, const void *array, size_t size)
{
  // The byte distance from the start of the array, divided by the element size, is the index: an
  // element 60 bytes in, with 20-byte elements, is number 3. Nothing here tests the bounds, so the
  // pointer has to come from the array that is passed in. The signed cast of size keeps the
  // division signed.
  return static_cast<int>((static_cast<const char *>(element) -
                           static_cast<const char *>(array)) /
                          static_cast<ptrdiff_t>(size));
}

// The format must hold exactly one %d and stay short, since the buffer takes 64 characters
// including the terminator. The buffer lives on the stack, so the text is handed back as a
// duplicate.
static char *rna_path_of_index(const char *format, int index)
{
  char buf[64];
  snprintf(buf, sizeof(buf), format, index);
  return QVI_str_dup(buf);
}

// Linear mapping of a stored byte: 0 reads as 0.0, 51 as 0.2 and 255 as 1.0.
static float rna_byte_to_unit(unsigned char value)
{
  return static_cast<float>(value) / 255.0f;
}

// Counterpart of rna_byte_to_unit for the setters. The clamp has to come before the cast, because
// converting a float outside the byte's range is undefined in C++: 1.5 scales to 382.5 and is
// stored as 255, and -0.2 scales to -51 and is stored as 0.
static unsigned char rna_unit_to_byte(float value)
{
  float scaled = value * 255.0f;
  if (scaled < 0.0f) {
    scaled = 0.0f;
  }
  else if (scaled > 255.0f) {
    scaled = 255.0f;
  }
  // The cast drops the fraction instead of rounding, so 0.5 scales to 127.5, is stored as 127 and
  // reads back as about 0.498.
  return static_cast<unsigned char>(scaled);
}

static float rna_MeshVertex_bevel_weight_get(PointerRNA *ptr)
{
  return rna_byte_to_unit(static_cast<MVert *>(ptr->data)->bweight);
}

static void rna_MeshVertex_bevel_weight_set(PointerRNA *ptr, float value)
{
  static_cast<MVert *>(ptr->data)->bweight = rna_unit_to_byte(value);
}

static void rna_MeshVertex_normal_get(PointerRNA *ptr, float *values)
{
  // Each component is a signed short with 32767 standing for 1.0, so 16384 reads as roughly 0.5.
  // The setter uses the same factor.
  const MVert *mv = static_cast<MVert *>(ptr->data);
  for (int i = 0; i < 3; i++) {
    values[i] = static_cast<float>(mv->no[i]) / 32767.0f;
  }
}

static void rna_MeshVertex_normal_set(PointerRNA *ptr, const float *values)
{
  // The input may have any length; it is normalised before it is packed into shorts. For (0, 3, 4)
  // the length is 5, the unit vector is (0, 0.6, 0.8) and the stored shorts are 0, 19660 and
  // 26213, with fractions dropped.
  MVert *mv = static_cast<MVert *>(ptr->data);
  /* The length in doubles: components near the float limit would overflow it to infinity
   * and the normal to nothing. */
  const double length = std::sqrt(double(values[0]) * values[0] + double(values[1]) * values[1] +
                                  double(values[2]) * values[2]);
  for (int i = 0; i < 3; i++) {
    // A vector of zero or nearly zero length has no direction, so it is stored as (0, 0, 0) and
    // the division by a vanishing length is avoided. For other vectors the unit value stays within
    // -1 to 1, which keeps the product inside the range of a short.
    const float unit = length > 1.0e-35 ? float(values[i] / length) : 0.0f;
    mv->no[i] = static_cast<short>(unit * 32767.0f);
  }
}

static int rna_MeshVertex_index_get(PointerRNA *ptr)
{
  // The index is not stored in the vertex but worked out from its address in me->mvert. Without an
  // owning mesh the result is 0, so a 0 alone does not prove that this is the first vertex.
  Mesh *me = rna_owner_mesh(ptr);
  return me ? rna_element_index(ptr->data, me->mvert, sizeof(MVert)) : 0;
}

static char *rna_MeshVertex_path(PointerRNA *ptr)
{
  return rna_path_of_index("verts[%d]", rna_MeshVertex_index_get(ptr));
}

/* The weights of one vertex or lattice point: the same index in the owner's weight array. */
/* The weights of one vertex or lattice point: the same index in the owner's weight array; null
 * for an element outside the owner's own array. */
static MDeformVert *rna_owner_deform_vert(PointerRNA *ptr, const void *element)
{
  // Weights are kept apart from the points, so the lookup measures where the element sits in its
  // point array and uses that index in dvert. The two branches fill in the array, element size and
  // count for the owner type; for other owners, or none, dvert stays null and the lookup ends in
  // null.
  ID *id = ptr->owner_id;
  MDeformVert *dvert = nullptr;
  const void *array = nullptr;
  size_t size = 0;
  int count = 0;
  if (id && QKE_id_code(id) == ID_ME) {
    Mesh *me = reinterpret_cast<Mesh *>(id);
    dvert = me->dvert;
    array = me->mvert;
    size = sizeof(MVert);
    count = me->totvert;
  }
  else if (id && QKE_id_code(id) == ID_LT) {
    Lattice *lt = reinterpret_cast<Lattice *>(id);
    dvert = lt->dvert;
    // While a lattice has an edit copy with points, the element's address is measured against that
    // copy. The weights and the point count still come from lt itself.
    array = (lt->editlatt && lt->editlatt->def) ? lt->editlatt->def : lt->def;
    size = sizeof(BPoint);
    // A lattice is a three-dimensional grid stored as one flat array, so a 4 by 3 by 2 lattice has
    // 24 points and the valid indices run from 0 to 23.
    count = lt->pntsu * lt->pntsv * lt->pntsw;
  }
  if (!dvert || !array) {
    return nullptr;
  }
  const ptrdiff_t offset = static_cast<const char *>(element) -
                           static_cast<const char *>(array);
  // All three tests are needed. Without the sign test an element two places below the array would
  // give index -2, which passes the upper bound. The remainder test rejects a pointer into the
  // middle of an element, and the last test rejects anything at or past the end.
  if (offset < 0 || offset % static_cast<ptrdiff_t>(size) != 0 ||
      offset / static_cast<ptrdiff_t>(size) >= count) {
    return nullptr;
  }
  return &dvert[offset / static_cast<ptrdiff_t>(size)];
}

void rna_vertex_groups_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  // A vertex without a weight entry still gets a valid, empty iteration: a null array with length
  // 0 leaves nothing to visit.
  MDeformVert *dvert = rna_owner_deform_vert(ptr, ptr->data);
  rna_iterator_array_start(iter, dvert ? dvert->dw : nullptr, sizeof(MDeformWeight),
                           dvert ? dvert->totweight : 0, 0, nullptr);
  // The next and get callbacks receive just the iterator, so the vertex pointer is kept in
  // iter->parent for them to derive each element's pointer and owner from. It is set before the
  // first element is derived and must stay unchanged during the iteration.
  iter->parent = *ptr;
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(ptr, &RNA_VertexGroupElement,
                                         rna_iterator_array_get(iter));
  }
}

void rna_vertex_groups_next(CollectionIterator *iter)
{
  rna_iterator_array_next(iter);
  // An element pointer is derived only while the iterator is valid; after the last weight there is
  // no element to point at and iter->ptr is left as it was.
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(&iter->parent, &RNA_VertexGroupElement,
                                         rna_iterator_array_get(iter));
  }
}

PointerRNA rna_vertex_groups_get(CollectionIterator *iter)
{
  return rna_pointer_derive_child(&iter->parent, &RNA_VertexGroupElement,
                                  rna_iterator_array_get(iter));
}

static char *rna_VertexGroupElement_path(PointerRNA *ptr)
{
  // A weight record does not know its vertex, so the path is found by comparing addresses through
  // the weights of every vertex until one matches. The cost grows with the total number of weights
  // in the mesh. Weights owned by something other than a mesh, such as a lattice, get no path.
  Mesh *me = rna_owner_mesh(ptr);
  if (!me || !me->dvert) {
    return nullptr;
  }
  for (int v = 0; v < me->totvert; v++) {
    const MDeformVert &dv = me->dvert[v];
    for (int w = 0; w < dv.totweight; w++) {
      // The match is by address, not by group number: the second weight of vertex 3 gives
      // verts[3].groups[1], whatever group that weight belongs to.
      if (&dv.dw[w] == ptr->data) {
        char buf[64];
        snprintf(buf, sizeof(buf), "verts[%d].groups[%d]", v, w);
        return QVI_str_dup(buf);
      }
    }
  }
  return nullptr;
}

static float rna_MeshEdge_bevel_weight_get(PointerRNA *ptr)
{
  return rna_byte_to_unit(static_cast<MEdge *>(ptr->data)->bweight);
}

static void rna_MeshEdge_bevel_weight_set(PointerRNA *ptr, float value)
{
  static_cast<MEdge *>(ptr->data)->bweight = rna_unit_to_byte(value);
}

static float rna_MeshEdge_crease_get(PointerRNA *ptr)
{
  // Crease and bevel weight are separate bytes of the edge that share the same conversion, so both
  // have a resolution of 1/255.
  return rna_byte_to_unit(static_cast<MEdge *>(ptr->data)->crease);
}

static void rna_MeshEdge_crease_set(PointerRNA *ptr, float value)
{
  static_cast<MEdge *>(ptr->data)->crease = rna_unit_to_byte(value);
}

static int rna_MeshEdge_index_get(PointerRNA *ptr)
{
  // Same scheme as for vertices, measured against me->medge; the path function below relies on it.
  Mesh *me = rna_owner_mesh(ptr);
  return me ? rna_element_index(ptr->data, me->medge, sizeof(MEdge)) : 0;
}

static char *rna_MeshEdge_path(PointerRNA *ptr)
{
  return rna_path_of_index("edges[%d]", rna_MeshEdge_index_get(ptr));
}

static int rna_MeshFace_index_get(PointerRNA *ptr)
{
  Mesh *me = rna_owner_mesh(ptr);
  return me ? rna_element_index(ptr->data, me->mface, sizeof(MFace)) : 0;
}

static char *rna_MeshFace_path(PointerRNA *ptr)
{
  return rna_path_of_index("faces[%d]", rna_MeshFace_index_get(ptr));
}

/* Corner coordinates of a face; false when the face's vertices are not the mesh's. */
static bool rna_face_corners(PointerRNA *ptr, const float *co[4])
{
  // The corner indices are compared with totvert here, on reading, because the setters for face
  // corners do not make that comparison. When this returns false, co may be partly filled and must
  // not be used.
  Mesh *me = rna_owner_mesh(ptr);
  const MFace *mf = static_cast<MFace *>(ptr->data);
  if (!me || !me->mvert) {
    return false;
  }
  // A triangle has v4 equal to 0, so its co[3] points at vertex 0 of the mesh. Callers must test
  // v4 before they use the fourth entry.
  const int v[4] = {mf->v1, mf->v2, mf->v3, mf->v4};
  for (int i = 0; i < 4; i++) {
    if (v[i] < 0 || v[i] >= me->totvert) {
      return false;
    }
    co[i] = me->mvert[v[i]].co;
  }
  return true;
}

static void rna_MeshFace_normal_get(PointerRNA *ptr, float *values)
{
  const float *co[4];
  // The result is cleared first, so a face whose corners cannot be resolved reports a zero vector
  // instead of leaving the caller's array unset.
  values[0] = values[1] = values[2] = 0.0f;
  if (!rna_face_corners(ptr, co)) {
    return;
  }
  // A v4 of 0 marks a triangle. It follows that vertex 0 cannot serve as the fourth corner of a
  // quad: the face would be treated as having three corners.
  if (static_cast<MFace *>(ptr->data)->v4) {
    QVI_v3_quad_normal(values, co[0], co[1], co[2], co[3]);
  }
  else {
    QVI_v3_tri_normal(values, co[0], co[1], co[2]);
  }
}

static float rna_MeshFace_area_get(PointerRNA *ptr)
{
  const float *co[4];
  // Area 0 stands both for corners that cannot be resolved and for a face that really has no
  // extent.
  if (!rna_face_corners(ptr, co)) {
    return 0.0f;
  }
  if (static_cast<MFace *>(ptr->data)->v4) {
    return QVI_v3_quad_area(co[0], co[1], co[2], co[3]);
  }
  return QVI_v3_tri_area(co[0], co[1], co[2]);
}

static void rna_MeshFace_material_index_range(PointerRNA *ptr, int *min, int *max)
{
  Mesh *me = rna_owner_mesh(ptr);
  *min = 0;
  *max = me ? me->totcol - 1 : 0;
}

static int rna_MeshFace_verts_get_length(PointerRNA *ptr, int length[3])
{
  // The length may be asked for without a face at hand; then the full capacity of 4 is reported.
  // With a face it is 3 when v4 is 0 and 4 otherwise, and the getter and setter work with that
  // same count.
  const MFace *mf = static_cast<MFace *>(ptr->data);
  length[0] = (!mf || mf->v4) ? 4 : 3;
  return length[0];
}

static void rna_MeshFace_verts_get(PointerRNA *ptr, int *values)
{
  const MFace *mf = static_cast<MFace *>(ptr->data);
  const int v[4] = {mf->v1, mf->v2, mf->v3, mf->v4};
  // The loop bound has to agree with rna_MeshFace_verts_get_length, since the caller's array may
  // hold just three values for a triangle.
  for (int i = 0; i < (mf->v4 ? 4 : 3); i++) {
    values[i] = v[i];
  }
}

static void rna_MeshFace_verts_set(PointerRNA *ptr, const int *values)
{
  MFace *mf = static_cast<MFace *>(ptr->data);
  // The number of corners is decided from the old v4 before anything is written. A triangle
  // therefore keeps its v4 of 0 and values[3] is not read, as the caller supplies three values in
  // that case. Turning a triangle into a quad goes through verts_raw.
  const bool quad = mf->v4 != 0;
  mf->v1 = values[0];
  mf->v2 = values[1];
  mf->v3 = values[2];
  if (quad) {
    mf->v4 = values[3];
  }
  // Called after the corner fields hold their new values, as in rna_corners_write, so that both
  // ways of writing corners report the change to the mesh.
  rna_mesh_corners_written(ptr);
}

/* The raw corner fields keep their unsigned range; writing them marks the mesh. */
static void rna_corners_write(PointerRNA *ptr, std::initializer_list<int *> corners,
                              const int *values)
{
  // The targets are passed as a list of addresses, and values must hold at least as many entries
  // as the list. Negative input becomes 0: for a face, (5, -1, 7, 0) is stored as (5, 0, 7, 0),
  // which is a triangle.
  for (int *corner : corners) {
    *corner = std::max(*values++, 0);
  }
  rna_mesh_corners_written(ptr);
}

static void rna_MeshFace_verts_raw_set(PointerRNA *ptr, const int *values)
{
  MFace *mf = static_cast<MFace *>(ptr->data);
  // All four fields are written whatever the face was before, so this setter can change the corner
  // count: a fourth value of 0 makes a triangle, and any positive one makes a quad.
  rna_corners_write(ptr, {&mf->v1, &mf->v2, &mf->v3, &mf->v4}, values);
}

static void rna_MeshEdge_verts_set(PointerRNA *ptr, const int *values)
{
  MEdge *med = static_cast<MEdge *>(ptr->data);
  rna_corners_write(ptr, {&med->v1, &med->v2}, values);
}

/* Face layers. */

static CustomDataLayer *rna_layer(PointerRNA *ptr)
{
  return static_cast<CustomDataLayer *>(ptr->data);
}

static char *rna_layer_path(const char *collection, PointerRNA *ptr)
{
  // Layers are addressed by name instead of index, giving for example uv_textures["Name"]. The
  // collection argument has to be the name under which the mesh exposes that kind of layer.
  // snprintf cuts the text off if it would not fit in the buffer.
  char buf[128];
  snprintf(buf, sizeof(buf), "%s[\"%s\"]", collection, rna_layer(ptr)->name);
  return QVI_str_dup(buf);
}

static char *rna_MeshTextureFaceLayer_path(PointerRNA *ptr)
{
  return rna_layer_path("uv_textures", ptr);
}

static char *rna_MeshColorLayer_path(PointerRNA *ptr)
{
  return rna_layer_path("vertex_colors", ptr);
}

static char *rna_MeshFloatPropertyLayer_path(PointerRNA *ptr)
{
  return rna_layer_path("float_layers", ptr);
}

static char *rna_MeshIntPropertyLayer_path(PointerRNA *ptr)
{
  return rna_layer_path("int_layers", ptr);
}

static char *rna_MeshStringPropertyLayer_path(PointerRNA *ptr)
{
  return rna_layer_path("string_layers", ptr);
}

/* UV and colour layer names stay unique among the face data's layers. */
static void rna_face_layer_name_set_unique(PointerRNA *ptr, const char *value)
{
  CustomDataLayer *layer = rna_layer(ptr);
  // The name is written first, cut to the size of the field, and made unique afterwards, because
  // the uniqueness step works on the name already stored in the layer. Without an owning mesh
  // there are no other layers to compare with and the copied name stands.
  QVI_str_copy_bounded(layer->name, value, sizeof(layer->name));
  Mesh *me = rna_owner_mesh(ptr);
  if (!me) {
    return;
  }
  CustomData *fdata = rna_mesh_fdata(me);
  // The layer's position follows from pointer subtraction within fdata->layers. The bounds test
  // covers a layer that is not part of that array, which then keeps the name without the
  // uniqueness step.
  const int index = static_cast<int>(layer - fdata->layers);
  if (index >= 0 && index < fdata->totlayer) {
    CustomData_make_layer_name_unique(fdata, index);
  }
}

static void rna_MeshTextureFaceLayer_name_set(PointerRNA *ptr, const char *value)
{
  rna_face_layer_name_set_unique(ptr, value);
}

static void rna_MeshColorLayer_name_set(PointerRNA *ptr, const char *value)
{
  rna_face_layer_name_set_unique(ptr, value);
}

static int rna_layer_choice_read(PointerRNA *ptr, int choice)
{
  Mesh *me = rna_owner_mesh(ptr);
  if (!me) {
    return 0;
  }
  // The mesh records a choice per layer type as an index, not as a flag in the layer. The getter
  // resolves that index and compares addresses, so at most one layer of a type reads as true for a
  // given choice. A negative index means no layer is chosen.
  CustomData *fdata = rna_mesh_fdata(me);
  const int index = rna_layer_choice_index(fdata, rna_layer(ptr)->type, choice);
  return index >= 0 && &fdata->layers[index] == rna_layer(ptr);
}

static void rna_layer_choice_write(PointerRNA *ptr, int choice, int value)
{
  Mesh *me = rna_owner_mesh(ptr);
  // Writing false does nothing: a choice can be moved by setting it on another layer of the type,
  // but not cleared from here.
  if (me && value) {
    rna_mesh_layer_choice_set(me, ptr->data, rna_layer(ptr)->type, choice);
  }
}

static int rna_face_layer_active_get(PointerRNA *ptr)
{
  // The boolean callbacks take no argument that names the choice, so each choice has its own
  // getter and setter that pass the constant on. They serve all layer types that offer choices,
  // because the type is read from the layer itself.
  return rna_layer_choice_read(ptr, RNA_LAYER_ACTIVE);
}

static void rna_face_layer_active_set(PointerRNA *ptr, int value)
{
  rna_layer_choice_write(ptr, RNA_LAYER_ACTIVE, value);
}

static int rna_face_layer_active_render_get(PointerRNA *ptr)
{
  return rna_layer_choice_read(ptr, RNA_LAYER_RENDER);
}

static void rna_face_layer_active_render_set(PointerRNA *ptr, int value)
{
  rna_layer_choice_write(ptr, RNA_LAYER_RENDER, value);
}

static int rna_face_layer_active_clone_get(PointerRNA *ptr)
{
  return rna_layer_choice_read(ptr, RNA_LAYER_CLONE);
}

static void rna_face_layer_active_clone_set(PointerRNA *ptr, int value)
{
  rna_layer_choice_write(ptr, RNA_LAYER_CLONE, value);
}

/* The per-face items of a layer: none while the mesh is in edit mode (they live in blocks). */
static int rna_layer_item_count(PointerRNA *ptr)
{
  // The length, iteration and index lookup all take their count from here, so they agree that a
  // layer is empty during editing or without an owning mesh.
  Mesh *me = rna_owner_mesh(ptr);
  return (me && !me->edit_mesh) ? me->totface : 0;
}

static StructRNA *rna_layer_item_type(int layer_type)
{
  // Maps the stored layer type to the type of its items. A new kind of face layer needs a case
  // here as well as a definition in rna_def_mesh_layers; a type not listed yields null.
  switch (layer_type) {
    case CDMTFace:
      return &RNA_MeshTextureFace;
    case CDMCol:
      return &RNA_MeshColor;
    case CDMFloatProperty:
      return &RNA_MeshFloatProperty;
    case CDMIntProperty:
      return &RNA_MeshIntProperty;
    case CDMStringProperty:
      return &RNA_MeshStringProperty;
  }
  return nullptr;
}

/* One item per face; a MeshColor item covers the face's four corners. */
static int rna_layer_item_size(int layer_type)
{
  return CustomData_type_size(layer_type);
}

static void rna_face_layer_data_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  CustomDataLayer *layer = rna_layer(ptr);
  // A layer with no data is started with length 0, so the null array is never stepped through. The
  // stride depends on the layer type, which lets one set of callbacks serve all five kinds of
  // layer.
  rna_iterator_array_start(iter, layer->data, rna_layer_item_size(layer->type),
                           layer->data ? rna_layer_item_count(ptr) : 0, 0, nullptr);
  // The parent is the layer pointer; the next and get callbacks read the layer type from it again
  // to pick the item type.
  iter->parent = *ptr;
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(ptr, rna_layer_item_type(layer->type),
                                         rna_iterator_array_get(iter));
  }
}

static void rna_face_layer_data_next(CollectionIterator *iter)
{
  rna_iterator_array_next(iter);
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(&iter->parent,
                                         rna_layer_item_type(rna_layer(&iter->parent)->type),
                                         rna_iterator_array_get(iter));
  }
}

static PointerRNA rna_face_layer_data_get(CollectionIterator *iter)
{
  return rna_pointer_derive_child(&iter->parent,
                                  rna_layer_item_type(rna_layer(&iter->parent)->type),
                                  rna_iterator_array_get(iter));
}

static int rna_face_layer_data_length(PointerRNA *ptr)
{
  return rna_layer(ptr)->data ? rna_layer_item_count(ptr) : 0;
}

static PointerRNA rna_face_layer_data_lookup_int(PointerRNA *ptr, int index)
{
  CustomDataLayer *layer = rna_layer(ptr);
  // Negative and too large indices give the null pointer, and in edit mode every index does,
  // because the count is then 0.
  if (!layer->data || index < 0 || index >= rna_layer_item_count(ptr)) {
    return PointerRNA_NULL;
  }
  // The index is widened to size_t before the multiplication, so the byte offset of an item in a
  // large layer does not overflow an int.
  return rna_pointer_derive_child(
      ptr, rna_layer_item_type(layer->type),
      static_cast<char *>(layer->data) + static_cast<size_t>(index) *
                                              rna_layer_item_size(layer->type));
}

/* The layer of the item's type whose faces hold the item, and the item's face index. */
static CustomDataLayer *rna_item_layer(PointerRNA *ptr, int layer_type, int *r_index)
{
  Mesh *me = rna_owner_mesh(ptr);
  if (!me) {
    return nullptr;
  }
  // An item pointer does not carry its layer, so the layers of the wanted type are tried in turn
  // and the item's address is tested against each one's data. r_index is written only when a layer
  // is returned, so callers must check the result before they use the index.
  CustomData *fdata = rna_mesh_fdata(me);
  const int size = rna_layer_item_size(layer_type);
  for (int i = 0; i < fdata->totlayer; i++) {
    CustomDataLayer *layer = &fdata->layers[i];
    if (layer->type != layer_type || !layer->data) {
      continue;
    }
    // With 64-byte items, an offset of 192 is face 3. An item of another layer falls below this
    // layer's data, off an item boundary or at an index of at least totface, and the search goes
    // on.
    const ptrdiff_t offset = static_cast<char *>(ptr->data) - static_cast<char *>(layer->data);
    if (offset < 0 || offset % size != 0) {
      continue;
    }
    const ptrdiff_t index = offset / size;
    if (index < me->totface) {
      *r_index = static_cast<int>(index);
      return layer;
    }
  }
  return nullptr;
}

static char *rna_item_path(PointerRNA *ptr, int layer_type, const char *collection)
{
  int index;
  // The layer has to be found first because its name is part of the path, as in
  // int_layers["Name"].data[5]. An item that lies in none of the mesh's layers has no path.
  CustomDataLayer *layer = rna_item_layer(ptr, layer_type, &index);
  if (!layer) {
    return nullptr;
  }
  char buf[160];
  snprintf(buf, sizeof(buf), "%s[\"%s\"].data[%d]", collection, layer->name, index);
  return QVI_str_dup(buf);
}

static char *rna_MeshTextureFace_path(PointerRNA *ptr)
{
  return rna_item_path(ptr, CDMTFace, "uv_textures");
}

static char *rna_MeshColor_path(PointerRNA *ptr)
{
  return rna_item_path(ptr, CDMCol, "vertex_colors");
}

static char *rna_MeshIntProperty_path(PointerRNA *ptr)
{
  return rna_item_path(ptr, CDMIntProperty, "int_layers");
}

static char *rna_MeshFloatProperty_path(PointerRNA *ptr)
{
  return rna_item_path(ptr, CDMFloatProperty, "float_layers");
}

static char *rna_MeshStringProperty_path(PointerRNA *ptr)
{
  return rna_item_path(ptr, CDMStringProperty, "string_layers");
}

static char *rna_MeshSticky_path(PointerRNA *ptr)
{
  // Sticky coordinates form an array of the mesh itself, not a face layer, so the plain index is
  // enough for a path.
  Mesh *me = rna_owner_mesh(ptr);
  return rna_path_of_index("sticky[%d]",
                           me ? rna_element_index(ptr->data, me->msticky, sizeof(MSticky)) : 0);
}

static int rna_MeshTextureFace_uv_get_length(PointerRNA *ptr, int length[3])
{
  int index;
  Mesh *me = rna_owner_mesh(ptr);
  // The order of the tests matters: rna_item_layer returns null when there is no owning mesh, so
  // me is known to be valid by the time me->mface is read. It also sets the index used below.
  if (!rna_item_layer(ptr, CDMTFace, &index) || !me->mface) {
    length[0] = 0;
    return 0;
  }
  // Two floats per corner: a triangle has 6 values and a quad 8. The corner count comes from the
  // mesh face with the same index, since the texture face does not record it.
  length[0] = (me->mface[index].v4 ? 4 : 3) * 2;
  return length[0];
}

static void rna_MeshTextureFace_uv_get(PointerRNA *ptr, float *values)
{
  int length[3];
  // The length function is called again so that no more is copied than the caller was told to
  // expect. For a triangle the fourth UV pair is not copied, and a length of 0 copies nothing.
  const int count = rna_MeshTextureFace_uv_get_length(ptr, length);
  memcpy(values, static_cast<MTFace *>(ptr->data)->uv, sizeof(float) * count);
}

static void rna_MeshTextureFace_uv_set(PointerRNA *ptr, const float *values)
{
  int length[3];
  // Writing a triangle changes the first 6 floats and leaves the fourth pair as stored.
  const int count = rna_MeshTextureFace_uv_get_length(ptr, length);
  memcpy(static_cast<MTFace *>(ptr->data)->uv, values, sizeof(float) * count);
}

/* The old image keeps its users; a new one that has users becomes directly linked, one without
 * users gains one. */
static void rna_MeshTextureFace_image_set(PointerRNA *ptr, PointerRNA value)
{
  ID *id = static_cast<ID *>(value.data);
  // A null value skips the user handling and simply clears the image.
  if (id) {
    if (id->us > 0) {
      QKE_id_make_extern(id);
    }
    else {
      QKE_id_user_increment(id);
    }
  }
  static_cast<MTFace *>(ptr->data)->tpage = reinterpret_cast<Image *>(id);
}

/* Colour element 0 (red) sits in byte 3 of each corner record, green in 2, blue in 1. */
static void rna_mcol_get(PointerRNA *ptr, int corner, float *values)
{
  // The item is treated as an array of four corner records, with corner running from 0 to 3. Byte
  // 0 of the record is not one of the three values returned.
  const unsigned char *bytes = reinterpret_cast<unsigned char *>(static_cast<MCol *>(ptr->data) +
                                                                 corner);
  for (int i = 0; i < 3; i++) {
    values[i] = rna_byte_to_unit(bytes[3 - i]);
  }
}

static void rna_mcol_set(PointerRNA *ptr, int corner, const float *values)
{
  unsigned char *bytes = reinterpret_cast<unsigned char *>(static_cast<MCol *>(ptr->data) +
                                                           corner);
  for (int i = 0; i < 3; i++) {
    // The values are clamped on conversion, so a channel of 1.2 is stored as 255. Byte 0 is left
    // alone and keeps its value when a colour is set.
    bytes[3 - i] = rna_unit_to_byte(values[i]);
  }
}

// Produces a getter and setter pair for one corner. The property names count from 1 and the
// records from 0, so color1 uses corner 0 and color4 uses corner 3. The generated names are
// repeated as strings in rna_def_mesh_layers and must stay in step with them.
#define RNA_MESH_COLOR_CORNER(k)                                                               \
  static void rna_MeshColor_color##k##_get(PointerRNA *ptr, float *values)                     \
  {                                                                                            \
    rna_mcol_get(ptr, k - 1, values);                                                          \
  }                                                                                            \
  static void rna_MeshColor_color##k##_set(PointerRNA *ptr, const float *values)               \
  {                                                                                            \
    rna_mcol_set(ptr, k - 1, values);                                                          \
  }

RNA_MESH_COLOR_CORNER(1)
RNA_MESH_COLOR_CORNER(2)
RNA_MESH_COLOR_CORNER(3)
RNA_MESH_COLOR_CORNER(4)

#else

void rna_def_vertex_groups(StructRNA *srna, const char *description)
{
  // The definitions in this half name their callbacks as strings, while the functions themselves
  // are compiled under RNA_RUNTIME. Renaming a callback there means changing its string here too,
  // because this branch does not see the function.
  PropertyRNA *prop = RNA_def_property(srna, "groups", PROP_COLLECTION, PROP_NONE);
  // The element type is given by name and need not be defined yet: rna_def_mesh_vertex adds this
  // collection before it defines VertexGroupElement.
  RNA_def_property_struct_type(prop, "VertexGroupElement");
  RNA_def_property_collection_funcs(prop, "rna_vertex_groups_begin", "rna_vertex_groups_next",
                                    "rna_iterator_array_end", "rna_vertex_groups_get", nullptr,
                                    nullptr, nullptr);
  RNA_def_property_ui_text_set(prop, "Groups", description);
}

static void rna_def_mesh_vertex(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "MeshVertex", nullptr);
  RNA_def_struct_sdna(srna, "MVert");
  RNA_def_struct_ui_text_set(srna, "Mesh Vertex", "Vertex in a Mesh datablock");
  RNA_def_struct_ui_icon(srna, 546);
  RNA_def_struct_path_func(srna, "rna_MeshVertex_path");

  PropertyRNA *prop = RNA_def_property(srna, "co", PROP_FLOAT, PROP_TRANSLATION);
  RNA_def_property_ui_text_set(prop, "Location", "");
  RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");

  prop = RNA_def_property(srna, "normal", PROP_FLOAT, PROP_DIRECTION);
  RNA_def_property_array(prop, 3);
  // The range describes the components as read. The setter normalises whatever it is given, so
  // writing (0, 0, 0.5) reads back as (0, 0, 1).
  RNA_def_property_range(prop, -1.0, 1.0);
  RNA_def_property_float_funcs(prop, "rna_MeshVertex_normal_get", "rna_MeshVertex_normal_set",
                               nullptr);
  RNA_def_property_ui_text_set(prop, "Normal", "");

  prop = RNA_def_property(srna, "bevel_weight", PROP_FLOAT, PROP_NONE);
  RNA_def_property_float_funcs(prop, "rna_MeshVertex_bevel_weight_get",
                               "rna_MeshVertex_bevel_weight_set", nullptr);
  RNA_def_property_ui_text_set(prop, "Bevel Weight", "");
  RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");

  def_flag(srna, "hidden", "flag", 0x10, "Hidden", "rna_id_selection_changed", 0);
  def_flag(srna, "selected", "flag", 0x1, "Selected", "rna_id_selection_changed", 0);

  prop = RNA_def_property(srna, "index", PROP_INT, PROP_UNSIGNED);
  RNA_def_property_int_funcs(prop, "rna_MeshVertex_index_get", nullptr, nullptr);
  // The index follows from the position in the array, so there is no setter and the property is
  // made read-only.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Index", "");

  rna_def_vertex_groups(srna, "");

  srna = RNA_def_struct(root, "VertexGroupElement", nullptr);
  RNA_def_struct_sdna(srna, "MDeformWeight");
  RNA_def_struct_ui_text_set(srna, "Vertex Group Element",
                             "Weight value of a vertex in a vertex group");
  RNA_def_struct_ui_icon(srna, 201);
  RNA_def_struct_path_func(srna, "rna_VertexGroupElement_path");

  prop = RNA_def_property(srna, "group", PROP_INT, PROP_UNSIGNED);
  // The property name differs from the stored field, so the field has to be named; weight below
  // shares its name with the field and needs no such line.
  RNA_def_property_int_sdna(prop, nullptr, "def_nr");
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Group Index", "");
  RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");

  prop = RNA_def_property(srna, "weight", PROP_FLOAT, PROP_NONE);
  RNA_def_property_range(prop, 0.0, 1.0);
  RNA_def_property_ui_text_set(prop, "Weight", "");
  RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");
}

static void def_unit_byte(StructRNA *srna, const char *identifier, const char *ui_name,
                          const char *get, const char *set)
{
  // For values from 0 to 1 that are stored as one byte. No range is declared here: the limits are
  // applied by the setters through rna_unit_to_byte. PF_RAW_ITEM is removed because the stored
  // byte differs from the float that the property presents, so access has to go through the getter
  // and setter.
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_FLOAT, PROP_NONE);
  RNA_def_property_float_funcs(prop, get, set, nullptr);
  RNA_def_property_remove_flag(prop, PF_RAW_ITEM);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");
}

static void rna_def_mesh_edge(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "MeshEdge", nullptr);
  RNA_def_struct_sdna(srna, "MEdge");
  RNA_def_struct_ui_text_set(srna, "Mesh Edge", "Edge in a Mesh datablock");
  RNA_def_struct_ui_icon(srna, 547);
  RNA_def_struct_path_func(srna, "rna_MeshEdge_path");

  PropertyRNA *prop = RNA_def_property(srna, "verts", PROP_INT, PROP_UNSIGNED);
  // The property is bound to v1 with a length of 2, so it treats v1 and v2 as one array and
  // depends on v2 directly following v1 in MEdge. There is no getter; the setter exists so that
  // writes are clamped at 0 and reported to the mesh.
  RNA_def_property_int_sdna(prop, nullptr, "v1");
  RNA_def_property_array(prop, 2);
  RNA_def_property_range(prop, 0, INT_MAX);
  RNA_def_property_int_funcs(prop, nullptr, "rna_MeshEdge_verts_set", nullptr);
  RNA_def_property_ui_text_set(prop, "Vertices", "");

  def_unit_byte(srna, "bevel_weight", "Bevel Weight", "rna_MeshEdge_bevel_weight_get",
                "rna_MeshEdge_bevel_weight_set");
  def_unit_byte(srna, "crease", "Crease", "rna_MeshEdge_crease_get", "rna_MeshEdge_crease_set");

  // Fgon and loose can be read but not edited here, and so they have no update callback. All the
  // edge flags are bits of the same field, so each needs a bit of its own.
  prop = def_flag(srna, "fgon", "flag", 0x8, "Fgon", nullptr, 0);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  prop = def_flag(srna, "loose", "flag", 0x80, "Loose", nullptr, 0);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  def_flag(srna, "hidden", "flag", 0x10, "Hidden", "rna_id_selection_changed", 0);
  def_flag(srna, "seam", "flag", 0x4, "Seam", "rna_id_selection_changed", 0);
  def_flag(srna, "selected", "flag", 0x1, "Selected", "rna_id_selection_changed", 0);
  def_flag(srna, "sharp", "flag", 0x200, "Sharp", "rna_id_recalc_geometry", 0);

  prop = RNA_def_property(srna, "index", PROP_INT, PROP_UNSIGNED);
  RNA_def_property_int_funcs(prop, "rna_MeshEdge_index_get", nullptr, nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Index", "");
}

static void rna_def_mesh_face(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "MeshFace", nullptr);
  RNA_def_struct_sdna(srna, "MFace");
  RNA_def_struct_ui_text_set(srna, "Mesh Face", "Face in a Mesh datablock");
  RNA_def_struct_ui_icon(srna, 548);
  RNA_def_struct_path_func(srna, "rna_MeshFace_path");

  PropertyRNA *prop = RNA_def_property(srna, "verts", PROP_INT, PROP_UNSIGNED);
  // Four is the capacity; the length callback reports 3 or 4 for the face at hand, and the getter
  // and setter transfer just that many values.
  RNA_def_property_array(prop, 4);
  RNA_def_property_add_flag(prop, PF_DYNAMIC_LENGTH);
  RNA_def_property_dynamic_array_funcs(prop, "rna_MeshFace_verts_get_length");
  RNA_def_property_int_funcs(prop, "rna_MeshFace_verts_get", "rna_MeshFace_verts_set", nullptr);
  RNA_def_property_ui_text_set(prop, "Vertices", "");

  prop = RNA_def_property(srna, "verts_raw", PROP_INT, PROP_UNSIGNED);
  // Fixed-length view of the same corners: always four values, with 0 in the last place for a
  // triangle. It relies on v1 to v4 lying next to each other in MFace, and in contrast to verts it
  // can change the corner count.
  RNA_def_property_int_sdna(prop, nullptr, "v1");
  RNA_def_property_array(prop, 4);
  RNA_def_property_range(prop, 0, INT_MAX);
  RNA_def_property_int_funcs(prop, nullptr, "rna_MeshFace_verts_raw_set", nullptr);
  RNA_def_property_ui_text_set(prop, "Vertices", "");

  prop = RNA_def_property(srna, "material_index", PROP_INT, PROP_UNSIGNED);
  RNA_def_property_int_sdna(prop, nullptr, "mat_nr");
  RNA_def_property_range(prop, 0, 32767);
  RNA_def_property_int_funcs(prop, nullptr, nullptr, "rna_MeshFace_material_index_range");
  RNA_def_property_ui_text_set(prop, "Material Index", "");
  RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");

  // Face flags do not use the same bits as vertex and edge flags: selected is 0x2 here but 0x1
  // there, and 0x1 on a face means smooth.
  def_flag(srna, "selected", "flag", 0x2, "Selected", "rna_id_selection_changed", 0);
  def_flag(srna, "hidden", "flag", 0x10, "Hidden", "rna_id_selection_changed", 0);
  def_flag(srna, "smooth", "flag", 0x1, "Smooth", "rna_id_recalc_geometry", 0);

  prop = RNA_def_property(srna, "normal", PROP_FLOAT, PROP_DIRECTION);
  RNA_def_property_array(prop, 3);
  RNA_def_property_range(prop, -1.0, 1.0);
  RNA_def_property_ui_range(prop, -1.0, 1.0, 10, 3);
  // The normal is computed from the vertex coordinates on each read and not stored in the face, so
  // it follows moved vertices and has no setter. The area below works the same way.
  RNA_def_property_float_funcs(prop, "rna_MeshFace_normal_get", nullptr, nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "face normal", "local space unit length normal vector for this face");

  prop = RNA_def_property(srna, "area", PROP_FLOAT, PROP_UNSIGNED);
  RNA_def_property_float_funcs(prop, "rna_MeshFace_area_get", nullptr, nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "face area", "");

  prop = RNA_def_property(srna, "index", PROP_INT, PROP_UNSIGNED);
  RNA_def_property_int_funcs(prop, "rna_MeshFace_index_get", nullptr, nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Index", "");
}

/* A face layer type: its name, choices and per-face items. */
static StructRNA *def_face_layer(QuorvixRNA *root, const char *identifier, const char *ui_name,
                                 const char *description, int icon, const char *path,
                                 const char *item, const char *name_set, bool clone)
{
  StructRNA *srna = RNA_def_struct(root, identifier, nullptr);
  RNA_def_struct_sdna(srna, "CustomDataLayer");
  RNA_def_struct_ui_text_set(srna, ui_name, description);
  RNA_def_struct_ui_icon(srna, icon);
  RNA_def_struct_path_func(srna, path);

  PropertyRNA *prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_struct_name_property(srna, prop);
  // A null name_set marks a user-defined value layer: its name is written without the uniqueness
  // step, and it gets none of the choice properties below.
  if (name_set) {
    RNA_def_property_string_funcs(prop, nullptr, nullptr, name_set);
  }
  RNA_def_property_ui_text_set(prop, "Name", "");
  RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");

  if (name_set) {
    const char *choices[][4] = {
        {"active", "rna_face_layer_active_get", "rna_face_layer_active_set", "Active"},
        {"active_render", "rna_face_layer_active_render_get", "rna_face_layer_active_render_set",
         "Active Render"},
        {"active_clone", "rna_face_layer_active_clone_get", "rna_face_layer_active_clone_set",
         "Active Clone"}};
    // The table is ordered so that the clone entry comes last; a loop count of 2 leaves it out. Of
    // the layers defined in this file, the UV layer alone asks for it.
    for (int i = 0; i < (clone ? 3 : 2); i++) {
      prop = RNA_def_property(srna, choices[i][0], PROP_BOOLEAN, PROP_NONE);
      RNA_def_property_boolean_funcs(prop, choices[i][1], choices[i][2]);
      RNA_def_property_ui_text_set(prop, choices[i][3], "");
      RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");
    }
  }

  prop = RNA_def_property(srna, "data", PROP_COLLECTION, PROP_NONE);
  // The item type named here must match what rna_layer_item_type returns for the layer at run
  // time, since the iterator callbacks take the type from there and not from this declaration.
  RNA_def_property_struct_type(prop, item);
  RNA_def_property_collection_funcs(prop, "rna_face_layer_data_begin", "rna_face_layer_data_next",
                                    "rna_iterator_array_end", "rna_face_layer_data_get",
                                    "rna_face_layer_data_length",
                                    "rna_face_layer_data_lookup_int", nullptr);
  RNA_def_property_add_flag(prop, PF_RAW_ARRAY);
  RNA_def_property_ui_text_set(prop, "Data", "");
  return srna;
}

static void rna_def_mesh_texture_face(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "MeshTextureFace", nullptr);
  RNA_def_struct_sdna(srna, "MTFace");
  RNA_def_struct_ui_text_set(srna, "Mesh Texture Face",
                             "UV mapping, texturing and game engine data for a face");
  RNA_def_struct_ui_icon(srna, 132);
  RNA_def_struct_path_func(srna, "rna_MeshTextureFace_path");

  const struct {
    const char *identifier;
    int bit;
    const char *ui_name;
  } modes[] = {
      {"alpha_sort", 0x2, "Alpha Sort"}, {"billboard", 0x1000, "Billboard"},
      {"collision", 0x1, "Collision"},   {"halo", 0x100, "Halo"},
      {"invisible", 0x400, "Invisible"}, {"light", 0x10, "Light"},
      {"object_color", 0x800, "Object Color"}, {"shadow", 0x2000, "Shadow"},
      {"shared", 0x40, "Shared"},        {"tex", 0x4, "Tex"},
      {"text", 0x4000, "Text"},          {"twoside", 0x200, "Two-side"},
  };
  // Every entry switches one bit of the shared mode field, so an added entry needs a bit that is
  // not yet in the table.
  for (const auto &mode : modes) {
    def_flag(srna, mode.identifier, "mode", mode.bit, mode.ui_name, "rna_id_recalc_geometry", 0);
  }

  // The values are what the face stores, so they must not be renumbered; they are not consecutive,
  // as 3 is not offered. The entry with a null identifier ends the list. Its value of 0 cannot
  // serve as the mark, because OPAQUE uses 0 as well.
  static const EnumPropertyItem transp_items[] = {
      {0, "OPAQUE", 0, "Opaque", "Render color of textured face as color"},
      {1, "ADD", 0, "Add", "Render face transparent and add color of face"},
      {2, "ALPHA", 0, "Alpha", "Render polygon transparent, depending on alpha channel of the texture"},
      {4, "CLIPALPHA", 0, "Clip Alpha", "Use the images alpha values clipped with no blending (binary alpha)"},
      {0, nullptr, 0, nullptr, nullptr},
  };
  PropertyRNA *prop = RNA_def_property(srna, "image", PROP_POINTER, PROP_NONE);
  RNA_def_property_pointer_sdna(prop, nullptr, "tpage");
  RNA_def_property_struct_type(prop, "Image");
  RNA_def_property_pointer_funcs(prop, nullptr, "rna_MeshTextureFace_image_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Image", "");
  RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");

  prop = RNA_def_property(srna, "transp", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, transp_items);
  RNA_def_property_ui_text_set(prop, "Transparency", "Transparency blending mode");
  RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");

  prop = RNA_def_property(srna, "uv_selected", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "flag", 0x4);
  RNA_def_property_array(prop, 4);
  RNA_def_property_ui_text_set(prop, "UV Selected", "");
  RNA_def_property_update(prop, 0, "rna_id_selection_changed");

  prop = RNA_def_property(srna, "uv_pinned", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "unwrap", 0x10);
  RNA_def_property_array(prop, 4);
  RNA_def_property_ui_text_set(prop, "UV Pinned", "");
  RNA_def_property_update(prop, 0, "rna_id_selection_changed");

  // Each entry binds one UV pair of the stored array to its own property of two floats. uv4 is
  // present on triangles too, although the uv property leaves that pair out for them.
  const char *corners[][3] = {{"uv1", "uv[0]", "UV 1"},
                              {"uv2", "uv[1]", "UV 2"},
                              {"uv3", "uv[2]", "UV 3"},
                              {"uv4", "uv[3]", "UV 4"}};
  for (const auto &corner : corners) {
    prop = RNA_def_property(srna, corner[0], PROP_FLOAT, PROP_XYZ);
    RNA_def_property_float_sdna(prop, nullptr, corner[1]);
    RNA_def_property_array(prop, 2);
    RNA_def_property_remove_flag(prop, PF_RAW_ITEM);
    RNA_def_property_ui_text_set(prop, corner[2], "");
    RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");
  }

  prop = RNA_def_property(srna, "uv", PROP_FLOAT, PROP_NONE);
  // Eight is the capacity for four corners of two floats; the length callback reports 6 for a
  // triangle, 8 for a quad and 0 when the item's layer or the mesh faces cannot be found.
  RNA_def_property_array(prop, 8);
  RNA_def_property_add_flag(prop, PF_DYNAMIC_LENGTH);
  RNA_def_property_remove_flag(prop, PF_RAW_ITEM);
  RNA_def_property_dynamic_array_funcs(prop, "rna_MeshTextureFace_uv_get_length");
  RNA_def_property_float_funcs(prop, "rna_MeshTextureFace_uv_get", "rna_MeshTextureFace_uv_set",
                               nullptr);
  RNA_def_property_ui_text_set(prop, "UV", "");
  RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");

  // Direct view of the stored array with all 8 floats whatever the corner count. Unlike uv and uv1
  // to uv4 it does not give up PF_RAW_ITEM, and it has no update callback.
  prop = RNA_def_property(srna, "uv_raw", PROP_FLOAT, PROP_NONE);
  RNA_def_property_float_sdna(prop, nullptr, "uv");
  RNA_def_property_array(prop, 8);
  RNA_def_property_ui_text_set(prop, "UV", "Fixed size UV coordinates array");
}

static void rna_def_mesh_layers(QuorvixRNA *root)
{
  def_face_layer(root, "MeshTextureFaceLayer", "Mesh Texture Face Layer",
                 "Layer of texture faces in a Mesh datablock", 203, "rna_MeshTextureFaceLayer_path", "MeshTextureFace",
                 "rna_MeshTextureFaceLayer_name_set", true);
  def_face_layer(root, "MeshColorLayer", "Mesh Vertex Color Layer",
                 "Layer of vertex colors in a Mesh datablock", 202, "rna_MeshColorLayer_path", "MeshColor",
                 "rna_MeshColorLayer_name_set", false);
  def_face_layer(root, "MeshFloatPropertyLayer", "Mesh Float Property Layer",
                 "User defined layer of floating pointer number values", 17, "rna_MeshFloatPropertyLayer_path", "MeshFloatProperty",
                 nullptr, false);
  def_face_layer(root, "MeshIntPropertyLayer", "Mesh Int Property Layer",
                 "User defined layer of integer number values", 17, "rna_MeshIntPropertyLayer_path", "MeshIntProperty", nullptr,
                 false);
  def_face_layer(root, "MeshStringPropertyLayer", "Mesh String Property Layer",
                 "User defined layer of string text values", 17, "rna_MeshStringPropertyLayer_path", "MeshStringProperty", nullptr,
                 false);

  // The item types are defined after the layers that refer to them, which works because a layer
  // names its item type by string.
  rna_def_mesh_texture_face(root);

  StructRNA *srna = RNA_def_struct(root, "MeshColor", nullptr);
  RNA_def_struct_sdna(srna, "MCol");
  RNA_def_struct_ui_text_set(srna, "Mesh Vertex Color", "Vertex colors for a face in a Mesh");
  RNA_def_struct_path_func(srna, "rna_MeshColor_path");
  // These strings must match the functions that RNA_MESH_COLOR_CORNER generates. The item is one
  // face's colours, and each property reaches its own corner record through the callbacks.
  const char *colors[][4] = {
      {"color1", "rna_MeshColor_color1_get", "rna_MeshColor_color1_set", "Color 1"},
      {"color2", "rna_MeshColor_color2_get", "rna_MeshColor_color2_set", "Color 2"},
      {"color3", "rna_MeshColor_color3_get", "rna_MeshColor_color3_set", "Color 3"},
      {"color4", "rna_MeshColor_color4_get", "rna_MeshColor_color4_set", "Color 4"}};
  for (const auto &color : colors) {
    PropertyRNA *prop = RNA_def_property(srna, color[0], PROP_FLOAT, PROP_COLOR);
    RNA_def_property_array(prop, 3);
    RNA_def_property_range(prop, 0.0, 1.0);
    RNA_def_property_float_funcs(prop, color[1], color[2], nullptr);
    RNA_def_property_ui_text_set(prop, color[3], "");
    RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");
  }

  srna = RNA_def_struct(root, "MeshSticky", nullptr);
  RNA_def_struct_sdna(srna, "MSticky");
  RNA_def_struct_ui_text_set(srna, "Mesh Vertex Sticky Texture Coordinate",
                             "Stricky texture coordinate");
  RNA_def_struct_path_func(srna, "rna_MeshSticky_path");
  PropertyRNA *prop = RNA_def_property(srna, "co", PROP_FLOAT, PROP_XYZ);
  RNA_def_property_ui_text_set(prop, "Location", "");
  RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");

  const char *values[][5] = {{"MeshFloatProperty", "MFloatProperty", "f", "Mesh Float Property",
                              "rna_MeshFloatProperty_path"},
                             {"MeshIntProperty", "MIntProperty", "i", "Mesh Int Property",
                              "rna_MeshIntProperty_path"},
                             {"MeshStringProperty", "MStringProperty", "s", "Mesh String Property",
                              "rna_MeshStringProperty_path"}};
  // Runs parallel to the values table: entry i must be the property kind for the field in
  // values[i]. For i = 1 that is PROP_INT with field i of MIntProperty.
  const int kinds[] = {PROP_FLOAT, PROP_INT, PROP_STRING};
  for (int i = 0; i < 3; i++) {
    srna = RNA_def_struct(root, values[i][0], nullptr);
    RNA_def_struct_sdna(srna, values[i][1]);
    RNA_def_struct_ui_text_set(srna, values[i][3], "");
    RNA_def_struct_path_func(srna, values[i][4]);
    prop = RNA_def_property(srna, "value", kinds[i], PROP_NONE);
    // The binding call depends on the kind of property. Floats and integers get the full range of
    // their type, so user-defined values are not narrowed.
    switch (kinds[i]) {
      case PROP_FLOAT:
        RNA_def_property_float_sdna(prop, nullptr, values[i][2]);
        RNA_def_property_range(prop, -FLT_MAX, FLT_MAX);
        break;
      case PROP_INT:
        RNA_def_property_int_sdna(prop, nullptr, values[i][2]);
        RNA_def_property_range(prop, INT_MIN, INT_MAX);
        break;
      // Strings take this branch, and so would a kind added to the array without a case of its
      // own.
      default:
        RNA_def_property_string_sdna(prop, nullptr, values[i][2]);
        break;
    }
    RNA_def_property_ui_text_set(prop, "Value", "");
    RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");
  }
}

void RNA_def_meshdata(QuorvixRNA *root)
{
  // These calls produce every type defined in this file. Each helper registers complete types, and
  // references between types go by name.
  rna_def_mesh_vertex(root);
  rna_def_mesh_edge(root);
  rna_def_mesh_face(root);
  rna_def_mesh_layers(root);
}

#endif
