/* Values with properties and the plain value kinds: lookup, storing, order, replication, the
 * kinds' texts, numbers and script values, and script conversion. */
#include "BoolValue.h"
#include "EmptyValue.h"
#include "ErrorValue.h"
#include "FloatValue.h"
#include "IntValue.h"
#include "ListValue.h"
#include "StringValue.h"

#include "script_eval.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

// Copies the characters, so the string stays valid after the value is released and EXPECT_EQ
// compares contents, not addresses.
std::string text(CValue *value)
{
  return value->AsText().Text();
}


TEST(Value, LookupIdentifierFollowsDots)
{
  CIntValue *a = new CIntValue(0), *b = new CIntValue(0), *c = new CIntValue(42);
  a->StoreProperty("b", b);
  b->StoreProperty("c", c);
  CIntValue *root = new CIntValue(0);
  root->StoreProperty("a", a);
  // Taken after the storing, so it already counts the reference held by b as well as the
  // creator's. The lookup must add exactly one more.
  const int before = c->ReferenceCount();

  CValue *found = root->LookupIdentifier("a.b.c");
  EXPECT_EQ(found, c);
  EXPECT_EQ(c->ReferenceCount(), before + 1);
  found->ReleaseReference();

  struct Row {
    const char *path;
    const char *expected;
  } rows[] = {{"a.x", "[a.x not found]"}, {"x", "[x not found]"}, {"a.b.c.d", "[a.b.c.d not found]"}};
  // Misses at different depths: "a.x" fails inside a, "x" at the root, and "a.b.c.d" in c, which
  // has no properties at all. The message must still name the full path in each case.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.path);
    CValue *missing = root->LookupIdentifier(row.path);
    EXPECT_TRUE(missing->IsError());
    EXPECT_EQ(text(missing), row.expected);
    missing->ReleaseReference();
  }
  // a, b and c are still held by their owners after the creators' references go. Releasing root
  // last frees it, and that frees a, then b, then c in turn.
  for (CValue *v : {(CValue *)a, (CValue *)b, (CValue *)c, (CValue *)root}) {
    v->ReleaseReference();
  }
}

TEST(Value, StoringUnderAnExistingNameReleasesTheOldValue)
{
  CIntValue *owner = new CIntValue(0);
  CIntValue *old = new CIntValue(1);
  old->AddReference(); /* kept to watch the count */
  // The count of old goes from 2 to 3 here, and back to 2 when the creator's reference is
  // released.
  owner->StoreProperty("p", old);
  old->ReleaseReference(); /* the creator's reference */
  EXPECT_EQ(old->ReferenceCount(), 2);
  CIntValue *fresh = new CIntValue(2);
  // Replacing must give up the owner's reference to old, which leaves only the one kept for
  // watching.
  owner->StoreProperty("p", fresh);
  fresh->ReleaseReference();
  EXPECT_EQ(old->ReferenceCount(), 1);
  EXPECT_EQ(owner->FindProperty("p"), fresh);
  // A null at index 1 shows that the second store replaced the entry and did not add another one.
  EXPECT_EQ(owner->PropertyAt(1), nullptr);
  EXPECT_EQ(owner->PropertyAt(0), fresh);
  // The owner held the last reference to fresh, so this frees it and the pointer must not be used
  // from here on. The second call finds nothing and returns false.
  EXPECT_TRUE(owner->DeleteProperty("p"));
  EXPECT_FALSE(owner->DeleteProperty("p"));
  EXPECT_EQ(owner->FindProperty("p"), nullptr);
  old->ReleaseReference();
  owner->ReleaseReference();
}

/* A cached lookup must never hand back a property its owner no longer holds under the name: the
 * replaced or dropped value is freed. */
TEST(Value, CachedLookupFollowsEveryChangeOfTheProperties)
{
  // Leaves the owner with the only reference, so replacing or dropping the property really frees
  // the value and a stale cached pointer would dangle.
  auto store = [](CValue *owner, const char *name, int64_t number) {
    CIntValue *v = new CIntValue(number);
    owner->StoreProperty(name, v);
    v->ReleaseReference();
  };
  struct Row {
    const char *name;
    /* The owner asked next. */
    std::function<CValue *(CValue *owner)> change;
  } rows[] = {
      {"replaced", [&](CValue *o) { store(o, "p", 2); return o; }},
      {"deleted", [](CValue *o) { o->DeleteProperty("p"); return o; }},
      {"all dropped", [](CValue *o) { o->DropAllProperties(); return o; }},
      {"dropped then stored again", [&](CValue *o) { o->DropAllProperties(); store(o, "p", 3); return o; }},
      {"another name stored", [&](CValue *o) { store(o, "q", 4); return o; }},
      {"replica", [](CValue *o) { return o->MakeReplica(); }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    CIntValue *owner = new CIntValue(0);
    store(owner, "p", 1);
    CValuePropertyCache cache;
    const TextString name("p");
    // Fills the cache. The lookup without a cache serves as the reference answer here and below.
    EXPECT_EQ(owner->FindProperty(name, cache), owner->FindProperty(name));
    CValue *asked = row.change(owner);
    // The first call must notice that the cache is out of date. The second one asks again after
    // the cache has been refilled, or cleared by a miss.
    EXPECT_EQ(asked->FindProperty(name, cache), asked->FindProperty(name));
    EXPECT_EQ(asked->FindProperty(name, cache), asked->FindProperty(name));
    // Only the replica row returns a new value, which has its own reference to release.
    if (asked != owner) {
      asked->ReleaseReference();
    }
    owner->ReleaseReference();
  }
}

TEST(Value, PropertyNamesAreInByteOrder)
{
  CIntValue *owner = new CIntValue(0);
  // Stored out of order on purpose. By bytes "B" (66) comes before "_c" (95) and "a" (97), and "a"
  // before the longer "ab".
  for (const char *name : {"a", "B", "_c", "ab"}) {
    CIntValue *v = new CIntValue(1);
    owner->StoreProperty(name, v);
    v->ReleaseReference();
  }
  std::string joined;
  for (const TextString &name : owner->PropertyNames()) {
    joined += std::string(name.Text()) + " ";
  }
  EXPECT_EQ(joined, "B _c a ab ");
  PyObject *list = owner->PropertyNamesAsScriptList();
  EXPECT_EQ(script_repr(list), "['B', '_c', 'a', 'ab']");
  Py_DECREF(list);
  EXPECT_EQ(owner->PropertyCount(), 4);
  owner->ReleaseReference();
}

TEST(Value, ReplicaHasItsOwnPropertiesAndNoErrorOnes)
{
  CStringValue *original = new CStringValue("x", "obj");
  CIntValue *health = new CIntValue(5);
  CErrorValue *broken = new CErrorValue("bad");
  original->StoreProperty("health", health);
  original->StoreProperty("broken", broken);
  health->ReleaseReference();
  broken->ReleaseReference();

  // The error property is left out because an error value has no replica. MakeReplica returns null
  // for it and PrepareReplica skips the entry.
  CValue *replica = original->MakeReplica();
  ASSERT_NE(replica, nullptr);
  EXPECT_EQ(replica->ReferenceCount(), 1);
  EXPECT_EQ(text(replica), "x");
  EXPECT_EQ(std::string(replica->ValueName().Text()), "obj");
  EXPECT_EQ(replica->PropertyCount(), 1);
  EXPECT_EQ(replica->FindProperty("broken"), nullptr);
  CValue *copy = replica->FindProperty("health");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, health);
  EXPECT_EQ(text(copy), "5");
  // Lives on the stack and so must not be released: its count would reach zero and
  // ReleaseReference would delete it.
  CIntValue seven(7);
  // Changes the replica's copy in place. If the two owners shared the value, the original's "5"
  // would become "7" as well.
  copy->AssignFrom(&seven);
  EXPECT_EQ(text(original->FindProperty("health")), "5");
  EXPECT_EQ(original->PropertyCount(), 2);
  replica->ReleaseReference();
  original->ReleaseReference();
}

TEST(ValueKinds, TextNumberAndScriptValue)
{
  struct Row {
    const char *name;
    CValue *value;
    const char *text;
    double number;
    const char *script;
  } rows[] = {
      {"largest integer", new CIntValue(INT64_MAX), "9223372036854775807", 9223372036854775807.0,
       "9223372036854775807"},
      {"negative integer", new CIntValue(-5), "-5", -5, "-5"},
      {"float", new CFloatValue(0.5f), "0.500000", 0.5, "0.5"},
      {"float widened", new CFloatValue(0.1f), "0.100000", double(0.1f), "0.10000000149011612"},
      {"true", new CBoolValue(true), "TRUE", 1, "True"},
      {"false", new CBoolValue(false), "FALSE", 0, "False"},
      {"error", new CErrorValue("Division by zero"), "[Division by zero]", -1, "<none>"},
      {"string", new CStringValue("abc", ""), "abc", -1, "'abc'"},
      {"empty", new CEmptyValue, "", 0, "<none>"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(text(row.value), row.text);
    // Compared exactly, which works because both sides round alike: the largest integer and its
    // literal both become 2^63 as a double, and 0.1 is first taken as a single and then widened.
    // Script shows that widened number in full, while the text stops at six decimals.
    EXPECT_EQ(row.value->AsNumber(), row.number);
    PyObject *script = row.value->ToScriptValue();
    EXPECT_EQ(script ? script_repr(script) : "<none>", row.script);
    Py_XDECREF(script);
    row.value->ReleaseReference();
  }
}

TEST(ValueKinds, BooleanTextsAreShared)
{
  CBoolValue a(true), b(true), c(false);
  // Compares addresses, not characters: values with the same truth share one text object.
  EXPECT_EQ(&a.AsText(), &b.AsText());
  EXPECT_EQ(&a.AsText(), &CBoolValue::TrueText());
  EXPECT_EQ(&c.AsText(), &CBoolValue::FalseText());
}

/* Comparisons answer shared truth values: keeping one as a property or list element and
 * changing it there must leave the next comparison's answer alone. */
TEST(ValueKinds, KeptComparisonResultChangesAlone)
{
  CIntValue *one = new CIntValue(1), *two = new CIntValue(2);
  CIntValue *owner = new CIntValue(0);
  CValue *result = one->Calc(VALUE_LES_OPERATOR, two);
  // The comparison's answer is a shared value, so StoreProperty puts a replica into the owner.
  // Otherwise the assignment below would turn the answer of later comparisons to FALSE.
  owner->StoreProperty("p", result);
  result->ReleaseReference();
  CBoolValue *no = new CBoolValue(false);
  owner->FindProperty("p")->AssignFrom(no);
  EXPECT_EQ(text(owner->FindProperty("p")), "FALSE");

  CListValue *list = new CListValue;
  list->Append(one->Calc(VALUE_LES_OPERATOR, two));
  list->ElementAt(0)->AssignFrom(no);
  list->ElementAt(0)->SetValueName("renamed");
  EXPECT_EQ(text(list->ElementAt(0)), "FALSE");

  // Asks the same question again. Had the property or the list element been the shared value
  // itself, the answer would now read "FALSE" or carry the name "renamed".
  CValue *again = one->Calc(VALUE_LES_OPERATOR, two);
  EXPECT_EQ(text(again), "TRUE");
  EXPECT_EQ(again->ValueName().Text(), nullptr);
  again->ReleaseReference();
  list->ReleaseReference();
  no->ReleaseReference();
  owner->ReleaseReference();
  one->ReleaseReference();
  two->ReleaseReference();
}

TEST(ValueKinds, AssignFrom)
{
  // The sources are on the stack because several rows read them. Only the targets are released.
  CStringValue abc("abc", "");
  CFloatValue two_and_half(2.7f);
  // A string counts as -1 when a number is wanted, so that is what the integer and the float
  // receive, and the bool becomes TRUE. 2.7 loses its fraction in an integer but keeps it in a
  // string.
  struct Row {
    const char *name;
    CValue *target;
    CValue *source;
    const char *expected;
  } rows[] = {
      {"string into integer", new CIntValue(3), &abc, "-1"},
      {"string into float", new CFloatValue(3), &abc, "-1.000000"},
      {"string into bool", new CBoolValue(false), &abc, "TRUE"},
      {"float into integer truncates", new CIntValue(0), &two_and_half, "2"},
      {"float into string", new CStringValue("", ""), &two_and_half, "2.700000"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A new value starts out marked as modified, so without clearing the mark first the check
    // below would pass even if AssignFrom never set it.
    row.target->MarkModified(false);
    row.target->AssignFrom(row.source);
    EXPECT_EQ(text(row.target), row.expected);
    EXPECT_TRUE(row.target->IsMarkedModified());
    row.target->ReleaseReference();
  }
}

TEST(ValueKinds, ModifiedMarkAndStackValues)
{
  CEmptyValue *empty = new CEmptyValue;
  EXPECT_FALSE(empty->IsMarkedModified());
  CIntValue *number = new CIntValue(1);
  EXPECT_TRUE(number->IsMarkedModified());
  empty->ReleaseReference();
  number->ReleaseReference();

  // With false as the last argument the string is disowned from the start. Its count is 0, and its
  // lifetime is that of this scope.
  CStringValue fixed("text", "name", false);
  EXPECT_EQ(fixed.ReferenceCount(), 0);
  EXPECT_TRUE(fixed.IsDisowned());
  // The replica is an ordinary heap value: PrepareReplica gives it a count of 1 and clears the
  // disowned flag.
  CValue *replica = fixed.MakeReplica();
  EXPECT_FALSE(replica->IsDisowned());
  EXPECT_EQ(replica->ReferenceCount(), 1);
  replica->ReleaseReference();
}

TEST(ValueKinds, ReplicaOfErrorIsNoneAndOfNumbersHasNoCachedText)
{
  CErrorValue *error = new CErrorValue("x");
  EXPECT_EQ(error->MakeReplica(), nullptr);
  error->ReleaseReference();

  CIntValue *number = new CIntValue(12);
  // Both values are alive when the addresses are compared, so different addresses mean different
  // text objects. A replica that kept this pointer would lose its text when number is freed.
  const TextString *cached = &number->AsText();
  CValue *replica = number->MakeReplica();
  EXPECT_NE(&replica->AsText(), cached);
  EXPECT_EQ(text(replica), "12");
  replica->ReleaseReference();
  number->ReleaseReference();
}

TEST(Value, FromScriptValue)
{
  // True gives "1" and not "TRUE", so a script bool arrives as a number. 2**70 does not fit in 64
  // bits and is refused with the same message as an unsupported type.
  struct Row {
    const char *name;
    const char *code;
    const char *text; /* or the error */
  } rows[] = {
      {"bool", "True", "1"},
      {"integer", "-7", "-7"},
      {"float rounded to single", "0.1", "0.100000"},
      {"string", "'abc'", "abc"},
      {"list", "[1]", "error: TypeError: prefix: could convert python value to a game engine property"},
      {"too large integer", "2**70",
       "error: TypeError: prefix: could convert python value to a game engine property"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    PyObject *globals = PyDict_New();
    PyObject *obj = PyRun_String(row.code, Py_eval_input, globals, globals);
    ASSERT_NE(obj, nullptr);
    CValue *value = CValue::FromScriptValue(obj, "prefix: ");
    std::string got;
    if (value != nullptr) {
      got = text(value);
      value->ReleaseReference();
    }
    else {
      PyObject *type, *val, *tb;
      // Fetching also clears the pending exception, so the next row starts without one. The three
      // references now belong to this test, and the traceback may be null, hence the Py_XDECREF
      // calls.
      PyErr_Fetch(&type, &val, &tb);
      PyObject *s = PyObject_Str(val);
      got = std::string("error: ") + reinterpret_cast<PyTypeObject *>(type)->tp_name + ": " +
            PyUnicode_AsUTF8(s);
      Py_XDECREF(s);
      Py_XDECREF(type);
      Py_XDECREF(val);
      Py_XDECREF(tb);
    }
    EXPECT_EQ(got, row.text);
    Py_DECREF(obj);
    Py_DECREF(globals);
  }
}

TEST(Value, FromScriptValueOfAProxy)
{
  CIntValue *value = new CIntValue(3);
  PyObject *proxy = value->SharedProxy();
  CValue *same = CValue::FromScriptValue(proxy, "");
  EXPECT_EQ(same, value);
  // The creator's reference and the returned one make two, so the proxy holds none and does not
  // keep the value alive.
  EXPECT_EQ(value->ReferenceCount(), 2);
  same->ReleaseReference();
  EXPECT_EQ(script_eval("result = v.name, repr(v), v.invalid", proxy, "v"), "('', '3', False)");

  // Drops the last reference, which frees the value while the script side still holds the proxy.
  // The proxy must then report an error instead of reaching the freed value.
  value->ReleaseReference();
  EXPECT_EQ(CValue::FromScriptValue(proxy, "p: "), nullptr);
  ASSERT_TRUE(PyErr_ExceptionMatches(PyExc_SystemError));
  // Cleared so that the script code below does not start with an exception pending.
  PyErr_Clear();
  EXPECT_EQ(script_eval("result = v.invalid", proxy, "v"), "True");
  // Reading name raises, while invalid can still be read after the value is gone, so scripts have
  // a way to test for it.
  EXPECT_EQ(script_eval("v.name", proxy, "v"),
            "error: SystemError: Quorvix Game Engine data has been freed, cannot use this python variable");
  Py_DECREF(proxy);
}

} // namespace
