/* Drawing of the edit-mesh derived mesh: immediate-mode GL through the drawing hooks of
 * QKE_derivedmesh_hooks. Without the GPU layer (gl_begin unset) nothing is drawn. */
#include "QKE_DerivedMesh.h"

#include "QKE_customdata.h"

#include "editderivedmesh_intern.h"

#include <cstddef>

// A reference rather than a copy, so hooks installed after static initialisation are seen by the
// drawers.
static const QKE_DerivedMeshHooks &gl = QKE_derivedmesh_hooks;

// Begin and end are the two hooks a drawer cannot do without. The others are tested where they are
// called, so a partly filled table loses some state or attributes but never leads to a call
// through null.
static bool gl_ready()
{
  return gl.gl_begin && gl.gl_end;
}

static void gl_vertex(const float co[3])
{
  if (gl.gl_vertex3fv) {
    gl.gl_vertex3fv(co);
  }
}

static void gl_vertex2(const float uv[2])
{
  if (gl.gl_vertex2fv) {
    gl.gl_vertex2fv(uv);
  }
}

static void gl_normal(const float no[3])
{
  if (gl.gl_normal3fv) {
    gl.gl_normal3fv(no);
  }
}

static void gl_texcoord(const float uv[2])
{
  if (gl.gl_texcoord2fv) {
    gl.gl_texcoord2fv(uv);
  }
}

static void gl_shade_model(int mode)
{
  if (gl.gl_shade_model) {
    gl.gl_shade_model(mode);
  }
}

/* Drawers read red from byte 3, green from byte 2 and blue from byte 1 of a corner colour. */
static void gl_corner_colour(const unsigned char *corner)
{
  // For the bytes 255, 10, 20, 30 the hook receives red 30, green 20, blue 10; byte 0 is not used
  // here.
  if (gl.gl_color3ub) {
    gl.gl_color3ub(corner[3], corner[2], corner[1]);
  }
}

static EditMesh *edit_mesh(DerivedMesh *dm)
{
  return qke_emdm_of(dm)->editMesh;
}

template <typename T> static T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

// The fourth entry is null for a triangle, and the drawing loops rely on that to emit three
// corners instead of four.
static void face_corners(const EditMeshFace *efa, const EditMeshVert *r_corners[4])
{
  r_corners[0] = efa->v1;
  r_corners[1] = efa->v2;
  r_corners[2] = efa->v3;
  r_corners[3] = efa->v4;
}

static int face_primitive(const EditMeshFace *efa)
{
  return efa->v4 ? QKE_GL_QUADS : QKE_GL_TRIANGLES;
}

/* ---- Wires ---- */

static void emdm_draw_uv_wire(DerivedMesh *dm)
{
  if (!gl_ready()) {
    return;
  }
  EditMesh *em = edit_mesh(dm);
  gl.gl_begin(QKE_GL_LINES);
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    const MTFace *tf = static_cast<const MTFace *>(
        CustomData_block_active_element(&em->fdata, efa->data, CDMTFace));
    // The wire is made of UV coordinates alone, so no vertex numbering is needed. Faces that are
    // hidden or have no texture face add nothing.
    if (!tf || efa->hide) {
      continue;
    }
    const int nr = efa->v4 ? 4 : 3;
    for (int j = 0; j < nr; j++) {
      gl_vertex2(tf->uv[j]);
      // The modulo closes the outline: a triangle gives the pairs 0-1, 1-2 and 2-0, and a quad
      // ends with 3-0.
      gl_vertex2(tf->uv[(j + 1) % nr]);
    }
  }
  gl.gl_end();
}

static void emdm_draw_mapped_wire(DerivedMesh *dm, DMSetDrawOptionsFn setDrawOptions, void *user)
{
  if (!gl_ready()) {
    return;
  }
  EditMeshDerivedMesh *emdm = qke_emdm_of(dm);
  qke_emdm_number_verts(emdm->editMesh);
  gl.gl_begin(QKE_GL_LINES);
  int i = 0;
  for (EditMeshEdge *eed = first<EditMeshEdge>(emdm->editMesh->edges); eed; eed = eed->next, i++) {
    // The index counts refused edges too, so it stays the edge's list position, the same number
    // that emdm_foreach_mapped_edge reports. Without a callback every edge is drawn. The callback
    // runs between begin and end, where GL accepts only per-vertex calls such as colours.
    if (!setDrawOptions || setDrawOptions(user, i)) {
      gl_vertex(qke_emdm_vert_co(emdm, eed->v1));
      gl_vertex(qke_emdm_vert_co(emdm, eed->v2));
    }
  }
  gl.gl_end();
}

static void emdm_draw_wire(DerivedMesh *dm, int /*drawLoose*/, int /*drawAll*/)
{
  // Both switches are ignored: with a null callback the mapped drawer emits all edges, loose or
  // not.
  emdm_draw_mapped_wire(dm, nullptr, nullptr);
}

static void emdm_draw_mapped_wire_gradient(DerivedMesh *dm, DMSetDrawOptionsFn setDrawOptions,
                                           DMSetDrawInterpOptionsFn setDrawInterpOptions,
                                           void *user)
{
  if (!gl_ready()) {
    return;
  }
  EditMeshDerivedMesh *emdm = qke_emdm_of(dm);
  qke_emdm_number_verts(emdm->editMesh);
  gl.gl_begin(QKE_GL_LINES);
  int i = 0;
  for (EditMeshEdge *eed = first<EditMeshEdge>(emdm->editMesh->edges); eed; eed = eed->next, i++) {
    if (setDrawOptions && !setDrawOptions(user, i)) {
      continue;
    }
    if (setDrawInterpOptions) {
      // Called with 0 ahead of the first end and with 1 ahead of the second, so a colour set by
      // the callback belongs to the vertex that follows, and GL blends the two along the line
      // under smooth shading.
      setDrawInterpOptions(user, i, 0.0f);
    }
    gl_vertex(qke_emdm_vert_co(emdm, eed->v1));
    if (setDrawInterpOptions) {
      setDrawInterpOptions(user, i, 1.0f);
    }
    gl_vertex(qke_emdm_vert_co(emdm, eed->v2));
  }
  gl.gl_end();
}

/* ---- Solid faces ---- */

/* A quarter-tone: 0x88 in rows 0, 4, 8 ..., 0x22 in rows 2, 6, 10 ..., other rows clear. */
struct StipplePattern {
  // 32 rows of 4 bytes, the 32 by 32 bit mask that glPolygonStipple expects, filled in at compile
  // time.
  unsigned char bytes[128];
  constexpr StipplePattern() : bytes()
  {
    for (int row = 0; row < 32; row++) {
      const unsigned char value = row % 4 == 0 ? 0x88 : (row % 4 == 2 ? 0x22 : 0x00);
      for (int b = 0; b < 4; b++) {
        bytes[row * 4 + b] = value;
      }
    }
  }
};
static constexpr StipplePattern stipple_quarttone;

static void emdm_draw_mapped_solid(DerivedMesh *dm, DMSetDrawOptionsSolidFn setDrawOptions,
                                   void *user, int /*useColours*/)
{
  if (!gl_ready()) {
    return;
  }
  EditMeshDerivedMesh *emdm = qke_emdm_of(dm);
  qke_emdm_number_verts(emdm->editMesh);
  int i = 0;
  for (EditMeshFace *efa = first<EditMeshFace>(emdm->editMesh->faces); efa; efa = efa->next, i++) {
    int smooth = (efa->flag & ME_FACE_SMOOTH) ? 1 : 0;
    // The callback may overwrite smooth and so overrule the face's own flag. Its answer 0 skips
    // the face, 2 draws it stippled, and any other value draws it plain.
    const int draw = setDrawOptions ? setDrawOptions(user, i, &smooth) : 1;
    if (!draw) {
      continue;
    }
    const bool stippled = draw == 2;
    if (stippled) {
      if (gl.gl_enable) {
        gl.gl_enable(QKE_GL_POLYGON_STIPPLE);
      }
      if (gl.gl_polygon_stipple) {
        gl.gl_polygon_stipple(stipple_quarttone.bytes);
      }
    }
    // Shading and stipple have to be set before gl_begin, since GL rejects such state changes
    // inside a primitive. This is why each face gets a begin and end of its own.
    gl_shade_model(smooth ? QKE_GL_SMOOTH : QKE_GL_FLAT);
    gl.gl_begin(face_primitive(efa));
    if (!smooth) {
      // One normal ahead of the corners serves the whole flat face; a smooth face sends one before
      // each vertex instead.
      gl_normal(qke_emdm_face_no(emdm, efa, i));
    }
    const EditMeshVert *corners[4];
    face_corners(efa, corners);
    for (const EditMeshVert *eve : corners) {
      if (!eve) {
        continue;
      }
      if (smooth) {
        gl_normal(qke_emdm_vert_no(emdm, eve));
      }
      gl_vertex(qke_emdm_vert_co(emdm, eve));
    }
    gl.gl_end();
    // Switched off after each stippled face, or the next plain face would be stippled as well.
    if (stippled && gl.gl_disable) {
      gl.gl_disable(QKE_GL_POLYGON_STIPPLE);
    }
  }
}

/* ---- Textured faces ---- */

static void emdm_draw_faces_textured(DerivedMesh *dm, DMSetDrawOptionsTexFn drawParams,
                                     DMSetDrawOptionsFn drawParamsMapped, void *user)
{
  if (!gl_ready()) {
    return;
  }
  EditMeshDerivedMesh *emdm = qke_emdm_of(dm);
  EditMesh *em = emdm->editMesh;
  qke_emdm_number_verts(em);
  gl_shade_model(QKE_GL_SMOOTH);
  int i = 0;
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next, i++) {
    MTFace *tf =
        static_cast<MTFace *>(CustomData_block_active_element(&em->fdata, efa->data, CDMTFace));
    MCol *mcol =
        static_cast<MCol *>(CustomData_block_active_element(&em->fdata, efa->data, CDMCol));
    const bool smooth = efa->flag & ME_FACE_SMOOTH;
    int answer = 1;
    // The two public drawers each pass one of these callbacks and null for the other. If both are
    // null the answer stays 1, and all faces are drawn with their colours. tf and mcol reach
    // drawParams as null when the edit mesh has no such layer.
    if (drawParams) {
      answer = drawParams(tf, mcol, efa->mat_nr);
    } else if (drawParamsMapped) {
      answer = drawParamsMapped(user, i);
    }
    if (answer == 0) {
      continue;
    }
    /* Colours interpolate only with smooth shading, so with colours it is left as it is. */
    const unsigned char *colours = nullptr;
    if (mcol) {
      // Answer 1 asks for the corner colours. Any other nonzero answer still draws the face, but
      // sends no colours.
      if (answer == 1) {
        colours = reinterpret_cast<const unsigned char *>(mcol);
      }
    } else {
      gl_shade_model(smooth ? QKE_GL_SMOOTH : QKE_GL_FLAT);
    }

    gl.gl_begin(face_primitive(efa));
    if (!smooth) {
      gl_normal(qke_emdm_face_no(emdm, efa, i));
    }
    const EditMeshVert *corners[4];
    face_corners(efa, corners);
    for (int j = 0; j < 4 && corners[j]; j++) {
      if (tf) {
        gl_texcoord(tf->uv[j]);
      }
      if (colours) {
        // A corner colour takes four bytes, so corner 2 starts at byte 8.
        gl_corner_colour(colours + 4 * j);
      }
      if (smooth) {
        gl_normal(qke_emdm_vert_no(emdm, corners[j]));
      }
      gl_vertex(qke_emdm_vert_co(emdm, corners[j]));
    }
    gl.gl_end();
  }
}

static void emdm_draw_textured(DerivedMesh *dm, DMSetDrawOptionsTexFn setDrawOptions)
{
  emdm_draw_faces_textured(dm, setDrawOptions, nullptr, nullptr);
}

static void emdm_draw_mapped_textured(DerivedMesh *dm, DMSetDrawOptionsFn setDrawOptions,
                                      void *user)
{
  emdm_draw_faces_textured(dm, nullptr, setDrawOptions, user);
}

/* ---- GLSL faces ---- */

static void send_corner_attributes(const DMVertexAttribs &attribs, const EditMeshFace *efa,
                                   int face, int corner, int vert)
{
  // Each attribute has its own index: orco goes by vertex number, tangents by face and corner,
  // while UVs and colours are read from the face's own block at em_offset. All of them must be
  // sent before the corner's gl_vertex call, because GL attaches the current attributes to the
  // vertex at that moment.
  if (attribs.totorco && gl.gl_vertex_attrib3fv) {
    const float(*orco)[3] = static_cast<const float(*)[3]>(attribs.orco.array);
    gl.gl_vertex_attrib3fv(attribs.orco.glIndex, orco[vert]);
  }
  for (int b = 0; b < attribs.tottface && gl.gl_vertex_attrib2fv; b++) {
    const MTFace *tf = reinterpret_cast<const MTFace *>(static_cast<const char *>(efa->data) +
                                                        attribs.tface[b].em_offset);
    gl.gl_vertex_attrib2fv(attribs.tface[b].glIndex, tf->uv[corner]);
  }
  for (int b = 0; b < attribs.totmcol && gl.gl_vertex_attrib4ubv; b++) {
    const unsigned char *cp =
        static_cast<const unsigned char *>(efa->data) + attribs.mcol[b].em_offset + 4 * corner;
    // Reverses the stored order, so the bytes 255, 10, 20, 30 are sent as 30, 20, 10, 255, with
    // byte 0 as the fourth component.
    const unsigned char rgba[4] = {cp[3], cp[2], cp[1], cp[0]};
    gl.gl_vertex_attrib4ubv(attribs.mcol[b].glIndex, rgba);
  }
  if (attribs.tottang && gl.gl_vertex_attrib3fv) {
    const float(*tangent)[4][3] = static_cast<const float(*)[4][3]>(attribs.tang.array);
    gl.gl_vertex_attrib3fv(attribs.tang.glIndex, tangent[face][corner]);
  }
}

static void set_transparency(int mode)
{
  if (gl.gpu_material_transparency_set) {
    gl.gpu_material_transparency_set(mode);
  }
}

static void emdm_draw_mapped_shaded(DerivedMesh *dm, DMSetMaterialFn setMaterial,
                                    DMSetDrawOptionsFn setDrawOptions, void *user)
{
  if (!gl_ready()) {
    return;
  }
  EditMeshDerivedMesh *emdm = qke_emdm_of(dm);
  EditMesh *em = emdm->editMesh;
  gl_shade_model(QKE_GL_SMOOTH);

  const int orig_transp = gl.gpu_material_transparency_get ? gl.gpu_material_transparency_get() : 0;
  int transp = orig_transp;
  // Every face block follows the layout in em->fdata, so one offset found before the loop serves
  // all faces; -1 means there is no texture layer and transparency is left alone.
  const int tf_layer = CustomData_index_of_first_layer(&em->fdata, CDMTFace);
  const int tf_offset = tf_layer == -1 ? -1 : em->fdata.layers[tf_layer].offset;

  DMVertexAttribs attribs = {};
  GPUAttributeRequest request = {};
  qke_emdm_number_verts(em);

  // Material numbers passed on are mat_nr + 1, so mat_nr 0 becomes 1. Starting from -1 makes the
  // first accepted face call setMaterial.
  int matnr = -1;
  int dodraw = 0;
  int i = 0;
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next, i++) {
    if (setDrawOptions && !setDrawOptions(user, i)) {
      continue;
    }
    const int new_matnr = efa->mat_nr + 1;
    // Runs of faces with the same material share one call, while a sequence of materials 0, 1, 0
    // makes three.
    if (new_matnr != matnr) {
      matnr = new_matnr;
      request = {};
      dodraw = setMaterial ? setMaterial(matnr, &request) : 0;
      // attribs is refreshed only for a material that draws. Old contents do no harm otherwise,
      // because faces with dodraw 0 are skipped before attributes are sent. Without setMaterial
      // nothing is drawn.
      if (dodraw) {
        DM_gpu_attributes_from_request(dm, &request, &attribs);
      }
    }
    if (tf_offset != -1) {
      const MTFace *tf =
          reinterpret_cast<const MTFace *>(static_cast<const char *>(efa->data) + tf_offset);
      const int new_transp = tf->transp;
      // Mode 0 on a face means the mode found at the start. With a starting mode of 0 and faces of
      // modes 0, 1, 1, 0, the hook is called twice: with 1 at the second face and with 0 at the
      // fourth.
      if (new_transp != transp) {
        set_transparency(new_transp == 0 ? orig_transp : new_transp);
        transp = new_transp;
      }
    }
    if (!dodraw) {
      continue;
    }

    const bool smooth = efa->flag & ME_FACE_SMOOTH;
    gl.gl_begin(face_primitive(efa));
    if (!smooth) {
      gl_normal(qke_emdm_face_no(emdm, efa, i));
    }
    const EditMeshVert *corners[4];
    face_corners(efa, corners);
    for (int j = 0; j < 4 && corners[j]; j++) {
      // i is the face's list position even after skipped faces, as both the tangent array and the
      // face normals require.
      send_corner_attributes(attribs, efa, i, j, int(corners[j]->tmp.l));
      if (smooth) {
        gl_normal(qke_emdm_vert_no(emdm, corners[j]));
      }
      gl_vertex(qke_emdm_vert_co(emdm, corners[j]));
    }
    gl.gl_end();
  }
}

static void emdm_draw_shaded(DerivedMesh *dm, DMSetMaterialFn setMaterial)
{
  emdm_draw_mapped_shaded(dm, setMaterial, nullptr, nullptr);
}

// The one entry point to the drawers, which lets them stay static here while creation happens in
// another source file.
void qke_emdm_set_draw_slots(DerivedMesh *dm)
{
  dm->drawUVWire = emdm_draw_uv_wire;
  dm->drawWire = emdm_draw_wire;
  dm->drawTextured = emdm_draw_textured;
  dm->drawShaded = emdm_draw_shaded;
  dm->drawMappedSolid = emdm_draw_mapped_solid;
  dm->drawMappedTextured = emdm_draw_mapped_textured;
  dm->drawMappedShaded = emdm_draw_mapped_shaded;
  dm->drawMappedWire = emdm_draw_mapped_wire;
  dm->drawMappedWireGradient = emdm_draw_mapped_wire_gradient;
}
