/* The script-visible object base: proxies (shared, owned, plain-pointer, freed, subclassed)
 * and the generic attribute getter and setter over a table of every kind, run in the
 * interpreter on a small engine class. */
#include "PyObjectPlus.h"
#include "ScriptAttributeDef.h"
#include "ScriptTypeRecord.h"

#include "MT_Vector3.h"
#include "TextString.h"

#include "script_eval.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// An engine class with a field for each kind of attribute in the table below, so that scripts can
// exercise the generic getter and setter. Fields with similar types differ in whether an
// out-of-range value is clamped or refused.
class Brick : public PyObjectPlus
{
public:
  GUARDED_CLASS_ALLOC("Brick")

  bool enabled = false;
  int frequency = 0;
  int level = 5;
  short small = 0;
  int mode = 0;
  float gain = 0.5f;
  float color[3] = {0, 0, 0};
  float matrix[4] = {1, 0, 0, 1};
  TextString label;
  TextString code;
  MT_Vector3 offset{0, 0, 0};
  MT_Vector3 limited{0, 0, 0};
  unsigned char flags = 0;
  // Eight bytes hold seven characters and the terminator, so 'abcdefghijk' is cut to 'abcdefg'.
  char tag[8] = "none";
  int triple[3] = {1, 2, 3};
  int checked = 0;

  // Points at a flag in the running test, or is null when no test is watching. The destructor
  // writes through it, so it must be reset before that flag goes out of scope.
  static bool *deleted;
  ~Brick() override
  {
    if (deleted) {
      *deleted = true;
    }
  }

  // Looks at the field itself, so the setter has to store the new value before calling it. A
  // nonzero return with an exception set refuses the write, and the setter puts the old value
  // back: after 4, writing 5 raises and the field reads 4 again.
  static int refuse_odd(PyObjectPlus *self, const ScriptAttributeDef * /*def*/)
  {
    if (static_cast<Brick *>(self)->checked % 2 != 0) {
      PyErr_SetString(PyExc_ValueError, "odd refused");
      return 1;
    }
    return 0;
  }

  // Returns null without setting an exception, which the attribute getter turns into None.
  static PyObject *get_nothing(PyObjectPlus *, const ScriptAttributeDef *) { return nullptr; }

  static ScriptAttributeDef Attributes[];
  static PyTypeObject *ScriptType();
  PyTypeObject *TypeRecord() override;
  PyObject *ReprText() override { return PyUnicode_FromString("<brick>"); }
};
bool *Brick::deleted = nullptr;

// The true or false after a range picks the treatment of values outside it: true clamps, so
// frequency 150000 becomes 100000, and false refuses, so level 11 raises. For strings the range is
// the length. The table carries no count, so the null entry must stay last.
ScriptAttributeDef Brick::Attributes[] = {
    SCRIPT_ATTRIBUTE_BOOL_RW("enabled", Brick, enabled),
    SCRIPT_ATTRIBUTE_INT_RW("frequency", 0, 100000, true, Brick, frequency),
    SCRIPT_ATTRIBUTE_INT_RW("level", 0, 10, false, Brick, level),
    SCRIPT_ATTRIBUTE_SHORT_RW("small", -5, 5, true, Brick, small),
    SCRIPT_ATTRIBUTE_ENUM_RW("mode", 0, 3, false, Brick, mode),
    SCRIPT_ATTRIBUTE_FLOAT_RW("gain", 0.0f, 1.0f, Brick, gain),
    SCRIPT_ATTRIBUTE_FLOAT_VECTOR_RW("color", 0.0f, 1.0f, Brick, color, 3),
    SCRIPT_ATTRIBUTE_FLOAT_MATRIX_RW("matrix", -10.0f, 10.0f, Brick, matrix, 2, 2),
    SCRIPT_ATTRIBUTE_STRING_RW("label", 0, 3, true, Brick, label),
    SCRIPT_ATTRIBUTE_STRING_RW("code", 0, 3, false, Brick, code),
    SCRIPT_ATTRIBUTE_VECTOR_RW("offset", -1000.0f, 1000.0f, true, Brick, offset),
    SCRIPT_ATTRIBUTE_VECTOR_RW("limited", -1.0f, 1.0f, false, Brick, limited),
    SCRIPT_ATTRIBUTE_FLAG_RW("hidden", Brick, flags, 4, 1),
    SCRIPT_ATTRIBUTE_CHAR_RW("tag", Brick, tag),
    SCRIPT_ATTRIBUTE_INT_ARRAY_RW("triple", 0, 9, false, Brick, triple, 3),
    SCRIPT_ATTRIBUTE_INT_RW_CHECK("checked", 0, 100, false, Brick, checked, Brick::refuse_odd),
    SCRIPT_ATTRIBUTE_FUNCTION("nothing", SCRIPT_ATTR_RO, Brick::get_nothing, nullptr),
    SCRIPT_ATTRIBUTE("placeholder", SCRIPT_ATTR_DUMMY, SCRIPT_ATTR_RW, 0, 0, 0.f, 0.f, false, Brick, level, 0, 1,
                     nullptr),
    SCRIPT_ATTRIBUTE_NULL,
};
// The parent type supplies what the table lacks: invalid is not listed above, yet b.invalid can be
// read.
SCRIPT_TYPE_RECORD(Brick, PyObjectPlus, nullptr, Attributes)

struct ScriptObject : testing::Test {
  Brick *brick = nullptr;
  PyObject *proxy = nullptr;
  void SetUp() override
  {
    brick = new Brick;
    // The shared proxy doesn't own the brick, so the fixture deletes the brick itself.
    proxy = brick->SharedProxy();
  }
  void TearDown() override
  {
    // The brick goes first and the proxy outlives it, which is allowed because the proxy is then
    // marked invalid. Deleting null does nothing, so a test may have deleted the brick already.
    delete brick;
    Py_XDECREF(proxy);
  }
  std::string run(const std::string &code) { return script_eval(code, proxy, "b"); }
};

TEST_F(ScriptObject, WritesConvertClampAndRefuse)
{
  // The rows share one brick and run in order, so a read can check what the write before it left
  // behind. A refused write changes nothing, even partly: after [7, 8, 99] triple is still [4, 5,
  // 6]. The value 40000 for small must be clamped before it is narrowed, since as a 16-bit short
  // it would be -25536 and end at -5 instead of 5.
  struct Row {
    const char *code;
    const char *expected;
  } rows[] = {
      {"b.frequency = 150000\nresult = b.frequency", "100000"},
      {"b.frequency = -5\nresult = b.frequency", "0"},
      {"b.level = 11", "error: ValueError: value out of range for attribute \"level\""},
      {"result = b.level", "5"},
      {"b.level = 'x'", "error: TypeError: expected an integer for attribute \"level\""},
      {"b.enabled = True\nresult = b.enabled", "1"},
      {"b.enabled = 0\nb.enabled = 7\nresult = b.enabled", "1"},
      {"b.enabled = 'yes'", "error: TypeError: expected an integer or a bool for attribute \"enabled\""},
      {"b.small = 40000\nresult = b.small", "5"},
      {"b.mode = 2\nresult = b.mode", "2"},
      {"b.gain = 2.0", "error: ValueError: value out of range for attribute \"gain\""},
      {"b.gain = 'x'", "error: TypeError: expected float value for attribute \"gain\""},
      {"b.gain = 0.25\nresult = b.gain", "0.25"},
      {"b.color = (0.5, 1, 0)\nresult = b.color", "Vector((0.5, 1.0, 0.0))"},
      {"b.color = (0.5, 1)", "error: TypeError: expected a sequence of [3] floats for attribute \"color\""},
      {"b.matrix = ((1, 2), (3, 4))\nresult = list(b.matrix[1])", "[3.0, 4.0]"},
      {"b.matrix = ((1, 2), (3,))",
       "error: TypeError: expected a sequence of [2][2] floats for attribute \"matrix\""},
      {"b.label = 'abcde'\nresult = b.label", "abc"},
      {"b.code = 'abcde'", "error: ValueError: string length out of range for attribute \"code\""},
      {"b.code = 5", "error: TypeError: expected a string for attribute \"code\""},
      {"b.offset = [1, 2]", "error: TypeError: expected a sequence of 3 floats for attribute \"offset\""},
      {"b.offset = [1, 2, 1e9]\nresult = b.offset", "Vector((1.0, 2.0, 1000.0))"},
      {"b.limited = [0.5, 0.5, 0.5]\nb.limited = [0.1, 5, 0.1]",
       "error: ValueError: value out of range for attribute \"limited\""},
      {"result = b.limited", "Vector((0.5, 0.5, 0.5))"},
      {"result = b.hidden", "1"},
      {"b.hidden = 1\nresult = b.hidden", "1"},
      {"b.tag = 'abcdefghijk'\nresult = b.tag", "abcdefg"},
      {"b.triple = [4, 5, 6]\nresult = b.triple", "[4, 5, 6]"},
      {"b.triple = [4, 5]",
       "error: TypeError: incorrect number of elements in sequence for attribute \"triple\""},
      {"b.triple = 4", "error: TypeError: expected a sequence for attribute \"triple\""},
      {"b.triple = [7, 8, 99]", "error: ValueError: item value out of range for attribute \"triple\""},
      {"result = b.triple", "[4, 5, 6]"},
      {"b.checked = 4\nresult = b.checked", "4"},
      {"b.checked = 5", "error: ValueError: odd refused"},
      {"result = b.checked", "4"},
      {"result = b.invalid, repr(b)", "(False, '<brick>')"},
      {"result = b.nothing, b.placeholder", "(None, None)"},
      {"b.placeholder = 1",
       "error: AttributeError: unknown type for attribute \"placeholder\", report to quorvix-devel@quorvix.org"},
      {"b.invalid = True", "error: AttributeError: attribute 'invalid' of 'PyObjectPlus' objects is not writable"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(run(row.code), row.expected);
  }
  /* The flag reads inverted: set means the bit is clear. */
  EXPECT_EQ(brick->flags & 4, 0);
}

TEST_F(ScriptObject, FreedObjectReadsInvalidAndRaisesElsewhere)
{
  delete brick;
  // Keeps TearDown from deleting the brick again.
  brick = nullptr;
  const std::string freed = "error: SystemError: " SCRIPT_FREED_TEXT;
  // Reading invalid is the one access that works on a freed object, so scripts can test for it
  // before touching anything else.
  EXPECT_EQ(run("result = b.invalid"), "True");
  EXPECT_EQ(run("b.level"), freed);
  EXPECT_EQ(run("b.level = 1"), freed);
  EXPECT_EQ(run("repr(b)"), freed);
}

TEST_F(ScriptObject, SubclassTakesTheEngineObjectOver)
{
  // Building Mine from b moves the brick to the new instance: m reads and writes it, while the old
  // proxy b becomes invalid.
  EXPECT_EQ(run("class Mine(type(b)):\n"
                "    pass\n"
                "m = Mine(b)\n"
                "m.level = 3\n"
                "result = m.level, b.invalid, type(m).__name__"),
            "(3, True, 'Mine')");
  EXPECT_EQ(brick->level, 3);
  /* The engine object now holds the new instance. */
  PyObject *again = brick->SharedProxy();
  // The instance is still there after the script has finished, because the brick keeps a reference
  // to it.
  EXPECT_STREQ(Py_TYPE(again)->tp_name, "Mine");
  // SharedProxy returned a new reference, which is given back here.
  Py_DECREF(again);
  // The argument has to be a proxy of an engine object; a plain 5 has nothing to take over.
  EXPECT_EQ(run("class Other(type(b)):\n    pass\nOther(5)"),
            "error: TypeError: can't subclass from a quorvix game type because the argument given "
            "is not a game class or subclass");
}

TEST(ScriptProxyOwnership, OwnedProxyDeletesItsObject)
{
  bool deleted = false;
  Brick::deleted = &deleted;
  Brick *brick = new Brick;
  PyObject *shared = brick->SharedProxy();
  // Asking for ownership while a shared proxy exists makes a second proxy and invalidates the
  // first, as the next checks show.
  PyObject *owned = brick->ProxyWithOwnership(true);
  EXPECT_NE(shared, owned);
  EXPECT_EQ(script_eval("result = s.invalid", shared, "s"), "True");
  EXPECT_EQ(script_eval("result = o.level, o.invalid", owned, "o"), "(5, False)");
  // The invalidated proxy has no hold on the brick any more, so dropping it deletes nothing;
  // dropping the owner does.
  Py_DECREF(shared);
  EXPECT_FALSE(deleted);
  Py_DECREF(owned);
  EXPECT_TRUE(deleted);
  // The flag is a local of this test, and a brick destroyed later would otherwise write to it
  // after it is gone.
  Brick::deleted = nullptr;
}

TEST(ScriptProxyOwnership, PlainPointerProxyFreesItsBlock)
{
  void *block = MEM_alloc_block(16, "plain pointer proxy test");
  // Counted after the block was allocated, so one block fewer at the end means that the block
  // itself was freed.
  const size_t before = MEM_blocks_in_use();
  // There is no engine object here: the proxy stands for the bare block, and the final true makes
  // it free that block when it dies.
  PyObject *proxy = PyObjectPlus::NewProxyWithOwnership(nullptr, PyObjectPlus::ScriptType(), block, true);
  ASSERT_NE(proxy, nullptr);
  Py_DECREF(proxy);
  EXPECT_EQ(MEM_blocks_in_use(), before - 1);
}

} // namespace
