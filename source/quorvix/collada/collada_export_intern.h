/* The exporters the COLLADA export driver runs, one per library, and the identifier and
 * transform rules they share. */
#pragma once

#include <iostream> /* the writer's headers use std::cerr without it */

#include "COLLADASWBindMaterial.h"
#include "COLLADASWLibraryAnimations.h"
#include "COLLADASWLibraryCameras.h"
#include "COLLADASWLibraryControllers.h"
#include "COLLADASWLibraryEffects.h"
#include "COLLADASWLibraryGeometries.h"
#include "COLLADASWLibraryImages.h"
#include "COLLADASWLibraryLights.h"
#include "COLLADASWLibraryMaterials.h"
#include "COLLADASWLibraryVisualScenes.h"
#include "COLLADASWNode.h"
#include "COLLADASWStreamWriter.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

struct Bone;
struct FCurve;
struct ID;
struct Material;
struct Object;
struct Scene;
struct bAction;

/* Object kinds that reach the visual scene. */
enum {
  EXPORT_OB_EMPTY = 0,
  EXPORT_OB_MESH = 1,
  EXPORT_OB_LAMP = 10,
  EXPORT_OB_CAMERA = 11,
  EXPORT_OB_ARMATURE = 25,
};

/* The name without its two-character type code. */
std::string plainName(const ID *id);
/* Every byte outside the identifier table becomes "_", a multi-byte character all its bytes;
 * the length never changes. */
std::string safeId(const std::string &text);
/* While one lives, documentId hands each data block an id of its own among the blocks of its
 * kind: its safe id, or, when another such block of the run already has that, the safe id +
 * "_1", "_2" and so on. jointId does the same for the bones of the scene's armatures. */
class DocumentIdScope
{
  std::map<const ID *, std::string> given_;
  std::vector<std::string> taken_;
  const Scene *scene_;
  std::map<std::pair<const Object *, const Bone *>, std::string> joints_;
  std::set<std::string> joint_ids_;
  std::set<const Object *> armatures_given_;
  bool scene_joints_given_ = false;
  void giveJointIds(const std::vector<const Object *> &armatures);
  friend std::string documentId(const ID *id);
  friend std::string jointId(const Object *armature, const Bone *bone);

public:
  explicit DocumentIdScope(const Scene *scene);
  ~DocumentIdScope();
  DocumentIdScope(const DocumentIdScope &) = delete;
  DocumentIdScope &operator=(const DocumentIdScope &) = delete;
};
std::string documentId(const ID *id);
/* text as an XML attribute value: the stream writer writes names and UV set names as given. */
std::string xmlText(const std::string &text);
/* "#" + id, a reference to an element of this document. */
COLLADABU::URI localUri(const std::string &id);
std::string objectId(const Object *ob);
std::string geometryId(const Object *ob);
/* The id (and sid) of a bone's joint node: the safe "armature_bone", or, when that is an
 * earlier bone's (in scene and bone-tree order), with "_1", "_2" and so on added. */
std::string jointId(const Object *armature, const Bone *bone);
/* What jointId added to the safe id: "" or "_1", "_2" and so on. */
std::string jointIdSuffix(const Object *armature, const Bone *bone);
/* The armature deforming a mesh object: a parent of type 4 wins, else the last armature
 * modifier's object. */
Object *deformingArmature(Object *ob);
bool isExportedKind(const Object *ob);
/* Sets a source's id, its array's id (id + "-array"), the accessor and its params, and opens
 * the array for values; the caller appends them and finishes. */
template<typename SourceT>
void openSource(SourceT &source, const std::string &id, unsigned long count,
                const std::vector<std::string> &params, unsigned long stride = 0)
{
  source.setId(id);
  source.setArrayId(id + "-array");
  source.setAccessorCount(count);
  source.setAccessorStride(stride ? stride : static_cast<unsigned long>(params.size()));
  for (const std::string &param : params) {
    source.getParameterNameList().push_back(param);
  }
  source.prepareToAppendValues();
}

/* Radians to degrees in single precision, as every written angle. */
inline float toDegrees(float radians)
{
  return radians * (180.0f / 3.14159265358979323846f);
}

class TransformWriter
{
protected:
  static void writeTransform(COLLADASW::Node &node, const float loc[3], const float rot[3],
                             const float size[3]);
  static void writeObjectTransform(COLLADASW::Node &node, Object *ob);
  static void writeIdentityTransform(COLLADASW::Node &node);
  /* Location, Euler angles and axis lengths of a matrix. */
  static void writeMatrixTransform(COLLADASW::Node &node, const float m[4][4]);
};

class InstanceWriter
{
protected:
  static void writeMaterialBindings(COLLADASW::BindMaterial &bind, Object *ob);
};

class GeometryExporter : public COLLADASW::LibraryGeometries
{
  Scene *scene_;

public:
  GeometryExporter(COLLADASW::StreamWriter *sw, Scene *scene)
      : COLLADASW::LibraryGeometries(sw), scene_(scene)
  {
  }
  ~GeometryExporter() override = default;
  void writeGeometries();
  void writeMeshGeometry(Object *ob);
};

/* Calls visit once per material (by safe id) with the first mesh object using it. */
void forEachUniqueMaterial(Scene *scene, const std::function<void(Material *, Object *)> &visit);

class ImagesExporter : public COLLADASW::LibraryImages
{
  const char *file_path_;
  std::vector<std::string> written_;

public:
  ImagesExporter(COLLADASW::StreamWriter *sw, const char *file_path)
      : COLLADASW::LibraryImages(sw), file_path_(file_path)
  {
  }
  ~ImagesExporter() override = default;
  void writeImages(Scene *scene);

private:
  void visitMaterial(Material *ma);
};

class EffectsExporter : public COLLADASW::LibraryEffects
{
public:
  explicit EffectsExporter(COLLADASW::StreamWriter *sw) : COLLADASW::LibraryEffects(sw) {}
  ~EffectsExporter() override = default;
  void writeEffects(Scene *scene);

private:
  void visitMaterial(Material *ma, Object *ob);
};

class MaterialsExporter : public COLLADASW::LibraryMaterials
{
public:
  explicit MaterialsExporter(COLLADASW::StreamWriter *sw) : COLLADASW::LibraryMaterials(sw) {}
  ~MaterialsExporter() override = default;
  void writeMaterials(Scene *scene);
};

class CamerasExporter : public COLLADASW::LibraryCameras
{
public:
  explicit CamerasExporter(COLLADASW::StreamWriter *sw) : COLLADASW::LibraryCameras(sw) {}
  ~CamerasExporter() override = default;
  void writeCameras(Scene *scene);
};

class LightsExporter : public COLLADASW::LibraryLights
{
public:
  explicit LightsExporter(COLLADASW::StreamWriter *sw) : COLLADASW::LibraryLights(sw) {}
  ~LightsExporter() override = default;
  void writeLights(Scene *scene);
};

class ArmatureExporter : public COLLADASW::LibraryControllers,
                         protected TransformWriter,
                         protected InstanceWriter
{
  Scene *scene_;
  /* Mesh object -> its controller id; meshes sharing an armature get distinct ids. */
  std::map<const Object *, std::string> controllers_;

public:
  ArmatureExporter(COLLADASW::StreamWriter *sw, Scene *scene)
      : COLLADASW::LibraryControllers(sw), scene_(scene)
  {
  }
  ~ArmatureExporter() override = default;
  void writeControllers();
  /* True when writeControllers wrote a controller for the object. */
  bool hasController(const Object *ob) const { return controllers_.count(ob) != 0; }
  void writeInstanceController(Object *ob);
  void writeBoneNodes(Object *armature);
  /* Transposed into column-vector form and widened. */
  static void matrixToCollada(const float in[4][4], double out[4][4]);

private:
  void writeSkinController(Object *ob, Object *armature, const std::string &id);
  void writeBoneNode(Bone *bone, Object *armature);
};

class AnimationExporter : public COLLADASW::LibraryAnimations
{
  Scene *scene_;

public:
  AnimationExporter(COLLADASW::StreamWriter *sw, Scene *scene)
      : COLLADASW::LibraryAnimations(sw), scene_(scene)
  {
  }
  ~AnimationExporter() override = default;
  void writeObjectAnimation(Object *ob);

private:
  void writeCurveAnimation(const FCurve *fcu, Object *ob);
  void writeBoneAnimation(Object *armature, Bone *bone);
  void sampleBoneChannel(Object *armature, Bone *bone, int kind);
  void sampleBoneMatrices(std::vector<float> &values, const std::vector<float> &frames,
                          int kind, Bone *bone, Object *armature);
  void writeSampledAnimation(const std::vector<float> &frames, const float *values, int kind,
                             int axis, Object *armature, Bone *bone);
  void writeAnimation(const std::string &id, const std::vector<float> &times,
                      const float *values, int stride, const std::vector<std::string> &params,
                      const std::string &target);
  float frameToSeconds(float frame) const;
};

/* Bone-name-based sid of a transform element: rotationX.ANGLE, location.X, scale ... */
std::string transformSid(const char *path, int kind, const char *axis, bool append_axis);

class SceneExporter : public COLLADASW::LibraryVisualScenes,
                      protected TransformWriter,
                      protected InstanceWriter
{
  ArmatureExporter *armatures_;

public:
  SceneExporter(COLLADASW::StreamWriter *sw, ArmatureExporter *armatures)
      : COLLADASW::LibraryVisualScenes(sw), armatures_(armatures)
  {
  }
  ~SceneExporter() override = default;
  void writeVisualScene(Scene *scene);

private:
  void writeObjectNode(Object *ob, Scene *scene);
};
