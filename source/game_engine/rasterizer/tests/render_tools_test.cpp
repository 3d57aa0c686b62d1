/*
 * Checks the light list and client pointers kept by the render tools base class, and the static
 * rules that classify depth mask and stereo values. The first two tests go through a subclass with
 * empty drawing calls; the last needs no object.
 */
#include "RAS_IRasterizer.h"
#include "RAS_IRenderTools.h"

#include <gtest/gtest.h>

// Empty bodies make the interface instantiable, while the light list and client pointers under
// test stay the base's own.
struct BaseRenderTools : RAS_IRenderTools {
  void BeginFrame(RAS_IRasterizer *) override {}
  void EndFrame(RAS_IRasterizer *) override {}
  void applyTransform(RAS_IRasterizer *, double *, int) override {}
  void RenderText2D(int, const char *, int, int, int, int) override {}
  void RenderText(int, RAS_IPolyMaterial *, float *, float *, float *, float *, int) override {}
  void ProcessLighting(RAS_IRasterizer *, bool, const MT_Xform &) override {}
  void PushMatrix() override {}
  void PopMatrix() override {}
  void MotionBlur(RAS_IRasterizer *) override {}
};

TEST(RenderTools, RemovingALampTakesItsFirstEntry)
{
  BaseRenderTools tools;
  int a = 0, b = 0, c = 0;
  tools.AddLight(&a);
  tools.AddLight(&b);
  tools.AddLight(&a);
  tools.AddLight(&c);
  // From a, b, a, c only the leading a goes, leaving b, a, c in order, so a lamp added twice needs
  // two removals.
  tools.RemoveLight(&a);
  const std::vector<void *> expected = {&b, &a, &c};
  EXPECT_EQ(tools.GetLights(), expected);
  int stranger = 0;
  // Removing a lamp that was never added leaves the list unchanged.
  tools.RemoveLight(&stranger);
  EXPECT_EQ(tools.GetLights(), expected);
}

TEST(RenderTools, ClientObjectAndInformation)
{
  BaseRenderTools tools;
  int object = 0, info = 0;
  tools.SetClientObject(nullptr, &object);
  tools.SetAuxilaryClientInfo(&info);
  EXPECT_EQ(tools.GetClientObject(), &object);
  EXPECT_EQ(tools.GetAuxilaryClientInfo(), &info);
}

TEST(RasterizerRules, DepthMaskAndStereoModes)
{
  struct Row {
    const char *name;
    int value;
    bool depth_writes;
    bool stereo;
    bool interlaced;
  };
  // The same number is read under two unrelated meanings. As a depth mask only 2 turns writes off
  // here; as a stereo mode the rows from 2 up are stereo, and of those 4 and 7 are interlaced.
  const Row rows[] = {
      {"0", 0, true, false, false},
      {"1: none / writes on", 1, true, false, false},
      {"2: quad-buffered / writes off", 2, false, true, false},
      {"3: above-below", 3, true, true, false},
      {"4: interlaced rows", 4, true, true, true},
      {"6: side-by-side", 6, true, true, false},
      {"7: interlaced columns", 7, true, true, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RAS_IRasterizer::DepthWritesEnabled(row.value), row.depth_writes);
    EXPECT_EQ(RAS_IRasterizer::IsStereoMode(row.value), row.stereo);
    EXPECT_EQ(RAS_IRasterizer::IsInterlacedStereoMode(row.value), row.interlaced);
  }
}
