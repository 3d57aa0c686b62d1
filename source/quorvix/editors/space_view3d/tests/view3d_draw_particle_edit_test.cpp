/* Particle edit mode under a real GL context: the paths from the edit's cache, the keys or tips
 * of the select mode in the theme's vertex colours, and keys faded out of the fade window. */
#include "view3d_draw_object.h"
#include "view3d_draw_particles.h"

#include "view3d_gl_scene_fixture.h"

#include "ED_particle.h"
#include "MEM_guardedalloc.h"
#include "QKE_particle_path.h"
#include "RE_particles.h"
#include "object_types.h"
#include "particle_types.h"

#include <cmath>
#include <string>

namespace
{

/* What a draw sent with colours: points and line segments. */
struct ColouredPoint {
  float co[3];
  float rgba[4];
};
struct ColourFed {
  std::vector<ColouredPoint> points;
  int segments = 0;
};

// Runs the draw in GL feedback mode, where primitives come back as numbers instead of pixels, and
// decodes them. With GL_3D_COLOR each vertex takes seven floats: window x, y and depth, then red,
// green, blue and alpha.
template <typename Fn> ColourFed colour_feedback_of(Fn &&draw)
{
  std::vector<GLfloat> buffer(1 << 16);
  glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  // Leaving feedback mode returns the number of floats written, or a negative value when the
  // buffer was too small. In that case the loop below does not run and the result stays empty.
  const GLint n = glRenderMode(GL_RENDER);
  EXPECT_GE(n, 0) << "feedback buffer overflowed";
  ColourFed out;
  for (GLint i = 0; i < n;) {
    const GLint token = GLint(buffer[size_t(i++)]);
    if (token == GL_POINT_TOKEN) {
      ColouredPoint p;
      std::copy_n(&buffer[size_t(i)], 3, p.co);
      std::copy_n(&buffer[size_t(i) + 3], 4, p.rgba);
      out.points.push_back(p);
      i += 7;
    }
    else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      // A reset token marks a segment where the line stipple restarts. Both kinds hold one segment
      // of two vertices, hence 14 floats to step over.
      out.segments++;
      i += 14;
    }
    else if (token == GL_PASS_THROUGH_TOKEN) {
      i++;
    }
    else {
      // The length of an unknown record is not known, so decoding cannot find the next token and
      // has to stop.
      ADD_FAILURE() << "unexpected feedback token " << token;
      break;
    }
  }
  return out;
}

constexpr int kPoints = 3;
constexpr int kKeys = 3;

/* Three hairs of three keys standing at x = -1, 0, 1, keys at frames 1, 5 and 9; the path cache
 * holds the same keys. */
class ParticleEditDrawTest : public View3DGLSceneTest
{
protected:
  // The fixture owns all these arrays and the edit merely points into them. A key's position is a
  // pointer into co, so a test that writes co moves the key, while path_keys holds copies that
  // stay as they were.
  float co[kPoints][kKeys][3] = {};
  float times[kPoints][kKeys] = {};
  PTCacheEditKey keys[kPoints][kKeys]{};
  PTCacheEditPoint points[kPoints]{};
  ParticleCacheKey path_keys[kPoints][kKeys]{};
  ParticleCacheKey *paths[kPoints] = {};
  PTCacheEdit edit{};
  ParticleEditSettings *pset = nullptr;
  float sel[3] = {}, nosel[3] = {};

  void SetUp() override
  {
    View3DGLSceneTest::SetUp();
    // A skip in the base SetUp does not end this function by itself, and the scene used below may
    // not be there.
    if (IsSkipped()) {
      return;
    }
    for (int p = 0; p < kPoints; p++) {
      for (int k = 0; k < kKeys; k++) {
        co[p][k][0] = float(p - 1);
        co[p][k][1] = float(k) * 0.5f;
        times[p][k] = float(1 + 4 * k);
        keys[p][k].position = co[p][k];
        keys[p][k].time = &times[p][k];
        ParticleCacheKey &pk = path_keys[p][k];
        std::copy_n(co[p][k], 3, pk.co);
        pk.col[0] = 0.25f;
        pk.col[1] = 0.5f;
        pk.col[2] = 0.75f;
        pk.time = times[p][k];
      }
      // The first key of a path carries its segment count, one less than its keys: 2 for three
      // keys. It is also the index of the tip.
      path_keys[p][0].steps = kKeys - 1;
      paths[p] = path_keys[p];
      points[p].keys = keys[p];
      points[p].key_count = kKeys;
    }
    edit.points = points;
    edit.point_count = kPoints;
    edit.paths = paths;
    edit.cached_path_count = kPoints;
    pset = PE_scene_settings(scene);
    ASSERT_NE(pset, nullptr);
    pset->flag = 0;
    pset->brushtype = -1;
    pset->fade_frames = 2;
    scene->r.cfra = 5;
    UI_theme_color_get_float3(THC_VERTEX_SELECT, sel);
    UI_theme_color_get_float3(THC_VERTEX, nosel);
  }

  ColourFed draw()
  {
    load_view();
    return colour_feedback_of([&] { view3d_particle_edit_draw(scene, &v3d, &edit); });
  }

  // Compares red, green and blue but not alpha, so faded points still match. The tolerance of 0.01
  // is wider than one step of an 8-bit colour, about 0.004.
  static bool colour_is(const ColouredPoint &p, const float rgb[3])
  {
    return std::fabs(p.rgba[0] - rgb[0]) < 0.01f && std::fabs(p.rgba[1] - rgb[1]) < 0.01f &&
           std::fabs(p.rgba[2] - rgb[2]) < 0.01f;
  }
};

TEST_F(ParticleEditDrawTest, TheSelectModeDecidesWhatIsDrawnBesideThePaths)
{
  // If the two theme colours were alike, the count of selected points below would prove nothing.
  ASSERT_FALSE(colour_is(ColouredPoint{{}, {sel[0], sel[1], sel[2], 1}}, nosel))
      << "the theme tells selected from plain keys";
  // One selected key is in the middle of its hair and the other is a tip, so point mode and tip
  // mode must give different counts.
  keys[0][1].flag = EDIT_KEY_SELECTED;
  keys[2][2].flag = EDIT_KEY_SELECTED;
  points[1].flag = EDIT_POINT_HIDDEN;
  struct Case {
    int selectmode;
    size_t points;
    int selected;
  };
  // With hair 1 hidden, two hairs remain. Point mode sends 2 * 3 = 6 keys, two of them selected.
  // Tip mode sends 2 keys, and just keys[2][2] is selected because keys[0][1] is no tip.
  const Case cases[] = {
      {PE_SELECT_PATH, 0, 0},
      {PE_SELECT_POINT, 2 * kKeys, 2},
      {PE_SELECT_TIP, 2, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.selectmode);
    pset->selectmode = c.selectmode;
    const ColourFed fed = draw();
    EXPECT_EQ(fed.segments, kPoints * (kKeys - 1)) << "every path, hidden hairs too";
    ASSERT_EQ(fed.points.size(), c.points);
    int selected = 0;
    for (const ColouredPoint &p : fed.points) {
      EXPECT_TRUE(colour_is(p, sel) || colour_is(p, nosel));
      selected += colour_is(p, sel);
    }
    EXPECT_EQ(selected, c.selected);
  }
}

TEST_F(ParticleEditDrawTest, TipsAndWorldKeysDrawWhereTheirLocationIs)
{
  pset->selectmode = PE_SELECT_TIP;
  const ColourFed plain = draw();
  for (int p = 0; p < kPoints; p++) {
    for (int k = 0; k < kKeys; k++) {
      keys[p][k].flag = EDIT_KEY_WORLD;
      std::copy_n(co[p][k], 3, keys[p][k].world_position);
      // World positions differ from the local ones in x alone, so y must agree between the two
      // draws while x shows which location was read.
      keys[p][k].world_position[0] += 0.5f;
    }
  }
  const ColourFed world = draw();
  ASSERT_EQ(plain.points.size(), size_t(kPoints));
  ASSERT_EQ(world.points.size(), size_t(kPoints));
  for (int p = 0; p < kPoints; p++) {
    EXPECT_NEAR(plain.points[p].co[1], world.points[p].co[1], 0.01f);
    // Feedback coordinates are in window pixels, so the shift has to exceed one pixel, not one
    // scene unit.
    EXPECT_GT(world.points[p].co[0], plain.points[p].co[0] + 1.0f);
  }

  /* Point mode reads the world locations straight from the keys, or gathers the positions. */
  pset->selectmode = PE_SELECT_POINT;
  const ColourFed world_keys = draw();
  for (int p = 0; p < kPoints; p++) {
    for (int k = 0; k < kKeys; k++) {
      keys[p][k].flag = 0;
    }
  }
  const ColourFed plain_keys = draw();
  ASSERT_EQ(world_keys.points.size(), size_t(kPoints * kKeys));
  ASSERT_EQ(plain_keys.points.size(), size_t(kPoints * kKeys));
  for (size_t i = 0; i < plain_keys.points.size(); i++) {
    EXPECT_NEAR(plain_keys.points[i].co[1], world_keys.points[i].co[1], 0.01f);
    EXPECT_GT(world_keys.points[i].co[0], plain_keys.points[i].co[0] + 1.0f);
  }
  // Points arrive hair by hair and key by key, so index 2 is the last key of hair 0, which must
  // fall where tip mode drew its first point.
  EXPECT_NEAR(plain_keys.points[kKeys - 1].co[0], plain.points[0].co[0], 0.01f)
      << "the tip is the last key";
  EXPECT_NEAR(plain_keys.points[kKeys - 1].co[1], plain.points[0].co[1], 0.01f);
}

TEST_F(ParticleEditDrawTest, KeysOutsideTheFadeWindowAreHiddenAndFadeToNothing)
{
  pset->flag = PE_FADE_TIME;
  pset->selectmode = PE_SELECT_POINT;
  pset->fade_frames = 4;
  scene->r.cfra = 5; /* keys at 1, 5, 9: only the middle one lies in the window */
  const ColourFed fed = draw();
  // Keys flagged hidden by the fade are still sent, with zero alpha, so all nine points arrive.
  // Keys 1 and 9 lie exactly 4 frames from frame 5, and that distance already counts as outside.
  ASSERT_EQ(fed.points.size(), size_t(kPoints * kKeys));
  for (int p = 0; p < kPoints; p++) {
    for (int k = 0; k < kKeys; k++) {
      SCOPED_TRACE(testing::Message() << p << " " << k);
      const bool inside = k == 1;
      EXPECT_EQ(bool(keys[p][k].flag & EDIT_KEY_HIDDEN), !inside);
      EXPECT_NEAR(fed.points[size_t(p * kKeys + k)].rgba[3], inside ? 1.0f : 0.0f, 0.01f);
    }
  }
  // The previous draw left the hidden flags on the keys, so a draw without fading has to clear
  // them again.
  pset->flag = 0;
  draw();
  EXPECT_FALSE(keys[0][0].flag & EDIT_KEY_HIDDEN) << "without fade every key shows again";
}

TEST_F(ParticleEditDrawTest, FadedPathsOfDifferentLengthsAndNoPaths)
{
  /* A longer second path must not overrun the colours sized for the first. */
  ParticleCacheKey longer[6]{};
  // Six keys make 5 segments, against 2 in the first path.
  longer[0].steps = 5;
  for (int k = 0; k < 6; k++) {
    longer[k].co[1] = float(k) * 0.2f;
    longer[k].time = 5.0f;
  }
  paths[1] = longer;
  pset->flag = PE_FADE_TIME;
  pset->fade_frames = 4;
  pset->selectmode = PE_SELECT_PATH;
  // The two fixture paths give 2 * 2 segments and the long one 5, so 9 in all.
  EXPECT_EQ(draw().segments, 2 * (kKeys - 1) + 5);

  // The cached path count is still 3 here, so the draw must go by the missing pointer and not by
  // the count.
  edit.paths = nullptr;
  EXPECT_EQ(draw().segments, 0);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

/* The y of the tip of a built path. */
float tip_y(const ParticleCacheKey *path)
{
  return path[path[0].steps].co[1];
}

TEST_F(ParticleEditDrawTest, PrepareRefreshesARequestedEditAndBuildsMissingPaths)
{
  Object ob{};
  ParticleSettings part{};
  part.type = PART_HAIR;
  ParticleSystem psys{};
  psys.part = &part;
  // The updated flag is the request for a refresh. The first prepare must act on it and clear it,
  // otherwise the second one would rebuild again.
  psys.flag = PSYS_CURRENT | PSYS_HAIR_UPDATED;
  psys.edit = &edit;
  edit.system = &psys;
  ob.particlesystem.first = ob.particlesystem.last = &psys;
  ob.mode = OB_MODE_PARTICLE_EDIT;

  /* Without paths of the fixture's: the physics kernel builds its own. */
  edit.paths = nullptr;
  edit.cached_path_count = 0;
  view3d_particle_edit_prepare(&ob, &edit, scene);
  ASSERT_NE(edit.paths, nullptr) << "the refresh rebuilds the paths";
  EXPECT_EQ(psys.flag & PSYS_HAIR_UPDATED, 0);
  EXPECT_NEAR(tip_y(edit.paths[2]), 1.0f, 1e-5f);
  // This moves the tip of hair 2 through the key's position pointer. The built path keeps the old
  // height of 2 * 0.5 = 1 until something causes a rebuild.
  co[2][2][1] = 4.0f;
  view3d_particle_edit_prepare(&ob, &edit, scene);
  EXPECT_NEAR(tip_y(edit.paths[2]), 1.0f, 1e-5f) << "nothing asked, paths present";
  MEM_free_block(edit.paths);
  // With the pointer cleared and no refresh flag set, the missing paths are the sole reason left
  // to build, and the new tip height of 4 proves they were made afresh.
  edit.paths = nullptr;
  view3d_particle_edit_prepare(&ob, &edit, scene);
  ASSERT_NE(edit.paths, nullptr) << "missing paths are built";
  EXPECT_NEAR(tip_y(edit.paths[2]), 4.0f, 1e-5f);
  QKE_particle_edit_paths_free(&edit);

  /* The per-object drawer finds the edit of this system only. */
  ParticleSystem other{};
  EXPECT_EQ(view3d_particle_edit_get(scene, &ob, &psys), &edit);
  EXPECT_EQ(view3d_particle_edit_get(scene, &ob, &other), nullptr);
  EXPECT_EQ(view3d_particle_edit_get(scene, &ob, nullptr), &edit);
}

}  // namespace
