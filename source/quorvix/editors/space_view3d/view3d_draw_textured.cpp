/* Mesh faces with their face textures and face modes (the game engine's per-face settings),
 * the text faces of game objects and the face-selection overlay of face-mask painting. One
 * program-wide drawing state and a cache of the GL state of the last face keep runs of faces
 * with the same settings free of state changes. */
#include "view3d_draw_object.h"
#include "view3d_object_flags.h"

#include "ED_editmesh_index.h"

#include "GPU_draw.h"
#include "GPU_draw_state.h"
#include "GPU_material.h"
#include "GPU_vertex_buffers.h"
#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"
#include "QKE_image.h"
#include "QKE_material.h"
#include "QKE_modifier_stack.h"
#include "QKE_paint.h"
#include "QKE_property.h"
#include "QVI_edgehash.h"
#include "QVI_editmesh_types.h"
#include "QVI_math_color.h"
#include "QVI_math_geom.h"
#include "UI_glutil.h"
#include "UI_resources.h"

#include "material_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "property_types.h"
#include "scene_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstring>

namespace
{

/* Mesh.drawflag: edges of hidden faces are drawn too. */
constexpr short kDrawHiddenEdges = 0x20;
/* RenderData.color_mgt_flag */
constexpr int kColourManagement = 0x1;

// Settings of the mesh being drawn. They are program-wide because the drawTextured callbacks take
// no user pointer. view3d_mesh_textured_draw fills them before any callback runs, so two meshes
// cannot be drawn interleaved.
struct TexturedState {
  Object *ob;
  int show_textures;
  int lit; /* -1 the default lights, else the number of scene lights */
  int colour_managed;
  unsigned char obcol[4];
};
TexturedState g_state;

// What cache_apply last sent to GL. It holds only while the same state is not changed elsewhere;
// after such a change cache_reset is needed, or later faces skip a call they need.
struct GLStateCache {
  int two_sided, textured, lit, matnr;
  const MTFace *tface;
  const Object *ob;
  int bind_failed;
};
GLStateCache g_cache;
/* Addresses no face texture or object can have, so that the first face always sets state. */
const MTFace g_no_tface{};
const Object *const g_no_object = reinterpret_cast<const Object *>(&g_no_tface);

void cache_reset()
{
  g_cache.two_sided = g_cache.textured = g_cache.lit = g_cache.matnr = -1;
  // Null cannot serve as the unset mark, because a null tface is a valid request for a face
  // without texture settings.
  g_cache.tface = &g_no_tface;
  // The value -1 in lit also means the default lights, so it could match the first request. This
  // address is what forces the first lighting update.
  g_cache.ob = g_no_object;
  g_cache.bind_failed = 0;
}

// Faces count material slots from 0, the lookup counts from 1.
Material *face_material(Object *ob, int matnr)
{
  return QKE_object_material_get(ob, matnr + 1);
}

/* Returns the failed-bind flag. */
int cache_apply(MTFace *tface, int textured_wanted, int lit_wanted, Object *ob, int matnr,
                int two_sided_default)
{
  // These values stand for a face without texture settings: it is never textured and takes the
  // caller's lighting and sidedness.
  int lit = lit_wanted, textured = 0, two_sided = two_sided_default;
  if (tface) {
    // The default lights ignore the face's own light mode; scene lights reach only faces with
    // TF_LIGHT. The result here is 0 or 1, not the number of lights.
    lit = lit_wanted && (lit_wanted == -1 || (tface->mode & TF_LIGHT));
    textured = textured_wanted && (tface->mode & TF_TEX);
    two_sided = tface->mode & TF_TWOSIDE;
  }
  // Reduces the mode bit to 0 or 1, so that it compares equal to the cached value.
  two_sided = two_sided != 0;
  if (two_sided != g_cache.two_sided) {
    if (two_sided) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
    }
    g_cache.two_sided = two_sided;
  }
  // The face pointer is compared too, since two textured faces may use different images.
  // Consecutive faces with separate MTFace records therefore call GPU_set_tpage again.
  if (textured != g_cache.textured || tface != g_cache.tface) {
    if (textured) {
      // Mipmaps are turned off while the object is in texture paint mode.
      const int mipmap = (ob->mode & OB_MODE_TEXTURE_PAINT) ? 0 : 1;
      g_cache.bind_failed = !GPU_set_tpage(tface, mipmap);
    } else {
      GPU_set_tpage(nullptr, 0);
      g_cache.bind_failed = 0;
    }
    g_cache.textured = textured;
    g_cache.tface = tface;
  }
  // A face whose image failed to bind is drawn unlit, so that its warning colour is not shaded.
  // The flag stays cached and also holds for later calls with the same face.
  if (g_cache.bind_failed) {
    lit = 0;
  }
  // The specular colour depends on the object and the material slot, so a change of either
  // refreshes it even when lighting stays on.
  if (lit != g_cache.lit || ob != g_cache.ob || matnr != g_cache.matnr) {
    if (lit) {
      const Material *ma = face_material(ob, matnr);
      if (!ma) {
        ma = &QKE_material_default;
      }
      const float spec[4] = {ma->spec * ma->specr, ma->spec * ma->specg, ma->spec * ma->specb,
                             1.0f};
      glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, spec);
      // Selects the tracked property before tracking is enabled. From then on glColor drives only
      // the diffuse colour and leaves the specular just set alone.
      glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
      glEnable(GL_LIGHTING);
      glEnable(GL_COLOR_MATERIAL);
    } else {
      glDisable(GL_LIGHTING);
      glDisable(GL_COLOR_MATERIAL);
    }
    g_cache.lit = lit;
    g_cache.ob = ob;
    g_cache.matnr = matnr;
  }
  return g_cache.bind_failed;
}

// Faces without texture settings are drawn from both sides, because TF_TWOSIDE is passed as the
// default.
int cache_apply_face(MTFace *tface, int matnr)
{
  return cache_apply(tface, g_state.show_textures, g_state.lit, g_state.ob, matnr, TF_TWOSIDE);
}

// A face without texture settings counts as visible.
bool face_invisible(const MTFace *tface)
{
  return tface && (tface->mode & TF_INVISIBLE);
}

/* The material colour of a face without colours or face texture, as floats. */
void material_colour(Object *ob, int matnr, float out[3])
{
  const Material *ma = face_material(ob, matnr);
  // An empty material slot gives white, with no colour conversion.
  if (!ma) {
    out[0] = out[1] = out[2] = 1.0f;
    return;
  }
  const float rgb[3] = {ma->r, ma->g, ma->b};
  if (g_state.colour_managed) {
    QVI_color_linear_to_srgb_v3(out, rgb);
  } else {
    std::memcpy(out, rgb, sizeof(rgb));
  }
}

// Answers 0 to skip the face, 1 to use its corner colours and 2 to do without them. It sets no
// colour itself: on the buffer path the colours come from the CDTexturedMCol layer.
int face_options(MTFace *tface, MCol *mcol, int matnr)
{
  if (face_invisible(tface)) {
    return 0;
  }
  // The cache call stands first in the condition, so GL state is updated for object-colour faces
  // as well.
  if (cache_apply_face(tface, matnr) || (tface && (tface->mode & TF_OBCOL))) {
    return 2;
  }
  return mcol ? 1 : 2;
}

// Same answers as face_options, but for 2 it sets the current colour itself. The order of
// precedence is magenta for a failed image, object colour, corner colours, white for a face with
// texture settings, then the material colour.
int legacy_face_options(MTFace *tface, MCol *mcol, int matnr)
{
  if (face_invisible(tface)) {
    return 0;
  }
  if (cache_apply_face(tface, matnr)) {
    glColor3ub(255, 0, 255);
    return 2;
  }
  if (tface && (tface->mode & TF_OBCOL)) {
    glColor3ubv(g_state.obcol);
    return 2;
  }
  if (mcol) {
    return 1;
  }
  if (tface) {
    glColor3f(1.0f, 1.0f, 1.0f);
  } else {
    float col[3];
    material_colour(g_state.ob, matnr, col);
    glColor3fv(col);
  }
  return 2;
}

// Looks up settings in the original mesh, not in the derived one. An index outside its faces is
// answered with 0, so that face is skipped.
int mapped_face_options(void *user, int index)
{
  Mesh *me = static_cast<Mesh *>(user);
  if (!me->mface || index < 0 || index >= me->totface) {
    return 0;
  }
  const MFace *mf = &me->mface[index];
  if (mf->flag & ME_FACE_HIDE) {
    return 0;
  }
  // Corner colours lie four to a face, even for triangles: face 5 starts at entry 20.
  return face_options(me->mtface ? &me->mtface[index] : nullptr,
                      me->mcol ? &me->mcol[4 * index] : nullptr, mf->mat_nr);
}

int edit_face_options(void *user, int index)
{
  EditMesh *em = static_cast<EditMesh *>(user);
  EditMeshFace *efa = view3d_em_face_at_index(index);
  // An index without an edit face is treated like a hidden face.
  if (!efa || efa->hide) {
    return 0;
  }
  MTFace *tface =
      static_cast<MTFace *>(CustomData_block_active_element(&em->fdata, efa->data, CDMTFace));
  MCol *mcol = static_cast<MCol *>(CustomData_block_active_element(&em->fdata, efa->data, CDMCol));
  return face_options(tface, mcol, efa->mat_nr);
}

// Leaves the state cache alone, so all faces keep the lighting and culling set before the draw.
// The smooth flag is written only for faces that are drawn.
int weight_paint_face_options(void *user, int index, int *smooth)
{
  Mesh *me = static_cast<Mesh *>(user);
  if (!me->mface || index < 0 || index >= me->totface || (me->mface[index].flag & ME_FACE_HIDE) ||
      (me->mtface && face_invisible(&me->mtface[index]))) {
    return 0;
  }
  *smooth = 1;
  return 1;
}

// Clamps to 0..1 and cuts off the fraction: 0.5 becomes 127 and 1.2 becomes 255. The alpha of out
// is not written.
void colour_bytes(const float col[3], MCol *out)
{
  auto byte = [](float f) {
    return (unsigned char)(f <= 0.0f ? 0 : (f >= 1.0f ? 255 : f * 255.0f));
  };
  out->r = byte(col[0]);
  out->g = byte(col[1]);
  out->b = byte(col[2]);
}

void set_rgb(MCol *c, unsigned char r, unsigned char g, unsigned char b)
{
  c->r = r;
  c->g = g;
  c->b = b;
}

} // namespace

// Works out in advance, per corner, the colours that legacy_face_options would choose, since the
// buffer path cannot set glColor for each face. It reads g_state and moves the state cache, so it
// must run after both are set up.
void view3d_textured_colour_layer_add(DerivedMesh *dm)
{
  const int totface = dm->numFaces;
  // The extra element keeps the request above zero bytes for a mesh without faces.
  MCol *out = MEM_calloc_array<MCol>(size_t(totface) * 4 + 1, "add_tface_color_layer");
  if (!out) {
    return;
  }
  MFace *mface = dm->faceArray ? dm->faceArray(dm) : nullptr;
  MTFace *tface = static_cast<MTFace *>(DM_face_layer_array(dm, CDMTFace));
  // Weight colours win over the ordinary corner colours when both layers exist.
  MCol *src = static_cast<MCol *>(DM_face_layer_array(dm, CDWeightMCol));
  if (!src) {
    src = static_cast<MCol *>(DM_face_layer_array(dm, CDMCol));
  }
  for (int i = 0; i < totface; i++) {
    MTFace *tf = tface ? &tface[i] : nullptr;
    MCol *dst = &out[4 * i];
    const MCol *own = src ? &src[4 * i] : nullptr;
    const int matnr = mface ? mface[i].mat_nr : 0;
    for (int k = 0; k < 4; k++) {
      // Such a face is never drawn, so its entries are only filled and no image is bound for it.
      if (face_invisible(tf)) {
        if (own) {
          dst[k] = own[k];
        } else {
          set_rgb(&dst[k], 255, 255, 255);
        }
      } else if (k == 0 && cache_apply_face(tf, matnr)) {
        for (int j = 0; j < 4; j++) {
          set_rgb(&dst[j], 255, 0, 255);
        }
        break;
      } else if (tf && (tf->mode & TF_OBCOL)) {
        set_rgb(&dst[k], g_state.obcol[0], g_state.obcol[1], g_state.obcol[2]);
      } else if (!own) {
        if (tf) {
          set_rgb(&dst[k], 255, 255, 255);
        } else {
          float col[3];
          material_colour(g_state.ob, matnr, col);
          colour_bytes(col, &dst[k]);
        }
      } else {
        // Red and blue change places: a source of r 10, g 20, b 30 is stored as r 30, g 20, b 10.
        set_rgb(&dst[k], own[k].b, own[k].g, own[k].r);
      }
    }
  }
  // CD_ASSIGN hands the array over to the derived mesh, so it is not freed here.
  DM_face_layer_add(dm, CDTexturedMCol, CD_ASSIGN, out);
}

// Draws the value of the object's "Text" property on each visible face with TF_BMFONT. Without
// glsl it goes through cache_apply_face, which takes its object and lights from g_state.
void view3d_mesh_text_draw(Scene *scene, Object *ob, int glsl)
{
  Mesh *me = static_cast<Mesh *>(ob->data);
  if (!me || !me->mtface || (ob->mode & OB_MODE_EDIT)) {
    return;
  }
  // While the active object is in face-mask painting its text is left out.
  if (scene->basact && ob == scene->basact->object && QKE_paint_face_mask_enabled(ob)) {
    return;
  }
  bProperty *prop = QKE_game_property_find(ob, "Text");
  if (!prop) {
    return;
  }
  DerivedMesh *ddm = QKE_object_deform_derived(scene, ob, CD_MASK_BAREMESH);
  if (!ddm) {
    return;
  }
  MFace *mface = ddm->faceArray ? ddm->faceArray(ddm) : nullptr;
  MTFace *tface = static_cast<MTFace *>(DM_face_layer_array(ddm, CDMTFace));
  MCol *mcol = static_cast<MCol *>(DM_face_layer_array(ddm, CDMCol));
  const int totface = ddm->numFaces;
  char string[GPROP_STRING_LEN];
  for (int i = 0; mface && tface && i < totface; i++) {
    const MFace *mf = &mface[i];
    MTFace *tf = &tface[i];
    // Each corner colour is passed on as one packed 32-bit value, which relies on MCol being four
    // bytes.
    unsigned int *col = mcol ? reinterpret_cast<unsigned int *>(&mcol[4 * i]) : nullptr;
    if ((mf->flag & ME_FACE_HIDE) || !(tf->mode & TF_BMFONT) || (tf->mode & TF_INVISIBLE)) {
      continue;
    }
    // Stays -1 when the material asks for no face-texture attribute; otherwise it is the index of
    // the first such layer.
    int glattrib = -1;
    if (glsl) {
      GPUVertexAttribs attribs{};
      GPU_enable_material(mf->mat_nr + 1, &attribs);
      for (int a = 0; a < attribs.totlayer; a++) {
        if (attribs.layer[a].type == CDMTFace) {
          glattrib = attribs.layer[a].glindex;
          break;
        }
      }
    } else if (cache_apply_face(tf, mf->mat_nr)) {
      continue;
    }
    float v[4][3];
    // A fourth index of 0 marks a triangle, so vertex 0 can never be the fourth corner of a quad.
    const int corners = mf->v4 ? 4 : 3;
    const int index[4] = {mf->v1, mf->v2, mf->v3, mf->v4};
    for (int k = 0; k < corners; k++) {
      ddm->vertCo(ddm, index[k], v[k]);
    }
    std::memset(string, 0, sizeof(string));
    QKE_property_value_string(prop, string);
    // Without a loaded image buffer the length is 0, so no characters are asked for.
    const int length =
        (tf->tpage && QKE_image_get_buffer(tf->tpage, nullptr)) ? int(std::strlen(string)) : 0;
    // Flat faces take one normal from their first three corners, also when they are quads.
    if (!(mf->flag & ME_FACE_SMOOTH)) {
      float n[3];
      QVI_v3_tri_normal(n, v[0], v[1], v[2]);
      glNormal3fv(n);
    }
    GPU_render_bitmap_text(tf, tf->mode, string, length, col, v[0], v[1], v[2],
                           corners == 4 ? v[3] : nullptr, glattrib);
  }
  // Every way out after the derived mesh was obtained has to come through here; the loop therefore
  // uses continue and not return.
  ddm->release(ddm);
}

namespace
{

// Bit 0x1 means that a visible face uses the edge, bit 0x2 that a visible selected face does.
// Indices outside the original edges give 0.
uintptr_t edge_info(const EdgeHash *eh, const Mesh *me, int index)
{
  if (!me->medge || index < 0 || index >= me->totedge) {
    return 0;
  }
  const MEdge &med = me->medge[index];
  return uintptr_t(QVI_edgehash_lookup(eh, unsigned(med.v1), unsigned(med.v2)));
}

// The flags are stored in the pointer value itself, so there is no memory behind an entry. The
// caller deletes the table.
EdgeHash *edge_info_build(const Mesh *me)
{
  EdgeHash *eh = QVI_edgehash_create();
  for (int i = 0; me->mface && i < me->totface; i++) {
    const MFace *mf = &me->mface[i];
    // A third index of 0 marks a record without a real face. Hidden faces add no bits, so an edge
    // used only by them stays at 0.
    if (mf->v3 == 0 || (mf->flag & ME_FACE_HIDE)) {
      continue;
    }
    // A selected face sets both bits. An edge between a selected and an unselected face ends as
    // 0x3 | 0x1 = 0x3, whichever comes first.
    const uintptr_t flags = (mf->flag & ME_FACE_SEL) ? 0x3 : 0x1;
    const unsigned int v[4] = {unsigned(mf->v1), unsigned(mf->v2), unsigned(mf->v3),
                               unsigned(mf->v4)};
    const int n = mf->v4 ? 4 : 3;
    for (int k = 0; k < n; k++) {
      // The modulo closes the outline: the last edge of a triangle joins v[2] and v[0].
      // Neighbouring faces may walk a shared edge in opposite directions, so the table has to
      // treat both orders as one key.
      const unsigned int a = v[k], b = v[(k + 1) % n];
      void **slot = QVI_edgehash_lookup_pointer(eh, a, b);
      if (slot) {
        *slot = reinterpret_cast<void *>(uintptr_t(*slot) | flags);
      } else {
        QVI_edgehash_insert(eh, a, b, reinterpret_cast<void *>(flags));
      }
    }
  }
  return eh;
}

// Borrowed pointers for the edge callbacks, valid only during one overlay draw.
struct OverlayData {
  const Mesh *me;
  const EdgeHash *eh;
};

// Picks the edges of the first wire pass. Seams are left to the second pass when they are shown.
// With edges shown it takes those of visible faces, or all with kDrawHiddenEdges; otherwise only
// those of selected faces.
int overlay_hidden_edge_rule(void *user, int index)
{
  const OverlayData *d = static_cast<const OverlayData *>(user);
  const short drawflag = d->me->drawflag;
  if ((drawflag & ME_DRAW_SEAMS) && d->me->medge && index >= 0 && index < d->me->totedge &&
      (d->me->medge[index].flag & ME_EDGE_SEAM)) {
    return 0;
  }
  if (drawflag & ME_DRAW_EDGES) {
    return (drawflag & kDrawHiddenEdges) ? 1 : int(edge_info(d->eh, d->me, index) & 0x1);
  }
  return (edge_info(d->eh, d->me, index) & 0x2) ? 1 : 0;
}

// Seams follow the same visibility rule as other edges: one that borders only hidden faces needs
// kDrawHiddenEdges.
int overlay_seam_edge(void *user, int index)
{
  const OverlayData *d = static_cast<const OverlayData *>(user);
  if (!d->me->medge || index < 0 || index >= d->me->totedge ||
      !(d->me->medge[index].flag & ME_EDGE_SEAM)) {
    return 0;
  }
  return (d->me->drawflag & kDrawHiddenEdges) ? 1 : int(edge_info(d->eh, d->me, index) & 0x1);
}

int overlay_selected_face_edge(void *user, int index)
{
  const OverlayData *d = static_cast<const OverlayData *>(user);
  return (edge_info(d->eh, d->me, index) & 0x2) ? 1 : 0;
}

// Its user pointer is the mesh itself, not OverlayData. The answer 2 keeps the translucent colour
// set by the caller instead of corner colours.
int overlay_selected_face(void *user, int index)
{
  const Mesh *me = static_cast<const Mesh *>(user);
  if (!me->mface || index < 0 || index >= me->totface) {
    return 0;
  }
  const short flag = me->mface[index].flag;
  return ((flag & ME_FACE_SEL) && !(flag & ME_FACE_HIDE)) ? 2 : 0;
}

} // namespace

// Draws in layers: wires, seams, the translucent fill of selected faces, and last their white
// outlines, so that the fill does not tint them.
void view3d_face_select_overlay_draw(RegionView3D *rv3d, Object *, Mesh *me, DerivedMesh *dm)
{
  EdgeHash *eh = edge_info_build(me);
  OverlayData data{me, eh};
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  UI_gl_polygon_offset(rv3d->dist, 1.0f);
  if (dm->drawMappedWire) {
    UI_theme_color_apply(THC_EDGE_FACESEL);
    dm->drawMappedWire(dm, overlay_hidden_edge_rule, &data);
    if (me->drawflag & ME_DRAW_SEAMS) {
      UI_theme_color_apply(THC_EDGE_SEAM);
      glLineWidth(2.0f);
      dm->drawMappedWire(dm, overlay_seam_edge, &data);
      glLineWidth(1.0f);
    }
  }
  if ((me->drawflag & ME_DRAW_FACES) && dm->drawMappedTextured) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    unsigned char col[4];
    UI_theme_color_get_bytes4(THC_FACE_SELECT, col);
    glColor4ubv(col);
    dm->drawMappedTextured(dm, overlay_selected_face, me);
    glDisable(GL_BLEND);
  }
  UI_gl_polygon_offset(rv3d->dist, 1.0f);
  glColor3ub(255, 255, 255);
  if (dm->drawMappedWire) {
    dm->drawMappedWire(dm, overlay_selected_face_edge, &data);
  }
  UI_gl_polygon_offset(rv3d->dist, 0.0f);
  // No free function is passed, because the stored values are flag bits and not allocated memory.
  QVI_edgehash_delete(eh, nullptr);
}

void view3d_mesh_textured_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Object *ob,
                               DerivedMesh *dm, int faceselect)
{
  Mesh *me = static_cast<Mesh *>(ob->data);
  const bool in_edit = ob == scene->obedit;
  // A negative scale mirrors the mesh and reverses the winding of its faces; without this switch
  // culling would remove the front sides.
  glFrontFace((ob->transflag & OB_NEG_SCALE) ? GL_CW : GL_CCW);

  const bool view_textured = v3d->drawtype == OB_TEXTURE;
  g_state = TexturedState{};
  g_state.ob = ob;
  // Solid view, and edit mode outside textured view, use the default lights and still show face
  // textures. Elsewhere the scene's lights apply and textures show only in textured view.
  if (v3d->drawtype == OB_SOLID || ((ob->mode & OB_MODE_EDIT) && !view_textured)) {
    g_state.lit = -1;
    g_state.show_textures = 1;
  } else {
    g_state.lit =
        GPU_scene_object_lights(scene, ob, v3d->lay, rv3d->viewmat, rv3d->persp == RV3D_ORTHO);
    g_state.show_textures = view_textured ? 1 : 0;
  }
  for (int i = 0; i < 4; i++) {
    const float c = ob->col[i] * 255.0f;
    g_state.obcol[i] = (unsigned char)(c <= 0.0f ? 0 : (c >= 255.0f ? 255 : c));
  }
  g_state.colour_managed = (scene->r.color_mgt_flag & kColourManagement) != 0;
  glCullFace(GL_BACK);
  // The reset has to come before the first cache_apply. That call then sends every setting to GL:
  // culling on, no texture, and lighting as in g_state.
  cache_reset();
  cache_apply(nullptr, 0, g_state.lit, nullptr, 0, 0);
  glShadeModel(GL_SMOOTH);

  if (in_edit && me->edit_mesh) {
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    if (dm->drawMappedTextured) {
      dm->drawMappedTextured(dm, edit_face_options, me->edit_mesh);
    }
  } else if (faceselect) {
    if ((ob->mode & OB_MODE_WEIGHT_PAINT) && dm->drawMappedSolid) {
      dm->drawMappedSolid(dm, weight_paint_face_options, me, 1);
    } else if (dm->drawMappedTextured) {
      dm->drawMappedTextured(dm, mapped_face_options, me);
    }
  } else if (!QKE_derivedmesh_hooks.gpu_buffer_legacy ||
             QKE_derivedmesh_hooks.gpu_buffer_legacy(dm)) {
    if (dm->drawTextured) {
      dm->drawTextured(dm, legacy_face_options);
    }
  } else {
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // Built only when absent, so a derived mesh that is kept between redraws keeps the colours of
    // its first build.
    if (!CustomData_has_layer_type(&dm->faceData, CDTexturedMCol)) {
      view3d_textured_colour_layer_add(dm);
    }
    if (dm->drawTextured) {
      dm->drawTextured(dm, face_options);
    }
  }

  if (QKE_game_property_find(ob, "Text")) {
    view3d_mesh_text_draw(scene, ob, 0);
  }

  // These calls go past g_cache and leave it out of date; the next mesh draw resets it before use.
  GPU_set_tpage(nullptr, 0);
  glShadeModel(GL_FLAT);
  glDisable(GL_CULL_FACE);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // GL transforms light positions by the current modelview matrix, so the default lights are set
  // under the identity to stay fixed to the view.
  glLoadIdentity();
  GPU_default_lights();
  glPopMatrix();

  if (!in_edit && faceselect) {
    view3d_face_select_overlay_draw(rv3d, ob, me, dm);
  }
  // Undoes the winding chosen for a negative scale, so the next object does not inherit it.
  glFrontFace(GL_CCW);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
