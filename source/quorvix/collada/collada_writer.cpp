/* The import entry, the Writer's callbacks and the node import. */
#include "COLLADA_import.h"
#include "collada_import_intern.h"
#include "COLLADA_export.h"

#include "COLLADAFWController.h"
#include "COLLADAFWInstanceCamera.h"
#include "COLLADAFWInstanceController.h"
#include "COLLADAFWInstanceLight.h"
#include "COLLADAFWMatrix.h"
#include "COLLADAFWRotate.h"
#include "COLLADAFWScale.h"
#include "COLLADAFWTranslate.h"

#include "HOOK_registry.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_object_transform.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "WM_file_commands_api.h"
#include "WM_notifier_api.h"

#include "camera_types.h"
#include "lamp_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "notifier_codes.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

// Turns a COLLADA document into objects of the current scene. collada_read_document checks the
// file, then runs the loader with a Writer, whose callbacks hand geometry, skins and animation to
// the importers it owns. writeVisualScene walks the node tree, makes and parents the objects, and
// records them in objects_ by node id. finish walks the same trees again to bake animation, so it
// needs both objects_ and the visual scenes kept from the first walk. Once refused_ is set, the
// callbacks here report success and import nothing.
void DocumentUnits::matrixFromCollada(const COLLADABU::Math::Matrix4 &in, float out[4][4])
{
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      // The indices are swapped because COLLADA keeps translation in the last column, while the
      // matrices here keep it in row 3: element (0, 3) lands in out[3][0].
      out[i][j] = float(in.getElement(j, i));
    }
  }
}

static void vec3_of(const COLLADABU::Math::Vector3 &v, float out[3])
{
  out[0] = float(v[0]);
  out[1] = float(v[1]);
  out[2] = float(v[2]);
}

// Returns false for a transformation of any other kind, with m left as identity.
bool NodeMatrixReader::transformationMatrix(const COLLADAFW::Transformation *tm, float m[4][4])
{
  // Translate and scale write only three entries each, so the rest must already be those of an
  // identity matrix.
  QVI_m4_identity(m);
  switch (tm->getTransformationType()) {
    case COLLADAFW::Transformation::MATRIX:
      DocumentUnits::matrixFromCollada(static_cast<const COLLADAFW::Matrix *>(tm)->getMatrix(),
                                       m);
      return true;
    case COLLADAFW::Transformation::TRANSLATE:
      vec3_of(static_cast<const COLLADAFW::Translate *>(tm)->getTranslation(), m[3]);
      return true;
    case COLLADAFW::Transformation::ROTATE: {
      const COLLADAFW::Rotate *ro = static_cast<const COLLADAFW::Rotate *>(tm);
      float axis[3];
      vec3_of(ro->getRotationAxis(), axis);
      // COLLADA gives angles in degrees: 90 becomes about 1.5708 radians.
      QVI_axis_angle_to_m4(m, axis, float(ro->getRotationAngle() * (3.141592653589793 / 180.0)));
      return true;
    }
    case COLLADAFW::Transformation::SCALE: {
      float size[3];
      vec3_of(static_cast<const COLLADAFW::Scale *>(tm)->getScale(), size);
      m[0][0] = size[0];
      m[1][1] = size[1];
      m[2][2] = size[2];
      return true;
    }
    default:
      return false;
  }
}

// Combines the node's transformations in document order into one matrix relative to the parent
// node. A node without any keeps the identity.
void NodeMatrixReader::composeNodeMatrix(const COLLADAFW::Node *node, float mat[4][4]) const
{
  QVI_m4_identity(mat);
  const COLLADAFW::TransformationPointerArray &tms = node->getTransformations();
  for (size_t i = 0; i < tms.getCount(); i++) {
    float m[4][4];
    if (!transformationMatrix(tms[i], m)) {
      // Only this element is left out; the others still apply, so a node with nothing but a lookat
      // ends up with the identity matrix.
      std::fprintf(stderr, "LOOKAT and SKEW transformations are not supported yet.\n");
      continue;
    }
    float acc[4][4];
    // Each later element goes in front, so the last one listed acts on a point first. With
    // translate 1 2 3 followed by scale 2 2 2, the point (1, 0, 0) is scaled to (2, 0, 0) and then
    // moved to (3, 2, 3). The product needs its own matrix because mat is also an operand.
    QVI_m4_mul(acc, m, mat);
    QVI_m4_copy(mat, acc);
  }
}

// Returns 1 when the link is made and 0 when it is refused, in which case nothing has changed.
// With parent_space set, ob->obmat must hold a matrix relative to the parent; otherwise it is
// taken as a world matrix.
int setObjectParent(Object *ob, Object *parent, bContext *C, bool parent_space)
{
  if (parent == nullptr || parent == ob) {
    return 0;
  }
  // Finding ob among the parent's ancestors means the link would close a loop, and a walk up the
  // parent pointers such as this one would then not end.
  for (Object *walk = parent; walk; walk = walk->parent) {
    if (walk == ob) {
      return 0;
    }
  }
  Scene *scene = CTX_get_scene(C);
  ob->parent = parent;
  ob->partype = PAROBJECT;
  ob->parsubstr[0] = '\0';
  if (parent_space) {
    // The parent's obmat is read just below, so it has to be brought up to date first.
    QKE_object_evaluate_transform(scene, parent);
    float world[4][4];
    // Local matrix first, then the parent's: a child at (0, 0, 1) under an unrotated, unscaled
    // parent at (1, 0, 0) gets the world position (1, 0, 1).
    QVI_m4_mul(world, ob->obmat, parent->obmat);
    QVI_m4_copy(ob->obmat, world);
  }
  QKE_object_set_transform_from_matrix(ob, ob->obmat);
  Object work{};
  // Works out what the parent alone contributes, which needs ob->parent to be set already. Storing
  // the inverse in parentinv cancels that contribution, so the object stays where its world matrix
  // put it.
  QKE_object_evaluate_parent_only(scene, ob, &work);
  QVI_m4_invert(ob->parentinv, work.obmat);
  ob->recalc |= OB_RECALC_OB | OB_RECALC_DATA;
  parent->recalc |= OB_RECALC_OB;
  DAG_sort_scene_bases(scene);
  DAG_flush_updates_of_current_scene(0);
  WM_notifier_add(C, NOTIFY_OBJECT | NDATA_TRANSFORM, nullptr);
  return 1;
}

// Members are initialised in the order the class declares them, so path_ must be declared before
// skins_, which reads it here. The skin and mesh importers need each other: meshes_ receives
// skins_ in the initialiser, and the body completes the pair.
Writer::Writer(bContext *C, const char *path)
    : path_(path),
      C_(C),
      skins_(path_, &units_, CTX_get_scene(C)),
      meshes_(CTX_get_scene(C), &skins_, &added_row_),
      curves_(&units_, &skins_, CTX_get_scene(C))
{
  skins_.setMeshImporter(&meshes_);
}

bool Writer::writeVisualScene(const COLLADAFW::VisualScene *visual_scene)
{
  if (refused_) {
    return true;
  }
  // The pointer is kept, not a copy, so the scene's nodes must stay alive until finish has walked
  // them.
  visual_scenes_.push_back(visual_scene);
  Scene *scene = CTX_get_scene(C_);
  const COLLADAFW::NodePointerArray &roots = visual_scene->getRootNodes();
  for (size_t i = 0; i < roots.getCount(); i++) {
    importNode(roots[i], nullptr, scene, nullptr);
  }
  // Runs after the last root, when the joints of the whole scene have been recorded.
  skins_.buildArmatures(C_);
  return true;
}

// Makes at most one object per node, then descends with that object as the parent. When a node has
// several kinds of instance, the first branch that matches wins, and only the first instance of
// that kind is used.
void Writer::importNode(const COLLADAFW::Node *node, const COLLADAFW::Node *parent_node,
                        Scene *scene, Object *parent)
{
  const bool is_joint = node->getType() == COLLADAFW::Node::JOINT;
  Object *ob = nullptr;
  if (is_joint) {
    // The second argument marks the top of a joint chain. For Arm > J1 > J2 with only J1 and J2
    // joints, J1 passes true and Arm's object, while J2 passes false and a null parent.
    skins_.recordJoint(node,
                       parent_node == nullptr ||
                           parent_node->getType() != COLLADAFW::Node::JOINT,
                       parent);
  }
  else {
    if (node->getInstanceGeometries().getCount() > 0) {
      const COLLADAFW::InstanceGeometry *geom = node->getInstanceGeometries()[0];
      ob = meshes_.instantiateGeometry(node, geom->getInstanciatedObjectId(), false,
                                       geom->getMaterialBindings(), materials_, texture_slots_);
    }
    else if (node->getInstanceCameras().getCount() > 0) {
      ob = instantiateCamera(node->getInstanceCameras()[0]->getInstanciatedObjectId(), scene);
    }
    else if (node->getInstanceLights().getCount() > 0) {
      ob = instantiateLamp(node->getInstanceLights()[0]->getInstanciatedObjectId(), scene);
    }
    else if (node->getInstanceControllers().getCount() > 0) {
      const COLLADAFW::InstanceController *ctrl = node->getInstanceControllers()[0];
      ob = meshes_.instantiateGeometry(node, ctrl->getInstanciatedObjectId(), true,
                                       ctrl->getMaterialBindings(), materials_, texture_slots_);
    }
    else if (node->getInstanceNodes().getCount() > 0) {
      // A node that only refers to another node gives no object, and its children are not visited.
      return;
    }
    else {
      // A node without instances still becomes an empty, so that its transform and its children
      // have something to hang on.
      ob = QKE_object_add_of_type_in_row(scene, OB_EMPTY, &added_row_);
      if (ob) {
        QKE_id_rename(&ob->id, node->getOriginalId().c_str());
      }
    }
    if (ob == nullptr) {
      // Without an object the whole subtree is skipped, not just this node.
      return;
    }
    objects_[node->getUniqueId()] = ob;
    // Has to come before parenting: setObjectParent reads the local matrix that this leaves in
    // ob->obmat.
    composeNodeMatrixFor(node, ob);
    if (parent) {
      setObjectParent(ob, parent, C_, true);
    }
  }
  const COLLADAFW::NodePointerArray &children = node->getChildNodes();
  for (size_t i = 0; i < children.getCount(); i++) {
    // Joints have no object of their own, so a node below one starts without a parent object.
    importNode(children[i], node, scene, is_joint ? nullptr : ob);
  }
}

void Writer::composeNodeMatrixFor(const COLLADAFW::Node *node, Object *ob)
{
  skins_.composeNodeMatrix(node, ob->obmat);
  QKE_object_set_transform_from_matrix(ob, ob->obmat);
}

/* Camera and lamp objects take the imported data in place of the defaults they came with. */
template <typename Data>
static Object *instantiate_data(Scene *scene, int type, Data *data, ListBase *list, Base **row)
{
  Object *ob = QKE_object_add_of_type_in_row(scene, type, row);
  if (ob == nullptr) {
    return nullptr;
  }
  Data *old = static_cast<Data *>(ob->data);
  ob->data = data;
  // Each object using the block counts as one user, so a camera instanced by two nodes gains two.
  data->id.us++;
  if (old) {
    old->id.us--;
    // The default block loses the user this object stood for. If its count was 1 it is now 0 and
    // the block is freed from its list.
    if (old->id.us <= 0) {
      QKE_id_free_from_list(list, &old->id);
    }
  }
  return ob;
}

// An id that was not stored gives null, which makes importNode drop the node and its children.
Object *Writer::instantiateCamera(const COLLADAFW::UniqueId &uid, Scene *scene)
{
  auto it = cameras_.find(uid);
  if (it == cameras_.end()) {
    std::fprintf(stderr, "Couldn't find camera by UID. \n");
    return nullptr;
  }
  return instantiate_data(scene, OB_CAMERA, it->second, &CTX_get_main(C_)->cameras,
                          &added_row_);
}

Object *Writer::instantiateLamp(const COLLADAFW::UniqueId &uid, Scene *scene)
{
  auto it = lamps_.find(uid);
  if (it == lamps_.end()) {
    std::fprintf(stderr, "Couldn't find lamp by UID. \n");
    return nullptr;
  }
  return instantiate_data(scene, OB_LAMP, it->second, &CTX_get_main(C_)->lamps, &added_row_);
}

bool Writer::writeGeometry(const COLLADAFW::Geometry *geometry)
{
  if (refused_) {
    return true;
  }
  return meshes_.importGeometry(geometry);
}

bool Writer::writeController(const COLLADAFW::Controller *controller)
{
  if (refused_) {
    return true;
  }
  return skins_.readController(controller);
}

bool Writer::writeSkinControllerData(const COLLADAFW::SkinControllerData *data)
{
  if (refused_) {
    return true;
  }
  return skins_.readSkinData(data);
}

bool Writer::writeAnimation(const COLLADAFW::Animation *animation)
{
  if (refused_) {
    return true;
  }
  return curves_.readAnimation(animation);
}

bool Writer::writeAnimationList(const COLLADAFW::AnimationList *list)
{
  if (refused_) {
    return true;
  }
  curves_.readAnimationList(list);
  return true;
}

// Baking waits until here because it looks up objects by node id, and those exist only after the
// scene walk.
void Writer::finish()
{
  if (refused_) {
    return;
  }
  for (const COLLADAFW::VisualScene *scene : visual_scenes_) {
    const COLLADAFW::NodePointerArray &roots = scene->getRootNodes();
    for (size_t i = 0; i < roots.getCount(); i++) {
      animateNodeTree(roots[i], nullptr);
    }
  }
}

void Writer::animateNodeTree(const COLLADAFW::Node *node, const COLLADAFW::Node *parent_node)
{
  if (parent_node && parent_node->getType() == COLLADAFW::Node::JOINT) {
    // Maps a node below a joint to the topmost joint of its chain. In J1 > J2 > J3, J2 finds no
    // entry for J1 and takes J1 itself; J3 finds J2's entry and takes J1 too. This works only
    // because parents are visited before their children.
    auto root = root_joints_.find(parent_node->getUniqueId());
    root_joints_[node->getUniqueId()] = root == root_joints_.end() ? parent_node : root->second;
  }
  /* Rotation first: it turns the rotation curves to radians for the later passes. */
  for (int kind : {2, 3, 1, 0}) {
    curves_.bakeNodeAnimation(node, objects_, root_joints_, kind);
  }
  const COLLADAFW::NodePointerArray &children = node->getChildNodes();
  for (size_t i = 0; i < children.getCount(); i++) {
    animateNodeTree(children[i], node);
  }
}

// Returns true only when the check passed and the loader finished; otherwise the reason goes to
// stderr.
bool collada_read_document(bContext *C, const char *path)
{
  std::string reason;
  DocumentFindings findings;
  if (!collada_document_check(path, reason, findings)) {
    std::fprintf(stderr, "%s: cannot read the COLLADA document: %s\n", path, reason.c_str());
    return false;
  }
  for (const std::string &note : findings.notes) {
    std::fprintf(stderr, "%s\n", note.c_str());
  }
  /* The loader reports a break in the XML and then still hands over what it read up to there
   * (and says it succeeded): a broken document is refused whole instead. Objects are only
   * made once the loader has read everything, so until then only unused data blocks exist. */
  const MainSnapshot before(CTX_get_main(C));
  Writer writer(C, path);
  writer.setSamplersWithoutSource(std::move(findings.samplers_without_source));
  if (!findings.textures_to_drop.empty() && findings.refers_outside) {
    std::fprintf(stderr,
                 "%s: cannot read the COLLADA document: line %zu: a \"texture\" names a sampler "
                 "without a surface, and the document refers to other documents\n",
                 path, findings.dropped_texture_line);
    return false;
  }
  std::string kept;
  // Builds a copy of the document text in kept without the listed textures; the file on disk is
  // not the target. A failure is reported through errno.
  if (!findings.textures_to_drop.empty() &&
      !collada_document_without(path, findings.textures_to_drop, kept)) {
    std::fprintf(stderr, "%s: cannot read the COLLADA document: %s\n", path,
                 std::strerror(errno));
    return false;
  }
  // An empty kept means nothing was cut out, and the loader gets a null pointer in place of
  // replacement text.
  if (!collada_run_loader(writer, path, reason, kept.empty() ? nullptr : &kept)) {
    // Removes the unused blocks made since the snapshot, so a failed load does not leave them in
    // the main database.
    before.discardNewLooseBlocks();
    std::fprintf(stderr, "%s: cannot read the COLLADA document: %s\n", path, reason.c_str());
    return false;
  }
  return true;
}

void COLLADA_hooks_install(void)
{
  HOOK_SET(WM_file_command_hooks, collada_import, collada_read_document);
  HOOK_SET(WM_file_command_hooks, collada_export, collada_write_document);
}
