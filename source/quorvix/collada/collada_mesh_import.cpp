/* COLLADA geometries as meshes: positions, faces (larger polygons triangulated by the scan
 * filler), UV layers, smooth flags, and the material bindings of the instancing nodes. */
#include "collada_import_intern.h"

#include "COLLADAFWGeometry.h"
#include "COLLADAFWMesh.h"
#include "COLLADAFWMeshPrimitive.h"
#include "COLLADAFWMeshPrimitiveWithFaceVertexCount.h"
#include "COLLADAFWTextureCoordinateBinding.h"

#include "MEM_guardedalloc.h"
#include "QKE_customdata.h"
#include "QKE_displist.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_mesh.h"
#include "QKE_object.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "material_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "texture_types.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

using COLLADAFW::MeshPrimitive;

namespace
{

const char *primitive_name(MeshPrimitive::PrimitiveType type)
{
  switch (type) {
    case MeshPrimitive::LINES:
      return "LINES";
    case MeshPrimitive::LINE_STRIPS:
      return "LINESTRIPS";
    case MeshPrimitive::POLYGONS:
      return "POLYGONS";
    case MeshPrimitive::POLYLIST:
      return "POLYLIST";
    case MeshPrimitive::TRIANGLES:
      return "TRIANGLES";
    case MeshPrimitive::TRIANGLE_FANS:
      return "TRIANGLE_FANS";
    case MeshPrimitive::TRIANGLE_STRIPS:
      return "TRIANGLE_STRIPS";
    case MeshPrimitive::POINTS:
      return "POINTS";
    case MeshPrimitive::UNDEFINED_PRIMITIVE_TYPE:
      return "UNDEFINED_PRIMITIVE_TYPE";
  }
  // Reached only by a value outside the enumerators above, since each of them returns.
  return "UNKNOWN";
}

const char *geometry_name(COLLADAFW::Geometry::GeometryType type)
{
  switch (type) {
    case COLLADAFW::Geometry::GEO_TYPE_MESH:
      return "MESH";
    case COLLADAFW::Geometry::GEO_TYPE_SPLINE:
      return "SPLINE";
    case COLLADAFW::Geometry::GEO_TYPE_CONVEX_MESH:
      return "CONVEX_MESH";
    default:
      return "UNKNOWN";
  }
}

// The name is preferred for messages, with the original id standing in when the name is empty.
std::string display_name(const COLLADAFW::Geometry *geometry)
{
  return geometry->getName().empty() ? geometry->getOriginalId() : geometry->getName();
}

// Must hold before corner_counts is called on a primitive, because the cast there is unchecked.
bool is_polygonal(const MeshPrimitive *mp)
{
  return mp->getPrimitiveType() == MeshPrimitive::POLYGONS ||
         mp->getPrimitiveType() == MeshPrimitive::POLYLIST;
}

/* Polylists arrive as the polygon base class itself, polygons as its Polygons subclass. */
using CornerCounted = COLLADAFW::MeshPrimitiveWithFaceVertexCount<int>;

const CornerCounted::VertexCountArray &corner_counts(const MeshPrimitive *mp)
{
  return static_cast<const CornerCounted *>(mp)->getGroupedVerticesVertexCountArray();
}

/* What a face's indices must stay inside: a face reaching past an index list or one of the
 * arrays its lists address is dropped, since it would be read past them. */
class FaceBounds
{
  // These are element counts, not value counts: 24 position values give 8 vertices, so the largest
  // index allowed is 7.
  size_t verts_;
  size_t uvs_;
  size_t normals_;
  // Has to agree with the test in fillFaces that decides whether UV layers are made; otherwise
  // faces would be dropped for indices nobody reads, or unchecked indices would be read.
  bool uv_used_;

public:
  explicit FaceBounds(const COLLADAFW::Mesh *mesh)
      : verts_(mesh->getPositions().getValuesCount() / 3),
        uvs_(mesh->getUVCoords().getValuesCount() / 2),
        normals_(mesh->hasNormals() ? mesh->getNormals().getValuesCount() / 3 : 0)
  {
    /* With an empty UV set no layer is made and the UV indices are never read. */
    const COLLADAFW::MeshVertexData &uv_data = mesh->getUVCoords();
    uv_used_ = uv_data.getNumInputInfos() > 0;
    for (size_t k = 0; k < uv_data.getNumInputInfos(); k++) {
      // A single set of length 0 turns UVs off for the whole mesh, not just for that set.
      uv_used_ = uv_used_ && uv_data.getLength(k) > 0;
    }
  }

  static bool listHolds(const COLLADAFW::UIntValuesArray &list, size_t offset, int n,
                        size_t limit)
  {
    // The length is tested before any element is read: with 8 indices, a triangle at offset 6
    // would need 9 and is refused.
    if (offset + size_t(n) > list.getCount()) {
      return false;
    }
    for (int c = 0; c < n; c++) {
      if (list[offset + size_t(c)] >= limit) {
        return false;
      }
    }
    return true;
  }

  /* Whether the n corners from offset of the primitive's index lists stay inside. */
  bool holds(const MeshPrimitive *mp, size_t offset, int n) const
  {
    if (!listHolds(mp->getPositionIndices(), offset, n, verts_)) {
      return false;
    }
    const COLLADAFW::IndexListArray &uv_lists = mp->getUVCoordIndicesArray();
    // The UV values of all sets are counted together, so one limit serves every index list.
    for (size_t k = 0; uv_used_ && k < uv_lists.getCount(); k++) {
      if (!listHolds(uv_lists[k]->getIndices(), offset, n, uvs_)) {
        return false;
      }
    }
    const COLLADAFW::UIntValuesArray &nor = mp->getNormalIndices();
    return normals_ == 0 || nor.getCount() == 0 || listHolds(nor, offset, n, normals_);
  }
};

// Refuses the whole mesh if any one primitive cannot be handled, before a data block is made for
// it. What it lets through is triangles and polygons with three or more corners, which the
// counting and writing passes rely on. Indices are not looked at here; FaceBounds judges them face
// by face.
bool checkMeshUsable(const COLLADAFW::Mesh *mesh)
{
  const std::string name = display_name(mesh);
  const COLLADAFW::MeshPrimitiveArray &prims = mesh->getMeshPrimitives();
  for (size_t p = 0; p < prims.getCount(); p++) {
    const MeshPrimitive *mp = prims[p];
    const MeshPrimitive::PrimitiveType type = mp->getPrimitiveType();
    if (is_polygonal(mp)) {
      const auto &counts = corner_counts(mp);
      for (size_t i = 0; i < counts.getCount(); i++) {
        // The counts are signed, so zero and negative ones are caught here as well, and the later
        // conversions to size_t only see values of 3 or more.
        if (counts[i] < 3) {
          std::fprintf(stderr, "Primitive %s in %s has at least one face with vertex count < 3\n",
                       primitive_name(type), name.c_str());
          return false;
        }
      }
    }
    else if (type != MeshPrimitive::TRIANGLES) {
      std::fprintf(stderr, "Primitive type %s is not supported.\n", primitive_name(type));
      return false;
    }
  }
  if (mesh->getPositions().getValuesCount() == 0) {
    std::fprintf(stderr, "Mesh %s has no vertices.\n", name.c_str());
    return false;
  }
  return true;
}

/* The scan filler's triangles of an n-corner polygon, as corner numbers sorted per triangle. */
std::vector<std::array<int, 3>> splitIntoTriangles(const unsigned int *indices, int n,
                                                     const MVert *verts)
{
  // The caller must have checked the indices against the vertex array and filled the vertex
  // positions already, since both are read here without a test.
  std::vector<std::array<int, 3>> tris;
  DisplayList *dl = static_cast<DisplayList *>(MEM_alloc_block_zeroed(sizeof(DisplayList), "poly disp"));
  dl->type = DL_POLYGON;
  dl->parts = 1;
  dl->points = n;
  dl->flag = DL_CYCLIC_U;
  dl->verts = static_cast<float *>(MEM_alloc_block_zeroed(sizeof(float[3]) * size_t(n), "poly verts"));
  dl->index = static_cast<int *>(MEM_alloc_block_zeroed(sizeof(int[3]) * size_t(n), "dl index"));
  for (int i = 0; i < n; i++) {
    // Points are copied in corner order, so the filler's indices come back as corner numbers from
    // 0 to n - 1 and not as mesh vertex numbers. FaceWriter can then use the same numbers for
    // positions, UVs and normals.
    const float *co = verts[indices[i]].co;
    dl->verts[3 * i] = co[0];
    dl->verts[3 * i + 1] = co[1];
    dl->verts[3 * i + 2] = co[2];
  }
  ListBase list{};
  QVI_list_push_back(&list, dl);
  // The same list is source and target, so afterwards it holds the polygon entry as well as any
  // result.
  filldisplist(&list, &list);
  const DisplayList *filled = static_cast<const DisplayList *>(list.first);
  // If the filler made no triangles, the first entry fails this test and the function returns an
  // empty vector; the polygon then adds no faces.
  if (filled && filled->type == DL_TRIANGLES && filled->index) {
    for (int t = 0; t < filled->parts; t++) {
      std::array<int, 3> tri{filled->index[3 * t], filled->index[3 * t + 1],
                             filled->index[3 * t + 2]};
      // Ascending corner numbers run round the polygon the way its own corners do, so the
      // triangles keep its facing: {3, 0, 1} becomes {0, 1, 3}.
      std::sort(tri.begin(), tri.end());
      tris.push_back(tri);
    }
  }
  // The triangles have been copied out by now, so nothing returned points into the list.
  QKE_displist_free_list(&list);
  return tris;
}

void normalise(float v[3])
{
  const float len2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  // The limit is on the squared length. A vector of length 1e-18 squares to 1e-36 and becomes
  // zero, which avoids dividing by almost nothing; NaN fails the test and becomes zero too.
  if (len2 > 1e-35f) {
    const float len = std::sqrt(len2);
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
  }
  else {
    v[0] = v[1] = v[2] = 0.0f;
  }
}

void read_normal(const ColladaValues &normals, unsigned int i, float out[3])
{
  for (int c = 0; c < 3; c++) {
    out[c] = normals[3 * size_t(i) + size_t(c)];
  }
}

// Tells whether all corners of a face share one normal direction. It needs n between 1 and 4, the
// size of the local array, and indices that lie inside the normals. A false result makes the face
// smooth.
bool hasFlatNormals(const unsigned int *idx, const ColladaValues &normals, int n)
{
  float corner[4][3];
  bool repeated = true;
  for (int i = 0; i < n; i++) {
    read_normal(normals, idx[i], corner[i]);
    // Compared exactly and before normalising, so equal normals of any length are recognised
    // without rounding.
    repeated = repeated && std::equal(corner[i], corner[i] + 3, corner[0]);
  }
  /* Written per face, the corners repeat one normal: flat unless it has no length. */
  if (repeated) {
    const float *no = corner[0];
    return no[0] * no[0] + no[1] * no[1] + no[2] * no[2] > 1e-35f;
  }
  // The corners differ as written but may still point the same way, as (0, 0, 1) and (0, 0, 2) do,
  // so from here only directions are compared.
  float first[3] = {corner[0][0], corner[0][1], corner[0][2]};
  normalise(first);
  for (int i = 1; i < n; i++) {
    normalise(corner[i]);
    const float dot = first[0] * corner[i][0] + first[1] * corner[i][1] + first[2] * corner[i][2];
    // The tolerance allows about a quarter of a degree from the first corner. A zero-length normal
    // among the others gives a dot product of 0 and so counts as not flat.
    if (dot < 0.99999f || dot > 1.00001f) {
      return false;
    }
  }
  return true;
}

/* Writes the faces of one primitive after another, from index lists looked up once per
 * primitive. */
class FaceWriter
{
  Mesh *me_;
  // Layer pointers are fetched once in the constructor, so the mesh must have all its face layers,
  // at their final size, before a writer is made.
  std::vector<MTFace *> layers_;
  ColladaValues uvs_;
  ColladaValues normals_;
  bool has_normals_;
  // These point into the current primitive's index lists and are replaced by begin, which has to
  // be called before the first write of each primitive.
  const unsigned int *pos_ = nullptr;
  const unsigned int *nor_ = nullptr;
  std::vector<const unsigned int *> uv_idx_;

public:
  // Index of the next face to write, running on across primitives. fillFaces reads it before and
  // after a primitive to learn which faces came from it.
  int face = 0;

  FaceWriter(const COLLADAFW::Mesh *mesh, Mesh *me)
      : me_(me),
        uvs_(mesh->getUVCoords()),
        normals_(mesh->getNormals()),
        has_normals_(mesh->hasNormals())
  {
    const int layer_count = CustomData_count_layers_of_type(&me->fdata, CDMTFace);
    for (int k = 0; k < layer_count; k++) {
      layers_.push_back(static_cast<MTFace *>(CustomData_nth_layer_data(&me->fdata, CDMTFace, k)));
    }
  }

  void begin(const MeshPrimitive *mp)
  {
    pos_ = mp->getPositionIndices().getData();
    const COLLADAFW::UIntValuesArray &nor = mp->getNormalIndices();
    // Null when the mesh has no normals or the primitive does not index them; its faces then keep
    // the cleared flag and stay flat.
    nor_ = has_normals_ && nor.getCount() > 0 ? nor.getData() : nullptr;
    uv_idx_.clear();
    const COLLADAFW::IndexListArray &uv_lists = mp->getUVCoordIndicesArray();
    // Stops at the shorter of the two. A primitive with fewer UV lists than the mesh has layers
    // leaves the remaining layers zero for its faces, and without layers no UV index is touched.
    for (size_t k = 0; k < layers_.size() && k < uv_lists.getCount(); k++) {
      uv_idx_.push_back(uv_lists[k]->getIndices().getData());
    }
  }

  /* One face from the given corners of the primitive's index lists. */
  void write(size_t offset, const int *corners, int nr)
  {
    MFace *mf = &me_->mface[face];
    // The vertex fields are addressed as an array from v1, so v1 to v4 must stay adjacent. For a
    // triangle the fourth keeps the zero from the cleared layer.
    int *v = &mf->v1;
    for (int c = 0; c < nr; c++) {
      v[c] = int(pos_[offset + size_t(corners[c])]);
    }
    for (size_t k = 0; k < uv_idx_.size(); k++) {
      MTFace *tf = &layers_[k][face];
      for (int c = 0; c < nr; c++) {
        if (!uvs_.known()) {
          std::fprintf(stderr, "MeshImporter.getUV(): unknown data type\n");
          // The face itself is kept; only its UVs stay zero.
          continue;
        }
        const size_t u = uv_idx_[k][offset + size_t(corners[c])];
        tf->uv[c][0] = uvs_[2 * u];
        tf->uv[c][1] = uvs_[2 * u + 1];
      }
    }
    // The call is given the face's custom data as well, so vertices and UVs must both be in place
    // before it.
    QKE_mesh_reorder_face_indices(mf, &me_->fdata, face, nr);
    if (nor_) {
      unsigned int idx[4];
      for (int c = 0; c < nr; c++) {
        idx[c] = nor_[offset + size_t(corners[c])];
      }
      // Uses the source's own index lists, so the reordering above has no effect on the result.
      if (!hasFlatNormals(idx, normals_, nr)) {
        mf->flag |= ME_FACE_SMOOTH;
      }
    }
    face++;
  }
};

/* The material bindings of one object, in order: the colour texture, its UV layer name and
 * the image layer carry over from one binding to the next. */
class MaterialBinder
{
  Object *ob_;
  Mesh *me_;
  std::map<COLLADAFW::UniqueId, Material *> &materials_;
  std::map<Material *, TextureTable> &texture_slots_;
  const std::map<COLLADAFW::MaterialId, std::vector<FaceRun>> &faces_by_material_;
  MTex *color_texture_ = nullptr;
  std::string uv_layer_;
  MTFace *image_layer_ = nullptr;

  void bindTextureCoordinates(const COLLADAFW::TextureCoordinateBinding &tb,
                              const TextureTable &table)
  {
    const int set = int(tb.getSetIndex());
    // A binding to a set the mesh has no layer for is ignored without a message, which covers
    // meshes where no UV layer was made.
    if (set >= CustomData_count_layers_of_type(&me_->fdata, CDMTFace)) {
      return;
    }
    // The set number counts from the first UV layer: if that sits at index 1 of fdata.layers, set
    // 2 is read from index 3.
    const char *layer_name =
        me_->fdata.layers[CustomData_index_of_first_layer(&me_->fdata, CDMTFace) + set].name;
    auto slots = table.find(tb.getTextureMapId());
    if (slots == table.end()) {
      std::fprintf(stderr, "Cannot find texture array by texture index.\n");
      return;
    }
    for (MTex *mtex : slots->second) {
      // The name goes into the material's own slot, cut to fit if it is too long.
      QVI_str_copy_bounded(mtex->uvname, layer_name, sizeof(mtex->uvname));
      if (mtex->mapto == MAP_COL) {
        color_texture_ = mtex;
      }
    }
  }

public:
  MaterialBinder(Object *ob, Mesh *me, std::map<COLLADAFW::UniqueId, Material *> &materials,
                 std::map<Material *, TextureTable> &texture_slots,
                 const std::map<COLLADAFW::MaterialId, std::vector<FaceRun>> &faces_by_material)
      : ob_(ob),
        me_(me),
        materials_(materials),
        texture_slots_(texture_slots),
        faces_by_material_(faces_by_material)
  {
  }

  /* Binding i sets material index i on the faces of its symbol. */
  void bindMaterial(const COLLADAFW::MaterialBinding &binding, size_t i)
  {
    auto ma_it = materials_.find(binding.getReferencedMaterial());
    if (ma_it == materials_.end()) {
      std::fprintf(stderr, "Cannot find material by UID.\n");
      image_layer_ = nullptr;
      return;
    }
    Material *ma = ma_it->second;
    QKE_object_material_assign(ob_, ma, ob_->totcol + 1);
    // Inserts an empty table for a material whose effect was never applied; its texture bindings
    // then find no slots.
    const TextureTable &table = texture_slots_[ma];
    const COLLADAFW::TextureCoordinateBindingArray &tex_bindings =
        binding.getTextureCoordinateBindingArray();
    // Has to come before the layer lookup below, because this loop fills in the UV name and picks
    // the colour texture that the lookup uses.
    for (size_t t = 0; t < tex_bindings.getCount(); t++) {
      bindTextureCoordinates(tex_bindings[t], table);
    }
    // The lookup by name is made only when the colour texture has a UV name and it differs from
    // the one last looked up.
    if (color_texture_ && color_texture_->uvname[0] && uv_layer_ != color_texture_->uvname) {
      image_layer_ = static_cast<MTFace *>(
          CustomData_named_layer_data(&me_->fdata, CDMTFace, color_texture_->uvname));
      uv_layer_ = color_texture_->uvname;
    }
    auto runs = faces_by_material_.find(binding.getMaterialId());
    // A symbol no primitive uses still has its material assigned to the object; there are just no
    // faces to mark.
    if (runs == faces_by_material_.end()) {
      return;
    }
    for (const FaceRun &run : runs->second) {
      // A run covers first up to but not including first + count: {4, 3} marks faces 4, 5 and 6.
      for (int f = run.first; f < run.first + run.count; f++) {
        me_->mface[f].mat_nr = short(i);
        if (color_texture_ && image_layer_) {
          image_layer_[f].mode = TF_TEX;
          // A slot without a texture clears the face image instead of leaving an old one.
          image_layer_[f].tpage = color_texture_->tex ? color_texture_->tex->ima : nullptr;
        }
      }
    }
  }
};

} // namespace

// Builds the mesh in two passes over the primitives: the first counts the faces that will exist
// and triangulates the large polygons, the second, fillFaces, allocates exactly that many and
// writes them. Both must accept and drop the same faces. Every path returns true; a geometry that
// is refused simply has no entry in meshes_, which instantiateGeometry checks.
bool MeshImporter::importGeometry(const COLLADAFW::Geometry *geometry)
{
  if (geometry->getType() != COLLADAFW::Geometry::GEO_TYPE_MESH) {
    std::fprintf(stderr, "Mesh type %s is not supported\n", geometry_name(geometry->getType()));
    return true;
  }
  const COLLADAFW::Mesh *mesh = static_cast<const COLLADAFW::Mesh *>(geometry);
  if (!checkMeshUsable(mesh)) {
    std::fprintf(stderr, "Ignoring mesh %s\n", display_name(mesh).c_str());
    return true;
  }
  Mesh *me = QKE_mesh_create(geometry->getOriginalId().c_str());
  if (me == nullptr) {
    return true;
  }
  meshes_[geometry->getUniqueId()] = me;

  const ColladaValues positions(mesh->getPositions());
  me->totvert = int(mesh->getPositions().getValuesCount() / 3);
  CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert);
  // me->mvert is set from the layer just added, so this must come before the first vertex is
  // written.
  QKE_mesh_refresh_layer_pointers(me);
  // Positions are filled before any face is looked at because splitIntoTriangles reads them.
  for (int i = 0; i < me->totvert; i++) {
    for (int c = 0; c < 3; c++) {
      me->mvert[i].co[c] = positions[3 * size_t(i) + size_t(c)];
    }
  }

  const COLLADAFW::MeshPrimitiveArray &prims = mesh->getMeshPrimitives();
  /* Triangles of the larger polygons, kept for the writing pass. */
  std::vector<std::vector<std::array<int, 3>>> splits;
  const FaceBounds bounds(mesh);
  int total = 0;
  for (size_t p = 0; p < prims.getCount(); p++) {
    const MeshPrimitive *mp = prims[p];
    size_t dropped = 0;
    if (!is_polygonal(mp)) {
      // Whole triangles only; one or two indices left at the end of the list are ignored.
      const size_t count = mp->getPositionIndices().getCount() / 3;
      for (size_t t = 0; t < count; t++) {
        bounds.holds(mp, 3 * t, 3) ? total++ : dropped++;
      }
    }
    else {
      const auto &counts = corner_counts(mp);
      size_t offset = 0;
      for (size_t i = 0; i < counts.getCount(); i++) {
        const int n = counts[i];
        // Checked first, so that the split below never reads indices or vertices outside their
        // arrays.
        if (!bounds.holds(mp, offset, n)) {
          dropped++;
        }
        else if (n > 4) {
          // An entry is added even if the filler returned no triangles, since fillFaces steps
          // through splits once per large polygon.
          splits.push_back(splitIntoTriangles(&mp->getPositionIndices()[offset], n, me->mvert));
          // Corner counts 4, 5 and 3, with the five corners filled by three triangles, give 1 + 3
          // + 1 = 5 faces and one entry in splits.
          total += int(splits.back().size());
        }
        else {
          total++;
        }
        // Moves on for dropped faces too, since their corners still take up places in the index
        // lists; without it every later polygon would start at the wrong corner.
        offset += size_t(n);
      }
    }
    if (dropped > 0) {
      std::fprintf(stderr,
                   "Primitive %s in %s has %zu faces with indices outside its arrays; they are "
                   "dropped\n",
                   primitive_name(mp->getPrimitiveType()), display_name(mesh).c_str(), dropped);
    }
  }

  fillFaces(mesh, me, total, splits);

  // Edges and normals are derived from the finished faces, so both calls have to follow fillFaces.
  QKE_mesh_build_edges(me, 0);
  QKE_mesh_compute_normals(me->mvert, me->totvert, me->mface, me->totface, nullptr);
  return true;
}

/* The faces of every primitive in order, with their UV layers and smooth flags, and the
 * faces of each material symbol; splits holds the triangles of the polygons of more than four
 * corners, in the order they come. */
void MeshImporter::fillFaces(const COLLADAFW::Mesh *mesh, Mesh *me, int total,
                             const std::vector<std::vector<std::array<int, 3>>> &splits)
{
  const COLLADAFW::MeshPrimitiveArray &prims = mesh->getMeshPrimitives();
  me->totface = total;
  CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, total);
  const COLLADAFW::MeshVertexData &uvs = mesh->getUVCoords();
  const size_t sets = uvs.getNumInputInfos();
  bool empty_set = false;
  for (size_t k = 0; k < sets; k++) {
    empty_set = empty_set || uvs.getLength(k) == 0;
  }
  // Layers are made for all sets or for none: one empty set leaves the mesh without UVs.
  // FaceBounds applies the same condition when it decides whether UV indices matter.
  if (sets > 0 && !empty_set) {
    for (size_t k = 0; k < sets; k++) {
      CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, total);
    }
  }
  // Must run after the last layer is added and before the writer is made, which writes through
  // me->mface.
  QKE_mesh_refresh_layer_pointers(me);

  FaceWriter writer(mesh, me);
  const FaceBounds bounds(mesh);
  auto &material_faces = material_faces_[mesh->getUniqueId()];
  // Kept per geometry, outside the mesh, so that each object instancing it later can look up the
  // faces of its material symbols.
  material_faces.clear();
  size_t split = 0;
  for (size_t p = 0; p < prims.getCount(); p++) {
    const MeshPrimitive *mp = prims[p];
    const int first = writer.face;
    writer.begin(mp);
    if (!is_polygonal(mp)) {
      const size_t count = mp->getPositionIndices().getCount() / 3;
      static const int tri[3] = {0, 1, 2};
      for (size_t t = 0; t < count; t++) {
        if (bounds.holds(mp, 3 * t, 3)) {
          writer.write(3 * t, tri, 3);
        }
      }
    }
    else {
      const auto &counts = corner_counts(mp);
      size_t offset = 0;
      for (size_t i = 0; i < counts.getCount(); i++) {
        const int n = counts[i];
        if (!bounds.holds(mp, offset, n)) {
          /* dropped, and said so, when counted */
        }
        else if (n > 4) {
          // All triangles of one polygon share its offset; only the corner numbers differ.
          for (const std::array<int, 3> &t : splits[split]) {
            writer.write(offset, t.data(), 3);
          }
          // Advances only for polygons that passed the bounds test, as those alone got an entry in
          // the counting pass.
          split++;
        }
        else {
          static const int corners[4] = {0, 1, 2, 3};
          // n is 3 or 4 here, so a triangle uses just the first three corner numbers.
          writer.write(offset, corners, n);
        }
        offset += size_t(n);
      }
    }
    // Primitives of 4 and 6 faces give the runs {0, 4} and {4, 6}. Two primitives with the same
    // symbol add two runs to one list, and a primitive whose faces were all dropped adds an empty
    // run.
    material_faces[mp->getMaterialId()].push_back(FaceRun{first, writer.face - first});
  }
}

// Gives the object most recently made for the geometry, or null if none was. For a skinned mesh
// the key is the geometry's id, not the controller's.
Object *MeshImporter::objectForGeometry(const COLLADAFW::UniqueId &geometry)
{
  auto it = objects_.find(geometry);
  return it == objects_.end() ? nullptr : it->second;
}

Object *MeshImporter::instantiateGeometry(const COLLADAFW::Node *node,
                                          const COLLADAFW::UniqueId &id, bool is_controller,
                                          const COLLADAFW::MaterialBindingArray &bindings,
                                          std::map<COLLADAFW::UniqueId, Material *> &materials,
                                          std::map<Material *, TextureTable> &texture_slots)
{
  COLLADAFW::UniqueId geom_id = id;
  // A controller is only a step on the way to the mesh: from here on the id is that of its source
  // geometry, the key used by meshes_, objects_ and material_faces_.
  if (is_controller) {
    const COLLADAFW::UniqueId *source = skins_->geometryOfController(id);
    if (source == nullptr) {
      std::fprintf(stderr, "Couldn't find a mesh UID by controller's UID.\n");
      return nullptr;
    }
    geom_id = *source;
  }
  auto found = meshes_.find(geom_id);
  if (found == meshes_.end()) {
    /* A controller's geometry that was refused has no mesh, and says so already. */
    if (!is_controller) {
      std::fprintf(stderr, "Couldn't find a mesh by UID.\n");
    }
    return nullptr;
  }
  Mesh *me = found->second;
  Object *ob = QKE_object_add_of_type_in_row(scene_, OB_MESH, row_);
  if (ob == nullptr) {
    return nullptr;
  }
  objects_[geom_id] = ob;
  if (!node->getOriginalId().empty()) {
    QKE_id_rename(&ob->id, node->getOriginalId().c_str());
  }
  // Read before the assignment replaces ob->data, or the mesh the object came with could no longer
  // be reached.
  Mesh *old = static_cast<Mesh *>(ob->data);
  QKE_object_mesh_assign(ob, me);
  // Freed only when nobody uses it any more and it is not the imported mesh itself.
  if (old && old != me && old->id.us <= 0) {
    QKE_id_free_from_list(&QKE_globals.main->meshes, &old->id);
  }

  MaterialBinder binder(ob, me, materials, texture_slots, material_faces_[geom_id]);
  // Bindings are applied in file order because the binder carries its texture and layer from one
  // to the next.
  for (size_t i = 0; i < bindings.getCount(); i++) {
    binder.bindMaterial(bindings[i], i);
  }
  return ob;
}
