/* F-curves, F-curve modifiers and drivers wherever they are stored (animation data, NLA strips,
 * actions), action data blocks with their groups, markers and old channels, and the legacy IPO
 * blocks of old documents (read only: nothing writes them).
 *
 * Restoring trusts nothing: key and sample counts are cut to what the stored arrays hold (both
 * arrays to the shorter one), driver target counts to the eight targets a variable has, the
 * generator's coefficients and the envelope's points to their stored arrays; a modifier's
 * settings are kept only as the record its type names. A curve's group and a group's first and
 * last curve are references into the same block's lists and are dropped when they name nothing
 * there. */

#include "anim_io.h"
#include "HOOK_registry.h"

#include "datablock_io.h"
#include "readfile_library.h"
#include "writefile_intern.h"

#include "QVO_format.h"

#include "QKE_idprop.h"
#include "QKE_idtype.h"
#include "QKE_nla.h"

#include "MEM_guardedalloc.h"
#include "QVI_endian.h"
#include "QVI_listbase.h"

#include "action_types.h"
#include "anim_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "id_types.h"
#include "idprop_types.h"
#include "ipo_types.h"
#include "object_legacy_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "QKE_driver_targets.h"

#include <algorithm>

// Moves animation data between memory and documents in phases, mostly through the per-type slots
// that qvo_register_anim_io fills. The write functions emit records with the arrays and strings
// they own; the restore functions turn stored addresses into new memory but leave references to
// other ID blocks as the file had them. The expand functions follow those references while they
// still hold file addresses, and the resolve functions then replace them. The release functions
// free what restoring allocated and rely on unused pointers being null. Writing and restoring
// share QVO_anim_io_hooks, which names the record type of a modifier's settings.
QVO_AnimIOHooks QVO_anim_io_hooks = {};
HOOK_TABLE_BEGIN(QVO_AnimIOHooks, QVO_anim_io_hooks)
  HOOK_SLOT(fmodifier_data_struct)
HOOK_TABLE_END(QVO_anim_io_hooks)

static const char *qvo_fmodifier_struct(int type)
{
  // Writing and restoring both get the name here, so a type without one is handled alike on both
  // sides: its settings are neither stored nor claimed, while the modifier itself stays in the
  // list.
  return QVO_anim_io_hooks.fmodifier_data_struct ? QVO_anim_io_hooks.fmodifier_data_struct(type)
                                                 : nullptr;
}

static void qvo_free_if_present(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

/* ---------------------------------------------------------------------- */
/* Writing                                                                 */

void qvo_write_fmodifiers(WriteData *wd, const ListBase *modifiers)
{
  // Settings and what they own go out before the FModifier record. The restore does not depend on
  // that order: it finds the settings through the address stored in the modifier.
  for (const FModifier *fcm = static_cast<const FModifier *>(modifiers->first); fcm;
       fcm = fcm->next) {
    const char *struct_name = qvo_fmodifier_struct(fcm->type);
    if (struct_name && fcm->data) {
      qvo_write_struct(wd, QVO_CODE_DATA, struct_name, 1, fcm->data);
      switch (fcm->type) {
      case FMODIFIER_TYPE_GENERATOR: {
        const FMod_Generator *gen = static_cast<const FMod_Generator *>(fcm->data);
        // Raw bytes carry no type description, so the restore has to swap their byte order itself.
        // Four coefficients of four bytes make a block of 16; the test for a positive count also
        // keeps the size_t cast from turning a negative arraysize into a huge length.
        if (gen->coefficients && gen->arraysize > 0) {
          qvo_write_raw(wd, QVO_CODE_DATA, size_t(gen->arraysize) * sizeof(float),
                        gen->coefficients);
        }
        break;
      }
      case FMODIFIER_TYPE_ENVELOPE: {
        const FMod_Envelope *env = static_cast<const FMod_Envelope *>(fcm->data);
        // Unlike the coefficients, the points are stored as typed records, the form the restore
        // looks for first.
        if (env->data && env->totvert > 0) {
          qvo_write_struct(wd, QVO_CODE_DATA, "FCM_EnvelopeData", env->totvert, env->data);
        }
        break;
      }
      case FMODIFIER_TYPE_PYTHON:
        qvo_write_id_property(wd, static_cast<const FMod_Python *>(fcm->data)->prop);
        break;
      default:
        break;
      }
    }
    qvo_write_struct(wd, QVO_CODE_DATA, "FModifier", 1, fcm);
  }
}

void qvo_write_fcurves(WriteData *wd, const ListBase *fcurves)
{
  for (FCurve *fcu = static_cast<FCurve *>(fcurves->first); fcu; fcu = fcu->next) {
    /* The settled-handles mark belongs to this session only. */
    const short flag = fcu->flag;
    // The flag is cleared on the live curve, not on a copy, so the record goes out under the
    // curve's own address, the one that list links and group references hold. The old value has to
    // come back right after the record is written, or saving would lose the mark for the running
    // session.
    fcu->flag &= ~FCURVE_HANDLES_SETTLED;
    qvo_write_struct(wd, QVO_CODE_DATA, "FCurve", 1, fcu);
    fcu->flag = flag;
    // totvert is the one length for both keys and samples; the restore settles on a common length
    // if the two arrays come back different.
    qvo_write_struct(wd, QVO_CODE_DATA, "BezTriple", fcu->totvert, fcu->bezt);
    qvo_write_struct(wd, QVO_CODE_DATA, "FPoint", fcu->totvert, fcu->fpt);
    qvo_write_string(wd, fcu->rna_path);
    if (const ChannelDriver *driver = fcu->driver) {
      qvo_write_struct(wd, QVO_CODE_DATA, "ChannelDriver", 1, driver);
      for (const DriverVar *dvar = static_cast<const DriverVar *>(driver->variables.first); dvar;
           dvar = dvar->next) {
        qvo_write_struct(wd, QVO_CODE_DATA, "DriverVar", 1, dvar);
        // The targets are an array inside DriverVar and went out with that record, so just their
        // path strings need blocks of their own. Slots past the used count are skipped here, and
        // the restore leaves their paths null.
        for (int i = 0; i < QKE_driver_targets_used(dvar); i++) {
          qvo_write_string(wd, dvar->targets[i].rna_path);
        }
      }
    }
    qvo_write_fmodifiers(wd, &fcu->modifiers);
  }
}

static void qvo_write_actions(WriteData *wd, ListBase *list)
{
  for (bAction *act = static_cast<bAction *>(list->first); act;
       act = static_cast<bAction *>(act->id.next)) {
    if (!qvo_writer_selects(wd, &act->id)) {
      continue;
    }
    qvo_write_struct(wd, QVO_idcode_block_code(ID_AC), "bAction", 1, act);
    qvo_write_id_properties_of(wd, &act->id);
    qvo_write_fcurves(wd, &act->curves);
    // Groups are plain records here: their curves were already written through act->curves. The
    // old channels in chanbase are not written; the restore handles them for documents that hold
    // them.
    for (const bActionGroup *grp = static_cast<const bActionGroup *>(act->groups.first); grp;
         grp = grp->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "bActionGroup", 1, grp);
    }
    for (const TimeMarker *marker = static_cast<const TimeMarker *>(act->markers.first); marker;
         marker = marker->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "TimeMarker", 1, marker);
    }
  }
  qvo_write_bytes(wd, nullptr, 0);
}

/* ---------------------------------------------------------------------- */
/* Direct linking                                                          */

static void qvo_restore_fmodifier_data(FileData *fd, FModifier *fcm, const void *old)
{
  const char *struct_name = qvo_fmodifier_struct(fcm->type);
  // Asking for the block by struct name is what makes the casts below valid. When nothing matches,
  // the modifier stays in its list with null data, which the resolve, expand and release functions
  // test for.
  fcm->data = struct_name ? qvo_new_struct_address(fd, old, struct_name, 1) : nullptr;
  if (!fcm->data) {
    return;
  }
  switch (fcm->type) {
  case FMODIFIER_TYPE_GENERATOR: {
    FMod_Generator *gen = static_cast<FMod_Generator *>(fcm->data);
    // The call hands back a copy with the stored addresses and clears the pointers in the record
    // itself, so a pointer that is not put back explicitly ends up null instead of stale. The
    // other restore functions work the same way.
    const FMod_Generator stored = qvo_take_pointers(fd, struct_name, gen);
    // count goes in as the claimed length and comes out cut to the stored block: an arraysize of 6
    // over a block of 16 bytes becomes 4. The swap below has to use this cut value, or it would
    // run past the end.
    int count = gen->arraysize;
    gen->coefficients = static_cast<float *>(
        qvo_restore_raw_array(fd, stored.coefficients, sizeof(float), &count));
    gen->arraysize = count;
    /* Plain bytes: the reader's conversion never sees them as floats. */
    if (gen->coefficients && (fd->flags & QVO_FD_SWITCH_ENDIAN)) {
      QVI_endian_swap_array(gen->coefficients, sizeof(float), size_t(count));
    }
    break;
  }
  case FMODIFIER_TYPE_ENVELOPE: {
    FMod_Envelope *env = static_cast<FMod_Envelope *>(fcm->data);
    const FMod_Envelope stored = qvo_take_pointers(fd, struct_name, env);
    /* Points stored as records are converted (byte order too) like every record; those stored
     * as plain bytes are swapped field by field here. */
    int records = 0;
    // Two stored forms are tried in turn. Typed records come first; the raw form is looked up only
    // when no such records are found.
    env->data = static_cast<FCM_EnvelopeData *>(
        qvo_new_struct_records(fd, stored.data, "FCM_EnvelopeData", &records));
    if (env->data) {
      // With 3 stored records a totvert of 5 becomes 3, a totvert of 2 stays, and a negative one
      // becomes 0. Leaving the switch here matters: these points are already in native byte order,
      // and the swap below would reverse them again.
      env->totvert = std::clamp(env->totvert, 0, records);
      break;
    }
    int count = env->totvert;
    env->data = static_cast<FCM_EnvelopeData *>(
        qvo_restore_raw_array(fd, stored.data, sizeof(FCM_EnvelopeData), &count));
    env->totvert = count;
    if (env->data && (fd->flags & QVO_FD_SWITCH_ENDIAN)) {
      for (int i = 0; i < count; i++) {
        FCM_EnvelopeData &point = env->data[i];
        /* Field by field: a run through one member's address reaches past that member. */
        QVI_endian_swap_array(&point.min, sizeof(float), 1);
        QVI_endian_swap_array(&point.max, sizeof(float), 1);
        QVI_endian_swap_array(&point.time, sizeof(float), 1);
        QVI_endian_swap_array(&point.f1, sizeof(short), 1);
        QVI_endian_swap_array(&point.f2, sizeof(short), 1);
      }
    }
    break;
  }
  case FMODIFIER_TYPE_PYTHON: {
    FMod_Python *py = static_cast<FMod_Python *>(fcm->data);
    const FMod_Python stored = qvo_take_pointers(fd, struct_name, py);
    py->script = stored.script; /* library linking */
    py->prop = static_cast<IDProperty *>(qvo_new_struct_address(fd, stored.prop, "IDProperty", 1));
    if (py->prop) {
      // This property is the root of its own tree and has no siblings, so the links it was stored
      // with are dropped before its contents are restored.
      py->prop->next = py->prop->prev = nullptr;
      qvo_restore_idprops(fd, py->prop, fd->flags & QVO_FD_SWITCH_ENDIAN);
    }
    break;
  }
  default:
    // Nothing is known here about blocks these types might own, so whatever addresses their
    // settings hold are old ones and get cleared.
    qvo_clear_record_pointers(fd, struct_name, fcm->data, 1);
    break;
  }
}

void qvo_restore_fmodifiers(FileData *fd, ListBase *modifiers)
{
  // The list has to be relinked before the loop. By then next and prev hold new addresses, so the
  // copy taken below gives them back as valid links, and the walk can go on after the record's
  // pointers were cleared. edata is not put back and stays null, which qvo_release_fmodifiers
  // relies on.
  qvo_relink_list(fd, modifiers, "FModifier");
  for (FModifier *fcm = static_cast<FModifier *>(modifiers->first); fcm; fcm = fcm->next) {
    const FModifier stored = qvo_take_pointers(fd, "FModifier", fcm);
    fcm->next = stored.next;
    fcm->prev = stored.prev;
    // The bytes come from the document and may fill the whole array without a terminator.
    qvo_terminate(fcm->name);
    qvo_restore_fmodifier_data(fd, fcm, stored.data);
  }
}

static void qvo_restore_driver(FileData *fd, FCurve *fcu, const void *old)
{
  ChannelDriver *driver =
      static_cast<ChannelDriver *>(qvo_new_struct_address(fd, old, "ChannelDriver", 1));
  // A curve without a driver, or whose driver block is not found, gets null here; the later phases
  // test fcu->driver before they touch its variables.
  fcu->driver = driver;
  if (!driver) {
    return;
  }
  const ChannelDriver stored = qvo_take_pointers(fd, "ChannelDriver", driver);
  qvo_terminate(driver->expression);
  driver->variables = stored.variables;
  qvo_relink_list(fd, &driver->variables, "DriverVar");
  for (DriverVar *dvar = static_cast<DriverVar *>(driver->variables.first); dvar;
       dvar = dvar->next) {
    const DriverVar stored_var = qvo_take_pointers(fd, "DriverVar", dvar);
    dvar->next = stored_var.next;
    dvar->prev = stored_var.prev;
    qvo_terminate(dvar->name);
    // The cut count is stored back into the variable, so the target loops of the later phases work
    // on the same number of slots as this one.
    dvar->num_targets = short(QKE_driver_targets_used(dvar));
    // The loop covers the unused slots as well, because their bone names need a terminator too.
    // Their id and rna_path are not put back and stay null; qvo_release_fcurves frees the paths of
    // all slots and would otherwise free a file address.
    for (int i = 0; i < MAX_DRIVER_TARGETS; i++) {
      DriverTarget &dtar = dvar->targets[i];
      qvo_terminate(dtar.pchan_name);
      if (i < dvar->num_targets) {
        dtar.id = stored_var.targets[i].id; /* library linking */
        dtar.rna_path = qvo_new_string_address(fd, stored_var.targets[i].rna_path, nullptr);
      }
    }
  }
}

/* in_action: the curves of an action, whose group references its own groups; any other curve
 * (a driver, a strip's own curve) belongs to no group, and a stored reference would name a
 * record some other list owns. */
static void qvo_restore_fcurve_list(FileData *fd, ListBase *fcurves, bool in_action)
{
  qvo_relink_list(fd, fcurves, "FCurve");
  for (FCurve *fcu = static_cast<FCurve *>(fcurves->first); fcu; fcu = fcu->next) {
    const FCurve stored = qvo_take_pointers(fd, "FCurve", fcu);
    fcu->next = stored.next;
    fcu->prev = stored.prev;
    /* Whatever a file says, nothing has recalculated these handles in this session. */
    fcu->flag &= ~FCURVE_HANDLES_SETTLED;
    // Each array gets its own copy of the count, since each call cuts the count it is given to the
    // array it finds.
    int keys = fcu->totvert;
    int samples = fcu->totvert;
    fcu->bezt =
        static_cast<BezTriple *>(qvo_restore_struct_array(fd, stored.bezt, "BezTriple", &keys));
    fcu->fpt = static_cast<FPoint *>(qvo_restore_struct_array(fd, stored.fpt, "FPoint", &samples));
    // If totvert is 10 but 8 keys and 6 samples were stored, the curve keeps 6, so an index below
    // totvert is valid in both arrays. With the keys alone it keeps 8, and with neither array 0.
    if (fcu->bezt && fcu->fpt) {
      fcu->totvert = std::min(keys, samples);
    } else {
      fcu->totvert = fcu->bezt ? keys : (fcu->fpt ? samples : 0);
    }
    fcu->rna_path = qvo_new_string_address(fd, stored.rna_path, nullptr);
    if (in_action) {
      // This runs before the action's own group list is relinked, so whether the group belongs to
      // this action cannot be decided yet; qvo_keep_own_groups does that at the end. For curves
      // outside an action grp simply stays null.
      fcu->grp = stored.grp;
      qvo_relink_shared(fd, reinterpret_cast<void **>(&fcu->grp), "bActionGroup", 1);
    }
    qvo_restore_driver(fd, fcu, stored.driver);
    fcu->modifiers = stored.modifiers;
    qvo_restore_fmodifiers(fd, &fcu->modifiers);
  }
}

void qvo_restore_fcurves(FileData *fd, ListBase *fcurves)
{
  qvo_restore_fcurve_list(fd, fcurves, false);
}

/* A group reference of a curve or a channel that names no group of the action (a pose's bone
 * group, say) is cut. */
static void qvo_keep_own_groups(const bAction *act)
{
  // Membership is decided by comparing addresses, without reading through grp, so a reference to
  // some other record does no harm here. The groups are scanned once per reference: 200 grouped
  // curves and 10 groups cost at most 2000 comparisons.
  auto own = [act](const bActionGroup *grp) {
    for (const bActionGroup *g = static_cast<const bActionGroup *>(act->groups.first); g;
         g = g->next) {
      if (g == grp) {
        return true;
      }
    }
    return false;
  };
  for (FCurve *fcu = static_cast<FCurve *>(act->curves.first); fcu; fcu = fcu->next) {
    if (fcu->grp && !own(fcu->grp)) {
      fcu->grp = nullptr;
    }
  }
  for (bActionChannel *chan = static_cast<bActionChannel *>(act->chanbase.first); chan;
       chan = chan->next) {
    if (chan->grp && !own(chan->grp)) {
      chan->grp = nullptr;
    }
  }
}

static void qvo_restore_action(FileData *fd, Main * /*main*/, ID *id)
{
  bAction *act = reinterpret_cast<bAction *>(id);
  const bAction stored = qvo_take_pointers(fd, "bAction", act);
  // The ID header is put back as a whole because its own links and pointers were cleared along
  // with those of the action.
  act->id = stored.id;

  act->curves = stored.curves;
  qvo_restore_fcurve_list(fd, &act->curves, true);

  act->chanbase = stored.chanbase;
  qvo_relink_list(fd, &act->chanbase, "bActionChannel");
  for (bActionChannel *chan = static_cast<bActionChannel *>(act->chanbase.first); chan;
       chan = chan->next) {
    const bActionChannel stored_chan = qvo_take_pointers(fd, "bActionChannel", chan);
    chan->next = stored_chan.next;
    chan->prev = stored_chan.prev;
    chan->ipo = stored_chan.ipo; /* library linking */
    qvo_terminate(chan->name);
    chan->grp = stored_chan.grp;
    // The channel does not own its group, so the reference is translated without taking the record
    // away from act->groups, which is relinked further down.
    qvo_relink_shared(fd, reinterpret_cast<void **>(&chan->grp), "bActionGroup", 1);
    chan->constraintChannels = stored_chan.constraintChannels;
    qvo_relink_list(fd, &chan->constraintChannels, "bConstraintChannel");
    for (bConstraintChannel *conchan =
             static_cast<bConstraintChannel *>(chan->constraintChannels.first);
         conchan; conchan = conchan->next) {
      const bConstraintChannel stored_con = qvo_take_pointers(fd, "bConstraintChannel", conchan);
      conchan->next = stored_con.next;
      conchan->prev = stored_con.prev;
      conchan->ipo = stored_con.ipo; /* library linking */
      qvo_terminate(conchan->name);
    }
  }

  act->groups = stored.groups;
  qvo_relink_list(fd, &act->groups, "bActionGroup");
  for (bActionGroup *grp = static_cast<bActionGroup *>(act->groups.first); grp; grp = grp->next) {
    const bActionGroup stored_grp = qvo_take_pointers(fd, "bActionGroup", grp);
    grp->next = stored_grp.next;
    grp->prev = stored_grp.prev;
    qvo_terminate(grp->name);
    grp->channels = stored_grp.channels;
    // The curves belong to act->curves, where their next and prev were already restored. So just
    // the two ends are translated; relinking this as a list would process the same curves a second
    // time.
    qvo_relink_shared(fd, &grp->channels.first, "FCurve", 1);
    qvo_relink_shared(fd, &grp->channels.last, "FCurve", 1);
  }

  act->markers = stored.markers;
  qvo_relink_list(fd, &act->markers, "TimeMarker");
  int markers = 0;
  for (TimeMarker *marker = static_cast<TimeMarker *>(act->markers.first); marker;
       marker = marker->next) {
    const TimeMarker stored_marker = qvo_take_pointers(fd, "TimeMarker", marker);
    marker->next = stored_marker.next;
    marker->prev = stored_marker.prev;
    qvo_terminate(marker->name);
    markers++;
  }
  // Accepted values run from 0 to the number of markers inclusive: with 3 markers a stored 3 is
  // kept, while 4 or -1 becomes 0.
  if (act->active_marker < 0 || act->active_marker > markers) {
    act->active_marker = 0;
  }
  // This has to come last: it compares the translated references of curves and channels with the
  // new addresses in act->groups, so all three lists must be finished.
  qvo_keep_own_groups(act);
}

static void qvo_restore_ipo(FileData *fd, Main * /*main*/, ID *id)
{
  Ipo *ipo = reinterpret_cast<Ipo *>(id);
  const Ipo stored = qvo_take_pointers(fd, "Ipo", ipo);
  ipo->id = stored.id;
  ipo->curve = stored.curve;
  qvo_relink_list(fd, &ipo->curve, "IpoCurve");
  for (IpoCurve *icu = static_cast<IpoCurve *>(ipo->curve.first); icu; icu = icu->next) {
    const IpoCurve stored_icu = qvo_take_pointers(fd, "IpoCurve", icu);
    icu->next = stored_icu.next;
    icu->prev = stored_icu.prev;
    // The count is widened to int for the call. It is cut and not raised, so it still fits when
    // narrowed back to short.
    int keys = icu->totvert;
    icu->bezt = static_cast<BezTriple *>(
        qvo_restore_struct_array(fd, stored_icu.bezt, "BezTriple", &keys));
    icu->totvert = short(icu->bezt ? keys : 0);
    // No length for this array is read from the curve, so the largest int is passed as the limit
    // and the stored block alone decides; the resulting count is not used further.
    int points = INT32_MAX;
    icu->bp = static_cast<BPoint *>(qvo_restore_struct_array(fd, stored_icu.bp, "BPoint", &points));
    icu->driver =
        static_cast<IpoDriver *>(qvo_new_struct_address(fd, stored_icu.driver, "IpoDriver", 1));
    // This record does not go through qvo_take_pointers, so ob still holds the stored address that
    // qvo_expand_ipo and qvo_resolve_ipo work from.
    if (icu->driver) {
      qvo_terminate(icu->driver->name); /* its ob waits for library linking */
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Library linking                                                         */

void qvo_resolve_fmodifiers(FileData *fd, const ID *owner, ListBase *modifiers)
{
  for (FModifier *fcm = static_cast<FModifier *>(modifiers->first); fcm; fcm = fcm->next) {
    // The type test has to come before the cast, since data is a different record for each type;
    // the null test covers settings that could not be restored.
    if (fcm->type == FMODIFIER_TYPE_PYTHON && fcm->data) {
      qvo_resolve_id(fd, owner, &static_cast<FMod_Python *>(fcm->data)->script, ID_TX, 0);
    }
  }
}

void qvo_resolve_fcurves(FileData *fd, const ID *owner, ListBase *fcurves)
{
  for (FCurve *fcu = static_cast<FCurve *>(fcurves->first); fcu; fcu = fcu->next) {
    if (fcu->driver) {
      for (DriverVar *dvar = static_cast<DriverVar *>(fcu->driver->variables.first); dvar;
           dvar = dvar->next) {
        for (int i = 0; i < MAX_DRIVER_TARGETS; i++) {
          // Used slots are resolved without a required ID code (0), unlike a script, which has to
          // be ID_TX. The remaining slots are set to null, so no unresolved address survives in
          // them.
          if (i < QKE_driver_targets_used(dvar)) {
            qvo_resolve_id(fd, owner, &dvar->targets[i].id, 0, 0);
          } else {
            dvar->targets[i].id = nullptr;
          }
        }
      }
    }
    qvo_resolve_fmodifiers(fd, owner, &fcu->modifiers);
  }
}

static void qvo_resolve_action(FileData *fd, Main * /*main*/, ID *id)
{
  bAction *act = reinterpret_cast<bAction *>(id);
  for (bActionChannel *chan = static_cast<bActionChannel *>(act->chanbase.first); chan;
       chan = chan->next) {
    // Old channels and their constraint channels each point to an IPO block; until this call the
    // pointers still hold the addresses from the file.
    qvo_resolve_id(fd, id, &chan->ipo, ID_IP, 1);
    for (bConstraintChannel *conchan =
             static_cast<bConstraintChannel *>(chan->constraintChannels.first);
         conchan; conchan = conchan->next) {
      qvo_resolve_id(fd, id, &conchan->ipo, ID_IP, 1);
    }
  }
  qvo_resolve_fcurves(fd, id, &act->curves);
}

static void qvo_resolve_ipo(FileData *fd, Main * /*main*/, ID *id)
{
  Ipo *ipo = reinterpret_cast<Ipo *>(id);
  for (IpoCurve *icu = static_cast<IpoCurve *>(ipo->curve.first); icu; icu = icu->next) {
    if (icu->driver) {
      qvo_resolve_id(fd, id, &icu->driver->ob, ID_OB, 0);
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Expansion                                                               */

static void qvo_expand_if_set(FileData *fd, Main *main, const void *old)
{
  // Takes the reference as direct linking left it, a file address, so expansion has to run before
  // the resolve functions overwrite it. An unset reference is skipped here, which spares the
  // callers the test.
  if (old) {
    qvo_expand_pointer(fd, main, old);
  }
}

void qvo_expand_fmodifier_scripts(FileData *fd, Main *main, ListBase *modifiers)
{
  for (FModifier *fcm = static_cast<FModifier *>(modifiers->first); fcm; fcm = fcm->next) {
    if (fcm->type == FMODIFIER_TYPE_PYTHON && fcm->data) {
      qvo_expand_if_set(fd, main, static_cast<FMod_Python *>(fcm->data)->script);
    }
  }
}

void qvo_expand_fcurve_list(FileData *fd, Main *main, ListBase *fcurves)
{
  for (FCurve *fcu = static_cast<FCurve *>(fcurves->first); fcu; fcu = fcu->next) {
    if (fcu->driver) {
      for (DriverVar *dvar = static_cast<DriverVar *>(fcu->driver->variables.first); dvar;
           dvar = dvar->next) {
        // Visits the same targets that qvo_resolve_fcurves resolves. The two have to stay in step:
        // a target that is resolved but not expanded may name a block that was never read.
        for (int i = 0; i < QKE_driver_targets_used(dvar); i++) {
          qvo_expand_if_set(fd, main, dvar->targets[i].id);
        }
      }
    }
    qvo_expand_fmodifier_scripts(fd, main, &fcu->modifiers);
  }
}

static void qvo_expand_action(FileData *fd, Main *main, ID *id)
{
  bAction *act = reinterpret_cast<bAction *>(id);
  for (bActionChannel *chan = static_cast<bActionChannel *>(act->chanbase.first); chan;
       chan = chan->next) {
    qvo_expand_if_set(fd, main, chan->ipo);
    for (bConstraintChannel *conchan =
             static_cast<bConstraintChannel *>(chan->constraintChannels.first);
         conchan; conchan = conchan->next) {
      qvo_expand_if_set(fd, main, conchan->ipo);
    }
  }
  qvo_expand_fcurve_list(fd, main, &act->curves);
}

static void qvo_expand_ipo(FileData *fd, Main *main, ID *id)
{
  Ipo *ipo = reinterpret_cast<Ipo *>(id);
  for (IpoCurve *icu = static_cast<IpoCurve *>(ipo->curve.first); icu; icu = icu->next) {
    if (icu->driver) {
      qvo_expand_if_set(fd, main, icu->driver->ob);
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Releases                                                                */

void qvo_release_fmodifiers(ListBase *modifiers)
{
  if (!modifiers) {
    return;
  }
  for (FModifier *fcm = static_cast<FModifier *>(modifiers->first); fcm;) {
    // The link is saved first because the modifier is gone by the end of this pass.
    FModifier *next = fcm->next;
    if (fcm->data) {
      switch (fcm->type) {
      case FMODIFIER_TYPE_GENERATOR:
        // What the settings own is freed before the settings record, since the pointers to it live
        // in that record. The script of a Python modifier is left alone: it is a reference to
        // another ID block.
        qvo_free_if_present(static_cast<FMod_Generator *>(fcm->data)->coefficients);
        break;
      case FMODIFIER_TYPE_ENVELOPE:
        qvo_free_if_present(static_cast<FMod_Envelope *>(fcm->data)->data);
        break;
      case FMODIFIER_TYPE_PYTHON:
        if (IDProperty *prop = static_cast<FMod_Python *>(fcm->data)->prop) {
          IDP_free_property(prop);
        }
        break;
      default:
        break;
      }
      MEM_free_block(fcm->data);
    }
    qvo_free_if_present(fcm->edata);
    MEM_free_block(fcm);
    fcm = next;
  }
  // Emptying the list makes a second call on it do nothing, instead of walking freed modifiers.
  modifiers->first = modifiers->last = nullptr;
}

void qvo_release_fcurves(ListBase *fcurves)
{
  if (!fcurves) {
    return;
  }
  for (FCurve *fcu = static_cast<FCurve *>(fcurves->first); fcu;) {
    FCurve *next = fcu->next;
    qvo_free_if_present(fcu->bezt);
    qvo_free_if_present(fcu->fpt);
    qvo_free_if_present(fcu->rna_path);
    if (ChannelDriver *driver = fcu->driver) {
      for (DriverVar *dvar = static_cast<DriverVar *>(driver->variables.first); dvar;) {
        DriverVar *next_var = dvar->next;
        // This walks the whole fixed array, not just the used count, so a path in a slot beyond
        // num_targets is freed too. It requires unused slots to hold null.
        for (DriverTarget &dtar : dvar->targets) {
          qvo_free_if_present(dtar.rna_path);
        }
        MEM_free_block(dvar);
        dvar = next_var;
      }
      MEM_free_block(driver);
    }
    qvo_release_fmodifiers(&fcu->modifiers);
    MEM_free_block(fcu);
    fcu = next;
  }
  fcurves->first = fcurves->last = nullptr;
}

void qvo_release_action_contents(ID *action)
{
  if (!action) {
    return;
  }
  bAction *act = reinterpret_cast<bAction *>(action);
  // Just the contents go; the action block itself is left to the caller. The groups' first and
  // last curve dangle from here on, which does no harm because the groups are freed below without
  // following them.
  qvo_release_fcurves(&act->curves);
  for (bActionChannel *chan = static_cast<bActionChannel *>(act->chanbase.first); chan;
       chan = chan->next) {
    // Has to come before the channels are freed, as the head of this inner list lives in the
    // channel. The IPO blocks that channels refer to are not owned and stay.
    QVI_list_free_links(&chan->constraintChannels);
  }
  QVI_list_free_links(&act->chanbase);
  QVI_list_free_links(&act->groups);
  QVI_list_free_links(&act->markers);
}

void qvo_release_ipo_contents(ID *ipo_id)
{
  if (!ipo_id) {
    return;
  }
  Ipo *ipo = reinterpret_cast<Ipo *>(ipo_id);
  for (IpoCurve *icu = static_cast<IpoCurve *>(ipo->curve.first); icu;) {
    IpoCurve *next = icu->next;
    qvo_free_if_present(icu->bezt);
    qvo_free_if_present(icu->bp);
    // The driver is a single flat allocation here; the object it refers to is another ID block and
    // is not freed.
    qvo_free_if_present(icu->driver);
    MEM_free_block(icu);
    icu = next;
  }
  ipo->curve.first = ipo->curve.last = nullptr;
}

/* ---------------------------------------------------------------------- */
/* Registration                                                            */

void qvo_register_anim_io(void)
{
  // A type whose slot lookup gives null is passed over, and the other registrations still take
  // place. QVO_anim_io_hooks is not filled here; until something sets it, modifiers are written
  // and read without their settings.
  if (QVO_IDTypeWriteFn *slot = qvo_id_writer_slot(ID_AC)) {
    *slot = qvo_write_actions;
  }
  if (QVO_ReadTypeSlots *slots = qvo_read_type_slots(ID_AC)) {
    slots->direct_link = qvo_restore_action;
    slots->lib_link = qvo_resolve_action;
  }
  if (QVO_ReadTypeSlots *slots = qvo_read_type_slots(ID_IP)) {
    slots->direct_link = qvo_restore_ipo;
    slots->lib_link = qvo_resolve_ipo;
  }
  if (QVO_ExpandFn *slot = qvo_expand_rule_slot(ID_AC)) {
    *slot = qvo_expand_action;
  }
  if (QVO_ExpandFn *slot = qvo_expand_rule_slot(ID_IP)) {
    *slot = qvo_expand_ipo;
  }

  if (!QKE_nla_anim_hooks.fcurve_list_destroy) {
    HOOK_SET(QKE_nla_anim_hooks, fcurve_list_destroy, qvo_release_fcurves);
  }
  if (!QKE_nla_anim_hooks.fmodifier_list_destroy) {
    HOOK_SET(QKE_nla_anim_hooks, fmodifier_list_destroy, qvo_release_fmodifiers);
  }
  // These frees get the ID and release its contents, so an action or IPO block that was read can
  // be emptied even when nothing else has supplied a free function for its type.
  if (QKE_IDTypeOps *ops = QKE_idtype_ops(ID_AC); ops && !ops->free) {
    ops->free = qvo_release_action_contents;
  }
  if (QKE_IDTypeOps *ops = QKE_idtype_ops(ID_IP); ops && !ops->free) {
    ops->free = qvo_release_ipo_contents;
  }
}
