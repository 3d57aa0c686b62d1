/* Conversions of documents of versions 100 to 228.
 *
 * Almost all give a setting that did not exist yet its default, rescale a value whose unit
 * changed, or move a flag bit to its new field. The steps run in the order of the table at the
 * end. Arrays indexed by stored counts and corner indices (vertex colours, old face records) are
 * checked against their blocks first: a damaged document must not make a conversion read or
 * write outside them. */

#include "versioning.h"

#include "QKE_property.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "constraint_types.h"
#include "image_types.h"
#include "logic_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_legacy_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "property_types.h"
#include "scene_types.h"
#include "sound_types.h"
#include "space_editors_types.h"
#include "texture_types.h"
#include "vfont_types.h"
#include "view3d_types.h"
#include "world_types.h"

#include <cmath>
#include <cstring>


/* ---------------------------------------------------------------------- */
/* Services                                                                */

/* One MCol per vertex becomes four per face, the corners taking their vertices' colours (the
 * fourth corner of a triangle vertex 0's). Corners naming a vertex the old array does not hold
 * keep the colour zero. */
void qvo_version_vertex_colours_to_faces(Mesh *me)
{
  // A mesh without vertex colours keeps its null pointer, so no empty face array is created for
  // it.
  if (!me->mcol) {
    return;
  }
  // The old array has one entry per vertex, so its limit comes from totvert, while the faces read
  // below are limited by the face block. The two limits are independent: a face can be present
  // while the colours of its corners are not.
  const int held_colours = qvo_version_held(me->mcol, me->totvert);
  const int faces = qvo_version_held(me->mface, me->totface);
  // The size follows the stored face count rather than the faces actually held, because later
  // steps index this array as four colours per face of totface. A negative count is taken as 0,
  // and the extra entry keeps the request above zero bytes: 6 faces give 25 entries, no faces give
  // 1.
  MCol *mcoln = MEM_calloc_array<MCol>(size_t(me->totface > 0 ? me->totface : 0) * 4 + 1,
                                       "mcoln");
  if (!mcoln) {
    return;
  }
  for (int a = 0; a < faces; a++) {
    const MFace &mf = me->mface[a];
    const int corners[4] = {mf.v1, mf.v2, mf.v3, mf.v4};
    for (int c = 0; c < 4; c++) {
      // The index is checked at both ends because corner numbers come straight from the document.
      // Corner 1 of face 2 lands in entry 4 * 2 + 1 = 9; when its vertex is out of range, the
      // entry keeps the zero from the allocation.
      if (corners[c] >= 0 && corners[c] < held_colours) {
        mcoln[4 * a + c] = me->mcol[corners[c]];
      }
    }
  }
  // The old colours can only go now, since the loop above was still reading them.
  MEM_free_block(me->mcol);
  me->mcol = mcoln;
}

// Translates one key code by a single lookup. Old and new codes overlap, so the result must not be
// translated again: 150 becomes 152, but a second call would turn that 152 into 156. Codes outside
// the table, 0 included, come back unchanged.
int qvo_version_keypad_key_code(int code)
{
  // Each row holds the old code first and its replacement second.
  static const int table[][2] = {{150, 152}, {151, 154}, {152, 156}, {153, 158},
                                 {154, 151}, {155, 153}, {156, 155}, {157, 157},
                                 {158, 159}, {159, 161}, {161, 150}, {312, 311}};
  for (const auto &row : table) {
    if (row[0] == code) {
      return row[1];
    }
  }
  return code;
}

/* Every constraint of type type on the object and, for armature objects, on its pose channels. */
template <typename Visit> static void qvo_for_each_object_constraint(Object *ob, int type, Visit visit)
{
  for (bConstraint *con : qvo_list<bConstraint>(ob->constraints)) {
    if (con->type == type) {
      visit(con);
    }
  }
  // The object type is tested as well as the pose, so a pose on an object of another type is not
  // visited.
  if (ob->type == OB_ARMATURE && ob->pose) {
    for (bPoseChannel *pchan : qvo_list<bPoseChannel>(ob->pose->chanbase)) {
      for (bConstraint *con : qvo_list<bConstraint>(pchan->constraints)) {
        if (con->type == type) {
          visit(con);
        }
      }
    }
  }
}

/* Without the constraint hooks the objects keep their track object: clearing it without a
 * constraint in its place would drop the tracking. */
void qvo_version_track_to_axes(Main *main)
{
  const QVO_VersionHooks &h = QVO_version_hooks;
  if (!h.track_to_axes_set) {
    return;
  }
  for (Object *ob : qvo_list<Object>(main->objects)) {
    // The axes are the object's own flags even for constraints on its pose channels, so all
    // track-to constraints below one object receive the same pair.
    qvo_for_each_object_constraint(ob, CONSTRAINT_TYPE_TRACKTO, [&](bConstraint *con) {
      h.track_to_axes_set(con, ob->trackflag, ob->upflag);
    });
  }
}

// Replaces the track pointer of each object by a track-to constraint named "AutoTrack" that
// carries the same target and axes. All three hooks are required up front, because a constraint
// without its target or axes would not reproduce the old tracking.
void qvo_version_track_objects_to_constraints(Main *main)
{
  const QVO_VersionHooks &h = QVO_version_hooks;
  if (!h.constraint_add || !h.track_to_axes_set || !h.track_to_target_set) {
    return;
  }
  for (Object *ob : qvo_list<Object>(main->objects)) {
    if (!ob->track) {
      continue;
    }
    bConstraint *con = h.constraint_add(&ob->constraints, CONSTRAINT_TYPE_TRACKTO, "AutoTrack");
    if (con) {
      // The target and axes are read from the object while its track pointer is still set; the
      // pointers are cleared in a separate pass afterwards.
      h.track_to_target_set(con, ob->track);
      h.track_to_axes_set(con, ob->trackflag, ob->upflag);
    }
  }
  // With the pointers gone, a repeated call finds nothing to convert and adds no second
  // constraint.
  for (Object *ob : qvo_list<Object>(main->objects)) {
    ob->track = nullptr;
  }
}

/* ---------------------------------------------------------------------- */
/* 100 to 113                                                              */

static void qvo_versions_100(QVO_VersionContext *vc)
{
  for (Tex *tex : qvo_list<Tex>(vc->main->textures)) {
    // Two kinds of texture are passed over: those without the need-link flag and those whose
    // extend already has a value.
    if (!(tex->id.flag & QVO_ID_FLAG_NEED_LINK) || tex->extend != 0) {
      continue;
    }
    // One non-zero repeat is enough for extend 3. Only when both are zero do they become 1,
    // together with extend 1.
    if (tex->xrepeat || tex->yrepeat) {
      tex->extend = 3;
    }
    else {
      tex->extend = 1;
      tex->xrepeat = tex->yrepeat = 1;
    }
  }
}

static void qvo_versions_101(QVO_VersionContext *vc)
{
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    // The three values agree with each other: framapto and images are equal, so their ratio is the
    // 1.0 given to framelen.
    sce->r.framelen = 1.0f;
    sce->r.framapto = 100;
    sce->r.images = 100;
  }
}

static void qvo_versions_102(QVO_VersionContext *vc)
{
  for (Material *ma : qvo_list<Material>(vc->main->materials)) {
    // This value does not last for every material: a document this old later also passes the step
    // for 191, which sets add back to 0 where mode lacks bit 0x20.
    ma->add = 1.0f;
  }
}

static void qvo_versions_103(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    // The mask is rebuilt from nothing, so bits stored earlier for empty slots do not survive.
    ob->colbits = 0;
    // An object without a material array has no slots to look at, and its mask stays 0.
    const int slots = ob->mat ? qvo_version_held(ob->mat, ob->totcol) : 0;
    // The mask is a short, so only the first 16 slots have a bit. Materials in slots 0 and 2 give
    // 1 | 4 = 5.
    for (int n = 0; n < slots && n < 16; n++) {
      if (ob->mat[n]) {
        ob->colbits = short(ob->colbits | (1 << n));
      }
    }
  }
}

static void qvo_versions_104(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    // The bit moves from transflag to ipoflag and changes its value from 1 to 4. It is cleared at
    // the source, so a second pass would find nothing to move.
    if (ob->transflag & 1) {
      ob->transflag &= ~1;
      ob->ipoflag |= 4;
    }
  }
}

static void qvo_versions_105(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    ob->dupon = 1;
    ob->dupoff = 0;
    ob->dupsta = 1;
    ob->dupend = 100;
  }
}

static void qvo_versions_106(QVO_VersionContext *vc)
{
  for (Mesh *me : qvo_list<Mesh>(vc->main->meshes)) {
    // This may run only once per mesh, because a face array looks just like a vertex array and
    // would be spread out again as if it held one colour per vertex. The step for 220 relies on
    // the result having four entries per face.
    if (me->mcol) {
      qvo_version_vertex_colours_to_faces(me);
    }
  }
}

static void qvo_versions_107(QVO_VersionContext *vc)
{
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    sce->r.mode |= 4;
  }
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    ob->ipoflag |= 0x40;
    if (ob->dt == 0) {
      ob->dt = 3;
    }
  }
}

static void qvo_versions_109(QVO_VersionContext *vc)
{
  qvo_version_for_each_space(vc->main, [](ScrArea *, SpaceLink *sl) {
    // The kind must be tested before the cast, since a SpaceLink only shows the common start of
    // the structure and the fields behind it differ between editors. The other steps that visit
    // spaces follow the same rule.
    if (sl->spacetype == SPACE_VIEW3D) {
      View3D *v3d = reinterpret_cast<View3D *>(sl);
      if (v3d->gridlines == 0) {
        v3d->gridlines = 20;
      }
    }
  });
}

static void qvo_versions_112(QVO_VersionContext *vc)
{
  for (Mesh *me : qvo_list<Mesh>(vc->main->meshes)) {
    me->cubemapsize = 1.0f;
  }
}

static void qvo_versions_113(QVO_VersionContext *vc)
{
  for (Material *ma : qvo_list<Material>(vc->main->materials)) {
    // Only flaresize keeps a stored non-zero value; the two fields after it are overwritten
    // whatever they held.
    if (ma->flaresize == 0.0f) {
      ma->flaresize = 1.0f;
    }
    ma->subsize = 1.0f;
    ma->flareboost = 1.0f;
  }
}

/* ≤ 134 and again ≤ 140. */
static void qvo_versions_texture_factors(QVO_VersionContext *vc)
{
  for (Tex *tex : qvo_list<Tex>(vc->main->textures)) {
    // All three factors must be zero before the defaults apply, so a texture with factors 0, 0.5,
    // 0 is left as it is. Documents up to 134 pass here twice, which is harmless: after the first
    // pass the factors are 1.0 and the test fails.
    if (tex->rfac == 0.0f && tex->gfac == 0.0f && tex->bfac == 0.0f) {
      tex->rfac = tex->gfac = tex->bfac = 1.0f;
      tex->filtersize = 1.0f;
    }
  }
}

/* ---------------------------------------------------------------------- */
/* 153 to 173                                                              */

static void qvo_versions_153(QVO_VersionContext *vc)
{
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    if (sce->r.blurfac == 0.0f) {
      sce->r.blurfac = 1.0f;
    }
  }
}

static void qvo_versions_163(QVO_VersionContext *vc)
{
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    if (sce->r.frs_sec == 0) {
      sce->r.frs_sec = 25;
    }
  }
}

static void qvo_versions_164(QVO_VersionContext *vc)
{
  for (Mesh *me : qvo_list<Mesh>(vc->main->meshes)) {
    me->smoothresh = 30;
  }
}

/* Colour bytes 1 to 3 (byte 0 is alpha) doubled, saturating at 255. */
static void qvo_versions_165(QVO_VersionContext *vc)
{
  for (Mesh *me : qvo_list<Mesh>(vc->main->meshes)) {
    const int faces = qvo_version_held(me->tface, me->totface);
    for (int a = 0; a < faces; a++) {
      // Each corner colour is one int that is edited through its bytes in memory order, so byte 0
      // is the one at the lowest address on any machine.
      for (int &word : me->tface[a].col) {
        unsigned char *bytes = reinterpret_cast<unsigned char *>(&word);
        for (int b = 1; b < 4; b++) {
          // Doubling stops at 126, which gives 252; from 127 on the result is 255. Without the
          // limit a byte of 128 would double to 256 and wrap round to 0, turning a bright colour
          // dark.
          bytes[b] = bytes[b] <= 126 ? (unsigned char)(2 * bytes[b]) : 255;
        }
      }
    }
  }
}

static void qvo_versions_169(QVO_VersionContext *vc)
{
  for (Mesh *me : qvo_list<Mesh>(vc->main->meshes)) {
    // The 1 set here also survives the step for 212, which lowers larger levels by one but never
    // goes below 1.
    if (me->subdiv == 0) {
      me->subdiv = 1;
    }
  }
  qvo_version_for_each_space(vc->main, [](ScrArea *, SpaceLink *sl) {
    if (sl->spacetype == SPACE_IPO) {
      reinterpret_cast<SpaceIpo *>(sl)->v2d.max[0] = 15000.0f;
    }
  });
}

static void qvo_versions_170(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    for (PartEff *paf : qvo_list<PartEff>(ob->effect)) {
      // Effects of other types are skipped before staticstep is touched. The break ends the search
      // at the first effect of type 1, whether or not it needed the default, so later ones keep
      // their values.
      if (paf->type == 1) {
        if (paf->staticstep == 0) {
          paf->staticstep = 5;
        }
        break;
      }
    }
  }
}

static void qvo_versions_171(QVO_VersionContext *vc)
{
  qvo_version_for_each_space(vc->main, [](ScrArea *, SpaceLink *sl) {
    if (sl->spacetype == SPACE_TEXT) {
      reinterpret_cast<SpaceText *>(sl)->lheight = 12;
    }
  });
}

static void qvo_versions_173(QVO_VersionContext *vc)
{
  for (Mesh *me : qvo_list<Mesh>(vc->main->meshes)) {
    const int faces = qvo_version_held(me->tface, me->totface);
    for (int a = 0; a < faces; a++) {
      for (auto &uv : me->tface[a].uv) {
        // Texture coordinates were stored on a scale where 32767 stands for 1.0, so 16384 becomes
        // about 0.5. The division is not repeatable: a second pass would shrink the coordinates to
        // almost nothing.
        uv[0] /= 32767.0f;
        uv[1] /= 32767.0f;
      }
    }
  }
}

/* ---------------------------------------------------------------------- */
/* 191 to 205                                                              */

static void qvo_versions_191(QVO_VersionContext *vc)
{
  for (Material *ma : qvo_list<Material>(vc->main->materials)) {
    // Materials with bit 0x20 keep their add value, including the 1.0 that the step for 102 gives
    // to older documents.
    if (!(ma->mode & 0x20)) {
      ma->add = 0.0f;
    }
  }
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    ob->mass = 1.0f;
    ob->damping = 0.1f;
  }
}

static void qvo_versions_193(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    // An inertia of exactly 1.0 is what the step for 220 tests for, so documents that pass here
    // end with its plain form factor of 0.4.
    ob->inertia = 1.0f;
    ob->rdamping = 0.1f;
  }
}

static void qvo_versions_196(QVO_VersionContext *vc)
{
  for (Mesh *me : qvo_list<Mesh>(vc->main->meshes)) {
    const int faces = qvo_version_held(me->tface, me->totface);
    for (int a = 0; a < faces; a++) {
      // Bit 0x400 is cleared and bit 1 set while the others stay: 0x404 becomes 0x005.
      me->tface[a].mode = short((me->tface[a].mode & ~0x400) | 1);
    }
  }
}

static void qvo_versions_200(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    // The copy has to come before the clearing. The two masks differ in bit 0x40, which is copied
    // but also stays in gameflag: 0x1C1 gives scaflag 0x1C0 and leaves gameflag 0x041.
    ob->scaflag = short(ob->gameflag & 0xFC0);
    ob->gameflag &= ~0xF80;
  }
}

/* Removed actuator types become edit-object actuators; the old add-object record gives its time
 * and object. */
static void qvo_versions_201(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    for (bActuator *act : qvo_list<bActuator>(ob->actuators)) {
      if (act->type == ACT_IPO && act->data) {
        bIpoActuator *ia = static_cast<bIpoActuator *>(act->data);
        // The type changes only if the name in the record belongs to a property of the same
        // object; otherwise the actuator keeps its type.
        if (QKE_game_property_find(ob, ia->name)) {
          ia->type = 6;
        }
      }
      else if (act->type == ACT_ADD_OBJECT || act->type == ACT_END_OBJECT) {
        // The zeroed record already holds what an end-object actuator needs besides its type, and
        // it gives an add-object actuator without a data block time 0 and no object.
        bEditObjectActuator *eoa = MEM_calloc_struct<bEditObjectActuator>("edit ob act");
        // Without memory for the new record the actuator is left whole, its old type still
        // matching its old data.
        if (!eoa) {
          continue;
        }
        if (act->type == ACT_ADD_OBJECT) {
          eoa->type = 0;
          if (act->data) {
            const bAddObjectActuator *aoa = static_cast<const bAddObjectActuator *>(act->data);
            eoa->time = aoa->time;
            eoa->ob = aoa->ob;
          }
        }
        else {
          eoa->type = 1;
        }
        // The old record is freed only after its time and object have been copied.
        if (act->data) {
          MEM_free_block(act->data);
        }
        act->data = eoa;
        // Type and data must change together, since the type decides how data is cast: the step
        // for 205 treats the data of every ACT_EDIT_OBJECT actuator as a bEditObjectActuator.
        act->type = act->otype = ACT_EDIT_OBJECT;
      }
    }
  }
}

// Calls visit with the data of each actuator of the given type. The cast is unchecked, so the
// caller must pass the T that belongs to type; actuators without data are skipped, and visit never
// receives null.
template <typename T, typename Visit> static void qvo_for_each_actuator_of(Main *main, short type,
                                                                          Visit visit)
{
  for (Object *ob : qvo_list<Object>(main->objects)) {
    for (bActuator *act : qvo_list<bActuator>(ob->actuators)) {
      if (act->type == type && act->data) {
        visit(static_cast<T *>(act->data));
      }
    }
  }
}

static void qvo_versions_202(QVO_VersionContext *vc)
{
  // Bits 2 and 8 are cleared and the rest kept, so a flag of 0xF becomes 0x5.
  qvo_for_each_actuator_of<bObjectActuator>(vc->main, ACT_OBJECT,
                                            [](bObjectActuator *oa) { oa->flag &= ~0xA; });
}

static void qvo_versions_204(QVO_VersionContext *vc)
{
  qvo_for_each_actuator_of<bObjectActuator>(vc->main, ACT_OBJECT, [](bObjectActuator *oa) {
    for (int i = 0; i < 3; i++) {
      // Both vectors change their unit, by different factors: a force of 2 becomes 50 and a
      // rotational force of 2 becomes 20. Zero components stay zero, but a second pass would scale
      // the others again.
      oa->forceloc[i] *= 25.0f;
      oa->forcerot[i] *= 10.0f;
    }
  });
  for (bSound *sound : qvo_list<bSound>(vc->main->sounds)) {
    // The test also catches a volume of exactly 0, which becomes full volume here.
    if (sound->volume < 0.01f) {
      sound->volume = 1.0f;
    }
  }
}

static void qvo_versions_205(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    // In documents up to 200 this bit has already moved to scaflag and is clear; the line matters
    // for versions 201 to 205.
    ob->gameflag &= ~0x100;
    ob->anisotropicFriction[0] = ob->anisotropicFriction[1] = ob->anisotropicFriction[2] = 1.0f;
    for (bActuator *act : qvo_list<bActuator>(ob->actuators)) {
      if (act->type == ACT_EDIT_OBJECT && act->data) {
        bEditObjectActuator *eoa = static_cast<bEditObjectActuator *>(act->data);
        // Records built by the step for 201 are already zero here, so this changes only
        // edit-object actuators that were stored as such.
        eoa->linVelocity[0] = eoa->linVelocity[1] = eoa->linVelocity[2] = 0.0f;
        eoa->localflag = 0;
      }
    }
    for (bSensor *sens : qvo_list<bSensor>(ob->sensors)) {
      if (sens->type == SENS_RADAR && sens->data) {
        static_cast<bRadarSensor *>(sens->data)->range = 10000.0f;
      }
      // Always sensors pulse and keep their stored frequency; the other sensors lose both
      // settings.
      if (sens->type == SENS_ALWAYS) {
        sens->pulse = 1;
      }
      else {
        sens->pulse = 0;
        sens->freq = 0;
      }
      sens->invert = 0;
      if (sens->type == SENS_COLLISION && sens->data) {
        static_cast<bCollisionSensor *>(sens->data)->mode = 0;
      }
      if (sens->type == SENS_RAY && sens->data) {
        static_cast<bRaySensor *>(sens->data)->mode = 0;
      }
    }
  }
}

/* ---------------------------------------------------------------------- */
/* 211 to 228                                                              */

static void qvo_versions_211(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    ob->col[3] = 1.0f;
  }
  qvo_for_each_actuator_of<bObjectActuator>(vc->main, ACT_OBJECT, [](bObjectActuator *oa) {
    for (int i = 0; i < 3; i++) {
      // Components are judged one by one and by magnitude, so negative velocities scale too: -0.02
      // becomes -1.0, while 0.005 is left as it is.
      if (std::fabs(oa->linearvelocity[i]) >= 0.01f) {
        oa->linearvelocity[i] *= 50.0f;
      }
      if (std::fabs(oa->angularvelocity[i]) >= 0.01f) {
        oa->angularvelocity[i] *= 50.0f;
      }
    }
  });
}

static void qvo_versions_212(QVO_VersionContext *vc)
{
  for (bSound *sound : qvo_list<bSound>(vc->main->sounds)) {
    sound->max_gain = 1.0f;
    sound->distance = 1.0f;
    sound->min_gain = 0.0f;
    // The flag bit is made to follow attenuation in both directions, so a bit left over from the
    // document does not survive without attenuation.
    if (sound->attenuation > 0.0f) {
      sound->flags |= 8;
    }
    else {
      sound->flags &= ~8;
    }
  }
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    for (bProperty *prop : qvo_list<bProperty>(ob->prop)) {
      // Properties of type 5 kept a whole number in data and now keep a float in the same field.
      // The bits are copied because a plain assignment would convert the value back to an integer:
      // 42 becomes the bit pattern of 42.0f.
      if (prop->type == 5) {
        const float value = float(prop->data);
        std::memcpy(&prop->data, &value, sizeof(value));
      }
    }
  }
  for (Mesh *me : qvo_list<Mesh>(vc->main->meshes)) {
    // Bit 0x40 is exchanged for bit 0x80 and the level restarts at 1. Other meshes go down one
    // level but not below 1: 3 becomes 2, while 2, 1 and 0 all end at 1.
    if (me->flag & 0x40) {
      me->flag = short((me->flag & ~0xC0) | 0x80);
      me->subdiv = 1;
    }
    else if (me->subdiv < 2) {
      me->subdiv = 1;
    }
    else {
      me->subdiv--;
    }
  }
}

static void qvo_versions_220(QVO_VersionContext *vc)
{
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    ob->formfactor = 0.4f;
    // The old inertia is folded into the form factor by its square: an inertia of 2 gives 0.4 / 4
    // = 0.1. At 1.0 the formula would give the same 0.4 as the default.
    if (ob->inertia != 1.0f) {
      ob->formfactor = 0.4f / (ob->inertia * ob->inertia);
    }
  }
  for (Mesh *me : qvo_list<Mesh>(vc->main->meshes)) {
    if (me->mcol) {
      // The array has four colours per face by now, since documents old enough to have one per
      // vertex were converted by the step for 106.
      const int colours = qvo_version_held(me->mcol, me->totface * 4);
      for (int a = 0; a < colours; a++) {
        me->mcol[a].a = 255;
      }
    }
    const int faces = qvo_version_held(me->tface, me->totface);
    for (int a = 0; a < faces; a++) {
      for (int &word : me->tface[a].col) {
        // Byte 0 is the alpha byte that the doubling in the step for 165 leaves out; here it
        // becomes 255 whatever it held.
        reinterpret_cast<unsigned char *>(&word)[0] = 255;
      }
    }
  }
}

static bool qvo_has_suffix(const char *text, const char *suffix)
{
  const size_t n = std::strlen(text), m = std::strlen(suffix);
  // The length test comes first because a text shorter than the suffix would otherwise make the
  // comparison start before the text. A text equal to the suffix counts as a match, and case
  // matters.
  return n >= m && std::strcmp(text + n - m, suffix) == 0;
}

static void qvo_versions_223(QVO_VersionContext *vc)
{
  for (VFont *vf : qvo_list<VFont>(vc->main->fonts)) {
    // Only the end of the name is compared, so the directory part of a stored path makes no
    // difference.
    if (qvo_has_suffix(vf->name, ".Qfont")) {
      QVI_str_copy_bounded(vf->name, "<builtin>", sizeof(vf->name));
    }
  }
  for (Image *ima : qvo_list<Image>(vc->main->images)) {
    ima->animspeed = 25;
  }
  for (Object *ob : qvo_list<Object>(vc->main->objects)) {
    for (bSensor *sens : qvo_list<bSensor>(ob->sensors)) {
      if (sens->type == SENS_KEYBOARD && sens->data) {
        bKeyboardSensor *ks = static_cast<bKeyboardSensor *>(sens->data);
        // All three fields hold key codes and go through the same table, each exactly once. A
        // field holding 0 stays 0.
        ks->key = short(qvo_version_keypad_key_code(ks->key));
        ks->qual = short(qvo_version_keypad_key_code(ks->qual));
        ks->qual2 = short(qvo_version_keypad_key_code(ks->qual2));
      }
    }
  }
}

// This function stands after the one for 223 but runs before it, as the table alone sets the
// order.
static void qvo_versions_221(QVO_VersionContext *vc)
{
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    sce->r.xplay = 640;
    sce->r.yplay = 480;
    sce->r.freqplay = 60;
  }
}

static void qvo_versions_222(QVO_VersionContext *vc)
{
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    sce->r.depth = 32;
  }
}

static void qvo_versions_224(QVO_VersionContext *vc)
{
  for (bSound *sound : qvo_list<bSound>(vc->main->sounds)) {
    if (sound->packedfile) {
      // A newpackedfile that is already set wins over the old pointer. Since packedfile is cleared
      // in both cases, the data is not left reachable through two fields.
      if (!sound->newpackedfile) {
        sound->newpackedfile = sound->packedfile;
      }
      sound->packedfile = nullptr;
    }
  }
  for (Mesh *me : qvo_list<Mesh>(vc->main->meshes)) {
    // Bit 0x80 may come from the step for 212: a mesh that had bit 0x40 arrives here with level 1
    // and, if subdivr is 0, takes 1 for it as well.
    if ((me->flag & 0x80) && me->subdivr == 0) {
      me->subdivr = me->subdiv;
    }
  }
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    sce->r.stereomode = 1;
  }
  qvo_version_for_each_space(vc->main, [](ScrArea *, SpaceLink *sl) {
    if (sl->spacetype == SPACE_IPO) {
      reinterpret_cast<SpaceIpo *>(sl)->v2d.keeptot = 0;
    }
  });
}

static void qvo_versions_225(QVO_VersionContext *vc)
{
  for (World *wo : qvo_list<World>(vc->main->worlds)) {
    wo->physicsEngine = 2;
  }
}

static void qvo_versions_227(QVO_VersionContext *vc)
{
  // Existing track-to constraints get their axes first; the constraints made by the next call
  // receive theirs as they are created.
  qvo_version_track_to_axes(vc->main);
  qvo_version_track_objects_to_constraints(vc->main);
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    sce->audio.flag |= 4;
    sce->r.mode |= 0x10;
    sce->audio.mixrate = 44100;
  }
  for (Material *ma : qvo_list<Material>(vc->main->materials)) {
    ma->refrac = 4.0f;
    ma->roughness = 0.5f;
    ma->param[0] = 0.5f;
    ma->param[1] = 0.1f;
    ma->param[2] = 0.1f;
    ma->param[3] = 0.05f;
  }
  qvo_version_for_each_space(vc->main, [](ScrArea *, SpaceLink *sl) {
    if (sl->spacetype == SPACE_ACTION) {
      reinterpret_cast<SpaceAction *>(sl)->v2d.max[0] = 32000.0f;
    }
    else if (sl->spacetype == SPACE_NLA) {
      reinterpret_cast<SpaceNla *>(sl)->v2d.max[0] = 32000.0f;
    }
  });
}

// Maps the old tab numbers to the new ones, several old tabs sharing one new tab and unlisted
// numbers such as 5 going to 0. The ranges overlap, so it must be applied once: an old 4 becomes
// 1, and a second call would make that 3.
static short qvo_version_buttons_tab(short mainb)
{
  switch (mainb) {
    case 1:
    case 2:
    case 3:
    case 10:
      return 3;
    case 4:
    case 11:
    case 13:
      return 1;
    case 7:
    case 9:
      return 4;
    case 8:
      return 6;
    default:
      return 0;
  }
}

static void qvo_versions_228(QVO_VersionContext *vc)
{
  // For documents up to 227 this repeats what the previous step did with unchanged flags and so
  // has no further effect; documents of version 228 get their axes only here.
  qvo_version_track_to_axes(vc->main);
  for (Scene *sce : qvo_list<Scene>(vc->main->scenes)) {
    sce->r.mode |= 0x10;
  }
  qvo_version_for_each_space(vc->main, [](ScrArea *, SpaceLink *sl) {
    if (sl->spacetype == SPACE_BUTS) {
      SpaceButs *sbuts = reinterpret_cast<SpaceButs *>(sl);
      sbuts->v2d.maxzoom = 1.2f;
      sbuts->align = 1;
      sbuts->mainb = qvo_version_buttons_tab(sbuts->mainb);
    }
  });
}

/* ---------------------------------------------------------------------- */
/* The steps                                                               */

static const QVO_VersionStep qvo_steps_up_to_228[] = {
    {"= 100 textures", qvo_test_is<100>, qvo_versions_100},
    {"<= 101 scenes", qvo_test_at_most<101>, qvo_versions_101},
    {"<= 102 materials", qvo_test_at_most<102>, qvo_versions_102},
    {"<= 103 objects", qvo_test_at_most<103>, qvo_versions_103},
    {"<= 104 objects", qvo_test_at_most<104>, qvo_versions_104},
    {"<= 105 objects", qvo_test_at_most<105>, qvo_versions_105},
    {"<= 106 meshes", qvo_test_at_most<106>, qvo_versions_106},
    {"<= 107 scenes, objects", qvo_test_at_most<107>, qvo_versions_107},
    {"<= 109 3D views", qvo_test_at_most<109>, qvo_versions_109},
    {"<= 112 meshes", qvo_test_at_most<112>, qvo_versions_112},
    {"<= 113 materials", qvo_test_at_most<113>, qvo_versions_113},
    {"<= 134 textures", qvo_test_at_most<134>, qvo_versions_texture_factors},
    {"<= 140 textures", qvo_test_at_most<140>, qvo_versions_texture_factors},
    {"<= 153 scenes", qvo_test_at_most<153>, qvo_versions_153},
    {"<= 163 scenes", qvo_test_at_most<163>, qvo_versions_163},
    {"<= 164 meshes", qvo_test_at_most<164>, qvo_versions_164},
    {"<= 165 meshes", qvo_test_at_most<165>, qvo_versions_165},
    {"<= 169 meshes, graph editors", qvo_test_at_most<169>, qvo_versions_169},
    {"<= 170 objects", qvo_test_at_most<170>, qvo_versions_170},
    {"<= 171 text editors", qvo_test_at_most<171>, qvo_versions_171},
    {"<= 173 meshes", qvo_test_at_most<173>, qvo_versions_173},
    {"<= 191 materials, objects", qvo_test_at_most<191>, qvo_versions_191},
    {"<= 193 objects", qvo_test_at_most<193>, qvo_versions_193},
    {"<= 196 meshes", qvo_test_at_most<196>, qvo_versions_196},
    {"<= 200 objects", qvo_test_at_most<200>, qvo_versions_200},
    {"<= 201 actuators", qvo_test_at_most<201>, qvo_versions_201},
    {"<= 202 actuators", qvo_test_at_most<202>, qvo_versions_202},
    {"<= 204 actuators, sounds", qvo_test_at_most<204>, qvo_versions_204},
    {"<= 205 objects, sensors, actuators", qvo_test_at_most<205>, qvo_versions_205},
    {"<= 211 objects, actuators", qvo_test_at_most<211>, qvo_versions_211},
    {"<= 212 sounds, objects, meshes", qvo_test_at_most<212>, qvo_versions_212},
    {"<= 220 objects, meshes", qvo_test_at_most<220>, qvo_versions_220},
    {"<= 221 scenes", qvo_test_at_most<221>, qvo_versions_221},
    {"<= 222 scenes", qvo_test_at_most<222>, qvo_versions_222},
    {"<= 223 fonts, images, keyboard sensors", qvo_test_at_most<223>, qvo_versions_223},
    {"<= 224 sounds, meshes, scenes, graph editors", qvo_test_at_most<224>, qvo_versions_224},
    {"<= 225 worlds", qvo_test_at_most<225>, qvo_versions_225},
    {"<= 227 objects, scenes, materials, spaces", qvo_test_at_most<227>, qvo_versions_227},
    {"<= 228 objects, scenes, properties editors", qvo_test_at_most<228>, qvo_versions_228},
};

// Hands out the table and its length. The count is computed from the table, so a new row is
// included without further change, but it must be placed where it should run. The table is static:
// the caller only borrows it.
const QVO_VersionStep *qvo_version_steps_up_to_228(int *r_count)
{
  *r_count = int(sizeof(qvo_steps_up_to_228) / sizeof(qvo_steps_up_to_228[0]));
  return qvo_steps_up_to_228;
}
