/* What the engine and its scenes ask of the converter: build a game scene from its document
 * scene, free it again, and write physics back to animation while recording. The game start
 * supplies the real converter. */
#pragma once

#include "GuardedAllocation.h"
#include "TextString.h"

#include <string>
#include <vector>

class DV_Scene;
class RAS_ICanvas;
class RAS_IRenderTools;
class RAS_MeshObject;
struct Main;
struct Scene;

class DV_ISceneConverter
{
public:
  GUARDED_CLASS_ALLOC("DV_ISceneConverter")

  virtual ~DV_ISceneConverter() = default;

  /* Fills the game scene from its document scene: physics, world, frame settings, objects and
   * their logic. */
  virtual void ConvertScene(DV_Scene *scene, RAS_IRenderTools *render_tools,
                            RAS_ICanvas *canvas) = 0;
  /* Deletes the game scene with the converted data that belongs to it. */
  virtual void RemoveScene(DV_Scene *scene) = 0;
  /* What was converted for from belongs to to from now on (scene merging). */
  virtual bool MergeSceneData(DV_Scene *from, DV_Scene *to) = 0;

  virtual void ResetPhysicsObjectsAnimation(bool clear) = 0;
  virtual void WritePhysicsObjectsToAnimation(int frame) = 0;
  virtual void FinishRecording() = 0;
  /* Called once per logic tic while physics recording is on. */
  virtual void ResetNonDynamicObjects() = 0;

  /* The document scene of that name, or the main document's first scene. */
  virtual Scene *FindDocumentScene(const TextString &name) = 0;

  /* Links the data of the group kind from the document at path into scene (scripts' "LibLoad");
   * false with the reason in error, which stays empty when there is none to give. */
  virtual bool LinkLibraryFile(const char * /*path*/, const char * /*group*/, DV_Scene * /*scene*/,
                               std::string & /*error*/)
  {
    return false;
  }
  /* The file names of the documents linked so far, in linking order. */
  virtual std::vector<TextString> LinkedLibraryNames() const { return {}; }
  virtual bool IsLibraryLoaded(const char *path) const
  {
    for (const TextString &name : LinkedLibraryNames()) {
      if (name == TextString(path)) {
        return true;
      }
    }
    return false;
  }
  /* Takes over a main database made at run time ("LibNew"): it then counts as linked, and
   * FreeLibraryFile frees it. False when this converter keeps none; the caller still owns it. */
  virtual bool AdoptLibraryMain(Main * /*main*/) { return false; }
  /* The game mesh of the document mesh of that name, which moves into new_main ("LibNew");
   * null when there is no such mesh. */
  virtual RAS_MeshObject *AddMeshToNewLibrary(DV_Scene * /*scene*/, Main * /*new_main*/,
                                              const char * /*name*/)
  {
    return nullptr;
  }
  /* Frees the linked document of that file name with what was converted from it ("LibFree");
   * false when none has that name. */
  virtual bool FreeLibraryFile(const char * /*path*/) { return false; }
  /* Its lists' and maps' sizes on standard output ("PrintMemInfo"). */
  virtual void PrintMemInfo() const {}
};
