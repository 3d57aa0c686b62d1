/* Mesh data blocks ("Mesh", "MeshFaces"): flags, texture space, the element and face-layer
 * collections with their active, clone and mask choices, and the methods that transform a mesh
 * and add geometry and layers. While a mesh is in edit mode its face layers are the edit
 * mesh's. */
#include "notifier_codes.h"
#include "rna_internal.h"

#include <cfloat>
#include <climits>

#include "rna_mesh_intern.h"

#ifdef RNA_RUNTIME

#include "RNA_notifier.h"
#include "ED_mesh.h"
#include "EM_editmesh.h"

#include "MEM_guardedalloc.h"
#include "QKE_customdata.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_material.h"
#include "QKE_mesh.h"
#include "QKE_report.h"
#include "QVI_editmesh_types.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

// Serves mesh properties and methods in two builds of the same source: with RNA_RUNTIME defined it
// compiles the callbacks that work on a Mesh, and without it the definitions that refer to those
// callbacks by name in strings. A callback and its string therefore have to change together.
// Face-layer callbacks go through rna_mesh_fdata, and a change of the active layer is followed by
// QKE_mesh_refresh_layer_pointers so that the mesh's direct data pointers keep up. Corner numbers
// are not taken on trust: walking edges or faces sets ME_CORNERS_UNCHECKED, and the methods that
// compute normals or edges first run rna_mesh_faces_in_range.
static void rna_mesh_tag_and_notify(Mesh *me)
{
  DAG_tag_id_and_flush(&me->id, 2);
  rna_notifier_add_global(NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, me);
}

static PointerRNA rna_mesh_layer_choice_get(PointerRNA *ptr, StructRNA *type, int layer_type,
                                            int choice)
{
  // The child pointer refers to the layer record inside the array, not to a copy.
  // rna_mesh_layer_choice_set depends on this, because it recognises a layer by comparing
  // addresses with the records of the array.
  CustomData *fdata = rna_mesh_fdata(static_cast<Mesh *>(ptr->data));
  const int index = rna_layer_choice_index(fdata, layer_type, choice);
  // A type without layers gives index -1, which becomes a pointer with null data instead of an
  // address before the array.
  return rna_pointer_derive_child(ptr, type, index < 0 ? nullptr : &fdata->layers[index]);
}

// Offsets count within one layer type, while rna_layer_choice_index gives a position among all
// layers. With layers CDMCol, CDMTFace, CDMTFace, the second texture layer has offset 1 but
// absolute index 2.
static int rna_mesh_layer_offset_get(PointerRNA *ptr, int layer_type, int choice)
{
  const CustomData *fdata = rna_mesh_fdata(static_cast<Mesh *>(ptr->data));
  switch (choice) {
    case RNA_LAYER_CLONE:
      return CustomData_clone_offset(fdata, layer_type);
    case RNA_LAYER_MASK:
      return CustomData_mask_offset(fdata, layer_type);
  }
  // The active offset is the fallback for a choice that has no case above.
  return CustomData_active_offset(fdata, layer_type);
}

/* Stored as given, unchecked against the layer count: every reader bounds it. */
static void rna_mesh_layer_offset_set(PointerRNA *ptr, int layer_type, int choice, int value)
{
  Mesh *me = static_cast<Mesh *>(ptr->data);
  CustomData *fdata = rna_mesh_fdata(me);
  switch (choice) {
    case RNA_LAYER_CLONE:
      CustomData_set_clone_offset(fdata, layer_type, value);
      break;
    case RNA_LAYER_MASK:
      CustomData_set_mask_offset(fdata, layer_type, value);
      break;
    default:
      CustomData_set_active_offset(fdata, layer_type, value);
      // The mesh keeps direct pointers such as mtface and mcol, which rna_mesh_face_layer_add uses
      // as the current layer's data. They have to be refreshed when the active layer changes; the
      // clone and mask branches need no such step.
      QKE_mesh_refresh_layer_pointers(me);
      break;
  }
}

// Gives the highest valid offset, not the count: three layers of the type give 0 to 2.
static void rna_mesh_layer_offset_range(PointerRNA *ptr, int layer_type, int *min, int *max)
{
  *min = 0;
  *max = CustomData_count_layers_of_type(rna_mesh_fdata(static_cast<Mesh *>(ptr->data)),
                                         layer_type) - 1;
  // Without layers the count minus one is -1, which would put the maximum below the minimum. The
  // range becomes 0 to 0 instead.
  if (*max < 0) {
    *max = 0;
  }
}

/* The layer choices by layer type and choice; the definitions name each instance. */

template <int Type, int Choice> static PointerRNA rna_Mesh_layer_choice_get(PointerRNA *ptr)
{
  // Each type other than CDMCol is wrapped as a texture-face layer, so an instance for a third
  // layer type needs its own case here.
  return rna_mesh_layer_choice_get(
      ptr, Type == CDMCol ? &RNA_MeshColorLayer : &RNA_MeshTextureFaceLayer, Type, Choice);
}

template <int Type, int Choice>
static void rna_Mesh_layer_choice_set(PointerRNA *ptr, PointerRNA value)
{
  // The result is dropped: a null value or a layer of another mesh matches no record, and the
  // present choice stays without an error.
  rna_mesh_layer_choice_set(static_cast<Mesh *>(ptr->data), value.data, Type, Choice);
}

template <int Type, int Choice> static int rna_Mesh_layer_offset_get(PointerRNA *ptr)
{
  return rna_mesh_layer_offset_get(ptr, Type, Choice);
}

template <int Type, int Choice> static void rna_Mesh_layer_offset_set(PointerRNA *ptr, int value)
{
  rna_mesh_layer_offset_set(ptr, Type, Choice, value);
}

template <int Type> static void rna_Mesh_layer_offset_range(PointerRNA *ptr, int *min, int *max)
{
  rna_mesh_layer_offset_range(ptr, Type, min, max);
}

/* Layer collections: the face data's layer array, other types skipped. */

template <int Type> static int rna_layer_type_skip(CollectionIterator * /*iter*/, void *data)
{
  // Nonzero tells the iterator to pass over the record. The layers of all types share one array,
  // so each collection walks the whole of it and keeps its own type.
  return static_cast<CustomDataLayer *>(data)->type != Type;
}

static void rna_layers_begin(CollectionIterator *iter, PointerRNA *ptr, IteratorSkipFunc skip,
                             StructRNA *type)
{
  CustomData *fdata = rna_mesh_fdata(static_cast<Mesh *>(ptr->data));
  // The count is totlayer, all types together, because the skip function does the filtering.
  // Passing the count of the one type would end the walk too early when other types come first.
  rna_iterator_array_start(iter, fdata->layers, sizeof(CustomDataLayer), fdata->totlayer, 0,
                           skip);
  // The later callbacks receive the iterator alone, so the mesh pointer is kept here for deriving
  // each child from it.
  iter->parent = *ptr;
  // An empty array, or one with no layer of the type, leaves the iterator invalid, and then there
  // is no item to wrap.
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(ptr, type, rna_iterator_array_get(iter));
  }
}

static void rna_layers_next(CollectionIterator *iter, StructRNA *type)
{
  rna_iterator_array_next(iter);
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(&iter->parent, type, rna_iterator_array_get(iter));
  }
}

static int rna_layers_length(PointerRNA *ptr, int type)
{
  // Counts by type, so the length agrees with the number of items the skipping walk yields, not
  // with totlayer.
  return CustomData_count_layers_of_type(rna_mesh_fdata(static_cast<Mesh *>(ptr->data)), type);
}

// Generates the begin, next, get and length callbacks of one layer collection. The name argument
// becomes part of the function names, so uv_textures yields rna_Mesh_uv_textures_begin, the string
// that rna_def_mesh passes. Renaming an expansion means renaming its four strings there.
#define RNA_MESH_LAYER_COLLECTION(name, layer_type, item)                                        \
  static void rna_Mesh_##name##_begin(CollectionIterator *iter, PointerRNA *ptr)              \
  {                                                                                            \
    rna_layers_begin(iter, ptr, rna_layer_type_skip<layer_type>, &RNA_##item);                 \
  }                                                                                            \
  static void rna_Mesh_##name##_next(CollectionIterator *iter)                                 \
  {                                                                                            \
    rna_layers_next(iter, &RNA_##item);                                                        \
  }                                                                                            \
  static PointerRNA rna_Mesh_##name##_get(CollectionIterator *iter)                            \
  {                                                                                            \
    return rna_pointer_derive_child(&iter->parent, &RNA_##item, rna_iterator_array_get(iter)); \
  }                                                                                            \
  static int rna_Mesh_##name##_length(PointerRNA *ptr)                                         \
  {                                                                                            \
    return rna_layers_length(ptr, layer_type);                                                 \
  }

/* Element collections. A bulk write of corners (foreach_set) moves the raw values past the
 * corner setters, but starts by walking the collection: any walk marks the mesh. */

static void rna_mesh_elements_begin(CollectionIterator *iter, PointerRNA *ptr, void *array,
                                    int itemsize, int count, StructRNA *type)
{
  Mesh *me = static_cast<Mesh *>(ptr->data);
  // The mark is set before it is known whether the caller reads or writes, so a read-only walk
  // sets it too. Moving it into a setter would miss bulk writes.
  me->flag |= ME_CORNERS_UNCHECKED;
  // A null array is walked as empty even if the stored count is not zero. No skip function is
  // passed, since the elements are all of one kind.
  rna_iterator_array_start(iter, array, itemsize, array ? count : 0, 0, nullptr);
  iter->parent = *ptr;
  if (iter->valid) {
    iter->ptr = rna_pointer_derive_child(ptr, type, rna_iterator_array_get(iter));
  }
}

static void rna_Mesh_edges_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  Mesh *me = static_cast<Mesh *>(ptr->data);
  rna_mesh_elements_begin(iter, ptr, me->medge, sizeof(MEdge), me->totedge, &RNA_MeshEdge);
}

static void rna_Mesh_faces_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  Mesh *me = static_cast<Mesh *>(ptr->data);
  rna_mesh_elements_begin(iter, ptr, me->mface, sizeof(MFace), me->totface, &RNA_MeshFace);
}

// An expansion pairs a layer type with the struct its items are wrapped as; the two must belong
// together, as the item struct decides how the layer's data is read.
RNA_MESH_LAYER_COLLECTION(uv_textures, CDMTFace, MeshTextureFaceLayer)
RNA_MESH_LAYER_COLLECTION(vertex_colors, CDMCol, MeshColorLayer)
RNA_MESH_LAYER_COLLECTION(float_layers, CDMFloatProperty, MeshFloatPropertyLayer)
RNA_MESH_LAYER_COLLECTION(int_layers, CDMIntProperty, MeshIntPropertyLayer)
RNA_MESH_LAYER_COLLECTION(string_layers, CDMStringProperty, MeshStringPropertyLayer)

/* Texture space. */

static int rna_Mesh_texspace_editable(PointerRNA *ptr)
{
  // While the automatic texture space is on, location and size are computed values and cannot be
  // edited. The auto_texspace property writes the same texflag field.
  return (static_cast<Mesh *>(ptr->data)->texflag & ME_TEXSPACE_AUTO) ? 0 : PF_EDITABLE;
}

static void rna_mesh_texspace_ensure(Mesh *me)
{
  // A missing bb is taken as the sign that the texture space has not been computed yet. The work
  // is done on first read, so a getter can change the mesh.
  if (!me->bb) {
    QKE_mesh_texture_space_auto(me);
  }
}

static void rna_Mesh_texspace_loc_get(PointerRNA *ptr, float *values)
{
  Mesh *me = static_cast<Mesh *>(ptr->data);
  // Has to come before the copy, or a mesh that was never measured would hand out whatever loc
  // held before.
  rna_mesh_texspace_ensure(me);
  QVI_v3_copy(values, me->loc);
}

static void rna_Mesh_texspace_size_get(PointerRNA *ptr, float *values)
{
  Mesh *me = static_cast<Mesh *>(ptr->data);
  rna_mesh_texspace_ensure(me);
  QVI_v3_copy(values, me->size);
}

/* Selection totals of the edit mesh (0 outside edit mode). */

static void rna_mesh_selection_counts(Mesh *me, int counts[3])
{
  // All three are cleared first, so that the getters have defined values to return when there is
  // no edit mesh.
  counts[0] = counts[1] = counts[2] = 0;
  if (EditMesh *em = me->edit_mesh) {
    counts[0] = EM_count_selected_verts(em);
    counts[1] = EM_count_selected_edges(em);
    counts[2] = EM_count_selected_faces(em);
  }
}

static int rna_Mesh_total_vert_sel_get(PointerRNA *ptr)
{
  int counts[3];
  // Each of the three getters counts vertices, edges and faces anew and picks one number, so
  // reading all three totals costs nine counts.
  rna_mesh_selection_counts(static_cast<Mesh *>(ptr->data), counts);
  return counts[0];
}

static int rna_Mesh_total_edge_sel_get(PointerRNA *ptr)
{
  int counts[3];
  rna_mesh_selection_counts(static_cast<Mesh *>(ptr->data), counts);
  return counts[1];
}

static int rna_Mesh_total_face_sel_get(PointerRNA *ptr)
{
  int counts[3];
  rna_mesh_selection_counts(static_cast<Mesh *>(ptr->data), counts);
  return counts[2];
}

static void rna_Mesh_update_draw(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  // Sends the redraw notifier alone, without the dependency tag that rna_mesh_tag_and_notify adds.
  // It suits settings that alter how the mesh is drawn but not its geometry.
  rna_notifier_add_global(NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, ptr->owner_id);
}

// Gives a null texture face outside edit mode, for an edit mesh without faces, or when no CDMTFace
// layer exists. These conditions are tested before the edit mesh is asked for a face.
static PointerRNA rna_MeshFaces_active_tface_get(PointerRNA *ptr)
{
  Mesh *me = static_cast<Mesh *>(ptr->data);
  MTFace *tface = nullptr;
  EditMesh *em = me->edit_mesh;
  if (em && em->faces.first && CustomData_has_layer_type(&em->fdata, CDMTFace)) {
    /* Without an active face, another one is taken. */
    tface = EM_active_uv_face_get(em, nullptr, nullptr, 1);
  }
  return rna_pointer_derive_child(ptr, &RNA_MeshTextureFace, tface);
}

/* Methods. */

/* Normals and edges are found through the faces' corners; a script may point a corner at any
 * number (and new faces start at vertex 0), and one past the last vertex would be read and
 * written outside the vertices. False, with an error, for such a face. */
static bool rna_mesh_faces_in_range(Mesh *me, ReportList *reports)
{
  // The null test on mface sits in the loop condition, so a mesh without a face array passes
  // whatever its stored count.
  for (int i = 0; i < me->totface && me->mface; i++) {
    const MFace &f = me->mface[i];
    const int corners[4] = {f.v1, f.v2, f.v3, f.v4};
    // A fourth corner of 0 marks a triangle: {5, 6, 7, 0} has three corners to check, {0, 1, 2, 3}
    // has four. A quad therefore cannot keep vertex 0 in its fourth place.
    for (int c = 0; c < (f.v4 ? 4 : 3); c++) {
      // With 8 vertices the numbers 0 to 7 pass and 8 is refused. Negative numbers are tested as
      // well, since corners are signed here.
      if (corners[c] < 0 || corners[c] >= me->totvert) {
        QKE_report_list_add_formatted(reports, RPT_ERROR,
                                      "Mesh \"%s\": face %d uses vertex %d, the mesh has %d",
                                      me->id.name + 2, i, corners[c], me->totvert);
        // Stops at the first bad face, so a call gives at most one error however many faces are
        // affected.
        return false;
      }
    }
  }
  return true;
}

static void rna_Mesh_calc_normals(Mesh *me, ReportList *reports)
{
  // The check is repeated on each call because corners may have been written since the last one.
  // On failure the stored normals stay as they were.
  if (!rna_mesh_faces_in_range(me, reports)) {
    return;
  }
  ED_mesh_normals_refresh(me);
}

// Moves the vertices in place and then refreshes the normals. It does not tag the mesh or send a
// notifier itself; rna_Mesh_update does both.
static void rna_Mesh_transform(Mesh *me, ReportList *reports, float *matrix)
{
  float mat[4][4];
  // The matrix arrives as 16 consecutive floats, the array length given in the definition, and is
  // copied to get the 4x4 form the transform takes. Values 12 to 14 land in mat[3][0] to
  // mat[3][2].
  memcpy(mat, matrix, sizeof(mat));
  for (int i = 0; i < me->totvert; i++) {
    QVI_m4_transform_point(mat, me->mvert[i].co);
  }
  // Normals depend on the positions, so they are refreshed after the last vertex has moved.
  rna_Mesh_calc_normals(me, reports);
}

static void rna_Mesh_add_geometry(Mesh *me, ReportList *reports, int verts, int edges, int faces)
{
  ED_mesh_append_geometry(me, reports, verts, edges, faces);
  /* New elements start at vertex 0, which a mesh without vertices lacks. */
  me->flag |= ME_CORNERS_UNCHECKED;
}

static void rna_mesh_face_layer_add(Mesh *me, int type)
{
  CustomData *fdata = rna_mesh_fdata(me);
  // The number of layers before the addition serves three purposes: the limit test, the check that
  // an edit-mode addition worked, and the offset of the new layer.
  const int existing = CustomData_count_layers_of_type(fdata, type);
  // At most 8 layers of a type can be added this way; a further call returns with nothing changed
  // and nothing reported.
  if (existing >= 8) {
    return;
  }
  if (me->edit_mesh) {
    EM_data_layer_add(me->edit_mesh, &me->edit_mesh->fdata, type);
    // No result is taken from the edit-mode call, so an unchanged count is how a failed addition
    // is noticed.
    if (CustomData_count_layers_of_type(fdata, type) == existing) {
      return;
    }
  }
  else {
    // The new layer starts as a copy of the active one when there is one, otherwise with default
    // values.
    void *current = type == CDMTFace ? static_cast<void *>(me->mtface)
                                     : static_cast<void *>(me->mcol);
    /* The layer takes its type's name ("UVTex", "Col", numbered on a clash): exchange formats
     * bind materials to UV sets by name and cannot carry an empty one. */
    if (!CustomData_add_layer_of_type(&me->fdata, type, current ? CD_DUPLICATE : CD_DEFAULT,
                                      current, me->totface)) {
      return;
    }
  }
  // Offsets start at 0, so the old count is the offset of the layer just added: with two layers
  // before, the new one is at offset 2. The pointer refresh follows because it has to see the new
  // choice.
  CustomData_set_active_offset(fdata, type, existing);
  QKE_mesh_refresh_layer_pointers(me);
  rna_mesh_tag_and_notify(me);
}

static void rna_Mesh_add_uv_texture(Mesh *me, bContext * /*C*/)
{
  rna_mesh_face_layer_add(me, CDMTFace);
}

static void rna_Mesh_add_vertex_color(Mesh *me, bContext * /*C*/)
{
  rna_mesh_face_layer_add(me, CDMCol);
}

/* One edge per distinct vertex pair of the faces' sides; with keep_existing the mesh's own
 * edges are entered first and keep their settings. */
static void rna_mesh_edges_from_faces(Mesh *me, bool keep_existing)
{
  std::map<std::pair<int, int>, MEdge> edges;
  // The map finds duplicates but sorts by vertex pair. This list remembers the order of entry, so
  // kept edges come first in their old order and new ones follow in face order.
  std::vector<std::pair<int, int>> order;
  auto enter = [&](int a, int b, const MEdge *existing) {
    // The smaller vertex goes first in the key, so a side run as 7 to 3 by one face and 3 to 7 by
    // its neighbour is one edge. The edge itself keeps the direction in which it was first
    // entered.
    std::pair<int, int> key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
    if (edges.count(key)) {
      return;
    }
    MEdge edge = {};
    if (existing) {
      // The whole record is copied, which carries over its settings and also keeps it alive after
      // the old array is released below.
      edge = *existing;
    }
    else {
      edge.v1 = a;
      edge.v2 = b;
      edge.flag = 0x22;
    }
    edges[key] = edge;
    order.push_back(key);
  };
  if (keep_existing && me->medge) {
    for (int i = 0; i < me->totedge; i++) {
      enter(me->medge[i].v1, me->medge[i].v2, &me->medge[i]);
    }
  }
  for (int i = 0; i < me->totface; i++) {
    const MFace &f = me->mface[i];
    enter(f.v1, f.v2, nullptr);
    enter(f.v2, f.v3, nullptr);
    // Triangles close from the third corner to the first, quads go through the fourth. Triangles
    // {0, 1, 2} and {2, 1, 3} have six sides but share 1-2, so they give five edges.
    if (f.v4) {
      enter(f.v3, f.v4, nullptr);
      enter(f.v4, f.v1, nullptr);
    }
    else {
      enter(f.v3, f.v1, nullptr);
    }
  }
  const int count = static_cast<int>(order.size());
  // At least one element is allocated, so a mesh without any edges still has a real array to hand
  // to the layer.
  MEdge *array = MEM_calloc_array<MEdge>(count > 0 ? count : 1, "CDMEdge");
  for (int i = 0; i < count; i++) {
    array[i] = edges[order[i]];
  }
  /* Wrappers of the old edges and edge layers stop reaching them. */
  for (int i = 0; i < me->edata.totlayer; i++) {
    QKE_id_data_block_freed(&me->id, me->edata.layers[i].data);
  }
  // The layer array is reported along with the data of each layer, because layer pointers refer to
  // records inside it. Both have to be reported before the release, while the addresses can still
  // be read from edata.
  QKE_id_data_block_freed(&me->id, me->edata.layers);
  // The release needs the old edge count, the one these layers were made with, so totedge is
  // changed only afterwards.
  CustomData_release_set(&me->edata, me->totedge);
  me->totedge = count;
  // CD_ASSIGN hands the new array over to the layer. If the layer cannot be made, the array still
  // belongs to this function: it is freed and the count set to 0, so that totedge does not promise
  // edges that do not exist.
  if (!CustomData_insert_layer(&me->edata, CDMEdge, CD_ASSIGN, array, count, nullptr)) {
    MEM_free_block(array);
    me->totedge = 0;
  }
  // Until this call medge still holds the address of the released edges.
  QKE_mesh_refresh_layer_pointers(me);
}

// Checks the faces, builds edges if needed, refreshes the normals and then announces the change. A
// face out of range ends the call before any of this, so the mesh is neither altered nor tagged.
static void rna_Mesh_update(Mesh *me, bContext * /*C*/, ReportList *reports, int calc_edges)
{
  if (!rna_mesh_faces_in_range(me, reports)) {
    return;
  }
  // Edges are also built without being asked for when there are faces but no edges at all. A mesh
  // that has some edges and gained faces needs calc_edges to get the missing ones.
  if (calc_edges || (me->totface && !me->totedge)) {
    rna_mesh_edges_from_faces(me, calc_edges != 0);
  }
  rna_Mesh_calc_normals(me, reports);
  // Comes last, so that whoever reacts to the tag or the notifier finds edges and normals already
  // up to date.
  rna_mesh_tag_and_notify(me);
}

// Appends a material slot unless the mesh already has the material. A null material adds an empty
// slot once; a second null finds that slot and returns.
static void rna_Mesh_add_material(Mesh *me, Material *ma)
{
  for (int i = 0; i < me->totcol; i++) {
    if (me->mat[i] == ma) {
      return;
    }
  }
  // The slot array is replaced by one that is a slot longer: with totcol at 2 the new array has 3
  // slots, the old two are copied and index 2 takes the material.
  Material **grown = MEM_calloc_array<Material *>(static_cast<size_t>(me->totcol) + 1,
                                                  "newmatar");
  if (me->mat) {
    memcpy(grown, me->mat, sizeof(Material *) * me->totcol);
    MEM_free_block(me->mat);
  }
  grown[me->totcol] = ma;
  me->mat = grown;
  me->totcol++;
  // The slot counts as a user of the material. An empty slot has nothing to count.
  if (ma) {
    QKE_id_user_increment(reinterpret_cast<ID *>(ma));
  }
  // Runs after the mesh's array and count are final, since the sync is given just the mesh's id
  // and has to read the new slot count from it.
  QKE_object_material_slots_sync(&me->id);
}

#else

// The callbacks are given as strings because the functions themselves are not compiled in this
// branch.
static void def_layer_choice_pointer(StructRNA *srna, const char *identifier, const char *type,
                                     const char *get, const char *set, const char *ui_name,
                                     bool update)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, type);
  RNA_def_property_pointer_funcs(prop, get, set, nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  // The update is asked for by the active choices in the table of rna_def_mesh; the clone and mask
  // choices are defined without it.
  if (update) {
    RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");
  }
}

static void def_layer_choice_index(StructRNA *srna, const char *identifier, const char *get,
                                   const char *set, const char *range, const char *ui_name,
                                   bool update)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_INT, PROP_UNSIGNED);
  RNA_def_property_int_funcs(prop, get, set, range);
  // This fixed range is just the outer bound. The range callback supplies the real maximum, which
  // depends on how many layers the mesh has at the time.
  RNA_def_property_range(prop, 0, INT_MAX);
  RNA_def_property_ui_range(prop, 0, 10000, 1, 0);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  if (update) {
    RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");
  }
}

static void def_layer_collection(StructRNA *srna, const char *identifier, const char *type,
                                 const char *ui_name, const char *begin, const char *next,
                                 const char *get, const char *length)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, type);
  // The end callback is shared by the layer collections, as they all walk with the same array
  // iterator.
  RNA_def_property_collection_funcs(prop, begin, next, "rna_iterator_array_end", get, length,
                                    nullptr, nullptr);
  RNA_def_property_ui_text_set(prop, ui_name, "");
}

static void def_array_collection(StructRNA *srna, const char *identifier, const char *field,
                                 const char *count, const char *type, const char *ui_name)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_COLLECTION, PROP_NONE);
  // The array and its length are given as names of Mesh fields, so the two must be a matching pair
  // such as mvert and totvert.
  RNA_def_property_collection_sdna(prop, nullptr, field, count);
  RNA_def_property_struct_type(prop, type);
  RNA_def_property_ui_text_set(prop, ui_name, "");
}

static void def_texspace(StructRNA *srna, const char *identifier, const char *field, int subtype,
                         const char *ui_name, const char *get, const char *editable,
                         const char *update, int noteflag)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_FLOAT, subtype);
  RNA_def_property_float_sdna(prop, nullptr, field);
  RNA_def_property_array(prop, 3);
  // Access has to go through the getter, which computes the texture space on demand; reading the
  // field directly would skip that step.
  RNA_def_property_remove_flag(prop, PF_RAW_ITEM);
  RNA_def_property_ui_text_set(prop, ui_name, "");
  RNA_def_property_editable_func(prop, editable);
  if (get) {
    RNA_def_property_float_funcs(prop, get, nullptr, nullptr);
  }
  RNA_def_property_update(prop, noteflag, update);
}

// The struct is laid over Mesh itself and owns no data, which is why its callback can cast the
// data pointer to Mesh.
static void rna_def_mesh_faces(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "MeshFaces", nullptr);
  RNA_def_struct_sdna(srna, "Mesh");
  RNA_def_struct_ui_text_set(srna, "Mesh Faces", "Collection of mesh faces");

  PropertyRNA *prop = RNA_def_property(srna, "active", PROP_INT, PROP_NONE);
  RNA_def_property_int_sdna(prop, nullptr, "act_face");
  // The range is left open, so a reader of act_face cannot assume that it is the index of an
  // existing face.
  RNA_def_property_range(prop, INT_MIN, INT_MAX);
  RNA_def_property_ui_text_set(prop, "Active Face", "");

  prop = RNA_def_property(srna, "active_tface", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "MeshTextureFace");
  RNA_def_property_pointer_funcs(prop, "rna_MeshFaces_active_tface_get", nullptr, nullptr);
  RNA_def_property_ui_text_set(prop, "Active Texture Face", "");
  RNA_def_property_update(prop, 0, "rna_id_recalc_geometry");
}

static void rna_def_mesh(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Mesh", "ID");
  RNA_def_struct_ui_text_set(srna, "Mesh", "Mesh datablock defining geometric surfaces");
  RNA_def_struct_flag(srna, SF_ID | SF_COUNTS_USERS);
  RNA_def_struct_ui_icon(srna, 160);

  def_array_collection(srna, "verts", "mvert", "totvert", "MeshVertex", "Vertices");
  def_array_collection(srna, "edges", "medge", "totedge", "MeshEdge", "Edges");
  // Puts in the begin callback that marks the corners as unchecked. It picks the last property of
  // the struct, so it must directly follow the definition of edges.
  RNA_def_property_collection_funcs(static_cast<PropertyRNA *>(srna->cont.properties.last),
                                    "rna_Mesh_edges_begin", nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr);
  def_array_collection(srna, "faces", "mface", "totface", "MeshFace", "Faces");
  PropertyRNA *prop = static_cast<PropertyRNA *>(srna->cont.properties.last);
  RNA_def_property_collection_funcs(prop, "rna_Mesh_faces_begin", nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr);
  // Ties the face collection to the MeshFaces struct, which adds the active face and active
  // texture face to it.
  RNA_def_property_srna(prop, "MeshFaces");
  // Uses totvert as its length, so the array holds one item per vertex.
  def_array_collection(srna, "sticky", "msticky", "totvert", "MeshSticky", "Sticky");

  def_layer_collection(srna, "uv_textures", "MeshTextureFaceLayer", "UV Textures",
                       "rna_Mesh_uv_textures_begin", "rna_Mesh_uv_textures_next",
                       "rna_Mesh_uv_textures_get", "rna_Mesh_uv_textures_length");
  def_layer_collection(srna, "vertex_colors", "MeshColorLayer", "Vertex Colors",
                       "rna_Mesh_vertex_colors_begin", "rna_Mesh_vertex_colors_next",
                       "rna_Mesh_vertex_colors_get", "rna_Mesh_vertex_colors_length");
  def_layer_collection(srna, "float_layers", "MeshFloatPropertyLayer", "Float Property Layers",
                       "rna_Mesh_float_layers_begin", "rna_Mesh_float_layers_next",
                       "rna_Mesh_float_layers_get", "rna_Mesh_float_layers_length");
  def_layer_collection(srna, "int_layers", "MeshIntPropertyLayer", "Int Property Layers",
                       "rna_Mesh_int_layers_begin", "rna_Mesh_int_layers_next",
                       "rna_Mesh_int_layers_get", "rna_Mesh_int_layers_length");
  def_layer_collection(srna, "string_layers", "MeshStringPropertyLayer",
                       "String Property Layers", "rna_Mesh_string_layers_begin",
                       "rna_Mesh_string_layers_next", "rna_Mesh_string_layers_get",
                       "rna_Mesh_string_layers_length");

  /* The callbacks are instances of the layer-choice templates, named with their arguments. */
  const struct {
    // The rows below are filled in by position, so this order of fields must match them; as the
    // fields are nearly all strings, a swapped pair would still compile.
    const char *pointer, *index, *pointer_name, *index_name, *type;
    const char *get, *set, *offset_get, *offset_set, *range;
    bool update;
  } choices[] = {
      {"active_uv_texture", "active_uv_texture_index", "Active UV Texture", "Active UV Texture Index", "MeshTextureFaceLayer",
       "rna_Mesh_layer_choice_get<CDMTFace, RNA_LAYER_ACTIVE>", "rna_Mesh_layer_choice_set<CDMTFace, RNA_LAYER_ACTIVE>",
       "rna_Mesh_layer_offset_get<CDMTFace, RNA_LAYER_ACTIVE>", "rna_Mesh_layer_offset_set<CDMTFace, RNA_LAYER_ACTIVE>",
       "rna_Mesh_layer_offset_range<CDMTFace>", true},
      {"uv_texture_clone", "uv_texture_clone_index", "Clone UV Texture", "Clone UV Texture Index", "MeshTextureFaceLayer",
       "rna_Mesh_layer_choice_get<CDMTFace, RNA_LAYER_CLONE>", "rna_Mesh_layer_choice_set<CDMTFace, RNA_LAYER_CLONE>",
       "rna_Mesh_layer_offset_get<CDMTFace, RNA_LAYER_CLONE>", "rna_Mesh_layer_offset_set<CDMTFace, RNA_LAYER_CLONE>",
       "rna_Mesh_layer_offset_range<CDMTFace>", false},
      {"uv_texture_stencil", "uv_texture_stencil_index", "Mask UV Texture", "Mask UV Texture Index", "MeshTextureFaceLayer",
       "rna_Mesh_layer_choice_get<CDMTFace, RNA_LAYER_MASK>", "rna_Mesh_layer_choice_set<CDMTFace, RNA_LAYER_MASK>",
       "rna_Mesh_layer_offset_get<CDMTFace, RNA_LAYER_MASK>", "rna_Mesh_layer_offset_set<CDMTFace, RNA_LAYER_MASK>",
       "rna_Mesh_layer_offset_range<CDMTFace>", false},
      {"active_vertex_color", "active_vertex_color_index", "Active Vertex Color Layer", "Active Vertex Color Index", "MeshColorLayer",
       "rna_Mesh_layer_choice_get<CDMCol, RNA_LAYER_ACTIVE>", "rna_Mesh_layer_choice_set<CDMCol, RNA_LAYER_ACTIVE>",
       "rna_Mesh_layer_offset_get<CDMCol, RNA_LAYER_ACTIVE>", "rna_Mesh_layer_offset_set<CDMCol, RNA_LAYER_ACTIVE>",
       "rna_Mesh_layer_offset_range<CDMCol>", true},
  };
  // Each row becomes two properties for the same choice, one giving the layer and one its offset,
  // so setting either changes what the other returns.
  for (const auto &choice : choices) {
    def_layer_choice_pointer(srna, choice.pointer, choice.type, choice.get, choice.set,
                             choice.pointer_name, choice.update);
    def_layer_choice_index(srna, choice.index, choice.offset_get, choice.offset_set, choice.range,
                           choice.index_name, choice.update);
  }

  // Shared by the settings that need a redraw. Flags that change the evaluated result, such as
  // double_sided, name the geometry recalculation instead, and those with a null update trigger
  // nothing.
  const char *notify = "rna_Mesh_update_draw";
  def_flag(srna, "all_edges", "drawflag", 0x10, "All Edges", nullptr, 0);
  // Several properties here share the flag field, which also carries ME_CORNERS_UNCHECKED, so a
  // new flag needs a bit that none of them uses.
  def_flag(srna, "autosmooth", "flag", 0x20, "Auto Smooth", nullptr, 0);
  def_flag(srna, "auto_texspace", "texflag", 0x1, "Auto Texture Space", nullptr, 0);
  def_flag(srna, "double_sided", "flag", 0x4, "Double Sided", "rna_id_recalc_geometry", 0);
  def_flag(srna, "draw_bevel_weights", "drawflag", 0x200, "Draw Bevel Weights", notify, 0);
  def_flag(srna, "draw_creases", "drawflag", 0x40, "Draw Creases", notify, 0);
  def_flag(srna, "draw_edge_angle", "drawflag", 0x1000, "Edge Angles", notify, 0);
  def_flag(srna, "draw_edge_lenght", "drawflag", 0x400, "Edge Length", notify, 0);
  def_flag(srna, "draw_edges", "drawflag", 0x1, "Draw Edges", notify, 0);
  def_flag(srna, "draw_face_area", "drawflag", 0x800, "Face Area", notify, 0);
  def_flag(srna, "draw_faces", "drawflag", 0x2, "Draw Faces", notify, 0);
  def_flag(srna, "draw_normals", "drawflag", 0x4, "Draw Normals", notify, 0);
  def_flag(srna, "draw_seams", "drawflag", 0x80, "Draw Seams", notify, 0);
  def_flag(srna, "draw_sharp", "drawflag", 0x100, "Draw Sharp", notify, 0);
  def_flag(srna, "draw_vertex_normals", "drawflag", 0x8, "Draw Vertex Normals", notify, 0);
  def_flag(srna, "use_mirror_topology", "editflag", 0x10, "Topology Mirror", nullptr, 0);
  def_flag(srna, "use_mirror_x", "editflag", 0x1, "X Mirror", nullptr, 0);
  def_flag(srna, "use_paint_mask", "editflag", 0x8, "Paint Mask", notify, 0);
  prop = RNA_def_property(srna, "vertex_normal_flip", PROP_BOOLEAN, PROP_NONE);
  // The property is the inverse of its bit: it reads true while 0x2 is clear and false once it is
  // set.
  RNA_def_property_boolean_negative_sdna(prop, nullptr, "flag", 0x2);
  RNA_def_property_ui_text_set(prop, "Vertex Normal Flip", "");

  prop = RNA_def_property(srna, "autosmooth_angle", PROP_INT, PROP_NONE);
  RNA_def_property_int_sdna(prop, nullptr, "smoothresh");
  RNA_def_property_range(prop, 1, 80);
  RNA_def_property_ui_text_set(prop, "Auto Smooth Angle", "");

  rna_def_animation_data(srna);
  rna_def_data_materials(srna);

  prop = RNA_def_property(srna, "shape_keys", PROP_POINTER, PROP_NONE);
  RNA_def_property_pointer_sdna(prop, nullptr, "key");
  RNA_def_property_struct_type(prop, "Key");
  RNA_def_property_ui_text_set(prop, "Shape Keys", "");

  // Both identifiers lead to the same texcomesh field, so a mesh set through one shows up under
  // the other.
  const char *texco_names[][2] = {{"texco_mesh", "Texture Space Mesh"},
                                  {"texture_mesh", "Texture Mesh"}};
  for (const auto &names : texco_names) {
    prop = RNA_def_property(srna, names[0], PROP_POINTER, PROP_NONE);
    RNA_def_property_pointer_sdna(prop, nullptr, "texcomesh");
    RNA_def_property_struct_type(prop, "Mesh");
    RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS);
    RNA_def_property_ui_text_set(prop, names[1], "");
  }
  // Here prop still holds the last property of the loop, texture_mesh, so the flag goes to that
  // one alone. Reordering the table would move it to the other.
  RNA_def_property_add_flag(prop, PF_NOT_SELF);

  def_texspace(srna, "texspace_loc", "loc", PROP_TRANSLATION, "Texture Space Location",
               "rna_Mesh_texspace_loc_get", "rna_Mesh_texspace_editable", notify, 0);
  def_texspace(srna, "texspace_size", "size", PROP_XYZ, "Texture Space Size",
               "rna_Mesh_texspace_size_get", "rna_Mesh_texspace_editable", notify, 0);

  const char *totals[][3] = {{"total_vert_sel", "rna_Mesh_total_vert_sel_get", "Selected Vert Total"},
                             {"total_edge_sel", "rna_Mesh_total_edge_sel_get", "Selected Edge Total"},
                             {"total_face_sel", "rna_Mesh_total_face_sel_get", "Selected Face Total"}};
  for (const auto &total : totals) {
    prop = RNA_def_property(srna, total[0], PROP_INT, PROP_NONE);
    RNA_def_property_int_funcs(prop, total[1], nullptr, nullptr);
    // The totals are counted from the selection at each read and there is nothing to store, so
    // they are made read-only.
    RNA_def_property_remove_flag(prop, PF_EDITABLE);
    RNA_def_property_ui_text_set(prop, total[2], "");
  }

  // The flags decide which extra arguments the function receives after the mesh: MF_USE_REPORTS
  // stands for the report list and MF_USE_CONTEXT for the context. With both, as for update, the
  // context comes first. Flags and C++ signature must agree.
  MethodRNA *func = RNA_def_function(srna, "transform", "rna_Mesh_transform", MF_USE_REPORTS);
  func->description = "Transform mesh vertices by a matrix.";
  prop = RNA_def_property(func, "matrix", PROP_FLOAT, PROP_MATRIX);
  RNA_def_property_array(prop, 16);
  RNA_def_property_ui_text_set(prop, "", "Matrix.");
  RNA_def_property_add_flag(prop, PF_REQUIRED);

  func = RNA_def_function(srna, "add_geometry", "rna_Mesh_add_geometry", MF_USE_REPORTS);
  func->description = "add_geometry";
  const char *counts[][2] = {{"verts", "Number of vertices to add."},
                             {"edges", "Number of edges to add."},
                             {"faces", "Number of faces to add."}};
  for (const auto &count : counts) {
    // The lower bound of 0 means geometry can be added through this method but not removed.
    prop = RNA_def_int_prop(func, count[0], 0, 0, INT_MAX, "Number", count[1], 0, INT_MAX);
    RNA_def_property_add_flag(prop, PF_REQUIRED);
  }

  func = RNA_def_function(srna, "add_uv_texture", "rna_Mesh_add_uv_texture", MF_USE_CONTEXT);
  func->description = "Add a UV texture layer to Mesh.";
  func = RNA_def_function(srna, "add_vertex_color", "rna_Mesh_add_vertex_color",
                          MF_USE_CONTEXT);
  func->description = "Add a vertex color layer to Mesh.";
  func = RNA_def_function(srna, "calc_normals", "rna_Mesh_calc_normals", MF_USE_REPORTS);
  func->description = "Calculate vertex normals.";
  func = RNA_def_function(srna, "update", "rna_Mesh_update",
                          MF_USE_CONTEXT | MF_USE_REPORTS);
  func->description = "update";
  // Off by default, which leaves existing edges alone; edges are then built only for a mesh that
  // has faces and no edges.
  RNA_def_boolean_prop(func, "calc_edges", 0, "Calculate Edges",
                       "Force recalculation of edges.");

  func = RNA_def_function(srna, "add_material", "rna_Mesh_add_material", 0);
  func->description = "Add a new material to Mesh.";
  prop = RNA_def_property(func, "material", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(prop, "Material");
  RNA_def_property_ui_text_set(prop, "", "Material to add.");
  RNA_def_property_add_flag(prop, PF_REQUIRED);
}

// Mesh refers to MeshFaces by name, which is why it can be defined first. Both calls are needed,
// or that name would have no struct behind it.
void RNA_def_mesh(QuorvixRNA *root)
{
  rna_def_mesh(root);
  rna_def_mesh_faces(root);
}

#endif
