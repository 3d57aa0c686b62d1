/* COLLADA export driver: the document order, the asset block, the identifier rules and the
 * visual scene. */
#include "COLLADA_export.h"
#include "collada_export_intern.h"

#include "COLLADASWAsset.h"
#include "COLLADASWException.h"
#include "COLLADASWInstanceCamera.h"
#include "COLLADASWInstanceGeometry.h"
#include "COLLADASWInstanceLight.h"
#include "COLLADASWScene.h"
#include "COLLADABUException.h"
#include "COLLADABUStringUtils.h"

#include "QKE_object_transform.h"

#include "QVI_fileops.h"
#include "QVI_path.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"

#include "bone_types.h"
#include "id_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static constexpr int MODIFIER_ARMATURE = 8;

std::string plainName(const ID *id)
{
  return std::string(id->name + 2);
}

static bool idByteKept(unsigned char c)
{
  return c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z') || c == 0xB7 || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || c >= 0xF8;
}

/* Bytes of the well-formed UTF-8 sequence at at, or 1 for a byte that starts none: an overlong
 * form, a surrogate or a cut sequence is as unreadable to an XML reader as a stray byte. */
static size_t utf8SequenceLength(const std::string &text, size_t at)
{
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (lead < 0xC2 || lead > 0xF4 || at + length > text.size()) {
    return 1;
  }
  const unsigned char second = static_cast<unsigned char>(text[at + 1]);
  const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  if (second < low || second > high) {
    return 1;
  }
  for (size_t i = 2; i < length; i++) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
      return 1;
    }
  }
  return length;
}

/* A multi-byte character is kept or replaced whole: replacing only its trailing bytes would
 * leave a document that is not UTF-8, which no reader takes. */
std::string safeId(const std::string &text)
{
  std::string id = text;
  for (size_t i = 0; i < id.size();) {
    const unsigned char c = static_cast<unsigned char>(id[i]);
    const size_t length = c >= 0x80 ? utf8SequenceLength(id, i) : 1;
    const bool kept = idByteKept(c) && (c < 0x80 || length > 1);
    for (size_t k = 0; k < length; k++) {
      if (!kept) {
        id[i + k] = '_';
      }
    }
    i += length;
  }
  return id;
}

/* Names may hold bytes no XML document can: a character cut in two where a name was
 * shortened, text from another encoding, control characters. */
std::string xmlText(const std::string &text)
{
  std::string chars = text;
  for (size_t i = 0; i < chars.size();) {
    const unsigned char c = static_cast<unsigned char>(chars[i]);
    if (c >= 0x80) {
      const size_t length = utf8SequenceLength(chars, i);
      if (length == 1) {
        chars[i] = '_';
      }
      i += length;
      continue;
    }
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      chars[i] = '_';
    }
    i++;
  }
  return COLLADABU::StringUtils::translateToXML(chars);
}

COLLADABU::URI localUri(const std::string &id)
{
  return COLLADABU::URI(std::string(), id);
}

std::string objectId(const Object *ob)
{
  return documentId(&ob->id);
}

std::string geometryId(const Object *ob)
{
  return objectId(ob) + "-mesh";
}

Object *deformingArmature(Object *ob)
{
  if (ob->parent && (ob->partype & PARTYPE) == PARSKEL && ob->parent->type == EXPORT_OB_ARMATURE &&
      ob->parent->data) {
    return ob->parent;
  }
  ArmatureModifierData *last = nullptr;
  for (ModifierData *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type == MODIFIER_ARMATURE) {
      last = reinterpret_cast<ArmatureModifierData *>(md);
    }
  }
  /* Only an armature with its data can deform; anything else in the slot skins nothing. */
  Object *armature = last ? last->object : nullptr;
  return armature && armature->type == EXPORT_OB_ARMATURE && armature->data ? armature : nullptr;
}

bool isExportedKind(const Object *ob)
{
  switch (ob->type) {
    case EXPORT_OB_EMPTY:
    case EXPORT_OB_MESH:
    case EXPORT_OB_LAMP:
    case EXPORT_OB_CAMERA:
    case EXPORT_OB_ARMATURE:
      return true;
    default:
      return false;
  }
}

/* ---- Node transforms ---- */

void TransformWriter::writeTransform(COLLADASW::Node &node, const float loc[3],
                                     const float rot[3], const float size[3])
{
  node.addTranslate("location", loc[0], loc[1], loc[2]);
  node.addRotateZ("rotationZ", toDegrees(rot[2]));
  node.addRotateY("rotationY", toDegrees(rot[1]));
  node.addRotateX("rotationX", toDegrees(rot[0]));
  node.addScale("scale", size[0], size[1], size[2]);
}

void TransformWriter::writeIdentityTransform(COLLADASW::Node &node)
{
  const float zero[3] = {0.0f, 0.0f, 0.0f}, one[3] = {1.0f, 1.0f, 1.0f};
  writeTransform(node, zero, zero, one);
}

void TransformWriter::writeMatrixTransform(COLLADASW::Node &node, const float m[4][4])
{
  float rot[3], size[3];
  QVI_m4_to_euler(rot, m);
  QVI_m4_axis_lengths(size, m);
  writeTransform(node, m[3], rot, size);
}

void TransformWriter::writeObjectTransform(COLLADASW::Node &node, Object *ob)
{
  if (!ob->parent) {
    writeTransform(node, ob->loc, ob->rot, ob->size);
    return;
  }
  /* The written scale is the object's own; the matrix only gives place and rotation. */
  float size[3];
  std::memcpy(size, ob->size, sizeof(size));
  ob->size[0] = ob->size[1] = ob->size[2] = 1.0f;
  float local[4][4];
  QKE_object_local_matrix4(ob, local);
  std::memcpy(ob->size, size, sizeof(size));

  float parent_inv[4][4], m[4][4];
  QVI_m4_invert(parent_inv, ob->parent->obmat);
  QVI_m4_mul(m, local, ob->parentinv);
  QVI_m4_mul(m, m, ob->parent->obmat);
  QVI_m4_mul(m, m, parent_inv);
  float rot[3];
  QVI_m4_to_euler(rot, m);
  writeTransform(node, m[3], rot, size);
}

/* ---- Visual scene ---- */

void SceneExporter::writeVisualScene(Scene *scene)
{
  openVisualScene(documentId(&scene->id), xmlText(plainName(&scene->id)));
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *ob = base->object;
    if (ob && !ob->parent && isExportedKind(ob)) {
      writeObjectNode(ob, scene);
    }
  }
  closeVisualScene();
  closeLibrary();
}

void SceneExporter::writeObjectNode(Object *ob, Scene *scene)
{
  COLLADASW::Node node(mSW);
  node.setNodeId(objectId(ob));
  node.setType(COLLADASW::Node::NODE);
  node.start();

  /* A skinned mesh whose controller could not be written (no deform vertices) stays an
   * ordinary geometry instance where it is. */
  const bool skinned = ob->type == EXPORT_OB_MESH && deformingArmature(ob) != nullptr &&
                       armatures_->hasController(ob);
  if (skinned) {
    writeIdentityTransform(node);
  }
  else {
    writeObjectTransform(node, ob);
  }

  bool ended = false;
  switch (ob->type) {
    case EXPORT_OB_MESH:
      if (skinned) {
        armatures_->writeInstanceController(ob);
      }
      else if (ob->data) {
        COLLADASW::InstanceGeometry instance(mSW);
        instance.setUrl(localUri(geometryId(ob)));
        writeMaterialBindings(instance.getBindMaterial(), ob);
        instance.add();
      }
      break;
    case EXPORT_OB_ARMATURE:
      armatures_->writeBoneNodes(ob);
      node.end();
      ended = true;
      break;
    case EXPORT_OB_CAMERA: {
      COLLADASW::InstanceCamera instance(mSW, localUri(objectId(ob) + "-camera"));
      instance.add();
      break;
    }
    case EXPORT_OB_LAMP: {
      COLLADASW::InstanceLight instance(mSW, localUri(objectId(ob) + "-light"));
      instance.add();
      break;
    }
    default:
      break;
  }

  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *child = base->object;
    if (child && child->parent == ob && isExportedKind(child)) {
      writeObjectNode(child, scene);
    }
  }
  if (!ended) {
    node.end();
  }
}

/* ---- Driver ---- */

namespace {

class ExportDriver
{
public:
  void writeDocument(Scene *scene, const char *path);
};

void ExportDriver::writeDocument(Scene *scene, const char *path)
{
  const DocumentIdScope ids(scene);
  /* The scene keeps its own name's id whatever an object is called. */
  documentId(&scene->id);
  COLLADASW::StreamWriter sw(COLLADABU::NativeString(path), false,
                             COLLADASW::StreamWriter::COLLADA_1_4_1);
  sw.startDocument();

  COLLADASW::Asset asset(&sw);
  asset.setUnit("decimetre", 0.1);
  asset.setUpAxisType(COLLADASW::Asset::Z_UP);
  asset.add();

  CamerasExporter cameras(&sw);
  cameras.openLibrary();
  cameras.writeCameras(scene);
  cameras.closeLibrary();

  LightsExporter lights(&sw);
  lights.openLibrary();
  lights.writeLights(scene);
  lights.closeLibrary();

  ImagesExporter images(&sw, path);
  images.openLibrary();
  images.writeImages(scene);
  images.closeLibrary();

  EffectsExporter effects(&sw);
  effects.openLibrary();
  effects.writeEffects(scene);
  effects.closeLibrary();

  MaterialsExporter materials(&sw);
  materials.openLibrary();
  materials.writeMaterials(scene);
  materials.closeLibrary();

  GeometryExporter geometries(&sw, scene);
  geometries.openLibrary();
  geometries.writeGeometries();
  geometries.closeLibrary();

  AnimationExporter animations(&sw, scene);
  animations.openLibrary();
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if (base->object) {
      animations.writeObjectAnimation(base->object);
    }
  }
  animations.closeLibrary();

  ArmatureExporter armatures(&sw, scene);
  armatures.openLibrary();
  armatures.writeControllers();
  armatures.closeLibrary();

  SceneExporter visual(&sw, &armatures);
  visual.writeVisualScene(scene);

  COLLADASW::Scene scene_element(&sw, localUri(documentId(&scene->id)));
  scene_element.add();

  sw.endDocument();
}

}  // namespace

/* The writer ignores failed writes (a full disk, a file size limit) and closes the file itself, so a
 * cut document is known only by its missing end; the reason is then what a further write says. */
static bool collada_document_is_whole(const char *path, int *error_number)
{
  const int fd = ::open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *error_number = errno;
    return false;
  }
  struct stat st;
  bool whole = false;
  if (::fstat(fd, &st) == 0) {
    char tail[64] = {};
    const off_t from = st.st_size > off_t(sizeof(tail) - 1) ? st.st_size - off_t(sizeof(tail) - 1) : 0;
    const ssize_t got = ::pread(fd, tail, sizeof(tail) - 1, from);
    whole = got > 0 && std::strstr(tail, "</COLLADA>") != nullptr;
    if (!whole) {
      const char probe = '\n';
      *error_number = ::pwrite(fd, &probe, 1, st.st_size) < 0 ? errno : EIO;
    }
    else if (::fsync(fd) != 0) {
      *error_number = errno;
      whole = false;
    }
  }
  else {
    *error_number = errno;
  }
  if (::close(fd) != 0 && whole) {
    *error_number = errno;
    whole = false;
  }
  return whole;
}

bool collada_write_document(Scene *scene, const char *path)
{
  /* Written beside the target and renamed over it once whole, so that a failed export leaves an
   * existing document as it was. A link is followed so that the rename replaces the file it
   * names, not the link; anything but a file (a device, a pipe, a folder) is never renamed over. */
  char target_name[QVI_PATH_MAX];
  const int kind = QVI_file_replace_target(path, target_name, sizeof(target_name));
  if (kind != 0) {
    std::fprintf(stderr, "%s: cannot write the COLLADA document: %s\n", path,
                 kind > 0 ? "not a regular file" : std::strerror(errno));
    return false;
  }
  const std::string target = target_name;
  struct stat st;
  const bool replacing = ::stat(target.c_str(), &st) == 0;
  /* A document the user may not write stays as it is, refused for that reason. */
  if (replacing && ::access(target.c_str(), W_OK) != 0) {
    std::fprintf(stderr, "%s: cannot write the COLLADA document: %s\n", path, std::strerror(errno));
    return false;
  }
  const std::string temp = target + "@";
  const auto fail = [&](const char *reason) {
    std::fprintf(stderr, "%s: cannot write the COLLADA document: %s\n", path, reason);
    ::unlink(temp.c_str());
    return false;
  };
  /* A stale temporary or a planted link goes; O_EXCL refuses whatever appears in between. The
   * writer throws when it cannot open the file, and leaks its 4 MB buffer doing so: the file is
   * made here first. */
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error_number = errno;
    std::fprintf(stderr, "%s: cannot write the COLLADA document: %s\n", path,
                 std::strerror(error_number));
    return false;
  }
  /* The document replaced keeps its permissions (a private one stays private); modes that
   * take the owner's writing away come only once the writer is done with the file. */
  if (replacing && ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR) != 0) {
    const int error_number = errno;
    ::close(fd);
    return fail(std::strerror(error_number));
  }
  ::close(fd);
  /* Its exceptions must not take the program down. */
  try {
    ExportDriver driver;
    driver.writeDocument(scene, temp.c_str());
  }
  catch (const COLLADABU::Exception &e) {
    return fail(e.getMessage().c_str());
  }
  catch (const std::exception &e) {
    return fail(e.what());
  }
  int error_number = 0;
  if (!collada_document_is_whole(temp.c_str(), &error_number)) {
    return fail(std::strerror(error_number));
  }
  if (replacing && ::chmod(temp.c_str(), st.st_mode & 07777) != 0) {
    return fail(std::strerror(errno));
  }
  if (QVI_file_rename_replace(temp.c_str(), target.c_str()) != 0) {
    return fail(std::strerror(errno));
  }
  return true;
}
