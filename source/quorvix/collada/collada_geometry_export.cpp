/* Geometry export: one geometry per mesh object, its sources and one polylist per material
 * slot; and the material bindings of mesh instances. */
#include "collada_export_intern.h"

#include "COLLADASWPrimitves.h"
#include "COLLADASWSource.h"
#include "COLLADASWVertices.h"

#include "QKE_customdata.h"
#include "QKE_material.h"

#include "QVI_math_geom.h"

#include "customdata_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <cstdio>
#include <vector>

namespace {

// A fourth index of 0 marks a triangle, so vertex 0 cannot be the last corner of a quad. The UV
// and colour sources and the polylist indices are numbered by this count, so they must keep using
// the same test.
int cornerCount(const MFace &f)
{
  return f.v4 ? 4 : 3;
}

// Layer 1 gives the geometry id followed by -map-1. The source and the polylist input that points
// at it both take their id from here, which keeps them equal.
std::string texcoordSourceId(const std::string &geometry, int n)
{
  char suffix[16];
  std::snprintf(suffix, sizeof(suffix), "-%d", n);
  return geometry + "-map" + suffix;
}

// An index counts entries, not floats: index 2 means normals[6] to normals[8].
struct NormalList {
  std::vector<float> normals;     /* three floats per entry */
  std::vector<int> face_indices;  /* four per face, absent corners 0 */
};

/* Flat faces get their own normal; a smooth vertex gets one, shared by every smooth face. */
void collectNormals(const Mesh *me, NormalList &out)
{
  // -1 means the vertex has no shared normal yet; it gets one when the first smooth face reaches
  // it, so vertices of flat faces alone add none.
  std::vector<int> vertex_normal(size_t(me->totvert), -1);
  out.face_indices.assign(size_t(me->totface) * 4, 0);
  out.normals.reserve(size_t(me->totvert) * 3);
  for (int i = 0; i < me->totface; i++) {
    const MFace &f = me->mface[i];
    const unsigned int v[4] = {unsigned(f.v1), unsigned(f.v2), unsigned(f.v3), unsigned(f.v4)};
    const int corners = cornerCount(f);
    int *index = &out.face_indices[size_t(i) * 4];
    if (!(f.flag & 1)) {
      float n[3];
      if (corners == 4) {
        QVI_v3_quad_normal(n, me->mvert[v[0]].co, me->mvert[v[1]].co, me->mvert[v[2]].co,
                           me->mvert[v[3]].co);
      }
      else {
        QVI_v3_tri_normal(n, me->mvert[v[0]].co, me->mvert[v[1]].co, me->mvert[v[2]].co);
      }
      // Taken before the insertion: with 6 floats stored, the new normal is entry 2.
      const int k = int(out.normals.size() / 3);
      out.normals.insert(out.normals.end(), n, n + 3);
      for (int j = 0; j < corners; j++) {
        index[j] = k;
      }
      continue;
    }
    for (int j = 0; j < corners; j++) {
      int &mapped = vertex_normal[v[j]];
      if (mapped < 0) {
        mapped = int(out.normals.size() / 3);
        const short *no = me->mvert[v[j]].no;
        out.normals.push_back(no[0] / 32767.0f);
        out.normals.push_back(no[1] / 32767.0f);
        out.normals.push_back(no[2] / 32767.0f);
      }
      index[j] = mapped;
    }
  }
}

/* Buffers index values so the writer is called once per few thousand numbers. */
class IndexBuffer
{
  COLLADASW::StreamWriter *sw_;
  int values_[4096];
  size_t used_ = 0;

public:
  explicit IndexBuffer(COLLADASW::StreamWriter *sw) : sw_(sw) {}
  void push(int v)
  {
    if (used_ == sizeof(values_) / sizeof(values_[0])) {
      flush();
    }
    values_[used_++] = v;
  }
  // Must be called after the last push, since no destructor does it; on an empty buffer it writes
  // nothing.
  void flush()
  {
    if (used_) {
      sw_->appendValues(values_, used_);
      used_ = 0;
    }
  }
};

// Writes the faces of one slot, or the whole mesh when ma is null. The corner counts have to be
// known before indices can follow, hence two passes over the faces, which must choose the same
// ones.
void writePolylist(COLLADASW::StreamWriter *sw, const Mesh *me, const NormalList &normals,
                   const std::string &geometry, const Material *ma, int slot, int uv_layers,
                   bool colours)
{
  COLLADASW::Polylist polylist(sw);
  COLLADASW::PrimitivesBase::VCountList vcount;
  for (int i = 0; i < me->totface; i++) {
    const MFace &f = me->mface[i];
    if (!ma || f.mat_nr == slot) {
      vcount.push_back(static_cast<unsigned long>(cornerCount(f)));
    }
  }
  if (vcount.empty()) {
    return;
  }
  polylist.setCount(static_cast<unsigned long>(vcount.size()));
  if (ma) {
    polylist.setMaterial(documentId(&ma->id));
  }
  COLLADASW::InputList &inputs = polylist.getInputList();
  inputs.push_back(COLLADASW::Input(COLLADASW::InputSemantic::VERTEX,
                                    localUri(geometry + "-vertices"), 0));
  inputs.push_back(COLLADASW::Input(COLLADASW::InputSemantic::NORMAL,
                                    localUri(geometry + "-normals"), 1));
  // The UV layers share offset 2, because their sources list corners in the same order and one
  // index serves them all; the set number n tells them apart.
  for (int n = 0; n < uv_layers; n++) {
    inputs.push_back(COLLADASW::Input(COLLADASW::InputSemantic::TEXCOORD,
                                      localUri(texcoordSourceId(geometry, n)), 2, n));
  }
  if (colours) {
    // Colours take the next free offset, 3 after UVs and 2 without them. The pushes below must
    // follow these offsets.
    inputs.push_back(COLLADASW::Input(COLLADASW::InputSemantic::COLOR,
                                      localUri(geometry + "-colors"), uv_layers ? 3 : 2));
  }
  polylist.setVCountList(vcount);
  polylist.prepareToAppendValues();

  IndexBuffer p(sw);
  // Number of the current corner in the whole mesh, which is also its entry in the UV and colour
  // sources.
  int running = 0;
  for (int i = 0; i < me->totface; i++) {
    const MFace &f = me->mface[i];
    const int corners = cornerCount(f);
    if (ma && f.mat_nr != slot) {
      // Skipped faces still have entries in those sources. If face 0 is a quad of another slot,
      // the first corner of face 1 is 4, not 0.
      running += corners;
      continue;
    }
    const unsigned int v[4] = {unsigned(f.v1), unsigned(f.v2), unsigned(f.v3), unsigned(f.v4)};
    const int *normal = &normals.face_indices[size_t(i) * 4];
    for (int j = 0; j < corners; j++, running++) {
      p.push(int(v[j]));
      p.push(normal[j]);
      if (uv_layers) {
        p.push(running);
      }
      if (colours) {
        p.push(running);
      }
    }
  }
  p.flush();
  polylist.finish();
}

}  // namespace

void GeometryExporter::writeGeometries()
{
  for (Base *base = static_cast<Base *>(scene_->base.first); base; base = base->next) {
    Object *ob = base->object;
    if (ob && ob->type == EXPORT_OB_MESH && ob->data) {
      writeMeshGeometry(ob);
    }
  }
}

// The sources are written first, then the vertices element, then the polylists, which refer to
// both by ids built from the geometry id.
void GeometryExporter::writeMeshGeometry(Object *ob)
{
  const Mesh *me = static_cast<const Mesh *>(ob->data);
  const std::string geometry = geometryId(ob);
  NormalList normals;
  collectNormals(me, normals);

  openMesh(geometry);

  {
    COLLADASW::FloatSourceF source(mSW);
    openSource(source, geometry + "-positions", static_cast<unsigned long>(me->totvert),
                    {"X", "Y", "Z"});
    for (int i = 0; i < me->totvert; i++) {
      const float *co = me->mvert[i].co;
      source.appendValues(co[0], co[1], co[2]);
    }
    source.finish();
  }
  {
    COLLADASW::FloatSourceF source(mSW);
    openSource(source, geometry + "-normals",
                    static_cast<unsigned long>(normals.normals.size() / 3), {"X", "Y", "Z"});
    mSW->appendValues(normals.normals.data(), normals.normals.size());
    source.finish();
  }

  // UVs and colours are written per corner, not per vertex: a quad and a triangle make 7 entries.
  int corners = 0;
  for (int i = 0; i < me->totface; i++) {
    corners += cornerCount(me->mface[i]);
  }
  const int uv_layers = CustomData_count_layers_of_type(&me->fdata, CDMTFace);
  for (int n = 0; n < uv_layers; n++) {
    const MTFace *tf = static_cast<const MTFace *>(CustomData_nth_layer_data(&me->fdata, CDMTFace, n));
    COLLADASW::FloatSourceF source(mSW);
    openSource(source, texcoordSourceId(geometry, n), static_cast<unsigned long>(corners),
                    {"X", "Y"});
    std::vector<float> uv;
    uv.reserve(size_t(corners) * 2);
    for (int i = 0; i < me->totface; i++) {
      const int c = cornerCount(me->mface[i]);
      // Takes the leading pairs of the face's four: 6 floats for a triangle, 8 for a quad.
      uv.insert(uv.end(), &tf[i].uv[0][0], &tf[i].uv[0][0] + 2 * c);
    }
    mSW->appendValues(uv.data(), uv.size());
    source.finish();
  }
  const MCol *mcol = static_cast<const MCol *>(CustomData_active_layer_data(&me->fdata, CDMCol));
  if (mcol) {
    COLLADASW::FloatSourceF source(mSW);
    openSource(source, geometry + "-colors", static_cast<unsigned long>(corners),
                    {"R", "G", "B"});
    std::vector<float> rgb;
    rgb.reserve(size_t(corners) * 3);
    for (int i = 0; i < me->totface; i++) {
      const int c = cornerCount(me->mface[i]);
      // The layer holds four colours per face, triangles included, so the fourth is skipped for
      // those.
      for (int j = 0; j < c; j++) {
        /* The bytes are stored b-first relative to what the names say. */
        const MCol &col = mcol[size_t(i) * 4 + j];
        rgb.push_back(col.b / 255.0f);
        rgb.push_back(col.g / 255.0f);
        rgb.push_back(col.r / 255.0f);
      }
    }
    mSW->appendValues(rgb.data(), rgb.size());
    source.finish();
  }

  {
    COLLADASW::Vertices vertices(mSW);
    vertices.setId(geometry + "-vertices");
    vertices.getInputList().push_back(
        COLLADASW::Input(COLLADASW::InputSemantic::POSITION, localUri(geometry + "-positions")));
    vertices.add();
  }

  if (ob->totcol == 0) {
    writePolylist(mSW, me, normals, geometry, nullptr, 0, uv_layers, mcol != nullptr);
  }
  for (int k = 0; k < ob->totcol; k++) {
    // Slots count from 1 here, while the faces' mat_nr counts from 0.
    const Material *ma = QKE_object_material_get(ob, k + 1);
    writePolylist(mSW, me, normals, geometry, ma, k, uv_layers, mcol != nullptr);
  }

  closeMesh();
  closeGeometry();
}

// Ties the material symbols and UV sets used by the polylists to real materials and layer names.
// ob must be a mesh object or have no data, since data is read as a Mesh unchecked.
void InstanceWriter::writeMaterialBindings(COLLADASW::BindMaterial &bind, Object *ob)
{
  const Mesh *me = static_cast<const Mesh *>(ob->data);
  const int uv_layers = me ? CustomData_count_layers_of_type(&me->fdata, CDMTFace) : 0;
  const int first = me ? CustomData_index_of_first_layer(&me->fdata, CDMTFace) : 0;
  for (int k = 0; k < ob->totcol; k++) {
    const Material *ma = QKE_object_material_get(ob, k + 1);
    if (!ma) {
      continue;
    }
    const std::string id = documentId(&ma->id);
    // The symbol is the id that writePolylist sets on the polylist, and the target is the material
    // of that id.
    COLLADASW::InstanceMaterial instance(id, localUri(id));
    for (int n = 0; n < uv_layers; n++) {
      // n is the set number of the TEXCOORD input; first + n finds its name because the layers of
      // a type lie together.
      instance.push_back(
          COLLADASW::BindVertexInput(xmlText(me->fdata.layers[first + n].name), "TEXCOORD", n));
    }
    bind.getInstanceMaterialList().push_back(instance);
  }
}
