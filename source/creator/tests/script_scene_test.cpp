/* Scenes, render settings and tool settings seen from scripts, end to end: `quorvix -b doc.quorv
 * -P scene.py -- out.txt`, with a render of frame 1 where the test needs the written picture. */

#include "run_program.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

struct ScriptScene : testing::Test {
  std::filesystem::path folder;

  void SetUp() override
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_ssc_XXXXXX").string();
    folder = std::filesystem::canonical(mkdtemp(pattern.data()));
    std::filesystem::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  }
  void TearDown() override
  {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  /* Runs body on document with say() writing into out.txt, then the extra arguments; returns
   * what it wrote. */
  std::string script(const std::string &document, const std::string &body, Outcome *r_outcome,
                     const std::vector<std::string> &after = {})
  {
    write_text_file(folder / "scene.py",
                    "import sys, qpy\n"
                    "out = open(sys.argv[sys.argv.index('--') + 1], 'w')\n" +
                        std::string(QV_SCRIPT_SAY_AND_FAILS) + body + "\nout.close()\n");
    std::filesystem::remove(folder / "out.txt");
    std::vector<std::string> args = {"-b", document, "-P", "scene.py"};
    args.insert(args.end(), after.begin(), after.end());
    args.insert(args.end(), {"--", "out.txt"});
    *r_outcome = run_quorvix(args, folder);
    return read_text_file(folder / "out.txt");
  }
};

/* The scene type is complete, so methods taking a scene accept the document's. */
TEST_F(ScriptScene, CreateMeshTakesTheDocumentsScene)
{
  Outcome r;
  const std::string out = script(
      "doc.quorv",
      "scene = qpy.data.scenes[0]\n"
      "ob = [o for o in scene.objects if o.type == 'MESH'][0]\n"
      "me = ob.create_mesh(scene, True, 'PREVIEW')\n"
      "say(type(me).__name__, len(me.verts) > 0)\n",
      &r);
  EXPECT_EQ(out, "Mesh True\n") << r.err;
  EXPECT_EQ(r.err.find("expected a"), std::string::npos) << r.err;
}

TEST_F(ScriptScene, SceneSettingsThroughScripts)
{
  Outcome r;
  const std::string out = script(
      "doc.quorv",
      "scene = qpy.context.scene\n"
      "scene.frame_end = 40\n"
      "scene.frame_start = 90\n"
      "say(scene.frame_start, scene.frame_end)\n"
      "scene.set_frame(400000)\n"
      "say(scene.frame_current)\n"
      "ob = scene.objects[0]\n"
      "fails(lambda: scene.objects.link(ob))\n"
      "other = qpy.data.scenes.new('Other')\n"
      "fails(lambda: other.objects.unlink(ob))\n"
      "other.set = scene\n"
      "scene.set = other\n"
      "say(scene.set, other.set.name)\n"
      "scene.render.threads_mode = 'FIXED'\n"
      "scene.render.threads = 100\n"
      "say(scene.render.threads)\n"
      "scene.render.output_path = '//shots/s_'\n"
      "scene.render.file_format = 'PNG'\n"
      "scene.render.use_file_extension = True\n"
      "say(scene.render.frame_path(frame=7).endswith('/shots/s_0007.png'))\n"
      "say(scene.render.engine, scene.render.use_game_engine)\n"
      "scene.tool_settings.mesh_selection_mode = (False, False, False)\n"
      "say(tuple(scene.tool_settings.mesh_selection_mode))\n"
      "scene.game_data.occlusion_culling_resolution = 200.7\n"
      "say(scene.game_data.occlusion_culling_resolution)\n"
      "say(scene.statistics().split(' | ')[0].startswith('Ve:'))\n"
      "scene.render.layers[0].name = 'Front'\n"
      "say(scene.render.layers[0].name, scene.render.layers[0].enabled)\n"
      "say(sorted(qpy.ops.wm.save_mainfile(path=sys.argv[-1].replace('out.txt', 'out.quorv'))))\n",
      &r);
  /* The end is written first, so the start stops at it. */
  EXPECT_NE(out.find("40 40\n300000\n"), std::string::npos) << out << r.err;
  EXPECT_NE(out.find("is already in scene"), std::string::npos) << out << r.err;
  /* Fixed-text reports are printed, not raised, in background mode. */
  EXPECT_NE(r.out.find("Error: Object is not in this scene.\n"), std::string::npos) << r.out;
  EXPECT_NE(out.find("None Scene\n64\nTrue\nQUORVIX_RENDER False\n"), std::string::npos)
      << out << r.err;
  EXPECT_NE(out.find("200.0\nTrue\nFront True\n['FINISHED']\n"), std::string::npos)
      << out << r.err;

  const std::string back = script("out.quorv",
                                  "scene = qpy.data.scenes['Scene']\n"
                                  "say(scene.frame_start, scene.render.layers[0].name)\n",
                                  &r);
  EXPECT_EQ(back, "40 Front\n") << r.err;
}

/* With no output folder at all the frame lands beside the document, not in the filesystem
 * root. */
/* Each link leaves the bases as a full sort of the scene does (a parent set through the data
 * access sorts in full); some objects hang from one linked before them, and linking one twice is
 * still refused. (An object whose parent is not in the scene yet stands in front as on a cycle,
 * where every full sort turns the order of such objects around, so that no order is the full
 * sort's there.) */
TEST_F(ScriptScene, ObjectsLinkedInTurnStandAsAFullSortLeavesThem)
{
  Outcome r;
  const std::string out = script(
      "doc.quorv",
      "scene = qpy.context.scene\n"
      "obs = [qpy.data.objects.new('L%03d' % i, None) for i in range(240)]\n"
      "for i, ob in enumerate(obs):\n"
      "    if i % 7 == 3:\n"
      "        ob.parent = obs[i // 2]\n"
      "    elif i % 11 == 5:\n"
      "        ob.parent = obs[i - 5]\n"
      "def order():\n"
      "    return [b.object.name for b in scene.bases]\n"
      "moved = 0\n"
      "for ob in obs:\n"
      "    scene.objects.link(ob)\n"
      "    linked = order()\n"
      "    obs[0].parent = obs[0].parent\n"
      "    moved += order() != linked\n"
      "say('moved by a full sort after', moved, 'of', len(obs), 'links')\n"
      "fails(lambda: scene.objects.link(obs[5]))\n",
      &r);
  EXPECT_EQ(out, "moved by a full sort after 0 of 240 links\n"
                 "SystemError: Error: Object \"L005\" is already in scene \"Scene\".\n\n")
      << r.err;
}

TEST_F(ScriptScene, RenderWithoutOutputPathWritesBesideTheDocument)
{
  Outcome r;
  script("doc.quorv",
         "scene = qpy.context.scene\n"
         "scene.render.output_path = ''\n"
         "scene.render.resolution_x = 64\n"
         "scene.render.resolution_y = 48\n"
         "scene.render.resolution_percentage = 100\n"
         "scene.render.file_format = 'PNG'\n"
         "scene.render.use_file_extension = True\n"
         "say(scene.render.frame_path(frame=1))\n",
         &r, {"-f", "1"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const std::filesystem::path picture = folder / "0001.png";
  EXPECT_TRUE(std::filesystem::exists(picture)) << r.out << r.err;
  EXPECT_EQ(read_text_file(folder / "out.txt"), picture.string() + "\n");
  EXPECT_NE(r.out.find("Saved: " + picture.string()), std::string::npos) << r.out;
}

/* A script engine chosen through the render settings renders the frame written by -o/-F/-f. */
TEST_F(ScriptScene, ScriptEngineChosenInTheRenderSettingsRendersRed)
{
  Outcome r;
  const std::string out = script(
      "doc.quorv",
      "class RedEngine(qpy.types.RenderEngine):\n"
      "    qv_idname = 'RED_ENGINE'\n"
      "    qv_label = 'Red'\n"
      "    def render(self, scene):\n"
      "        rd = scene.render\n"
      "        w = rd.resolution_x * rd.resolution_percentage // 100\n"
      "        h = rd.resolution_y * rd.resolution_percentage // 100\n"
      "        result = self.begin_result(0, 0, w, h)\n"
      "        result.layers[0].rect = [[1.0, 0.0, 0.0, 1.0]] * (w * h)\n"
      "        self.end_result(result)\n"
      "qpy.types.register(RedEngine)\n"
      "scene = qpy.context.scene\n"
      "scene.render.resolution_x = 32\n"
      "scene.render.resolution_y = 24\n"
      "scene.render.resolution_percentage = 100\n"
      "say(scene.render.engine, scene.render.multiple_engines)\n"
      "scene.render.engine = 'RED_ENGINE'\n"
      "say(scene.render.engine, scene.render.use_game_engine)\n",
      &r, {"-o", "//r_", "-F", "PNG", "-f", "1"});
  EXPECT_EQ(out, "QUORVIX_RENDER True\nRED_ENGINE False\n") << r.out << r.err;
  EXPECT_EQ(r.status, 0) << r.out << r.err;

  IMB_library_init();
  ImBuf *ibuf = IMB_imbuf_load_file((folder / "r_0001.png").c_str(), 0);
  ASSERT_NE(ibuf, nullptr) << r.out << r.err;
  ASSERT_NE(ibuf->byte_pixels, nullptr);
  EXPECT_EQ(ibuf->width, 32);
  EXPECT_EQ(ibuf->height, 24);
  int off = 0;
  for (int i = 0; i < ibuf->width * ibuf->height; i++) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels + i);
    if (p[0] < 254 || p[1] > 1 || p[2] > 1) {
      off++;
    }
  }
  EXPECT_EQ(off, 0);
  IMB_imbuf_release(ibuf);
  IMB_library_exit();
}

} // namespace
