/* Constraint lists of objects and pose channels in documents.
 *
 * Writing: per constraint, its settings record as the struct its type names (the rigging
 * kernel's type information), a script constraint's targets and property group, a spline-IK
 * constraint's joint bindings, then the constraint record.
 *
 * Direct linking: the list is relinked; the settings are claimed only as the struct the type
 * names, so a settings record of another type, or any record while the type information is
 * missing, is never taken for one; the owned records of script and spline-IK settings are
 * relinked and their counts cut to what was stored.
 *
 * Library linking: a constraint left without settings becomes no constraint; its legacy curve
 * link and every ID pointer of its settings are resolved (the latter through the rigging
 * kernel's ID loop, or cleared without one, so no old address survives). */

#include "pose_io.h"
#include "HOOK_registry.h"

#include "datablock_io.h"
#include "session_io.h"

#include "QVO_format.h"
#include "readfile_intern.h"
#include "writefile_intern.h"

#include "QKE_idprop.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "constraint_types.h"
#include "id_types.h"
#include "idprop_types.h"

#include <algorithm>
#include <cstring>

QVO_RiggingHooks QVO_rigging_hooks = {};
HOOK_TABLE_BEGIN(QVO_RiggingHooks, QVO_rigging_hooks)
  HOOK_SLOT(constraint_data_struct)
  HOOK_SLOT(constraints_foreach_id)
  HOOK_SLOT(pose_ikparam_struct)
  HOOK_SLOT(armature_bone_lookup)
HOOK_TABLE_END(QVO_rigging_hooks)

/* The script and spline-IK settings own records that this file restores, so those two types
 * are read only as the structs it knows. */
static const char *qvo_constraint_owning_struct(short type)
{
  switch (type) {
  case CONSTRAINT_TYPE_PYTHON:
    return "bPythonConstraint";
  case CONSTRAINT_TYPE_SPLINEIK:
    return "bSplineIKConstraint";
  default:
    return nullptr;
  }
}

/* The struct con's settings are written and read as, or null. */
static const char *qvo_constraint_settings_struct(const bConstraint *con)
{
  if (!QVO_rigging_hooks.constraint_data_struct) {
    return nullptr;
  }
  const char *name = QVO_rigging_hooks.constraint_data_struct(con);
  const char *owning = qvo_constraint_owning_struct(con->type);
  if (!name || (owning && std::strcmp(name, owning) != 0)) {
    return nullptr;
  }
  return name;
}

/* ---------------------------------------------------------------------- */
/* Writing                                                                 */

static void qvo_write_constraint_settings(WriteData *wd, const bConstraint *con)
{
  const char *name = qvo_constraint_settings_struct(con);
  if (!name || !con->data) {
    return;
  }
  qvo_write_struct(wd, QVO_CODE_DATA, name, 1, con->data);
  if (con->type == CONSTRAINT_TYPE_PYTHON) {
    const bPythonConstraint *data = static_cast<const bPythonConstraint *>(con->data);
    for (const bConstraintTarget *ct = static_cast<const bConstraintTarget *>(data->targets.first);
         ct; ct = ct->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "bConstraintTarget", 1, ct);
    }
    qvo_write_id_property(wd, data->prop);
  } else if (con->type == CONSTRAINT_TYPE_SPLINEIK) {
    const bSplineIKConstraint *data = static_cast<const bSplineIKConstraint *>(con->data);
    if (data->points && data->numpoints > 0) {
      const size_t length = size_t(data->numpoints) * sizeof(float);
      qvo_write_raw_padded(wd, data->points, length, data->points,
                           std::min(length, MEM_block_length(data->points)));
    }
  }
}

void qvo_write_constraints(WriteData *wd, ListBase *constraints)
{
  if (!constraints) {
    return;
  }
  for (const bConstraint *con = static_cast<const bConstraint *>(constraints->first); con;
       con = con->next) {
    qvo_write_constraint_settings(wd, con);
    qvo_write_struct(wd, QVO_CODE_DATA, "bConstraint", 1, con);
  }
}

/* ---------------------------------------------------------------------- */
/* Direct linking                                                          */

static void qvo_restore_python_settings(FileData *fd, bPythonConstraint *data)
{
  const bPythonConstraint stored = qvo_take_pointers(fd, "bPythonConstraint", data);
  data->text = stored.text; /* library linking, through the constraint ID loop */
  data->tar = stored.tar;
  qvo_terminate(data->subtarget);

  data->targets = stored.targets;
  qvo_relink_list(fd, &data->targets, "bConstraintTarget");
  int count = 0;
  for (bConstraintTarget *ct = static_cast<bConstraintTarget *>(data->targets.first); ct;
       ct = ct->next) {
    const bConstraintTarget target = qvo_take_pointers(fd, "bConstraintTarget", ct);
    ct->next = target.next;
    ct->prev = target.prev;
    ct->tar = target.tar; /* library linking */
    qvo_terminate(ct->subtarget);
    count++;
  }
  data->tarnum = std::clamp(data->tarnum, 0, count);

  data->prop = static_cast<IDProperty *>(qvo_new_struct_address(fd, stored.prop, "IDProperty", 1));
  if (data->prop) {
    qvo_restore_idprops(fd, data->prop, fd->flags & QVO_FD_SWITCH_ENDIAN);
  }
}

static void qvo_restore_spline_settings(FileData *fd, bSplineIKConstraint *data)
{
  const bSplineIKConstraint stored = qvo_take_pointers(fd, "bSplineIKConstraint", data);
  data->tar = stored.tar; /* library linking */
  int count = data->numpoints;
  data->points =
      static_cast<float *>(qvo_restore_raw_array(fd, stored.points, sizeof(float), &count));
  data->numpoints = short(count);
}

void qvo_restore_constraints(FileData *fd, ListBase *constraints)
{
  if (!constraints) {
    return;
  }
  qvo_relink_list(fd, constraints, "bConstraint");
  for (bConstraint *con = static_cast<bConstraint *>(constraints->first); con; con = con->next) {
    const bConstraint stored = qvo_take_pointers(fd, "bConstraint", con);
    con->next = stored.next;
    con->prev = stored.prev;
    con->ipo = stored.ipo; /* library linking */
    qvo_terminate(con->name);
    if (con->type == CONSTRAINT_TYPE_KINEMATIC) {
      con->lin_error = con->rot_error = 0.0f;
    }

    const char *name = qvo_constraint_settings_struct(con);
    con->data = name ? qvo_new_struct_address(fd, stored.data, name, 1) : nullptr;
    if (!con->data) {
      continue;
    }
    /* Only the bone and vertex-group names: a Transform's axis map is a char array too. */
    qvo_terminate_record_strings(fd, name, con->data, "subtarget");
    if (con->type == CONSTRAINT_TYPE_PYTHON) {
      qvo_restore_python_settings(fd, static_cast<bPythonConstraint *>(con->data));
    } else if (con->type == CONSTRAINT_TYPE_SPLINEIK) {
      qvo_restore_spline_settings(fd, static_cast<bSplineIKConstraint *>(con->data));
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Library linking                                                         */

namespace
{
struct qvo_ConstraintOwner {
  FileData *fd;
  const ID *owner;
};
} // namespace

static void qvo_resolve_constraint_id(void *user, bConstraint * /*con*/, ID **pointer, short code)
{
  const qvo_ConstraintOwner *link = static_cast<const qvo_ConstraintOwner *>(user);
  if (pointer) {
    qvo_resolve_id(link->fd, link->owner, pointer, code, 0);
  }
}

/* Without the ID loop the settings' ID pointers cannot be told from the rest: every pointer
 * but the owned records is cleared. */
static void qvo_clear_constraint_ids(FileData *fd, bConstraint *con)
{
  const char *name = qvo_constraint_settings_struct(con);
  if (!name || !con->data) {
    return;
  }
  if (con->type == CONSTRAINT_TYPE_PYTHON) {
    bPythonConstraint *data = static_cast<bPythonConstraint *>(con->data);
    const bPythonConstraint kept = qvo_take_pointers(fd, name, data);
    data->targets = kept.targets;
    data->prop = kept.prop;
    for (bConstraintTarget *ct = static_cast<bConstraintTarget *>(data->targets.first); ct;
         ct = ct->next) {
      ct->tar = nullptr;
    }
    return;
  }
  if (con->type == CONSTRAINT_TYPE_SPLINEIK) {
    bSplineIKConstraint *data = static_cast<bSplineIKConstraint *>(con->data);
    const bSplineIKConstraint kept = qvo_take_pointers(fd, name, data);
    data->points = kept.points;
    return;
  }
  qvo_clear_record_pointers(fd, name, con->data, 1);
}

void qvo_resolve_constraints(FileData *fd, ID *owner, ListBase *constraints)
{
  if (!constraints) {
    return;
  }
  for (bConstraint *con = static_cast<bConstraint *>(constraints->first); con; con = con->next) {
    if (!con->data) {
      con->type = CONSTRAINT_TYPE_NULL;
    }
    qvo_resolve_id(fd, owner, &con->ipo, ID_IP, 1);
  }
  if (QVO_rigging_hooks.constraints_foreach_id) {
    qvo_ConstraintOwner link = {fd, owner};
    QVO_rigging_hooks.constraints_foreach_id(constraints, qvo_resolve_constraint_id, &link);
    return;
  }
  for (bConstraint *con = static_cast<bConstraint *>(constraints->first); con; con = con->next) {
    qvo_clear_constraint_ids(fd, con);
  }
}

/* ---------------------------------------------------------------------- */
/* Release                                                                 */

static void qvo_release_constraint_settings(bConstraint *con)
{
  if (!con->data) {
    return;
  }
  if (con->type == CONSTRAINT_TYPE_PYTHON) {
    bPythonConstraint *data = static_cast<bPythonConstraint *>(con->data);
    QVI_list_free_links(&data->targets);
    if (data->prop) {
      IDP_free_property(data->prop);
    }
  } else if (con->type == CONSTRAINT_TYPE_SPLINEIK) {
    bSplineIKConstraint *data = static_cast<bSplineIKConstraint *>(con->data);
    if (data->points) {
      MEM_free_block(data->points);
    }
  }
  MEM_free_block(con->data);
  con->data = nullptr;
}

void qvo_release_constraints(ListBase *constraints)
{
  if (!constraints) {
    return;
  }
  for (bConstraint *con = static_cast<bConstraint *>(constraints->first); con;) {
    bConstraint *next = con->next;
    qvo_release_constraint_settings(con);
    MEM_free_block(con);
    con = next;
  }
  constraints->first = constraints->last = nullptr;
}
