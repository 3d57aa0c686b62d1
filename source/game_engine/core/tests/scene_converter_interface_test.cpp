/* The converter seen through its interface: an engine that swaps scenes only hands them over. */
#include "DV_ISceneConverter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Every call is answered by noting its arguments, or by doing nothing. The scene and canvas
// pointers are stored and compared but never followed, which is what lets the tests pass plain
// numbers as addresses.
struct RecordingConverter : DV_ISceneConverter {
  void ConvertScene(DV_Scene *scene, RAS_IRenderTools *, RAS_ICanvas *canvas) override
  {
    converted.push_back(scene);
    last_canvas = canvas;
  }
  void RemoveScene(DV_Scene *scene) override { removed.push_back(scene); }
  bool MergeSceneData(DV_Scene *, DV_Scene *) override { return true; }
  void ResetPhysicsObjectsAnimation(bool) override {}
  void WritePhysicsObjectsToAnimation(int frame) override { written_frames.push_back(frame); }
  void FinishRecording() override { finished++; }
  void ResetNonDynamicObjects() override {}
  Scene *FindDocumentScene(const TextString &name) override
  {
    // The text is copied, so the record does not depend on the caller's string, a temporary in the
    // test below.
    asked_names.emplace_back(name.Text());
    // Null is the answer for every name, so a caller sees a document in which no scene is found.
    return nullptr;
  }

  std::vector<DV_Scene *> converted;
  std::vector<DV_Scene *> removed;
  std::vector<int> written_frames;
  std::vector<std::string> asked_names;
  RAS_ICanvas *last_canvas = nullptr;
  int finished = 0;
};

/* The two calls a scene replacement makes, in its order. */
void replace_scene(DV_ISceneConverter &converter, DV_Scene *old_scene, DV_Scene *new_scene,
                   RAS_ICanvas *canvas)
{
  converter.RemoveScene(old_scene);
  converter.ConvertScene(new_scene, nullptr, canvas);
}

TEST(SceneConverterInterface, ReplacementRemovesThenConverts)
{
  RecordingConverter recording;
  // Three different addresses, so a mix-up of the old scene, the new one and the canvas would
  // show.
  auto *first = reinterpret_cast<DV_Scene *>(0x1000);
  auto *second = reinterpret_cast<DV_Scene *>(0x2000);
  auto *canvas = reinterpret_cast<RAS_ICanvas *>(0x3000);
  replace_scene(recording, first, second, canvas);

  // The size is asserted first because the next line indexes the vector.
  ASSERT_EQ(recording.removed.size(), 1u);
  EXPECT_EQ(recording.removed[0], first);
  ASSERT_EQ(recording.converted.size(), 1u);
  EXPECT_EQ(recording.converted[0], second);
  EXPECT_EQ(recording.last_canvas, canvas);
}

TEST(SceneConverterInterface, RecordingAndLookupReachTheStandIn)
{
  RecordingConverter recording;
  // The calls go through the interface and the results are read from the recorder, so the test
  // covers the virtual dispatch.
  DV_ISceneConverter &converter = recording;
  converter.WritePhysicsObjectsToAnimation(12);
  converter.WritePhysicsObjectsToAnimation(13);
  converter.FinishRecording();
  EXPECT_EQ(converter.FindDocumentScene(TextString("Level2")), nullptr);

  // The order of the frames counts, not just their number.
  EXPECT_EQ(recording.written_frames, (std::vector<int>{12, 13}));
  EXPECT_EQ(recording.finished, 1);
  EXPECT_EQ(recording.asked_names, (std::vector<std::string>{"Level2"}));
}

}  // namespace
