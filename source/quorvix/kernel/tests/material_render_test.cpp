/*
 * Checks how materials are prepared for rendering: which coordinates (texco), mappings (mapto) and
 * mode bits they gather from texture slots, from their own modes and from node trees. Fake trees
 * replace the node library through the hooks in QKE_material_hooks, which the fixture installs
 * after the base class has saved the real ones. Nodes lead to materials or to further trees, so
 * the tests also build cycles that the walk must survive. The fixture owns the trees, so a test
 * that attaches one to a material has to call drop_trees before it ends.
 */
#include "QKE_material_render.h"

#include "material_fixture.h"

#include <vector>

namespace
{

/* A node tree as the fake node library sees it: nodes with a data block and a type. */
struct FakeNode {
  // Points at the material for type 0 and at another tree for type 2, the two kinds used below; it
  // may be null.
  ID *id;
  int type;
  int pad;
};

// The ID must stay the first field: a group node stores a pointer to it, which later comes back as
// a bNodeTree pointer and is cast to FakeTree again. There is room for four nodes, and begun and
// ended count the execution calls.
struct FakeTree {
  ID id;
  FakeNode nodes[4];
  int totnode;
  int begun, ended;
  int pad;
};

int fake_foreach_node(bNodeTree *tree, QKE_NodeIDFn fn, void *user_data)
{
  FakeTree *fake = reinterpret_cast<FakeTree *>(tree);
  for (int i = 0; i < fake->totnode; i++) {
    const int result = fn(user_data, fake->nodes[i].id, fake->nodes[i].type);
    // The first non-zero result ends the walk and is handed back, so a search can stop at its
    // match.
    if (result) {
      return result;
    }
  }
  return 0;
}

void fake_begin_exec(bNodeTree *tree)
{
  reinterpret_cast<FakeTree *>(tree)->begun++;
}

void fake_end_exec(bNodeTree *tree)
{
  reinterpret_cast<FakeTree *>(tree)->ended++;
}

/* The shader tree's own needs: stress coordinates and an extra mode bit. */
void fake_texco_mode(bNodeTree *, int, int *texco, int *mode)
{
  *texco |= 0x4000;
  *mode |= 0x20;
}

struct MaterialRenderTest : MaterialFixture {
  std::vector<FakeTree *> trees;

  void SetUp() override
  {
    // Runs first because it saves the hook tables that the next lines overwrite.
    MaterialFixture::SetUp();
    QKE_material_hooks.ntree_foreach_node_id = fake_foreach_node;
    QKE_material_hooks.ntree_begin_exec = fake_begin_exec;
    QKE_material_hooks.ntree_end_exec = fake_end_exec;
    QKE_material_hooks.ntree_shader_texco_mode = fake_texco_mode;
  }

  void TearDown() override
  {
    // The main database goes before the trees, so no tree is freed while materials still exist.
    MaterialFixture::TearDown();
    for (FakeTree *tree : trees) {
      MEM_free_block(tree);
    }
  }

  /* A tree that the test frees (materials keep theirs in nodetree only while the test runs). */
  FakeTree *tree(std::vector<FakeNode> nodes)
  {
    FakeTree *fake = MEM_calloc_struct<FakeTree>("test tree");
    fake->id.name[0] = 'N';
    fake->id.name[1] = 'T';
    for (const FakeNode &node : nodes) {
      fake->nodes[fake->totnode++] = node;
    }
    trees.push_back(fake);
    return fake;
  }

  void use_tree(Material *ma, FakeTree *fake)
  {
    // Both fields are needed: with use_nodes at 0 the tree is ignored, as later tests show.
    ma->use_nodes = 1;
    ma->nodetree = reinterpret_cast<bNodeTree *>(fake);
  }

  /* Takes the test trees back before the materials are freed. */
  void drop_trees()
  {
    for (Material *ma = static_cast<Material *>(list(ID_MA)->first); ma;
         ma = static_cast<Material *>(ma->id.next)) {
      ma->nodetree = nullptr;
    }
  }
};

TEST_F(MaterialRenderTest, SlotsAddTheirCoordinatesAndMappings)
{
  // One slot setup with its expected result. A UV slot (0x10) also brings in 0x800, giving 0x810,
  // and oversampling adds 0x200 for an image or new bump, but not for plain clouds. The row with
  // 0x8000 guards against sign extension: the short is negative, yet no bits above the sixteenth
  // may appear.
  struct Row {
    const char *name;
    short tex_type;
    bool tex_nodes;
    short texco, mapto, texflag;
    int septex;
    int render_mode;
    int expected_texco, expected_mapto;
  };
  const Row rows[] = {
      {"UV slot needs UV preparation", TEX_CLOUDS, false, 0x10, 0x1, 0, 0, 0, 0x810, 0x1},
      {"window coordinates need none", TEX_CLOUDS, false, 0x400, 0x1, 0, 0, 0, 0x400, 0x1},
      {"switched-off slot", TEX_CLOUDS, false, 0x10, 0x1, 0, 0x8, 0, 0, 0},
      {"texture without type", TEX_TYPE_NONE, false, 0x10, 0x1, 0, 0, 0, 0, 0},
      {"texture with nodes", TEX_TYPE_NONE, true, 0x1000, 0x4, 0, 0, 0, 0x1000, 0x4},
      {"image with oversampling", TEX_IMAGE, false, 0x400, 0x1, 0, 0, QKE_RENDER_OSA, 0x600, 0x1},
      {"clouds with oversampling", TEX_CLOUDS, false, 0x400, 0x1, 0, 0, QKE_RENDER_OSA, 0x400, 0x1},
      {"new bump with oversampling", TEX_CLOUDS, false, 0x400, 0x2, MTEX_NEW_BUMP, 0,
       QKE_RENDER_OSA, 0x600, 0x2},
      {"16-bit coordinate word", TEX_CLOUDS, false, short(0x8000), 0x1, 0, 0, 0, 0x8800, 0x1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Material *ma = material("Material");
    // Clears the modes a new material starts with, since some modes ask for coordinates of their
    // own.
    ma->mode = 0;
    Tex *tex = texture("Tex", row.tex_type);
    FakeTree *tex_tree = row.tex_nodes ? tree({}) : nullptr;
    tex->use_nodes = row.tex_nodes;
    tex->nodetree = reinterpret_cast<bNodeTree *>(tex_tree);
    // Slot 3 matches the switched-off row, whose septex 0x8 is 1 << 3.
    MTex *mtex = slot(ma, 3, tex);
    mtex->texco = row.texco;
    mtex->mapto = row.mapto;
    mtex->texflag = row.texflag;
    ma->septex = row.septex;

    QKE_material_render_init(ma, row.render_mode, nullptr);

    EXPECT_EQ(ma->texco, row.expected_texco);
    EXPECT_EQ(ma->mapto, row.expected_mapto);
    // The fixture frees the tree, so the texture must not still point at it during TearDown.
    tex->nodetree = nullptr;
  }
}

TEST_F(MaterialRenderTest, TangentSpaceNormalMapSetsTheModeBit)
{
  Material *ma = material("Material");
  MTex *mtex = slot(ma, 0, texture("Normals"));
  mtex->mapto = 0x2;
  mtex->normapspace = MTEX_NSPACE_TANGENT;
  QKE_material_render_init(ma, 0, nullptr);
  EXPECT_TRUE(ma->mode & MA_NORMAP_TANG);

  // Same material again: the bit lives in mode itself, so the preparation has to clear it as well
  // as set it.
  mtex->normapspace = MTEX_NSPACE_OBJECT;
  QKE_material_render_init(ma, 0, nullptr);
  EXPECT_FALSE(ma->mode & MA_NORMAP_TANG) << "cleared without one";
}

TEST_F(MaterialRenderTest, ModesThatNeedCoordinates)
{
  struct Row {
    const char *name;
    int mode;
    int render_mode;
    int expected_texco;
  };
  // Ray mirror and ray transparency count only when the render traces rays, and transparency also
  // needs MA_RAYTRANSP beside MA_TRANSP. Oversampling adds 0x200 here too: 0x807 becomes 0xA07.
  const Row rows[] = {
      {"vertex colours", MA_VERTEXCOLP, 0, 0x800},
      {"face textures with oversampling", MA_FACETEXTURE, QKE_RENDER_OSA, 0xA00},
      {"ray mirror", MA_RAYMIRROR, QKE_RENDER_RAYTRACE, 0x807},
      {"ray mirror without ray tracing", MA_RAYMIRROR, 0, 0},
      {"ray transparency", MA_TRANSP | MA_RAYTRANSP, QKE_RENDER_RAYTRACE | QKE_RENDER_OSA, 0xA07},
      {"z transparency", MA_TRANSP, QKE_RENDER_RAYTRACE, 0},
      {"receiving transparent shadows", MA_SHADOW_TRA, QKE_RENDER_RAYTRACE, 0x807},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Material *ma = material("Material");
    ma->mode = row.mode;
    QKE_material_render_init(ma, row.render_mode, nullptr);
    EXPECT_EQ(ma->texco, row.expected_texco);
  }
}

TEST_F(MaterialRenderTest, AmbientAndRenderedMode)
{
  Material *ma = material("Material");
  ma->amb = 0.5f;
  ma->mode |= MA_SHLESS;
  ma->flarec = 0;
  const float ambient[3] = {1.0f, 0.5f, 0.0f};
  QKE_material_render_init(ma, 0, ambient);
  // Each channel is the ambient colour times amb: 1.0, 0.5 and 0.0 times 0.5.
  EXPECT_FLOAT_EQ(ma->ambr, 0.5f);
  EXPECT_FLOAT_EQ(ma->ambg, 0.25f);
  EXPECT_FLOAT_EQ(ma->ambb, 0.0f);
  // A count of 0 is raised to 1.
  EXPECT_EQ(ma->flarec, 1);
  EXPECT_EQ(ma->mode_l, ma->mode & ~MA_SHLESS);

  ma->strand_surfnor = 0.1f;
  QKE_material_render_init(ma, 0, nullptr);
  EXPECT_FLOAT_EQ(ma->ambg, 0.25f) << "kept without an ambient colour";
  // A positive strand_surfnor sets the top bit of mode_l. The comparison is unsigned because
  // 0x80000000 does not fit a signed int.
  EXPECT_EQ(unsigned(ma->mode_l), unsigned(ma->mode & ~MA_SHLESS) | 0x80000000u);
  QKE_material_render_init(nullptr, 0, nullptr);
}

TEST_F(MaterialRenderTest, InitAllPreparesMaterialsWithUsers)
{
  Material *used = material("Used");
  Material *unused = material("Unused");
  unused->id.us = 0;
  used->texco = unused->texco = 0x4000;
  used->flag = unused->flag = MA_IS_USED;
  // The default material is prepared by the same call, and its count rising from 0 to 1 is the
  // evidence.
  QKE_material_default.flarec = 0;

  QKE_material_render_init_all(0, nullptr);

  EXPECT_EQ(used->texco, 0);
  EXPECT_EQ(unused->texco, 0x4000) << "no users: left alone";
  // The used flag is cleared on both materials, even on the one whose preparation is skipped.
  EXPECT_EQ(used->flag, 0);
  EXPECT_EQ(unused->flag, 0);
  EXPECT_EQ(QKE_material_default.flarec, 1);
}

TEST_F(MaterialRenderTest, NodeMaterialsAddTheirNeeds)
{
  Material *base = material("Base");
  Material *inner = material("Inner");
  Material *grouped = material("Grouped");
  slot(inner, 0, texture("Tex"))->texco = 0x10;
  // A marker bit that base can only receive through the group, as its own mode is set to 0 below.
  grouped->mode |= 0x40000000;
  FakeTree *group_tree = tree({{&grouped->id, 0, 0}});
  /* The group also reaches itself, as a broken document may have it. */
  group_tree->nodes[group_tree->totnode++] = {&group_tree->id, 2, 0};
  // Covers a plain material node, a node naming the owner itself, a node without data and a group.
  FakeTree *base_tree =
      tree({{&inner->id, 0, 0}, {&base->id, 0, 0}, {nullptr, 1, 0}, {&group_tree->id, 2, 0}});
  use_tree(base, base_tree);
  base->mode = 0;

  QKE_material_render_init_with_nodes(base, 0, nullptr);

  EXPECT_EQ(inner->texco, 0x810);
  // 0x810 comes from the inner material's UV slot and 0x4000 from the fake shader tree hook.
  EXPECT_EQ(base->texco, 0x810 | 0x4000);
  EXPECT_TRUE(base->mode_l & 0x40000000);
  EXPECT_TRUE(base->mode_l & 0x20);
  // Execution begins once, on the outer tree, although base also appears as a node inside it.
  EXPECT_EQ(base_tree->begun, 1);

  QKE_material_render_end_all();
  EXPECT_EQ(base_tree->ended, 1);
  // Without use_nodes the tree is still attached but not ended, so the count stays at 1.
  base->use_nodes = 0;
  QKE_material_render_end(base);
  EXPECT_EQ(base_tree->ended, 1);
  QKE_material_render_end(nullptr);
  drop_trees();
}

TEST_F(MaterialRenderTest, MaterialInMaterial)
{
  Material *parent = material("Parent");
  Material *inner = material("Inner");
  Material *grouped = material("Grouped");
  Material *absent = material("Absent");
  FakeTree *cyclic = tree({});
  // The cyclic group stands before the one that holds "grouped", so the search must leave the
  // cycle and carry on to find it.
  cyclic->nodes[cyclic->totnode++] = {&cyclic->id, 2, 0};
  // The material node without data must be stepped over, and must not count as a match when the
  // material asked for is null.
  FakeTree *group_tree = tree({{nullptr, 0, 0}, {&grouped->id, 0, 0}});
  use_tree(parent, tree({{&inner->id, 0, 0}, {&cyclic->id, 2, 0}, {&group_tree->id, 2, 0}}));

  struct Row {
    const char *name;
    Material *ma;
    int expected;
  };
  const Row rows[] = {
      {"itself", parent, 1},
      {"a node's material", inner, 1},
      {"a group's material", grouped, 1},
      {"absent", absent, 0},
      {"null", nullptr, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QKE_material_in_material(parent, row.ma), row.expected);
  }
  parent->use_nodes = 0;
  EXPECT_EQ(QKE_material_in_material(parent, inner), 0);
  EXPECT_EQ(QKE_material_in_material(nullptr, inner), 0);
  drop_trees();
}

} // namespace
