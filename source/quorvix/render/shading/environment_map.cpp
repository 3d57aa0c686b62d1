/* Environment maps: the face renders from the map's object with a session sharing the main
 * database, the split of mosaic image files and the cube lookup with seam blending. */
#include "environment_map.h"

#include "RE_database.h"
#include "RE_pipeline.h"
#include "RE_render_types.h"
#include "RE_texture.h"
#include "RE_view.h"
#include "convert.h"
#include "halo.h"
#include "image_texture_intern.h"
#include "render_lamp.h"
#include "shadow_buffer.h"

#include "IMB_imbuf.h"
#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_main.h"
#include "QKE_texture.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"

#include "image_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "texture_evaluators.h"
#include "texture_types.h"
#include "zbuf.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace
{

// Renders what an object sees around it into cube faces, or into one face for a plane map, and
// answers colour lookups from those faces. environment_maps_make walks the textures in passes and
// calls environment_map_render, which borrows the main session's database, turns it into each
// face's camera space, renders, and turns it back before the next face. The same walk stores in
// obimat the rotation that lookups need, for file maps as well. environment_map_lookup rotates a
// camera-space direction into map space, picks a face and reads it, splitting a file map on first
// use. The database is shared and changed in place, so each forward turn must be paired with its
// backward one.
const short env_type_plane = 1;
/* RenderData.mode bits cleared for the face renders besides orthographic, border, panorama. */
const int env_mode_motion_blur = 0x4000;
/* RenderData.color_mgt_flag: linear colour workflow. */
const int env_color_management = 0x1;
// Passes run from 0 to 4, and a map takes part while the pass number is not above its depth.
const int env_passes = 5;

/* Face camera rotations (x, y, z Euler angles) in the object's frame. */
const float env_face_angles[6][3] = {
    {0.0f, 0.0f, 0.0f},
    {float(M_PI), 0.0f, 0.0f},
    {float(M_PI_2), 0.0f, 0.0f},
    {float(M_PI_2), 0.0f, float(M_PI_2)},
    {float(M_PI_2), 0.0f, float(M_PI)},
    {float(M_PI_2), 0.0f, float(-M_PI_2)},
};

/* Serialises the split of image-file maps between render threads. */
std::mutex env_split_mutex;

// The acquire load pairs with the release store that ends env_split_image: a thread that sees face
// 1 also sees the other faces and the ok value written before it. The const is cast away because
// the atomic reference needs a mutable object; nothing is written.
ImBuf *env_face_load(const EnvMap *env, int face)
{
  return std::atomic_ref<ImBuf *>(const_cast<EnvMap *>(env)->cube[face]).load(
      std::memory_order_acquire);
}

/* The object's matrix with unit axes. */
void env_object_frame(const Object *ob, float frame[4][4])
{
  QVI_m4_copy(frame, ob->obmat);
  // Scale in the object's matrix would otherwise pass into the face cameras and from there into
  // the turned database.
  QVI_m4_normalize_axes(frame);
}

/* Rotation part of inverse(frame x view): main-camera directions to map directions. */
void env_obimat(EnvMap *env, const float frame[4][4], const float view[4][4])
{
  // Products apply the left matrix first, so m goes from the object's frame to the world and on to
  // camera space; its inverse goes back. Directions need no translation, so the 3 x 3 part is
  // enough.
  float m[4][4], inv[4][4];
  QVI_m4_mul(m, frame, view);
  QVI_m4_invert(inv, m);
  QVI_m3_from_m4(env->obimat, inv);
}

/* A size x size float buffer of the rectangle at (x0, y0) of src. */
ImBuf *env_buffer_copy(const ImBuf *src, int x0, int y0, int size)
{
  ImBuf *ibuf = IMB_imbuf_create(size, size, 24, IMBUF_FLOAT_PIXELS);
  if (!ibuf) {
    return nullptr;
  }
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      // The row offset is widened to size_t before it is multiplied, so a large face cannot
      // overflow an int.
      image_pixel_read(src, x0 + x, y0 + y, 0, ibuf->float_pixels + 4 * (size_t(y) * size + x));
    }
  }
  return ibuf;
}

/* Splits the mosaic of an image-file map into its faces; under env_split_mutex. */
void env_split_image(const Tex *tex, EnvMap *env)
{
  Image *ima = tex->ima;
  env->ima = ima;
  // Face 1 is tested again although the caller has just found it empty: another thread may have
  // finished the split while this one waited for the lock.
  if (!ima || !ima->ok || env->cube[1]) {
    return;
  }
  const ImBuf *ibuf = QKE_image_get_buffer(ima, const_cast<ImageUser *>(&tex->iuser));
  if (!ibuf || ibuf->width < 1 || ibuf->height < 1 ||
      (!ibuf->float_pixels && !ibuf->byte_pixels)) {
    return;
  }
  QKE_envmap_free_images(env);
  // A 768 x 512 picture gives d = 256 and six faces, three to a row: face 4 starts at x = (4 % 3)
  // * 256 = 256 and y = (4 / 3) * 256 = 256.
  const int d = ibuf->height / 2;
  ImBuf *faces[6] = {};
  bool made = true;
  if (d > 0 && ibuf->width == 3 * d) {
    for (int f = 0; f < 6; f++) {
      faces[f] = env_buffer_copy(ibuf, (f % 3) * d, (f / 3) * d, d);
      made = made && faces[f];
    }
  }
  else if (ibuf->width == ibuf->height) {
    // A square picture fills face 1 alone, the one face that a plane map reads.
    faces[1] = env_buffer_copy(ibuf, 0, 0, ibuf->width);
    made = faces[1] != nullptr;
  }
  else {
    std::printf("Incorrect envmap size\n");
    // Clearing the image's ok as well makes later calls leave at the first test while it stays 0,
    // so the message is not printed for every shaded pixel.
    env->ok = 0;
    ima->ok = 0;
    return;
  }
  // One failed allocation gives up all the faces, so a partly filled map is never published. Face
  // 1 stays null, and the next lookup tries the split again.
  if (!made) {
    for (ImBuf *face : faces) {
      IMB_imbuf_release(face);
    }
    return;
  }
  // Must be written before face 1 is stored: lookups that find face 1 read ok without taking the
  // lock.
  env->ok = 2;
  for (int f = 0; f < 6; f++) {
    if (f != 1) {
      env->cube[f] = faces[f];
    }
  }
  /* Face 1 last: lookups that find it take the map as split. */
  std::atomic_ref<ImBuf *>(env->cube[1]).store(faces[1], std::memory_order_release);
}

/* The two derivative components a face's coordinates follow. */
void env_face_derivatives(int face, const float dx[3], const float dy[3], float dxf[3],
                          float dyf[3])
{
  // The pairs follow the components that environment_map_face divides for a face: x and y for
  // faces 0 and 1, x and z for 2 and 4, y and z for 3 and 5. They are taken as they are, without
  // that method's signs or its division by the main axis.
  int a = 0, b = 1;
  if (face == 2 || face == 4) {
    b = 2;
  }
  else if (face == 3 || face == 5) {
    a = 1;
    b = 2;
  }
  dxf[0] = dx[a];
  dxf[1] = dx[b];
  dyf[0] = dy[a];
  dyf[1] = dy[b];
  dxf[2] = dyf[2] = 0.0f;
}

/* Filtered read of the face a direction reaches (into *face) at its face coordinates. */
void env_face_read_filtered(const Tex *tex, const EnvMap *env, const float v[3],
                            const float dx[3], const float dy[3], int *face,
                            TextureSampleResult *res)
{
  // The face coordinates go into the first two components; the third stays 0, as for any flat
  // image.
  float co[3] = {0.0f, 0.0f, 0.0f};
  *face = environment_map_face(env, v, &co[0], &co[1]);
  float dxf[3], dyf[3];
  env_face_derivatives(*face, dx, dy, dxf, dyf);
  image_texture_lookup_filtered(tex, nullptr, env_face_load(env, *face), co, dxf, dyf, res);
}

/* The neighbouring face reached at v + step, read when it is not the first face; zero colour
 * and alpha otherwise. */
TextureSampleResult env_neighbour_read(const Tex *tex, const EnvMap *env, const float v[3],
                                       const float step[3], const float dx[3], const float dy[3],
                                       int first_face)
{
  // A step that stays on the first face returns this zeroed result. Its alpha of 0 gives it no
  // weight in the lookup's blend, so the same face is not counted twice.
  TextureSampleResult res = {};
  const float at[3] = {v[0] + step[0], v[1] + step[1], v[2] + step[2]};
  float s, t;
  if (environment_map_face(env, at, &s, &t) != first_face) {
    int face;
    env_face_read_filtered(tex, env, at, dx, dy, &face, &res);
  }
  return res;
}

/* The map session: R's settings for square unbordered renders of c x c pixels sharing R's
 * database; null (after a message) when the face size cannot render. */
RenderSession *env_session_new(RenderSession *re, EnvMap *env)
{
  // The size percentage goes into the face size here, which is why the copied settings are set to
  // 100 further down.
  const int size = environment_map_face_size(env, re->settings.size);
  RenderSession *envre = RE_render_acquire_named("Envmap");
  envre->flags = re->flags;
  RenderData rd = re->settings;
  rd.xasp = rd.yasp = 1.0f;
  // A cube face needs a plain square perspective view, so the modes that alter the projection or
  // the frame are taken out of the copy; the main session's settings stay as they were.
  rd.mode &= ~(R_ORTHO | R_BORDER | R_PANORAMA | env_mode_motion_blur);
  rd.filtertype = 0;
  rd.xparts = rd.yparts = 2;
  rd.bufflag = 0;
  // The settings were copied as a struct, so without this the list would still point at the main
  // session's layers.
  rd.layers = {nullptr, nullptr};
  rd.size = 100;
  // Remembers the main percentage, not the 100 of the copy: environment_maps_make compares it to
  // decide whether a kept map is too small for a later render.
  env->lastsize = re->settings.size;
  RE_render_init_state(envre, nullptr, &rd, nullptr, size, size, nullptr);
  if (!envre->init_ok) {
    RE_render_free(envre);
    return nullptr;
  }

  // From here on the map session borrows pointers that the main session owns. Whatever is added to
  // this list must also be dropped in env_session_free.
  envre->main = re->main;
  envre->scene = re->scene;
  envre->lay = re->lay;
  envre->totface = re->totface;
  envre->totvert = re->totvert;
  envre->tothalo = re->tothalo;
  envre->totstrand = re->totstrand;
  envre->totlamp = re->totlamp;
  envre->objects = re->objects;
  envre->instances = re->instances;
  envre->instance_list = re->instance_list;
  envre->instance_count = re->instance_count;
  envre->lights = re->lights;
  envre->lamps = re->lamps;
  envre->sorted_halos = re->sorted_halos;
  if (re->on_display_update) {
    envre->on_display_update = re->on_display_update;
    envre->display_update_handle = re->display_update_handle;
  }
  // Passing on the break test lets a user's stop reach the face render itself, not just the checks
  // between faces.
  if (re->test_break) {
    envre->test_break = re->test_break;
    envre->test_break_handle = re->test_break_handle;
  }

  /* Lens 16 on the 32-unit film: a 90-degree face (wider by 1 / viewscale for a plane). */
  const float lens = env->type == env_type_plane ? 16.0f * env->viewscale : 16.0f;
  // The window is measured on the near clip plane. With clipsta 0.1, lens 16 and size 256, pixsize
  // is 0.1 * 32 / (16 * 256) = 0.00078125, so half the window is 128 * 0.00078125 = 0.1. That
  // equals the near distance, which gives 45 degrees to each side.
  const float pixsize = env->clipsta * 32.0f / (lens * float(size));
  const rctf viewplane = {-0.5f * float(size) * pixsize, 0.5f * float(size) * pixsize,
                          -0.5f * float(size) * pixsize, 0.5f * float(size) * pixsize};
  RE_view_set_window(envre, &viewplane, env->clipsta, env->clipend);
  envre->lens = lens;
  envre->y_aspect = 1.0f;
  envre->view_dx = envre->view_dy = pixsize;
  return envre;
}

/* Drops the shared database from the map session before freeing it. */
void env_session_free(RenderSession *envre)
{
  // The lists still belong to the main session, which renders the next map and the main image from
  // them, so RE_render_free must not find them here.
  envre->objects = {nullptr, nullptr};
  envre->instances = nullptr;
  envre->instance_list = {nullptr, nullptr};
  envre->instance_count = 0;
  envre->lights = {nullptr, nullptr};
  envre->lamps = {nullptr, nullptr};
  envre->sorted_halos = nullptr;
  envre->totface = envre->totvert = envre->tothalo = envre->totstrand = envre->totlamp = 0;
  envre->scene = nullptr;
  RE_render_free(envre);
}

/* Every scene object's inverse matrix for the camera whose world-to-camera matrix is view. */
void env_scene_inverse_matrices(Scene *scene, const float view[4][4])
{
  // Follows the chain of background sets too. The matrices are stored in the scene's own objects,
  // so each call replaces those of the camera before it, and the main camera's must be put back
  // after the last face.
  for (Scene *sce = scene; sce; sce = sce->set) {
    for (Base *base = static_cast<Base *>(sce->base.first); base; base = base->next) {
      float m[4][4];
      QVI_m4_mul(m, base->object->obmat, view);
      QVI_m4_invert(base->object->imat, m);
    }
  }
}

/* Hides the faces of the map's object and of objects only on notlay layers; shows every face
 * when hide is false. */
void env_faces_hide(RenderSession *re, const EnvMap *env, bool hide)
{
  for (ObjectRen *obr = static_cast<ObjectRen *>(re->objects.first); obr; obr = obr->next) {
    const Object *ob = obr->object;
    // An object stays visible if at least one of its layers is outside notlay: layers 0110 with
    // notlay 0010 leave 0100, so it shows, while layers 0010 leave nothing, so it is hidden. The
    // map's own object is hidden because the camera sits at its origin and would look at it from
    // inside.
    const bool hidden =
        hide && ob && (ob == env->object || (ob->lay & ~unsigned(env->notlay)) == 0);
    for (int i = 0; i < obr->totface; i++) {
      RenderFace *face = findOrAddVlak(obr, i);
      if (hidden) {
        face->flag |= R_FACE_HIDDEN;
      }
      else {
        // The flag is written on every face in both directions, so a value set before the call
        // does not survive it.
        face->flag &= ~R_FACE_HIDDEN;
      }
    }
  }
}

/* The first layer's combined pixels as an opaque float face image. */
ImBuf *env_face_image(const RenderSession *envre, bool linear)
{
  const RenderResult *rr = envre->result;
  const RenderLayer *rl = rr ? static_cast<const RenderLayer *>(rr->layers.first) : nullptr;
  // With no rendered layer the caller stores null for this face.
  if (!rl || !rl->rect) {
    return nullptr;
  }
  ImBuf *ibuf = IMB_imbuf_create(rr->resolution_x, rr->resolution_y, 24, IMBUF_FLOAT_PIXELS);
  if (!ibuf) {
    return nullptr;
  }
  const size_t pixels = size_t(rr->resolution_x) * size_t(rr->resolution_y);
  for (size_t i = 0; i < pixels; i++) {
    for (int c = 0; c < 3; c++) {
      ibuf->float_pixels[4 * i + c] = rl->rect[4 * i + c];
    }
    // Rendered faces are fully opaque, so an alpha below 1 in a filtered read comes from the
    // filter and not from the picture; the seam blending in environment_map_lookup builds on this.
    ibuf->float_pixels[4 * i + 3] = 1.0f;
  }
  if (linear) {
    ibuf->colour_profile = 1;
  }
  return ibuf;
}

// Returns 0 when the session has no break callback, so such a render runs to its end.
int env_break(RenderSession *re)
{
  return re->test_break ? re->test_break(re->test_break_handle) : 0;
}

} // namespace

// Adapter with the parameter list of the texture evaluators; the thread number is not needed
// because lookups keep their state on the stack.
int env_texture_evaluate(const Tex *tex, const float co[3], const float dx[3], const float dy[3],
                         int use_derivatives, TextureSampleResult *res, short /*thread*/)
{
  return environment_map_lookup(tex, co, dx, dy, use_derivatives, res);
}

// Cuberes 600 at 75 percent gives 450, and 450 - 450 % 4 = 448. A scaled size below 4 becomes 0,
// which is left to the session's own initialisation to judge.
int environment_map_face_size(const EnvMap *env, int size_percent)
{
  const int scaled = (int(env->cuberes) * size_percent) / 100;
  return scaled - scaled % 4;
}

// The face rotation is applied first and the object's frame second, so the camera turns about the
// object's origin. Face 0 has no rotation and looks along the object's negative z, in agreement
// with environment_map_face; angles and lookup must be changed together.
void environment_map_face_camera(const float frame[4][4], int face, float out[4][4])
{
  float rot[4][4];
  QVI_euler_to_m4(rot, env_face_angles[face]);
  QVI_m4_mul(out, rot, frame);
}

int environment_map_face(const EnvMap *env, const float v[3], float *s, float *t)
{
  int face;
  float x, y;
  if (env->type == env_type_plane) {
    // Uses the same viewscale as the lens in env_session_new. At 0.5 the lens is 8 and sees twice
    // as wide: v = (2, 0, 1) gives x = 1 and s = 1, just the edge. Wider directions leave 0..1.
    x = env->viewscale * v[0] / v[2];
    y = -env->viewscale * v[1] / v[2];
    face = 1;
  }
  else {
    const float ax = std::fabs(v[0]), ay = std::fabs(v[1]);
    // The tests include equality, so a direction on a cube edge goes to the first face that
    // matches: (1, 0, -1) reads face 0 at s = 1, not face 5.
    if (v[2] <= -ax && v[2] <= -ay) {
      face = 0;
      x = -v[0] / v[2];
      y = -v[1] / v[2];
    }
    else if (v[2] >= ax && v[2] >= ay) {
      face = 1;
      x = v[0] / v[2];
      y = -v[1] / v[2];
    }
    else if (v[1] >= ax) {
      face = 2;
      x = v[0] / v[1];
      y = v[2] / v[1];
    }
    else if (v[0] <= -ay) {
      face = 3;
      x = -v[1] / v[0];
      y = -v[2] / v[0];
    }
    else if (v[1] <= -ax) {
      face = 4;
      x = v[0] / v[1];
      y = -v[2] / v[1];
    }
    else {
      face = 5;
      x = -v[1] / v[0];
      y = v[2] / v[0];
    }
  }
  *s = 0.5f * x + 0.5f;
  *t = 0.5f * y + 0.5f;
  return face;
}

// Untransformed instances and shadow projections are restored exactly, by identity and from
// viewmat. Transformed instances, halos and lamps come back by multiplying with the inverse, so
// they return only up to rounding. Data derived from positions, such as the projected halos, is
// not updated here.
void environment_database_turn(RenderSession *re, const float mat[4][4], bool forward)
{
  float rot[3][3], rot_inv[3][3];
  QVI_m3_from_m4(rot, mat);
  QVI_m3_invert(rot_inv, rot);

  for (ObjectInstanceRen *obi = static_cast<ObjectInstanceRen *>(re->instance_list.first); obi;
       obi = obi->next) {
    // An instance with its own matrix gets the turn applied after it. One without has its points
    // in camera space already, so the turn alone is its matrix, and identity on the way back.
    if (obi->flag & R_INST_TRANSFORMED) {
      QVI_m4_mul(obi->mat, obi->mat, mat);
    }
    else if (forward) {
      QVI_m4_copy(obi->mat, mat);
    }
    else {
      QVI_m4_identity(obi->mat);
    }
    // Normals need the inverse transpose, which keeps them perpendicular to the surface under
    // uneven scaling.
    QVI_m3_from_m4(obi->normal_matrix, obi->mat);
    QVI_m3_invert_self(obi->normal_matrix);
    QVI_m3_transpose(obi->normal_matrix);
    if (forward) {
      obi->flag |= R_INST_ENV_TRANSFORMED;
    }
    else {
      obi->flag &= ~R_INST_ENV_TRANSFORMED;
    }
  }

  for (ObjectRen *obr = static_cast<ObjectRen *>(re->objects.first); obr; obr = obr->next) {
    for (int i = 0; i < obr->tothalo; i++) {
      RenderHalo *har = findOrAddHalo(obr, i);
      QVI_m4_transform_point(mat, har->co);
    }
  }

  for (RenderLamp *lar = static_cast<RenderLamp *>(re->lamps.first); lar; lar = lar->next) {
    QVI_m4_transform_point(mat, lar->position);
    QVI_m3_transform_v3(rot, lar->direction);
    /* Lamp space is reached from the turned space by undoing the turn first. */
    QVI_m3_mul_chain(lar->view_to_lamp, rot_inv, lar->view_to_lamp);
    // The camera is the origin of the space just entered, so the negated lamp position is the
    // vector from lamp to camera. It is rotated with the matrix updated above, so this has to come
    // after that step.
    const float campos[3] = {-lar->position[0], -lar->position[1], -lar->position[2]};
    QVI_m3_transform_v3_to(lar->halo_cam_pos, lar->view_to_lamp, campos);
    lar->halo_cam_pos[2] *= lar->halo_z_factor;

    // The buffers were made for the main camera's space. In the turned space a point is first
    // taken back by the inverse turn and then goes through the lamp's view and window matrices.
    // viewmat itself is never turned, so the way back can rebuild the product from it.
    if (ShadowBuffer *shb = lar->shadow_buffer) {
      if (forward) {
        float inv[4][4];
        QVI_m4_invert(inv, mat);
        QVI_m4_mul(shb->persmat, inv, shb->viewmat);
        QVI_m4_mul(shb->persmat, shb->persmat, shb->winmat);
      }
      else {
        QVI_m4_mul(shb->persmat, shb->viewmat, shb->winmat);
      }
    }
  }
}

// Each face goes through the same sequence: aim the camera, turn the database, hide faces, render,
// show faces, turn back. The break tests lie so that the undo steps run even after a stop; leaving
// the loop between the turns would hand the main render a displaced database.
void environment_map_render(RenderSession *re, EnvMap *env)
{
  float old_view_inv[4][4];
  QVI_m4_copy(old_view_inv, re->view_inv);
  RenderSession *envre = env_session_new(re, env);
  if (!envre) {
    QKE_envmap_free_images(env);
    return;
  }

  float frame[4][4];
  env_object_frame(env->object, frame);
  // Built from the main camera's view, since the main image's shading passes its directions in
  // that space.
  env_obimat(env, frame, re->view_mat);

  const bool linear = (re->settings.color_mgt_flag & env_color_management) != 0;
  bool stopped = false;
  for (int face = 0; face < 6; face++) {
    if (env->type == env_type_plane && face != 1) {
      continue;
    }
    if (re->on_display_clear) {
      re->on_display_clear(re->display_clear_handle, envre->result);
    }
    float camera[4][4], view[4][4], turn[4][4];
    environment_map_face_camera(frame, face, camera);
    QVI_m4_invert(view, camera);
    RE_view_set_matrix(envre, view);
    // Goes from the main camera's space to the world and on to the face camera. The inverse kept
    // in env->imat is what undoes it after the render.
    QVI_m4_mul(turn, old_view_inv, envre->view_mat);
    QVI_m4_invert(env->imat, turn);

    environment_database_turn(envre, turn, true);
    render_world_init(envre);
    // The turn has moved the halo centres, so their projected positions must be computed anew for
    // every face.
    halos_project(envre, project_point_diagonal, 0, 0.0f);
    env_faces_hide(envre, env, true);
    if (envre->scene) {
      env_scene_inverse_matrices(envre->scene, envre->view_mat);
    }

    if (!env_break(re)) {
      RE_render_parts(envre);
    }

    env_faces_hide(envre, env, false);
    environment_database_turn(envre, env->imat, false);

    // A face is replaced only after an unbroken render. If a stop is noticed, the whole map is
    // emptied below, because a cube with old and new faces would show seams.
    if (!env_break(re)) {
      IMB_imbuf_release(env->cube[face]);
      env->cube[face] = env_face_image(envre, linear);
    }
    if (env_break(re)) {
      stopped = true;
      break;
    }
  }

  if (stopped) {
    QKE_envmap_free_images(env);
  }
  else {
    // The value 2 marks a map made with oversampling and 1 a map made without, which
    // environment_maps_make renders again once oversampling is on. It must be read before the
    // session is freed.
    env->ok = (envre->settings.mode & R_OSA) ? 2 : 1;
    env->lastframe = re->scene ? re->scene->r.cfra : 0;
  }
  env_session_free(envre);
  // The face cameras have overwritten the inverse matrices of the scene's objects; this restores
  // them for the main image.
  if (re->scene) {
    env_scene_inverse_matrices(re->scene, re->view_mat);
  }
}

// Each pass lets maps see the maps made in the pass before, which gives reflections within
// reflections. A map with depth 2 is rendered in passes 0, 1 and 2, one with depth 0 just once.
void environment_maps_make(RenderSession *re)
{
  if (!(re->settings.mode & R_ENVMAP)) {
    return;
  }
  // Keeps just the one bit, so adding it back at the end restores ray tracing only if it was on.
  // The map sessions copy this mode and so render without it.
  const int raytrace = re->settings.mode & R_RAYTRACE;
  re->settings.mode &= ~R_RAYTRACE;
  re->stats.info_text = "Creating Environment maps";
  if (re->on_stats) {
    re->on_stats(re->stats_handle, &re->stats);
  }
  re->stats.info_text = nullptr;

  Main *bmain = re->main;
  bool rendered = false;
  for (int pass = 0; pass < env_passes && bmain; pass++) {
    for (Tex *tex = static_cast<Tex *>(bmain->textures.first); tex;
         tex = static_cast<Tex *>(tex->id.next)) {
      EnvMap *env = tex->env;
      if (tex->id.us <= 0 || tex->type != TEX_ENVMAP || !env || !env->object ||
          !(env->object->lay & re->lay)) {
        continue;
      }
      // A file map is never rendered, but its rotation depends on the camera and has to be renewed
      // for each frame. Its faces are split by the first lookup.
      if (env->stype == ENV_LOAD) {
        float frame[4][4];
        env_object_frame(env->object, frame);
        env_obimat(env, frame, re->view_mat);
        continue;
      }
      if (pass > env->depth) {
        continue;
      }
      // A kept map is dropped if it lacks the oversampling now wanted, if it was made at a smaller
      // percentage, or if recalc asks for it. One made at 100 still serves a render at 50.
      if (env->ok && (((re->settings.mode & R_OSA) && env->ok == 1) ||
                      env->lastsize < re->settings.size || env->recalc)) {
        QKE_envmap_free_images(env);
      }
      if (env->ok == 0) {
        // Setting recalc in pass 0 makes the test above drop the map again in the next pass, until
        // the pass that equals its depth clears it. A valid map with recalc 0 is left alone in
        // every pass.
        if (pass == 0) {
          env->recalc = 1;
        }
        environment_map_render(re, env);
        rendered = true;
        if (pass == env->depth) {
          env->recalc = 0;
        }
      }
    }
  }

  // The face renders have used the display, so it is set up again for the main result.
  if (rendered) {
    if (re->on_display_init) {
      re->on_display_init(re->display_init_handle, re->result);
    }
    if (re->on_display_clear) {
      re->on_display_clear(re->display_clear_handle, re->result);
    }
  }
  re->settings.mode |= raytrace;
}

int environment_map_lookup(const Tex *tex, const float co[3], const float dx[3], const float dy[3],
                           int use_derivatives, TextureSampleResult *res)
{
  EnvMap *env = tex->env;
  if (!env || (!env->object && env->stype != ENV_LOAD)) {
    res->intensity = 0.0f;
    return 0;
  }
  int ok;
  // Only an unsplit file map takes the lock; once face 1 is there, lookups run without waiting.
  if (env->stype == ENV_LOAD && !env_face_load(env, 1)) {
    std::lock_guard<std::mutex> lock(env_split_mutex);
    env_split_image(tex, env);
    ok = env->ok;
  }
  else {
    /* Read after face 1's load: a split another thread has just published is seen whole. */
    ok = env->ok;
  }
  // Reached for a map not made yet, such as one later in the texture list during pass 0, or one
  // emptied by a stopped render.
  if (ok == 0) {
    res->intensity = 0.0f;
    return 0;
  }

  const float(*turn)[3] = env->obimat;
  float view_rot[3][3];
  // A file map without an object has no frame to be seen from, so it is fixed to the world: the
  // rotation of the inverse view takes camera directions there.
  if (!env->object) {
    QVI_m3_from_m4(view_rot, render_active->view_inv);
    turn = view_rot;
  }
  float v[3];
  QVI_m3_transform_v3_to(v, turn, co);

  // Without derivatives there is no filter area that could cross a seam, so one read of one face
  // is enough.
  if (!use_derivatives || !dx || !dy) {
    float st[3] = {0.0f, 0.0f, 0.0f};
    const int face = environment_map_face(env, v, &st[0], &st[1]);
    image_texture_lookup(tex, nullptr, env_face_load(env, face), st, res);
    return TEX_SAMPLE_COLOUR;
  }

  float dxt[3], dyt[3];
  QVI_m3_transform_v3_to(dxt, turn, dx);
  QVI_m3_transform_v3_to(dyt, turn, dy);
  int face = 0;
  env_face_read_filtered(tex, env, v, dxt, dyt, &face, res);
  // An alpha below 1 means that part of the filter area fell outside the face. One step along each
  // derivative finds the faces that cover the rest.
  if (res->alpha < 1.0f) {
    const TextureSampleResult a = env_neighbour_read(tex, env, v, dxt, dxt, dyt, face);
    const TextureSampleResult b = env_neighbour_read(tex, env, v, dyt, dxt, dyt, face);
    const float sum = res->alpha + a.alpha + b.alpha;
    if (sum != 0.0f) {
      // The average is weighted by alpha. With red 1 at alpha 0.6, a neighbour of red 0.5 at alpha
      // 0.4 and the other step on the same face, the sum is 1 and red becomes 0.6 + 0.2 = 0.8. A
      // sum of 0 keeps the first read's colour.
      res->red = (res->red * res->alpha + a.red * a.alpha + b.red * b.alpha) / sum;
      res->green = (res->green * res->alpha + a.green * a.alpha + b.green * b.alpha) / sum;
      res->blue = (res->blue * res->alpha + a.blue * a.alpha + b.blue * b.alpha) / sum;
    }
    res->alpha = 1.0f;
  }
  return TEX_SAMPLE_COLOUR;
}
