/* Removing data blocks from a script, end to end: `quorvix -b startup.quorv -P script.py`. A
 * block whose user count was cleared by hand (user_clear) but which is still linked is refused,
 * naming its users, and the users keep reading it (a scene its objects too); before, it was freed
 * under them. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// One script links blocks of many kinds, clears the user count of each, tries to remove it and
// then reads it through its user. The output is compared as a whole with text built from a table
// here. Script rows and table rows pair up by position, so a row added to one needs its partner at
// the same place in the other.
TEST_F(ScriptFolderTest, RemovingABlockStillLinkedIsRefused)
{
  Outcome r;
  // In the final loop say() evaluates refused() before read(), so the read happens after the
  // removal attempt. The default argument in lambda ob=ob binds each turn's object; without it all
  // four lambdas would read the last one, the armature's. The strip() drops the line end of the
  // error text, which would otherwise split a row in two.
  const std::string out = script(
      {QV_STARTUP_DOC},
      "D = qpy.data\n"
      "def refused(coll, block):\n"
      "    block.user_clear()\n"
      "    try:\n"
      "        getattr(D, coll).remove(block)\n"
      "        return 'removed'\n"
      "    except Exception as e:\n"
      "        return type(e).__name__ + ': ' + str(e).strip()\n"
      "cube = D.objects['Cube']\n"
      "ma = D.materials['Material']\n"
      "tex = D.textures.new('T')\n"
      "ma.active_texture = tex\n"
      "tex.type = 'IMAGE'\n"
      "tex = D.textures['T']\n"
      "im = D.images.new('I', 4, 4)\n"
      "tex.image = im\n"
      "act = D.actions.new('A')\n"
      "cube.animation_data_create().action = act\n"
      "rows = [\n"
      "    ('meshes', D.meshes['Cube'], lambda: cube.data.name),\n"
      "    ('lamps', D.lamps['Lamp'], lambda: D.objects['Lamp'].data.name),\n"
      "    ('cameras', D.cameras['Camera'], lambda: D.objects['Camera'].data.name),\n"
      "    ('materials', ma, lambda: D.meshes['Cube'].materials[0].name),\n"
      "    ('worlds', D.worlds['World'], lambda: D.scenes['Scene'].world.name),\n"
      "    ('textures', tex, lambda: ma.active_texture.name),\n"
      "    ('images', im, lambda: tex.image.name),\n"
      "    ('actions', act, lambda: cube.animation_data.action.name),\n"
      "]\n"
      "for kind, coll in (('Curve', 'curves'), ('Lattice', 'lattices'), ('MetaBall', 'metaballs'),\n"
      "                   ('Armature', 'armatures')):\n"
      "    block = D.curves.new(kind, 'CURVE') if coll == 'curves' else getattr(D, coll).new(kind)\n"
      "    ob = D.objects.new('Ob' + kind, block)\n"
      "    rows.append((coll, block, lambda ob=ob: ob.data.name))\n"
      "shared = D.meshes.new('Shared')\n"
      "for n in range(5):\n"
      "    D.objects.new('S%d' % n, shared)\n"
      "rows.append(('meshes', shared, lambda: D.objects['S4'].data.name))\n"
      "lamp = D.objects['Lamp']\n"
      "rows.append(('objects', lamp, lambda: D.scenes['Scene'].objects['Lamp'].name))\n"
      "for coll, block, read in rows:\n"
      "    say(refused(coll, block), '|', read())\n"
      "loose = D.meshes.new('Loose')\n"
      "say(refused('meshes', loose), [m.name for m in D.meshes if m.name == 'Loose'])\n",
      &r);
  // The parts of a line that vary: the block's kind and name, the users listed in the message, and
  // the name read back after the bar.
  struct Row {
    const char *block, *users, *read;
  };
  // The message names at most three users here: the shared mesh has five, S0 to S4, so three are
  // listed and 5 - 3 = 2 are counted as more.
  const Row rows[] = {
      {"Mesh \"Cube\"", "Object \"Cube\"", "Cube"},
      {"Lamp \"Lamp\"", "Object \"Lamp\"", "Lamp"},
      {"Camera \"Camera\"", "Object \"Camera\"", "Camera"},
      {"Material \"Material\"", "Mesh \"Cube\"", "Material"},
      {"World \"World\"", "Scene \"Scene\"", "World"},
      {"Texture \"T\"", "Material \"Material\"", "T"},
      {"Image \"I\"", "Texture \"T\"", "I"},
      {"Action \"A\"", "Object \"Cube\"", "A"},
      {"Curve \"Curve\"", "Object \"ObCurve\"", "Curve"},
      {"Lattice \"Lattice\"", "Object \"ObLattice\"", "Lattice"},
      {"MetaBall \"MetaBall\"", "Object \"ObMetaBall\"", "MetaBall"},
      {"Armature \"Armature\"", "Object \"ObArmature\"", "Armature"},
      {"Mesh \"Shared\"", "Object \"S0\", Object \"S1\", Object \"S2\" and 2 more", "Shared"},
      {"Object \"Lamp\"", "Scene \"Scene\"", "Lamp"},
  };
  std::string expected;
  for (const Row &row : rows) {
    // The first row gives: SystemError: Error: Mesh "Cube" is still used by Object "Cube", it
    // can't be removed. | Cube
    expected += std::string("SystemError: Error: ") + row.block + " is still used by " +
                row.users + ", it can't be removed. | " + row.read + "\n";
  }
  // The loose mesh has no user, so the same call must succeed. The list of names is built after
  // the removal and is therefore empty.
  expected += "removed []\n";
  EXPECT_EQ(out, expected) << r.err;
  // The program must also get through its exit normally after the counts were cleared by hand.
  EXPECT_EQ(r.status, 0) << r.err;
}

} // namespace
