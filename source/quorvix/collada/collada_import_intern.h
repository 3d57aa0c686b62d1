/* The Writer the OpenCOLLADA loader feeds, and the importers it delegates to. */
#pragma once

#include <iostream> /* the loader's headers use std::cerr without it */

#include "COLLADAFWIWriter.h"
#include "COLLADAFWAnimationCurve.h"
#include "COLLADAFWEffectCommon.h"
#include "COLLADAFWTexture.h"
#include "COLLADAFWAnimationList.h"
#include "COLLADAFWFileInfo.h"
#include "COLLADAFWFloatOrDoubleArray.h"
#include "COLLADAFWSkinControllerData.h"
#include "COLLADAFWInstanceGeometry.h"
#include "COLLADAFWMaterialBinding.h"
#include "COLLADAFWNode.h"
#include "COLLADAFWTransformation.h"
#include "COLLADAFWUniqueId.h"
#include "COLLADAFWVisualScene.h"

#include <array>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

struct Base;
struct Camera;
struct ID;
struct Main;
struct bAction;
struct EditBone;
struct bArmature;
struct FCurve;
struct Image;
struct Lamp;
struct MTex;
struct Material;
struct Mesh;
struct Object;
struct Scene;
struct bContext;

namespace COLLADAFW
{
class Mesh;
}

using UidMap = std::map<COLLADAFW::UniqueId, Object *>;

/* Document units are kept but never applied: coordinates are used as the document states
 * them. */
struct DocumentUnits {
  COLLADAFW::FileInfo::Unit unit;
  int up_axis = 3;

  /* COLLADA matrices act on column vectors: transpose into our row-vector form. */
  static void matrixFromCollada(const COLLADABU::Math::Matrix4 &in, float out[4][4]);
};

class NodeMatrixReader
{
protected:
  DocumentUnits *units_;

public:
  explicit NodeMatrixReader(DocumentUnits *units) : units_(units) {}
  /* The node's transformations composed at rest; the last one listed acts first. */
  void composeNodeMatrix(const COLLADAFW::Node *node, float mat[4][4]) const;
  /* The static matrix of a matrix, translate, rotate or scale; false for the other kinds. */
  static bool transformationMatrix(const COLLADAFW::Transformation *tm, float m[4][4]);
};

/* Texture map id -> slots of one material made from textures carrying that id. */
using TextureTable = std::map<COLLADAFW::TextureMapId, std::vector<MTex *>>;

struct FaceRun {
  int first;
  int count;
};

class MeshImporterBase
{
public:
  virtual ~MeshImporterBase() = default;
  virtual Object *objectForGeometry(const COLLADAFW::UniqueId &geometry) = 0;
};

class SkinImporter;

class MeshImporter : public MeshImporterBase
{
  Scene *scene_;
  SkinImporter *skins_;
  Base **row_; /* the import's row of added objects (QKE_object_add_of_type_in_row) */
  std::map<COLLADAFW::UniqueId, Mesh *> meshes_;
  std::map<COLLADAFW::UniqueId, Object *> objects_;
  std::map<COLLADAFW::UniqueId, std::map<COLLADAFW::MaterialId, std::vector<FaceRun>>>
      material_faces_;

  void fillFaces(const COLLADAFW::Mesh *mesh, Mesh *me, int total,
                 const std::vector<std::vector<std::array<int, 3>>> &splits);

public:
  MeshImporter(Scene *scene, SkinImporter *skins, Base **row)
      : scene_(scene), skins_(skins), row_(row)
  {
  }
  bool importGeometry(const COLLADAFW::Geometry *geometry);
  Object *instantiateGeometry(const COLLADAFW::Node *node, const COLLADAFW::UniqueId &id,
                              bool is_controller,
                              const COLLADAFW::MaterialBindingArray &bindings,
                              std::map<COLLADAFW::UniqueId, Material *> &materials,
                              std::map<Material *, TextureTable> &texture_slots);
  Object *objectForGeometry(const COLLADAFW::UniqueId &geometry) override;
};

struct JointBind {
  float inverse_bind[4][4];
  COLLADAFW::UniqueId joint;
  /* For a joint the document names but has no node for: the name, which its vertex group
   * takes. */
  std::string group_name;
};

struct SkinRecord {
  float bind_shape[4][4];
  std::vector<unsigned> joints_per_vertex;
  std::vector<unsigned> weight_indices;
  std::vector<int> joint_indices;
  std::vector<float> weights;
  std::vector<JointBind> joints;
  Object *armature = nullptr;
  COLLADAFW::UniqueId controller;
  Object *parent = nullptr;
  bool built = false;
  /* The controller's id in the document. */
  std::string id;
  /* Its weights cannot be told apart by joint: no groups or weights are made. */
  bool weights_unmatched = false;

  /* The inverse bind matrix of node, or null when the skin does not list it. */
  const JointBind *bindOf(const COLLADAFW::UniqueId &node) const;
};

struct LeafBoneEntry {
  EditBone *bone;
  char name[32];
  float mat[4][4];
};

class SkinImporter : public NodeMatrixReader
{
  std::string path_;
  Scene *scene_;
  std::vector<LeafBoneEntry> leaves_;
  float leaf_length_ = 0.1f;
  Object *leaf_shape_ = nullptr;
  std::map<COLLADAFW::UniqueId, COLLADAFW::UniqueId> controller_geometry_;
  std::map<COLLADAFW::UniqueId, const COLLADAFW::Node *> joints_;
  std::vector<const COLLADAFW::Node *> root_joints_;
  std::map<COLLADAFW::UniqueId, Object *> root_parents_;
  MeshImporterBase *meshes_ = nullptr;
  std::map<COLLADAFW::UniqueId, SkinRecord> skins_;
  /* Joint names the loader found no node for since the last controller, in its order. */
  std::vector<std::string> unresolved_joints_;
  /* The document's own joint lists by controller id, read when first needed. */
  std::map<std::string, std::vector<std::string>> document_joints_;
  bool document_joints_read_ = false;

  void matchJoints(SkinRecord &skin, const COLLADAFW::UniqueIdArray &found);
  void buildBones(SkinRecord &skin);
  void makeBone(SkinRecord &skin, const COLLADAFW::Node *node, EditBone *parent, int siblings,
                const float parent_mat[4][4], bArmature *arm);
  void noteLeafBone(const float mat[4][4], EditBone *bone);
  void markLeafBones(Object *armature);
  void bindMeshObject(SkinRecord &skin, bContext *C, Object *ob);
  bool coversSubtree(const SkinRecord &skin, const COLLADAFW::Node *node) const;

public:
  SkinImporter(const std::string &path, DocumentUnits *units, Scene *scene)
      : NodeMatrixReader(units), path_(path), scene_(scene)
  {
  }
  /* The loader leaves a joint it finds no node for out of the next controller's joints. */
  void noteUnresolvedJoint(const std::string &name) { unresolved_joints_.push_back(name); }
  void setMeshImporter(MeshImporterBase *meshes) { meshes_ = meshes; }
  void recordJoint(const COLLADAFW::Node *node, bool root, Object *parent);
  bool readSkinData(const COLLADAFW::SkinControllerData *data);
  bool readController(const COLLADAFW::Controller *controller);
  void buildArmatures(bContext *C);
  /* Null when the controller was never recorded. */
  const COLLADAFW::UniqueId *geometryOfController(const COLLADAFW::UniqueId &controller) const;
  Object *ownerArmature(const COLLADAFW::Node *node) const;
  bool skinBindMatrix(const COLLADAFW::Node *node, float mat[4][4]) const;
  void jointPathOfNode(const COLLADAFW::Node *node, char *buffer, size_t size) const;
};

class CurveImporter : public NodeMatrixReader
{
  SkinImporter *skins_;
  Scene *scene_;
  std::map<COLLADAFW::UniqueId, std::vector<FCurve *>> curves_;
  std::map<COLLADAFW::UniqueId, const COLLADAFW::AnimationList *> lists_;
  std::vector<FCurve *> made_;

  bool evaluateTransformation(const COLLADAFW::Transformation *tm, float mat[4][4], float frame,
                              const char *node_id);
  /* scale_signs, when given: per axis, the sign of the node's scale elements multiplied. */
  void sampleNodeMatrix(const COLLADAFW::Node *node, float frame, float mat[4][4],
                        float scale_signs[3] = nullptr);
  void makeCurves(const COLLADAFW::AnimationCurve *curve);
  void groupBoneCurve(bAction *act, const char *name, FCurve *fcu);

public:
  CurveImporter(DocumentUnits *units, SkinImporter *skins, Scene *scene)
      : NodeMatrixReader(units), skins_(skins), scene_(scene)
  {
  }
  ~CurveImporter();
  bool readAnimation(const COLLADAFW::Animation *animation);
  void readAnimationList(const COLLADAFW::AnimationList *list);
  void bakeNodeAnimation(const COLLADAFW::Node *node, UidMap &objects,
                         std::map<COLLADAFW::UniqueId, const COLLADAFW::Node *> &root_joints,
                         int kind);
  /* The rest matrix of node's parent on the joint chain from root, identity at the root. */
  void ancestorChainMatrix(const COLLADAFW::Node *root, const COLLADAFW::Node *node,
                           float mat[4][4]) const;
  void bindOrRestMatrix(const COLLADAFW::Node *root, const COLLADAFW::Node *node,
                        float mat[4][4]) const;
};

class Writer : public COLLADAFW::IWriter
{
  std::string path_;
  bContext *C_;
  DocumentUnits units_;
  /* The base the import selected last: objects are added as one row. */
  Base *added_row_ = nullptr;
  SkinImporter skins_;
  MeshImporter meshes_;
  CurveImporter curves_;
  std::map<COLLADAFW::UniqueId, Image *> images_;
  std::map<COLLADAFW::UniqueId, Material *> materials_;
  std::map<COLLADAFW::UniqueId, Material *> effects_;
  std::map<COLLADAFW::UniqueId, Camera *> cameras_;
  std::map<COLLADAFW::UniqueId, Lamp *> lamps_;
  std::map<Material *, TextureTable> texture_slots_;
  UidMap objects_;
  std::vector<const COLLADAFW::VisualScene *> visual_scenes_;
  std::map<COLLADAFW::UniqueId, const COLLADAFW::Node *> root_joints_;
  bool refused_ = false;
  std::map<std::string, std::string> samplers_without_source_;

  void importNode(const COLLADAFW::Node *node, const COLLADAFW::Node *parent_node, Scene *scene,
                  Object *parent);
  Object *instantiateCamera(const COLLADAFW::UniqueId &camera, Scene *scene);
  Object *instantiateLamp(const COLLADAFW::UniqueId &lamp, Scene *scene);
  void composeNodeMatrixFor(const COLLADAFW::Node *node, Object *ob);
  void animateNodeTree(const COLLADAFW::Node *node, const COLLADAFW::Node *parent_node);
  bool makeMaterial(const COLLADAFW::Material *material);
  bool applyEffect(const COLLADAFW::Effect *effect);
  bool makeImage(const COLLADAFW::Image *image);
  bool makeCamera(const COLLADAFW::Camera *camera);
  bool makeLamp(const COLLADAFW::Light *light);
  void applyCommonProfile(const COLLADAFW::EffectCommon &profile, Material *ma);
  MTex *addTextureSlot(const COLLADAFW::EffectCommon &profile, const COLLADAFW::Texture &texture,
                       Material *ma, int index, TextureTable &table);

public:
  Writer(bContext *C, const char *path);
  ~Writer() override = default;
  /* The document turned out broken: what the loader hands over from now on builds nothing. */
  void refuse() { refused_ = true; }
  /* Effect id -> a sampler of it without a surface that a texture names. */
  void setSamplersWithoutSource(std::map<std::string, std::string> samplers)
  {
    samplers_without_source_ = std::move(samplers);
  }
  /* A visual scene was handed over. */
  bool builtScene() const { return !visual_scenes_.empty(); }
  void noteUnresolvedJoint(const std::string &name) { skins_.noteUnresolvedJoint(name); }

  void cancel(const COLLADAFW::String &) override {}
  void start() override {}
  void finish() override;
  bool writeGlobalAsset(const COLLADAFW::FileInfo *) override { return true; }
  bool writeScene(const COLLADAFW::Scene *) override { return true; }
  bool writeVisualScene(const COLLADAFW::VisualScene *scene) override;
  bool writeLibraryNodes(const COLLADAFW::LibraryNodes *) override { return true; }
  bool writeGeometry(const COLLADAFW::Geometry *geometry) override;
  bool writeMaterial(const COLLADAFW::Material *material) override
  {
    return makeMaterial(material);
  }
  bool writeEffect(const COLLADAFW::Effect *effect) override { return applyEffect(effect); }
  bool writeCamera(const COLLADAFW::Camera *camera) override { return makeCamera(camera); }
  bool writeImage(const COLLADAFW::Image *image) override { return makeImage(image); }
  bool writeLight(const COLLADAFW::Light *light) override { return makeLamp(light); }
  bool writeAnimation(const COLLADAFW::Animation *animation) override;
  bool writeAnimationList(const COLLADAFW::AnimationList *list) override;
  bool writeSkinControllerData(const COLLADAFW::SkinControllerData *data) override;
  bool writeController(const COLLADAFW::Controller *controller) override;
  bool writeFormulas(const COLLADAFW::Formulas *) override { return true; }
  bool writeKinematicsScene(const COLLADAFW::KinematicsScene *) override { return true; }
};

/* The object gets parent as its parent; with parent_space its matrix is taken as relative to
 * the parent. 0 when refused (no parent, itself, or a loop). */
int setObjectParent(Object *ob, Object *parent, bContext *C, bool parent_space);

/* What a look at a document found that its import goes on with. */
struct DocumentFindings {
  /* The primitives whose counts run past their indices (the loader drops them), a message
   * each. */
  std::vector<std::string> notes;
  /* Effect id -> the sid of a sampler without a surface to sample that one of the effect's
   * textures names. */
  std::map<std::string, std::string> samplers_without_source;
  /* The byte ranges of those textures, which the loader must not see: it hands such a
   * sampler over unset, and crashes freeing it. */
  std::vector<std::pair<size_t, size_t>> textures_to_drop;
  /* The line of the first of them. */
  size_t dropped_texture_line = 0;
  /* Whether a reference names another document (or this one by its name): read from bytes, the
   * loader would load this one again for it, endlessly. */
  bool refers_outside = false;
  /* The scan saw what may not be well-formed XML: libxml2 reads it whole before the loader,
   * whose stopping at a break halfway is not safe. */
  bool not_plain_xml = false;
};

/* False, with the reason, when path cannot be opened, has no root element, its root is not a
 * COLLADA element of a namespace the loader reads, it is not well-formed XML or it holds an
 * element the loader throws on or crashes in. */
bool collada_document_check(const char *path, std::string &reason, DocumentFindings &findings);
/* The bytes of path with each range (ascending, apart) in place of a colour parameter on as
 * many lines; false when path cannot be read (errno tells why). */
bool collada_document_without(const char *path,
                              const std::vector<std::pair<size_t, size_t>> &ranges,
                              std::string &bytes);
/* False, with the reason naming the element and its line, when the bytes hold an element
 * without an attribute the loader takes unchecked or an array whose count runs past its
 * values. */
bool collada_document_scan(const char *bytes, size_t size, std::string &reason,
                           DocumentFindings &findings);
/* libxml2's message, without its line end, after "line N: " when it knows the line. */
std::string collada_xml_error_text(const struct _xmlError *error);

/* Controller id -> the joint names, in order, of the source the JOINT input of its skin's
 * "joints" refers to, for every skin controller of the document whose names can be read. False
 * when the document cannot be read. */
bool collada_skin_joint_names(const char *path,
                              std::map<std::string, std::vector<std::string>> &by_controller);

/* Runs the loader over path, or over bytes read from path when given, into writer. False, with
 * the first complaint in reason, when the document breaks off or the loader gives up; the
 * writer then built nothing after the break. */
bool collada_run_loader(Writer &writer, const char *path, std::string &reason,
                        const std::string *bytes = nullptr);

/* The blocks of a main database at one moment, to free what was added since. */
class MainSnapshot
{
  Main *main_;
  std::unordered_set<const ID *> before_;

public:
  explicit MainSnapshot(Main *main);
  /* Frees the blocks added since, as long as no object is among them: until then they are the
   * loose data of an import that stopped early. */
  void discardNewLooseBlocks() const;
};

/* Float or double storage read as floats, 0 past the end; the loader's own accessors are out of
 * line, too slow for every component of a large mesh. */
class ColladaValues
{
  const float *floats_ = nullptr;
  const double *doubles_ = nullptr;
  size_t count_ = 0;
  bool known_ = true;

public:
  explicit ColladaValues(const COLLADAFW::FloatOrDoubleArray &values)
  {
    if (values.getType() == COLLADAFW::FloatOrDoubleArray::DATA_TYPE_FLOAT) {
      floats_ = values.getFloatValues()->getData();
      count_ = values.getFloatValues()->getCount();
    }
    else if (values.getType() == COLLADAFW::FloatOrDoubleArray::DATA_TYPE_DOUBLE) {
      doubles_ = values.getDoubleValues()->getData();
      count_ = values.getDoubleValues()->getCount();
    }
    else {
      known_ = false;
    }
  }
  /* False for storage of neither kind. */
  bool known() const { return known_; }
  float operator[](size_t i) const
  {
    if (i >= count_) {
      return 0.0f;
    }
    return floats_ ? floats_[i] : float(doubles_[i]);
  }
};

/* Component i of float or double storage as a float, 0 past the end. */
inline float collada_value_at(const COLLADAFW::FloatOrDoubleArray &values, size_t i)
{
  return ColladaValues(values)[i];
}
