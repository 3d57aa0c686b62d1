/* Round trips of objects' poses, constraints and logic bricks. The objects are written and
 * linked by a stand-in for the object type that calls only the pose, constraint and logic-brick
 * writers and linkers, so these tests do not depend on the rest of the object's sub-data.
 *
 * The rigging kernel is stood in for by a bone lookup in a small armature of named bones and a
 * constraint type table for the Copy Location, Floor, Script and Spline IK types. */
#pragma once

#include "datablock_fixture.h"

#include "pose_io.h"
#include "session_io.h"

#include "armature_types.h"
#include "bone_types.h"
#include "constraint_types.h"
#include "logic_types.h"
#include "pose_types.h"
#include "property_types.h"

#include <array>

namespace qvo_posetest
{

using namespace qvo_dbtest;

/* ---------------------------------------------------------------------- */
/* The rigging stand-in                                                    */

/* An armature data block whose bones sit in an array beside it (the lookup is the rigging
 * kernel's part). */
struct TestArmature : bArmature {
  std::array<Bone, 4> bones{};
  int count = 0;
};

inline TestArmature *as_armature(ID *id)
{
  return static_cast<TestArmature *>(reinterpret_cast<bArmature *>(id));
}

inline const char *test_constraint_struct(const bConstraint *con)
{
  switch (con->type) {
  case CONSTRAINT_TYPE_LOCLIKE:
    return "bLocateLikeConstraint";
  case CONSTRAINT_TYPE_MINMAX:
    return "bMinMaxConstraint";
  case CONSTRAINT_TYPE_PYTHON:
    return "bPythonConstraint";
  case CONSTRAINT_TYPE_SPLINEIK:
    return "bSplineIKConstraint";
  default:
    return nullptr;
  }
}

inline void test_constraints_foreach_id(ListBase *list, QVO_ConstraintIDFn fn, void *user)
{
  for (bConstraint *con = static_cast<bConstraint *>(list->first); con; con = con->next) {
    if (!con->data) {
      continue;
    }
    auto visit = [&](auto *&field, short code) {
      fn(user, con, reinterpret_cast<ID **>(&field), code);
    };
    switch (con->type) {
    case CONSTRAINT_TYPE_LOCLIKE:
      visit(static_cast<bLocateLikeConstraint *>(con->data)->tar, ID_OB);
      break;
    case CONSTRAINT_TYPE_MINMAX:
      visit(static_cast<bMinMaxConstraint *>(con->data)->tar, ID_OB);
      break;
    case CONSTRAINT_TYPE_PYTHON: {
      bPythonConstraint *data = static_cast<bPythonConstraint *>(con->data);
      visit(data->text, ID_TX);
      visit(data->tar, ID_OB);
      for (bConstraintTarget *ct = static_cast<bConstraintTarget *>(data->targets.first); ct;
           ct = ct->next) {
        visit(ct->tar, ID_OB);
      }
      break;
    }
    case CONSTRAINT_TYPE_SPLINEIK:
      visit(static_cast<bSplineIKConstraint *>(con->data)->tar, ID_OB);
      break;
    default:
      break;
    }
  }
}

inline QVO_RiggingHooks test_rigging_hooks()
{
  QVO_RiggingHooks hooks = {};
  hooks.constraint_data_struct = test_constraint_struct;
  hooks.constraints_foreach_id = test_constraints_foreach_id;
  hooks.pose_ikparam_struct = [](const bPose *pose) -> const char * {
    return pose->iksolver == IKSOLVER_TASKSPACE ? "bTaskspace" : nullptr;
  };
  hooks.armature_bone_lookup = [](ID *armature, const char *name) -> Bone * {
    TestArmature *arm = as_armature(armature);
    for (int b = 0; b < arm->count; b++) {
      if (std::strcmp(arm->bones[size_t(b)].name, name) == 0) {
        return &arm->bones[size_t(b)];
      }
    }
    return nullptr;
  };
  return hooks;
}

/* ---------------------------------------------------------------------- */
/* The object stand-in                                                     */

/* The armature every armature object is given in library linking (as the object's own linking
 * would resolve its data), or null. */
inline TestArmature *&linked_armature()
{
  static TestArmature *armature = nullptr;
  return armature;
}

inline void write_objects(WriteData *wd, ListBase *list)
{
  for (Object *ob = static_cast<Object *>(list->first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    qvo_write_struct(wd, QVO_idcode_block_code(ID_OB), "Object", 1, ob);
    qvo_write_logic_bricks(wd, ob);
    qvo_write_pose(wd, ob, ob->pose);
    qvo_write_constraints(wd, &ob->constraints);
  }
}

inline void restore_object(FileData *fd, Main * /*main*/, ID *id)
{
  Object *ob = reinterpret_cast<Object *>(id);
  const Object stored = qvo_take_pointers(fd, "Object", ob);
  ob->id = stored.id;
  ob->pose = static_cast<bPose *>(qvo_new_struct_address(fd, stored.pose, "bPose", 1));
  qvo_restore_pose(fd, ob->pose);
  ob->prop = stored.prop;
  ob->sensors = stored.sensors;
  ob->controllers = stored.controllers;
  ob->actuators = stored.actuators;
  qvo_restore_logic_bricks(fd, ob);
  ob->constraints = stored.constraints;
  qvo_restore_constraints(fd, &ob->constraints);
  ob->proxy = stored.proxy; /* library linking */
}

inline void resolve_object(FileData *fd, Main * /*main*/, ID *id)
{
  Object *ob = reinterpret_cast<Object *>(id);
  qvo_resolve_id(fd, id, &ob->proxy, ID_OB, 0);
  if (ob->type == OB_ARMATURE && linked_armature()) {
    ob->data = &linked_armature()->id;
  }
  qvo_resolve_pose(fd, ob, ob->pose);
  qvo_resolve_constraints(fd, id, &ob->constraints);
  qvo_resolve_logic_bricks(fd, ob);
}

inline void release_object_sub_data(Object *ob)
{
  qvo_release_pose(ob->pose);
  ob->pose = nullptr;
  qvo_release_constraints(&ob->constraints);
  qvo_release_properties(&ob->prop);
  qvo_release_sensors(&ob->sensors);
  qvo_release_controllers(&ob->controllers);
  qvo_release_actuators(&ob->actuators);
}

inline void release_objects(Main *m)
{
  if (!m) {
    return;
  }
  for (ID *id = static_cast<ID *>(m->objects.first); id; id = static_cast<ID *>(id->next)) {
    release_object_sub_data(reinterpret_cast<Object *>(id));
  }
}

/* ---------------------------------------------------------------------- */
/* The fixture                                                             */

struct PoseLogicFixture : DatablockFixture {
  QVO_IDTypeWriteFn saved_writer = nullptr;
  QVO_ReadTypeSlots saved_slots = {};
  QVO_RiggingHooks saved_rigging = {};
  TestArmature armature = {};

  void SetUp() override
  {
    DatablockFixture::SetUp();
    QVO_IDTypeWriteFn *writer = qvo_id_writer_slot(ID_OB);
    QVO_ReadTypeSlots *slots = qvo_read_type_slots(ID_OB);
    saved_writer = *writer;
    saved_slots = *slots;
    *writer = write_objects;
    slots->direct_link = restore_object;
    slots->lib_link = resolve_object;
    saved_rigging = QVO_rigging_hooks;
    QVO_rigging_hooks = test_rigging_hooks();
    linked_armature() = nullptr;
    armature.id.name[0] = 'A';
    armature.id.name[1] = 'R';
    std::strcpy(armature.id.name + 2, "Armature");
  }

  void TearDown() override
  {
    release_objects(main);
    for (QuorvFileData *qfd : reads) {
      release_objects(qfd->main);
    }
    *qvo_id_writer_slot(ID_OB) = saved_writer;
    *qvo_read_type_slots(ID_OB) = saved_slots;
    QVO_rigging_hooks = saved_rigging;
    linked_armature() = nullptr;
    DatablockFixture::TearDown();
  }

  Bone *add_bone(const char *name, int flag)
  {
    Bone &bone = armature.bones[size_t(armature.count++)];
    std::strcpy(bone.name, name);
    bone.flag = flag;
    return &bone;
  }

  Object *read_object(Main *m, int n = 0) { return nth<Object>(m, ID_OB, n); }
};

/* The schema struct a block of the document was written as ("" for raw data). */
inline std::string block_struct(const Block &block)
{
  if (block.head.SDNAnr == 0) {
    return "";
  }
  SDNA *sdna = SDNA_from_program_blob();
  std::string name;
  if (int(block.head.SDNAnr) < sdna->struct_count) {
    name = sdna->type_names[sdna->struct_table[block.head.SDNAnr][0]];
  }
  SDNA_free(sdna);
  return name;
}

/* A zeroed record of the named schema struct, sized by the program's schema. */
inline void *make_record(const char *struct_name)
{
  SDNA *sdna = SDNA_from_program_blob();
  const int length = SDNA_struct_length(sdna, SDNA_struct_index(sdna, struct_name));
  SDNA_free(sdna);
  EXPECT_GT(length, 0) << struct_name;
  return MEM_alloc_block_zeroed(size_t(std::max(length, 1)), struct_name);
}

template <typename T> T *append(ListBase *list, const char *name)
{
  T *link = MEM_calloc_struct<T>("test link");
  std::strncpy(link->name, name, sizeof(link->name) - 1);
  QVI_list_push_back(list, link);
  return link;
}

} // namespace qvo_posetest
