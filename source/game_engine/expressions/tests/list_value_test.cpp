/* Lists: the engine operations, replication, the text form, and the script type "CListValue"
 * run in the interpreter: indexing, `in`, `+`, the methods and the freed errors. */
#include "BoolValue.h"
#include "ErrorValue.h"
#include "FloatValue.h"
#include "IntValue.h"
#include "ListValue.h"
#include "StringValue.h"

#include "script_eval.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

/* A named engine object without a plain script value, as a game object is. */
struct NamedObject : CPropValue {
  GUARDED_CLASS_ALLOC("NamedObject")
  explicit NamedObject(const char *name) { SetValueName(name); }
  CValue *Calc(VALUE_OPERATOR, CValue *) override { return new CErrorValue("no"); }
  CValue *CalcFinal(VALUE_DATA_TYPE, VALUE_OPERATOR, CValue *) override { return new CErrorValue("no"); }
  // The text is the object's name, which is why repr of a list shows Cube without quotes.
  const TextString &AsText() override { return ValueName(); }
  double AsNumber() override { return -1; }
  // Gives null, so this object can't be used where a list has to be replicated.
  CValue *MakeReplica() override { return nullptr; }
};

std::string text(CValue *value)
{
  return value->AsText().Text();
}

// Append takes over the reference it is given, so fresh values can be passed in without a release
// afterwards.
CListValue *list_of(std::initializer_list<CValue *> values)
{
  CListValue *list = new CListValue;
  for (CValue *value : values) {
    list->Append(value);
  }
  return list;
}

TEST(ListValue, TextForm)
{
  CListValue *list = list_of({new CIntValue(1), new CFloatValue(2.5f), new CBoolValue(true)});
  EXPECT_EQ(text(list), "[1,2.500000,TRUE]");
  CListValue *empty = new CListValue;
  EXPECT_EQ(text(empty), "[]");
  EXPECT_EQ(list->AsNumber(), -1);
  empty->ReleaseReference();
  list->ReleaseReference();
}

TEST(ListValue, EngineOperations)
{
  CIntValue *one = new CIntValue(1);
  CStringValue *named = new CStringValue("x", "Named");
  CListValue *list = list_of({one, named});
  // The list now holds the same object twice, at indexes 0 and 2. The added reference pays for the
  // second place, since Append adds none itself.
  list->Append(one->AddReference());
  EXPECT_EQ(list->FindByName("Named"), named);
  EXPECT_EQ(list->FindByName("Nope"), nullptr);
  EXPECT_TRUE(list->ContainsValue(one));

  CListValue *other = new CListValue;
  other->AppendAll(list);
  EXPECT_EQ(other->Count(), 3);
  // One reference from creation, one from AddReference, and two added by AppendAll for the two
  // places in the other list: 1 + 1 + 2 = 4. Releasing the other list brings it back to 2.
  EXPECT_EQ(one->ReferenceCount(), 4);
  other->ReleaseReference();

  // One call takes out both places and reports true; the second call finds nothing and reports
  // false. Only the named text is left.
  EXPECT_TRUE(list->RemoveEvery(one));
  EXPECT_FALSE(list->RemoveEvery(one));
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(one->ReferenceCount(), 2); /* removing releases nothing */
  // These two releases stand for the two places that the value had in the list, because
  // RemoveEvery handed their references back to the caller.
  one->ReleaseReference();
  one->ReleaseReference();
  list->ReleaseReference();
}

TEST(ListValue, ReplicaHoldsReplicasAndLeavesOutErrors)
{
  CIntValue *one = new CIntValue(1);
  CListValue *list = list_of({one, new CErrorValue("x"), new CStringValue("s", "")});
  list->SetOwnsElements(true);
  CListValue *replica = static_cast<CListValue *>(list->MakeReplica());
  // Three elements went in, but the error value is not replicated, so the replica has two and its
  // text closes up to "[1,s]".
  ASSERT_EQ(replica->Count(), 2);
  EXPECT_NE(replica->ElementAt(0), one);
  EXPECT_EQ(text(replica), "[1,s]");
  replica->ReleaseReference();
  list->ReleaseReference();
}

/* An engine list (not owned by scripts) of Cube, 1, 1.0, "1" and TRUE, as "l". */
struct ScriptList : testing::Test {
  CListValue *list = nullptr;
  PyObject *proxy = nullptr;
  void SetUp() override
  {
    list = list_of({new NamedObject("Cube"), new CIntValue(1), new CFloatValue(1.0f),
                    new CStringValue("1", ""), new CBoolValue(true)});
    // The proxy refers to the list without keeping it alive, which lets a test free the list and
    // go on using the proxy.
    proxy = list->SharedProxy();
  }
  void TearDown() override
  {
    Py_XDECREF(proxy);
    // A test that has freed the list itself sets the pointer to null, so that it isn't released a
    // second time here.
    if (list != nullptr) {
      list->ReleaseReference();
    }
  }
  std::string run(const std::string &code) { return script_eval(code, proxy, "l"); }
};

TEST_F(ScriptList, IndexingAndMembership)
{
  // With five elements the valid indexes are -5 to 4, so 5 and -6 raise. The rows also show that
  // membership and counting differ: `1 in l` is false, while 'Cube' and the object l[0] are found,
  // yet l.count(1) is 2. Numbers match across types, so index(1.0) finds the integer at 1, but the
  // text '1' is found only at 3.
  struct Row {
    const char *code;
    const char *expected;
  } rows[] = {
      {"result = len(l)", "5"},
      {"result = l[1], l[-1], l[-5].name", "(1, True, 'Cube')"},
      {"result = type(l['Cube']).__name__, l['Cube'].name", "('CValue', 'Cube')"},
      {"l[5]", "error: IndexError: CList[i]: Python ListIndex out of range in CValueList"},
      {"l[-6]", "error: IndexError: CList[i]: Python ListIndex out of range in CValueList"},
      {"l['Sphere']", "error: KeyError: CList[key]: ''Sphere'' key not in list"},
      {"l[2.5]", "error: KeyError: CList[key]: '2.5' key not in list"},
      {"result = l.get('Sphere'), l.get('Sphere', 5), l.get('Cube').name", "(None, 5, 'Cube')"},
      {"result = 'Cube' in l, 'Sphere' in l, 1 in l, l[0] in l", "(True, False, False, True)"},
      {"result = [str(x) for x in l][1:]", "['1', '1.0', '1', 'True']"},
      {"result = l.count(1), l.count('1'), l.count([]), l.count(True)", "(2, 1, 0, 2)"},
      {"result = l.index(1.0), l.index('1')", "(1, 3)"},
      {"l.index(2)", "error: ValueError: CList.index(x): x not in CListValue"},
      {"l.index([])", "error: TypeError: val = cList[i]: CValueList, could convert python value to a game engine property"},
      {"result = l.from_id(id(l[0])).name", "Cube"},
      {"l.from_id(5)", "error: IndexError: from_id(#): id not found in CValueList"},
      {"result = repr(l)", "[Cube, 1, 1.0, '1', True]"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(run(row.code), row.expected);
  }
}

TEST_F(ScriptList, EngineListsRefuseAppendAndConcatenationsAccept)
{
  EXPECT_EQ(run("l.append(1)"),
            "error: TypeError: CList.append(i): this CValueList is used internally for the game "
            "engine and can't be modified");
  // The refused append must leave the list untouched, and the following scripts rely on its five
  // elements.
  EXPECT_EQ(list->Count(), 5);
  // The concatenation is a new list that scripts may change: 7 and 'x' land at indexes 5 and 6 of
  // m, while l keeps its length of 5.
  EXPECT_EQ(run("m = l + []\nm.append(7)\nm.append('x')\nresult = len(m), m[5], m[6], len(l)"),
            "(7, 7, 'x', 5)");
  EXPECT_EQ(run("result = len(l + 5)"), "0");
  EXPECT_EQ(run("m = l + [3, 'a']\nresult = len(m), m[5], m[6]"), "(7, 3, 'a')");
  EXPECT_EQ(run("result = len(l + l)"), "10");
  EXPECT_EQ(run("l + [1, []]"),
            "error: TypeError: cList + pyList: CListValue, could convert python value to a game "
            "engine property");
  // The value is converted before the list is checked for being internal, so an unusable value
  // gives the conversion error and not the refusal seen for append(1).
  EXPECT_EQ(run("l.append([])"),
            "error: TypeError: CList.append(i): CValueList, could convert python value to a game "
            "engine property");
  // Reversing is allowed even on an engine list. It changes the shared list in place, so it comes
  // after the checks that depend on the order.
  EXPECT_EQ(run("l.reverse()\nresult = l[0], l[4].name"), "(True, 'Cube')");
}

TEST_F(ScriptList, FreedListAnswersLengthZeroAndRaisesElsewhere)
{
  // This drops the last reference, so the list is destroyed while the fixture's proxy survives and
  // must notice it.
  list->ReleaseReference();
  list = nullptr;
  // Only len and invalid still answer. Each other operation raises with its own prefix before the
  // shared freed text, so a changed prefix shows up in the row that uses it.
  struct Row {
    const char *code;
    const char *expected;
  } rows[] = {
      {"result = len(l), l.invalid", "(0, True)"},
      {"l[0]", "error: SystemError: val = CList[i], " SCRIPT_FREED_TEXT},
      {"l['Cube']", "error: SystemError: value = CList[i], " SCRIPT_FREED_TEXT},
      {"1 in l", "error: SystemError: val in CList, " SCRIPT_FREED_TEXT},
      {"l + []", "error: SystemError: CList+other, " SCRIPT_FREED_TEXT},
      {"l.append(1)", "error: SystemError: CListValue.append(value) - " SCRIPT_FREED_TEXT},
      {"l.reverse()", "error: SystemError: CListValue.reverse() - " SCRIPT_FREED_TEXT},
      {"l.index(1)", "error: SystemError: CListValue.index(value) - " SCRIPT_FREED_TEXT},
      {"l.count(1)", "error: SystemError: CListValue.count(value) - " SCRIPT_FREED_TEXT},
      {"l.get('a')", "error: SystemError: CListValue.get() - " SCRIPT_FREED_TEXT},
      {"l.from_id(1)", "error: SystemError: CListValue.from_id(value) - " SCRIPT_FREED_TEXT},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(run(row.code), row.expected);
  }
}

} // namespace
