/* Material, texture, lamp, world and image previews: the private preview scene read from the
 * document built into the program, putting a data block into it, rendering it in a window
 * manager job (panel and node previews into named render sessions, icons into their pixels),
 * drawing the results, and marking icons after a change. */

#include "ED_render.h"
#include "render_intern.h"

#include "ED_object.h"
#include "RE_pipeline.h"
#include "RE_render_types.h"
#include "UI_interface_icons.h"
#include "UI_templates.h"
#include "WM_hooks.h"
#include "WM_jobs_api.h"
#include "WM_notifier_api.h"

#include "GPU_material.h"
#include "HOOK_registry.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "IMB_scale.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_icons.h"
#include "QKE_image.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_material_render.h"
#include "QKE_node.h"
#include "QKE_report.h"
#include "QVI_math_color.h"
#include "QVO_readfile.h"

#include "camera_types.h"
#include "id_types.h"
#include "image_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "node_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "rect_types.h"
#include "report_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "texture_types.h"
#include "world_types.h"

#include <GL/gl.h>

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

// Renders small previews of data blocks through a private scene that is read once from memory and
// then shared by the previews. A request becomes a ShaderPreview owned by a window manager job;
// the job puts the block into the scene, renders it and takes it out again. Panel and node results
// stay in render sessions named after the owner, where the draw code finds them or asks for a new
// job, while icons go straight into the caller's pixels. Change notices for edited blocks mark
// icons and free GPU data along the chain of users. Without a loaded preview document, requests
// are dropped.
extern const unsigned char render_preview_document_data[];
extern const int render_preview_document_size;

namespace
{

// Owned here and null until a load has succeeded. Renders change its scene, objects and materials
// in place, so whatever one preview sets must be reset or overwritten before the next.
QuorvFileData *preview_data = nullptr;

constexpr int FILE_READING_PREVIEW = 0x400;
constexpr int TEX_PREVIEW_ALPHA = 0x20;
constexpr int MA_SSS_ON = 0x1;
constexpr int LA_SUN_EFFECT_SKY = 0x1;
constexpr int TEXTURE_SLOTS = 18;

template <typename T> T *first(const ListBase &lb)
{
  return static_cast<T *>(lb.first);
}

// The first two characters of an ID name hold its type, so name + 2 is the name proper and name[2]
// its first letter. The preview scene uses that letter to mark the role of an object.
short id_code(const ID *id)
{
  return ID_CODE(id->name[0], id->name[1]);
}

// Compares the whole name, case included, and gives null when there is no match. A missing camera
// therefore reaches preview_render as null, which it tolerates.
Object *object_named(Main *main, const char *name)
{
  for (auto *ob = first<Object>(main->objects); ob; ob = static_cast<Object *>(ob->id.next)) {
    if (std::strcmp(ob->id.name + 2, name) == 0) {
      return ob;
    }
  }
  return nullptr;
}

/* The material shown in the object's first slot. */
Material *object_first_material(Object *ob)
{
  Material ***matar = QKE_object_data_material_array(ob);
  short *count = QKE_object_data_material_count(ob);
  return matar && *matar && count && *count > 0 ? (*matar)[0] : nullptr;
}

} // namespace

enum { PREVIEW_PANEL = 0, PREVIEW_ICON = 1, PREVIEW_NODE = 2 };

// Stores the document only once it has a main database and at least one scene, so later code may
// rely on both. A failed read leaves preview_data as it was.
bool preview_database_load_from(const void *data, int64_t size)
{
  // The flag must cover this read alone, so the old flags come back right after it, before success
  // or failure is looked at.
  const int saved_flags = QKE_globals.file_flags;
  QKE_globals.file_flags |= FILE_READING_PREVIEW;
  /* The reader's complaints are kept, to go into the one line below. */
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  QuorvFileData *qfd = QVO_read_document_memory(data, size, &reports);
  QKE_globals.file_flags = saved_flags;
  if (!qfd || !qfd->main || !qfd->main->scenes.first) {
    // The message belongs to the report list, so it is printed before the list is cleared.
    const auto *report = static_cast<const Report *>(reports.list.first);
    std::fprintf(stderr, "the built-in preview document cannot be read (%s): previews stay empty\n",
                 report && report->message ? report->message : "no scene");
    QKE_report_list_clear(&reports);
    QVO_free_document_data(qfd);
    return false;
  }
  QKE_report_list_clear(&reports);
  preview_data = qfd;
  return true;
}

void preview_database_load(void)
{
  preview_database_load_from(render_preview_document_data, render_preview_document_size);
}

// Resetting the pointer makes preview_database_main return null from here on, which is how later
// jobs and scene setups know to give up.
void preview_database_free(void)
{
  QVO_free_document_data(preview_data);
  preview_data = nullptr;
}

Main *preview_database_main(void)
{
  return preview_data ? preview_data->main : nullptr;
}

/* Puts id (a type code; none: takes it out again) into the preview scene. */
Scene *preview_scene_prepare(Scene *user, ID *id, short type, ShaderPreview *sp)
{
  // Works in pairs of calls: one with the block before rendering and one with a null id and the
  // same type afterwards. The type picks the branch, so a different type in the second call would
  // leave the user's block linked in the private scene.
  Main *pmain = preview_database_main();
  Scene *sce = pmain ? first<Scene>(pmain->scenes) : nullptr;
  if (!sce) {
    return nullptr;
  }
  const bool icon = sp && sp->method == PREVIEW_ICON;
  sce->r.scemode |= R_PREVIEWBUTS;
  // Starts again from the document's own world on each call, since the lamp and world branches
  // below replace it. Exposure and range are copied so the preview is lit like the user's scene.
  sce->world = first<World>(pmain->worlds);
  if (user->world && sce->world) {
    sce->world->exp = user->world->exp;
    sce->world->range = user->world->range;
  }
  sce->r.color_mgt_flag = user->r.color_mgt_flag;
  // Icons and textures are rendered without colour management. preview_result_draw matches this by
  // leaving texture results unconverted.
  if (icon || type == ID_TE) {
    sce->r.color_mgt_flag &= ~R_COLOR_MANAGEMENT;
  }
  sce->r.alphamode = (icon && type != ID_WO) ? 1 : 0;
  sce->r.cfra = user->r.cfra;
  std::memcpy(sce->r.engine, user->r.engine, sizeof(sce->r.engine));
  // Chosen again each time because a sun lamp with sky switches the shared scene to another
  // camera.
  sce->camera = object_named(pmain, "Camera");

  if (type == ID_MA) {
    auto *mat = reinterpret_cast<Material *>(id);
    if (mat) {
      /* The modes as rendered, node materials included. */
      QKE_material_render_init_with_nodes(mat, 0, nullptr);
      QKE_material_render_end(mat);
      if ((mat->mode_l & MA_RAYMIRROR) || mat->material_type == MA_TYPE_VOLUME ||
          ((mat->mode_l & MA_RAYTRANSP) && (mat->mode_l & MA_TRANSP))) {
        // Needed for mirrors and volumes, and for ray transparency only when transparency itself
        // is on. The bit is only added here; the call with a null material clears it.
        sce->r.mode |= R_RAYTRACE;
      }
      if (mat->sss_flag & MA_SSS_ON) {
        sce->r.mode |= R_SSS;
      }
      for (auto *ob = first<Object>(pmain->objects); ob; ob = static_cast<Object *>(ob->id.next)) {
        // Lower case matters: an object called "Camera" has 'C' here and is not matched. For these
        // objects, bit 0 of septex belongs to the first texture slot, and it follows the shadow
        // buffer mode of the previewed material.
        if (ob->id.name[2] == 'c') {
          if (Material *catcher = object_first_material(ob)) {
            if (mat->mode & MA_SHADBUF) {
              catcher->septex = 0;
            } else {
              catcher->septex |= 1;
            }
          }
        }
        if (mat->material_type == MA_TYPE_VOLUME && ob->type == OB_LAMP &&
            std::strcmp(ob->id.name + 2, "Lamp.002") != 0) {
          ob->restrictflag |= OB_RESTRICT_RENDER;
        }
      }
      if (icon) {
        sce->lay = mat->material_type == MA_TYPE_HALO ? 1 : 16;
      } else {
        // The preview type is a bit position: a pr_type of 4 gives 1 << 4 = 16, the same layer
        // that non-halo icons use.
        sce->lay = 1 << mat->pr_type;
        if (sp && sp->method == PREVIEW_NODE && mat->nodetree) {
          QKE_node_tree_preview_init(mat->nodetree, sp->size_x, sp->size_y);
        }
      }
    } else {
      // Taking the material out also drops the modes it asked for, so the next material does not
      // inherit ray tracing or subsurface scattering. preview_render sets R_OSA again for each
      // render.
      sce->r.mode &= ~(R_OSA | R_RAYTRACE | R_SSS);
    }
    // Runs for a null material too, which is what removes the user's material from the slots. No
    // user count is touched, so a pointer left behind would dangle once the user deletes the
    // material.
    for (auto *ob = first<Object>(pmain->objects); ob; ob = static_cast<Object *>(ob->id.next)) {
      if (ob->id.name[2] != 'p') {
        continue;
      }
      if (ob->type == OB_MESH || ob->type == OB_CURVE || ob->type == OB_SURFACE ||
          ob->type == OB_META) {
        Material ***matar = QKE_object_data_material_array(ob);
        short *count = QKE_object_data_material_count(ob);
        if (matar && *matar && count && *count > 0) {
          (*matar)[0] = mat;
        }
      } else if (ob->type == OB_LAMP) {
        ob->restrictflag &= ~OB_RESTRICT_RENDER;
      }
    }
  } else if (type == ID_TE) {
    auto *tex = reinterpret_cast<Tex *>(id);
    sce->lay = 32;
    for (auto *ob = first<Object>(pmain->objects); ob; ob = static_cast<Object *>(ob->id.next)) {
      if (ob->id.name[2] != 't') {
        continue;
      }
      Material *mat = object_first_material(ob);
      // The texture goes into the first slot of the object's first material; objects lacking
      // either are passed over.
      if (!mat || !mat->mtex[0]) {
        continue;
      }
      MTex *mtex = mat->mtex[0];
      mtex->tex = tex;
      if (sp && sp->slot) {
        mtex->which_output = sp->slot->which_output;
      }
      // A texture shown with alpha drives the alpha of a material set to 0, otherwise the material
      // is opaque. A null texture also takes this path, and the next texture sets both values
      // afresh.
      if (!tex || (tex->flag & TEX_PREVIEW_ALPHA)) {
        mtex->mapto |= MAP_ALPHA;
        mat->alpha = 0.0f;
      } else {
        mtex->mapto &= ~MAP_ALPHA;
        mat->alpha = 1.0f;
      }
    }
    if (tex && tex->nodetree && sp && sp->method == PREVIEW_NODE) {
      QKE_node_tree_preview_init(tex->nodetree, sp->size_x, sp->size_y);
    }
  } else if (type == ID_LA) {
    auto *la = reinterpret_cast<Lamp *>(id);
    // A sun with sky is shown against the user's own world and through its own camera. The call
    // that takes the lamp out has a null lamp, goes to the other branch and so lets go of the
    // user's world as well.
    if (la && la->type == LA_SUN && (la->sun_effect_type & LA_SUN_EFFECT_SKY)) {
      sce->lay = 2048;
      sce->world = user->world;
      sce->camera = object_named(pmain, "CameraAtmo");
    } else {
      sce->lay = 64;
      sce->world = nullptr;
      sce->camera = object_named(pmain, "Camera");
    }
    sce->r.mode &= ~R_SHADOW;
    for (auto *ob = first<Object>(pmain->objects); ob; ob = static_cast<Object *>(ob->id.next)) {
      if (ob->id.name[2] == 'p' && ob->type == OB_LAMP) {
        ob->data = la;
      }
    }
  } else if (type == ID_WO) {
    sce->lay = 128;
    // With a null id the scene is left without a world until the next call puts the document's own
    // one back.
    sce->world = reinterpret_cast<World *>(id);
  }
  return sce;
}

namespace
{

// Asked by the renderer during a panel or node render; 1 ends it early. Icon renders do not
// install this, so they run to their end.
int preview_test_break(void *data)
{
  auto *sp = static_cast<ShaderPreview *>(data);
  return sp->stop && sp->stop->load() ? 1 : 0;
}

// Only raises the job's update flag, as this runs inside the render and must leave drawing to the
// window's side.
void preview_display_update(void *data, RenderResult *, rcti *)
{
  auto *sp = static_cast<ShaderPreview *>(data);
  if (sp->do_update) {
    sp->do_update->store(1);
  }
}

// The owner's address is the key that links a render to its drawing: preview_render and
// preview_result_draw must pass the same owner and half, or the result is not found.
void preview_handle_name(char *out, size_t size, const void *owner, bool second)
{
  std::snprintf(out, size, second ? "SecondPreview %p" : "Preview %p", owner);
}

} // namespace

/* Renders id (the first or second half of a split preview) into its session. */
void preview_render(ShaderPreview *sp, ID *id, bool split, bool first_half)
{
  // Kept for the last call below, which passes no id but still has to reach the same branch.
  const short type = id ? id_code(id) : 0;
  Scene *sce = preview_scene_prepare(sp->scene, id, type, sp);
  if (!sce) {
    return;
  }
  char name[32];
  // An unsplit preview shares the name of the first half; only the second half has a session of
  // its own.
  preview_handle_name(name, sizeof(name), sp->owner, split && !first_half);
  RenderSession *re = RE_render_acquire_named(name);

  // The scene is shared, so flags from the previous job, which may have been of another method,
  // are cleared before this job's are set.
  sce->r.scemode &= ~(R_MATNODE_PREVIEW | R_NO_IMAGE_LOAD | R_TEXNODE_PREVIEW);
  if (sp->method == PREVIEW_ICON) {
    sce->r.scemode |= R_NO_IMAGE_LOAD;
  } else if (sp->method == PREVIEW_NODE) {
    sce->r.scemode |= type == ID_MA ? R_MATNODE_PREVIEW : R_TEXNODE_PREVIEW;
  }
  sce->r.mode |= R_OSA;

  int width = sp->size_x;
  if (split) {
    // The second half takes the odd pixel: a width of 101 gives 50 and 51. ED_preview_draw splits
    // its rectangle the same way, so that the sizes match when drawn.
    width = first_half ? sp->size_x / 2 : sp->size_x - sp->size_x / 2;
  }
  sce->r.xsch = short(width);
  sce->r.ysch = short(sp->size_y);
  sce->r.size = 100;

  if (sp->method != PREVIEW_ICON) {
    RE_display_update_callback_set(re, sp, preview_display_update);
    RE_test_break_callback_set(re, sp, preview_test_break);
  }
  Camera *camera = sce->camera && sce->camera->type == OB_CAMERA
                       ? static_cast<Camera *>(sce->camera->data)
                       : nullptr;
  // The camera belongs to the shared document, so its lens is saved and put back after the render;
  // otherwise each wide preview would shorten it further. At 200 x 100 a lens of 35 becomes 17.5
  // for this one render.
  const float lens = camera ? camera->lens : 0.0f;
  if (camera && sp->size_y < width) {
    camera->lens *= float(sp->size_y) / float(width);
  }
  RE_render_frame(re, preview_database_main(), sce, nullptr, unsigned(sce->lay), sce->r.cfra);
  if (camera) {
    camera->lens = lens;
  }
  if (sp->method == PREVIEW_ICON && sp->rect) {
    RE_result_get_rgba32(re, sp->rect);
  }
  // Must follow the render. It unlinks the user's block, so the private scene does not keep
  // pointing at data that may be freed later.
  preview_scene_prepare(sp->scene, nullptr, type, sp);
}

namespace
{

/* An image's icon: its picture scaled into the pixels, centred, keeping the aspect. */
void icon_image_fill(ShaderPreview *sp)
{
  auto *ima = reinterpret_cast<Image *>(sp->id);
  ImageUser iuser{};
  iuser.ok = 1;
  iuser.framenr = 1;
  iuser.scene = sp->scene;
  void *lock = nullptr;
  ImBuf *ibuf = QKE_image_acquire_buffer(ima, &iuser, &lock);
  // Needs byte pixels; an image that has none leaves the icon's pixels as they were.
  if (ibuf && ibuf->byte_pixels && ibuf->width > 0 && ibuf->height > 0) {
    // Scaling changes the buffer in place, and this one belongs to the image, so a duplicate is
    // scaled instead.
    ImBuf *copy = IMB_imbuf_duplicate(ibuf);
    if (copy) {
      int w, h;
      // The longer side fills its direction and the other follows: 400 x 200 into 32 x 32 gives w
      // = 32 and h = 200 * 32 / 400 = 16, later centred with oy = 8.
      if (copy->width > copy->height) {
        w = sp->size_x;
        h = copy->height * sp->size_x / copy->width;
      } else {
        h = sp->size_y;
        w = copy->width * sp->size_y / copy->height;
      }
      // Very long images would round to nothing: 1000 x 10 into 32 x 32 gives h = 0, raised to 1.
      // The upper limit matters for icons that are not square: 400 x 300 into 64 x 32 gives h =
      // 48, cut to 32 so the copy stays inside the pixels.
      w = w < 1 ? 1 : (w > sp->size_x ? sp->size_x : w);
      h = h < 1 ? 1 : (h > sp->size_y ? sp->size_y : h);
      IMB_imbuf_scale(copy, w, h);
      const int ox = (sp->size_x - copy->width) / 2, oy = (sp->size_y - copy->height) / 2;
      for (int y = 0; y < copy->height; y++) {
        // Copies row by row because the icon's rows are size_x long and the picture's may be
        // shorter. Pixels outside the picture are not written.
        std::memcpy(sp->rect + size_t(oy + y) * size_t(sp->size_x) + size_t(ox),
                    copy->byte_pixels + size_t(y) * size_t(copy->width),
                    sizeof(unsigned int) * size_t(copy->width));
      }
      IMB_imbuf_release(copy);
      if (sp->do_update) {
        sp->do_update->store(1);
      }
    }
  }
  // Stands outside the test so the lock is given back even when no usable buffer came.
  QKE_image_release_buffer(ima, lock);
}

void icon_job_run(ShaderPreview *sp)
{
  const short type = id_code(sp->id);
  if (type == ID_IM) {
    icon_image_fill(sp);
    return;
  }
  preview_render(sp, sp->id, false, false);
  const bool opaque = type == ID_WO ||
                      (type == ID_MA &&
                       reinterpret_cast<Material *>(sp->id)->material_type == MA_TYPE_HALO);
  if (opaque && sp->rect) {
    auto *bytes = reinterpret_cast<unsigned char *>(sp->rect);
    // Writes only the fourth byte of each pixel, the alpha, and leaves the colour as rendered.
    for (int i = 0; i < sp->size_x * sp->size_y; i++) {
      bytes[4 * i + 3] = 255;
    }
  }
}

} // namespace

// Entry point of the worker job. The two flags are stored in the preview first, because the render
// callbacks reach them through it. Split halves are rendered one after the other, parent first,
// since both use the same private scene. The final update flag gets the finished state drawn.
void preview_job_run(void *data, std::atomic<short> *stop, std::atomic<short> *do_update)
{
  auto *sp = static_cast<ShaderPreview *>(data);
  sp->stop = stop;
  sp->do_update = do_update;
  if (sp->method == PREVIEW_ICON) {
    icon_job_run(sp);
    return;
  }
  if (sp->parent) {
    preview_render(sp, sp->parent, true, true);
    preview_render(sp, sp->id, true, false);
  } else {
    preview_render(sp, sp->id, false, false);
  }
  if (do_update) {
    do_update->store(1);
  }
}

namespace
{

void preview_update_nothing(void *) {}

// Takes over ownership of sp: it is freed here when no job can run, and otherwise by the job's
// free callback. Callers must not touch it afterwards.
void preview_job_start(bContext *C, void *owner, ShaderPreview *sp, bool with_update)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (!wm || !preview_database_main()) {
    MEM_free_block(sp);
    return;
  }
  // Jobs are asked for as exclusive renders because all of them change the one preview scene,
  // which has no lock of its own in this code.
  wmWorkerJob *job = WM_job_get_for_owner(wm, CTX_get_window(C), owner, WM_JOB_EXCL_RENDER);
  WM_job_set_data(job, sp, [](void *data) { MEM_free_block(data); });
  WM_job_set_timing(job, 0.1, NOTIFY_MATERIAL, NOTIFY_MATERIAL);
  WM_job_set_callbacks(job, preview_job_run, nullptr,
                       with_update ? preview_update_nothing : nullptr, nullptr);
  WM_job_launch(wm, job);
}

} // namespace

namespace
{

// The block is zeroed, so the parent, slot, pixels and job flags stay null until someone sets
// them. Null is returned, with nothing to free, when there is no scene or no block.
ShaderPreview *shader_preview_new(bContext *C, void *owner, ID *id, int size_x, int size_y,
                                  int method)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene || !id) {
    return nullptr;
  }
  auto *sp = MEM_calloc_struct<ShaderPreview>("shader preview");
  sp->owner = owner;
  sp->scene = scene;
  sp->id = id;
  sp->size_x = size_x;
  sp->size_y = size_y;
  sp->method = method;
  return sp;
}

} // namespace

void ED_preview_render_job_start(bContext *C, void *owner, ID *id, ID *parent, MTex *slot,
                                 int size_x, int size_y, int method)
{
  if (ShaderPreview *sp = shader_preview_new(C, owner, id, size_x, size_y, method)) {
    sp->parent = parent;
    sp->slot = slot;
    preview_job_start(C, owner, sp, true);
  }
}

// The worker writes directly into rect, which stays the caller's, so it must hold size_x * size_y
// pixels and outlive the job.
void ED_preview_icon_job(bContext *C, void *owner, ID *id, unsigned int *rect, int size_x,
                         int size_y)
{
  if (ShaderPreview *sp = shader_preview_new(C, owner, id, size_x, size_y, PREVIEW_ICON)) {
    sp->rect = rect;
    preview_job_start(C, owner, sp, false);
  }
}

/* Whether a result of result_x x result_y may stand for a wanted x wanted_y preview. */
bool preview_size_fits(int result_x, int result_y, int wanted_x, int wanted_y)
{
  // Allows one pixel of difference in each direction: 199 fits a wanted 200, 198 does not and
  // leads to a new render.
  return std::abs(result_x - wanted_x) < 2 && std::abs(result_y - wanted_y) < 2;
}

namespace
{

/* Draws the session's result at (x, y) when its size fits; false when there is none to draw. */
bool preview_result_draw(const void *owner, bool second, Scene *scene, ID *id, int x, int y,
                         int width, int height)
{
  char name[32];
  preview_handle_name(name, sizeof(name), owner, second);
  RenderSession *re = RE_render_by_name(name);
  if (!re) {
    return false;
  }
  RenderResult view{};
  RE_result_image_acquire(re, &view);
  bool drawn = false;
  if (view.float_rgba && preview_size_fits(view.resolution_x, view.resolution_y, width, height)) {
    // The float result is converted for display only when the scene is colour managed. Alpha is
    // skipped in the loop because it is coverage, not colour.
    const bool srgb = scene && (scene->r.color_mgt_flag & R_COLOR_MANAGEMENT) &&
                      id_code(id) != ID_TE;
    const int n = view.resolution_x * view.resolution_y;
    std::vector<unsigned char> bytes(size_t(n) * 4);
    for (int i = 0; i < n; i++) {
      for (int c = 0; c < 4; c++) {
        float v = view.float_rgba[4 * i + c];
        if (srgb && c < 3) {
          v = QVI_color_linear_to_srgb(v);
        }
        bytes[size_t(4 * i + c)] = render_channel_to_byte(v);
      }
    }
    glRasterPos2i(x, y);
    glDrawPixels(view.resolution_x, view.resolution_y, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    drawn = true;
  }
  // Pairs with the acquire above and is reached whether or not anything was drawn.
  RE_result_release(re);
  return drawn;
}

} // namespace

// Draws what is already there and then decides whether a new render is needed, so a redraw does
// not wait for one. The area is the owner, which ties the sessions and the job to it.
void ED_preview_draw(const bContext *C, ID *id, ID *parent, MTex *slot, rcti *rect)
{
  if (!id) {
    return;
  }
  ScrArea *area = CTX_get_area(C);
  Scene *scene = CTX_get_scene(C);
  const int width = rect->xmax - rect->xmin, height = rect->ymax - rect->ymin;
  bool ok;
  if (parent) {
    const int half = width / 2;
    // Both halves are drawn before their results are combined; joining the calls with && would
    // leave out the right half whenever the left is missing.
    const bool left = preview_result_draw(area, false, scene, parent, rect->xmin, rect->ymin,
                                          half, height);
    const bool right = preview_result_draw(area, true, scene, id, rect->xmin + half, rect->ymin,
                                           width - half, height);
    ok = left && right;
  } else {
    ok = preview_result_draw(area, false, scene, id, rect->xmin, rect->ymin, width, height);
  }
  auto *sbuts = area && area->spacetype == SPACE_BUTS
                    ? static_cast<SpaceButs *>(area->spacedata.first)
                    : nullptr;
  // A set flag asks for a new render even if the old result fits. It is cleared before the job
  // starts, so the following redraw does not start yet another.
  if (sbuts && sbuts->preview) {
    sbuts->preview = 0;
    ED_preview_render_job_start(const_cast<bContext *>(C), area, id, parent, slot, width, height,
                                PREVIEW_PANEL);
  } else if (!ok) {
    ED_preview_render_job_start(const_cast<bContext *>(C), area, id, parent, slot, width, height,
                                PREVIEW_PANEL);
  }
}

namespace
{

void material_changed(Main *, Material *ma)
{
  QKE_icon_changed(QKE_icon_getid(&ma->id));
  GPU_material_free(ma);
}

bool texture_in_slots(MTex *const *slots, const Tex *tex)
{
  for (int i = 0; i < TEXTURE_SLOTS; i++) {
    if (slots[i] && slots[i]->tex == tex) {
      return true;
    }
  }
  return false;
}

// Looks for the block in the tree and, through nodes of type 2, whose id is itself a tree, in
// nested groups. The depth limit ends the search in a group that contains itself; a use nested
// deeper than that is not found.
bool node_tree_uses(const bNodeTree *ntree, const ID *id, int depth)
{
  if (!ntree || depth > 32) {
    return false;
  }
  for (auto *node = first<bNode>(ntree->nodes); node; node = node->next) {
    if (node->id == id) {
      return true;
    }
    if (node->type == 2 && node->id &&
        node_tree_uses(reinterpret_cast<const bNodeTree *>(node->id), id, depth + 1)) {
      return true;
    }
  }
  return false;
}

// Passes the change on to whatever uses the texture. Materials are searched through slots and node
// trees and also lose their GPU data; for lamps and worlds only the slots are searched and only
// the icon is marked.
void texture_changed(Main *main, Tex *tex)
{
  QKE_icon_changed(QKE_icon_getid(&tex->id));
  for (auto *ma = first<Material>(main->materials); ma; ma = static_cast<Material *>(ma->id.next)) {
    if (texture_in_slots(ma->mtex, tex) || node_tree_uses(ma->nodetree, &tex->id, 0)) {
      material_changed(main, ma);
    }
  }
  for (auto *la = first<Lamp>(main->lamps); la; la = static_cast<Lamp *>(la->id.next)) {
    if (texture_in_slots(la->mtex, tex)) {
      QKE_icon_changed(QKE_icon_getid(&la->id));
    }
  }
  for (auto *wo = first<World>(main->worlds); wo; wo = static_cast<World *>(wo->id.next)) {
    if (texture_in_slots(wo->mtex, tex)) {
      QKE_icon_changed(QKE_icon_getid(&wo->id));
    }
  }
}

void all_gpu_materials_free(Main *main)
{
  for (auto *ma = first<Material>(main->materials); ma; ma = static_cast<Material *>(ma->id.next)) {
    GPU_material_free(ma);
  }
}

} // namespace

// Changes travel upwards through the users: an image reaches the textures showing it, and each of
// those reaches its materials, lamps and worlds. For a lamp or world, all GPU materials are freed,
// as nothing here records which of them depend on it.
void ED_render_id_changed(Main *main, ID *id)
{
  if (!main || !id) {
    return;
  }
  switch (id_code(id)) {
    case ID_MA:
      material_changed(main, reinterpret_cast<Material *>(id));
      break;
    case ID_TE:
      texture_changed(main, reinterpret_cast<Tex *>(id));
      break;
    case ID_LA:
      QKE_icon_changed(QKE_icon_getid(id));
      // GPU lamp data is held per object, so when several objects share one lamp, each of them is
      // freed.
      for (auto *ob = first<Object>(main->objects); ob; ob = static_cast<Object *>(ob->id.next)) {
        if (ob->data == id) {
          GPU_lamp_free(ob);
        }
      }
      all_gpu_materials_free(main);
      break;
    case ID_WO:
      QKE_icon_changed(QKE_icon_getid(id));
      all_gpu_materials_free(main);
      break;
    case ID_IM:
      QKE_icon_changed(QKE_icon_getid(id));
      for (auto *tex = first<Tex>(main->textures); tex; tex = static_cast<Tex *>(tex->id.next)) {
        if (tex->ima == reinterpret_cast<Image *>(id)) {
          texture_changed(main, tex);
        }
      }
      break;
    default:
      break;
  }
}

void render_preview_hooks_install(void)
{
  HOOK_SET(WM_module_hooks, preview_scene_startup, preview_database_load);
  HOOK_SET(WM_module_hooks, preview_scene_release, preview_database_free);
  // The icon's PreviewImage serves as owner, giving each icon its own job key and session name,
  // apart from those of the panels, which use the area.
  HOOK_SET(UI_icon_hooks, preview_render_start,
           [](bContext *C, PreviewImage *preview, ID *id, unsigned int *rect, int w, int h) {
             ED_preview_icon_job(C, preview, id, rect, w, h);
           });
  HOOK_SET(UI_template_hooks, preview_extra_draw,
           [](const bContext *C, ID *id, ID *parent, MTex *slot, const rcti *rect) {
             // The hook passes a const rectangle while ED_preview_draw takes a writable one, so it
             // gets a local copy.
             rcti r = *rect;
             ED_preview_draw(C, id, parent, slot, &r);
           });
  HOOK_SET(ED_object_service_hooks, preview_id_changed, ED_render_id_changed);
}
