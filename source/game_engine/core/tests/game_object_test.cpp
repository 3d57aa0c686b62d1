/* Game objects: parenting, axis alignment, replicas and script values naming objects. */
#include "engine_test_services.h"

#include "DV_ActiveScene.h"
#include "DV_ClientObjectInfo.h"
#include "DV_GameObject.h"
#include "ListValue.h"
#include "script_eval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Fixture that gives each test its own scene "S", built with null for the other constructor
// arguments. Tests fill it through add(), and TearDown() deletes it, so the raw object pointers a
// test holds are good only until the test body ends.
struct GameObjects : testing::Test {
  void SetUp() override
  {
    // Written before the scene is constructed, so the setting is already in place for whatever the
    // constructor sets up.
    SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
    scene = new DV_Scene(nullptr, nullptr, nullptr, "S", nullptr, nullptr);
  }
  void TearDown() override
  {
    // Cleared before the delete, so the global active scene never points at freed memory. Tests
    // that never set it pay nothing for this.
    DV_SetActiveScene(nullptr);
    delete scene;
  }
  // Makes an empty object and lists it as a parentless member of the scene. The object list gets
  // an extra reference and the root parent list gets the one from construction, so the returned
  // pointer is borrowed and callers do not release it.
  DV_GameObject *add(const char *name, const MT_Point3 &at = MT_Point3(0, 0, 0))
  {
    DV_GameObject *object = new DV_EmptyObject(scene, scene->GetNodeCallbacks());
    object->SetValueName(name);
    object->SetLocalLocation(at);
    // Brings the world transform up to date with the local location just set, so tests can read
    // world values at once.
    object->UpdateWorldNow(0.0);
    scene->GetObjectList()->Append(object->AddReference());
    scene->GetRootParentList()->Append(object);
    return object;
  }
  DV_Scene *scene = nullptr;
};

// Column c of a rotation matrix is the object's local axis c expressed in world coordinates, which
// is the form the alignment cases list.
MT_Vector3 column(const MT_Mat3 &m, int c)
{
  return MT_Vector3(m[0][c], m[1][c], m[2][c]);
}

TEST_F(GameObjects, ParentingKeepsTheWorldPlaceAndRefusesCycles)
{
  DV_GameObject *a = add("A", MT_Point3(1, 2, 3));
  DV_GameObject *b = add("B", MT_Point3(10, 0, 0));
  b->ScaleBy(MT_Vector3(2, 2, 2));
  b->UpdateWorldNow(0.0);
  // A keeps its world place, so its local x is worked out from B at x = 10 with scale 2: (1 - 10)
  // / 2 = -4.5.
  a->SetParent(b, false, false);
  EXPECT_EQ(a->GetNode()->GetParent(), b->GetNode());
  EXPECT_NEAR(a->GetWorldLocation()[0], 1.0, 1e-12);
  EXPECT_NEAR(a->GetLocalLocation()[0], -4.5, 1e-12);
  // The root parent list holds only objects without a parent, so gaining one takes A off it.
  EXPECT_FALSE(scene->GetRootParentList()->ContainsValue(a));

  // A is already below B, so this would close a loop in the node tree. The call leaves B without a
  // parent, and the self-parenting call after it leaves A under B.
  b->SetParent(a, false, false);
  EXPECT_EQ(b->GetNode()->GetParent(), nullptr) << "B is above A";
  a->SetParent(a, false, false);
  EXPECT_EQ(a->GetNode()->GetParent(), b->GetNode());

  DV_GameObject *parent = a->GetParent();
  EXPECT_EQ(parent, b);
  // GetParent() hands out a reference of its own, which the caller has to give back. The list from
  // GetChildren() below is released for the same reason.
  parent->ReleaseReference();
  CListValue *children = b->GetChildren();
  EXPECT_EQ(children->Count(), 1);
  children->ReleaseReference();

  // Detaching is the reverse of SetParent(): A returns to the root parent list and its world y is
  // still 2.
  a->RemoveParent(scene);
  EXPECT_TRUE(scene->GetRootParentList()->ContainsValue(a));
  EXPECT_NEAR(a->GetWorldLocation()[1], 2.0, 1e-12);
}

/* An object's node goes with its parent's, but the object leaves only its own scene's lists: a
 * parent of another scene left it listed here, freed, once that scene went. It is refused with a
 * line. */
TEST_F(GameObjects, AParentOfAnotherSceneIsRefused)
{
  DV_GameObject *a = add("A", MT_Point3(1, 2, 3));
  DV_Scene *other = new DV_Scene(nullptr, nullptr, nullptr, "Other", nullptr, nullptr);
  // Built by hand because add() always uses the fixture's scene. The two lists of the other scene
  // take the references in the same way as there.
  DV_GameObject *stranger = new DV_EmptyObject(other, other->GetNodeCallbacks());
  stranger->SetValueName("Stranger");
  other->GetObjectList()->Append(stranger->AddReference());
  other->GetRootParentList()->Append(stranger);
  testing::internal::CaptureStderr();
  a->SetParent(stranger, false, false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "setParent: \"Stranger\" is not an object of scene \"S\"; not parented\n");
  EXPECT_EQ(a->GetNode()->GetParent(), nullptr);
  // The other scene goes before the checks that follow, so they show that A is still listed and
  // still in place once the refused parent no longer exists.
  delete other;
  EXPECT_TRUE(scene->GetRootParentList()->ContainsValue(a));
  EXPECT_NEAR(a->GetWorldLocation()[2], 3.0, 1e-12);
}

TEST_F(GameObjects, ChildrenBelowAnObjectlessNodeCountAsDirect)
{
  DV_GameObject *top = add("Top");
  DV_GameObject *below = add("Below");
  DV_GameObject *deeper = add("Deeper");
  // A node with a null client object, so it stands in the tree without a game object behind it.
  SG_Node *plain = new SG_Node(nullptr, scene, scene->GetNodeCallbacks());
  top->GetNode()->AddChildNode(plain);
  below->SetParent(top, false, false);
  // SetParent() has already taken Below off the root parent list. Only its node is now moved by
  // hand, which gives the chain Top, plain node, Below, Deeper.
  below->GetNode()->DetachFromParent();
  plain->AddChildNode(below->GetNode());
  deeper->SetParent(below, false, false);
  struct Case {
    const char *name;
    bool recursive;
    std::vector<std::string> names;
  };
  // The plain node adds no entry of its own and does not hide what is under it: Below counts as a
  // direct child of Top, while Deeper shows up only in the recursive list.
  const Case cases[] = {{"direct", false, {"Below"}}, {"recursive", true, {"Below", "Deeper"}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CListValue *children = c.recursive ? top->GetChildrenRecursive() : top->GetChildren();
    std::vector<std::string> names;
    for (int i = 0; i < children->Count(); i++) {
      names.emplace_back(children->ElementAt(i)->ValueName().Text());
    }
    EXPECT_EQ(names, c.names);
    // Both calls return a list that the caller owns, so each pass releases its own.
    children->ReleaseReference();
  }
}

TEST_F(GameObjects, WorldLocationUnderAFlatParentIsRefused)
{
  DV_GameObject *parent = add("P", MT_Point3(1, 1, 1));
  DV_GameObject *child = add("C");
  child->SetParent(parent, false, false);
  // With the parent at x = 1 and scale 1, world x 3 is stored as local x 2.
  child->SetWorldLocation(MT_Point3(3, 1, 1));
  child->UpdateWorldNow(0.0);
  EXPECT_NEAR(child->GetWorldLocation()[0], 3.0, 1e-12);
  // A zero scale on y flattens the parent's space. A world location can then no longer be turned
  // into a local one, since that would mean dividing by zero.
  parent->SetLocalScaling(MT_Vector3(1, 0, 1));
  parent->UpdateWorldNow(0.0);
  const MT_Point3 before = child->GetLocalLocation();
  child->SetWorldLocation(MT_Point3(9, 9, 9));
  // The refused call leaves the local location as it was, so x is compared exactly and not within
  // a tolerance.
  EXPECT_EQ(child->GetLocalLocation()[0], before[0]);
}

/* The other two axes follow in cyclic order from the cross with a helper axis: the old axis
 * after them, or the one before when the vector is parallel to that. */
TEST_F(GameObjects, AlignAxisMixesTowardTheVector)
{
  struct Case {
    const char *name;
    int axis;
    double factor;
    MT_Vector3 target;
    MT_Vector3 expected[3]; /* the world x, y and z axes afterwards */
  };
  // Half of x mixed with half of y is (0.5, 0.5, 0), which normalises to (h, h, 0). For that case
  // the helper is old z: z cross the new x gives (-h, h, 0) for y, and x cross y gives (0, 0, 1).
  // Targets of length 2 and 3 show that the length of the vector does not matter.
  const double h = std::sqrt(0.5);
  const Case cases[] = {
      {"x half-way to y", 0, 0.5, MT_Vector3(0, 1, 0),
       {MT_Vector3(h, h, 0), MT_Vector3(-h, h, 0), MT_Vector3(0, 0, 1)}},
      {"x fully to y", 0, 1.0, MT_Vector3(0, 3, 0),
       {MT_Vector3(0, 1, 0), MT_Vector3(-1, 0, 0), MT_Vector3(0, 0, 1)}},
      {"x fully to z, parallel to the helper", 0, 1.0, MT_Vector3(0, 0, 2),
       {MT_Vector3(0, 0, 1), MT_Vector3(1, 0, 0), MT_Vector3(0, 1, 0)}},
      {"z half-way to x", 2, 0.5, MT_Vector3(1, 0, 0),
       {MT_Vector3(h, 0, -h), MT_Vector3(0, 1, 0), MT_Vector3(h, 0, h)}},
      {"factor 0 leaves it", 1, 0.0, MT_Vector3(1, 0, 0),
       {MT_Vector3(1, 0, 0), MT_Vector3(0, 1, 0), MT_Vector3(0, 0, 1)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, so every alignment starts from the unrotated axes and no case
    // builds on the one before.
    DV_GameObject *object = add(c.name);
    object->alignAxisToVect(c.target, c.axis, c.factor);
    object->UpdateWorldNow(0.0);
    const MT_Mat3 r = object->GetWorldRotationMatrix();
    for (int a = 0; a < 3; a++) {
      const MT_Vector3 axis = column(r, a);
      for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(axis[i], c.expected[a][i], 1e-12) << "axis " << a << ", component " << i;
      }
    }
    // Unit columns alone would also fit a mirrored matrix, whose determinant is -1. A value of +1
    // shows that the handedness was kept.
    EXPECT_NEAR(r.determinant(), 1.0, 1e-12) << "still a rotation";
  }
}

TEST_F(GameObjects, AlignAxisRefusesNullVectorsAndWrongAxes)
{
  DV_GameObject *object = add("O");
  testing::internal::CaptureStdout();
  object->alignAxisToVect(MT_Vector3(0, 0, 0), 0, 1.0);
  object->alignAxisToVect(MT_Vector3(0, 1, 0), 3, 1.0);
  // The messages go through C stdio, which may still hold them in its buffer. The flush gets them
  // out before the capture is read.
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "alignAxisToVect() Error: Null vector!\nalignAxisToVect(): Wrong axis '3'\n");
  object->UpdateWorldNow(0.0);
  // Exactly 1.0, because neither refused call touched the orientation.
  EXPECT_EQ(column(object->GetWorldRotationMatrix(), 0)[0], 1.0);
}

TEST_F(GameObjects, ReplicaHasNoStateNoNodeAndItsOwnDictionary)
{
  DV_GameObject *object = add("O");
  // Gives the source a state other than zero, so the replica's zero shows that the state was not
  // copied.
  object->ChangeState(1);
  PyObject *dict = object->EnsureAttributeDictionary();
  PyObject *shared = PyList_New(0);
  PyDict_SetItemString(dict, "k", shared);
  // The replica comes back with a reference that belongs to the caller. It is never added to a
  // scene list, so the release at the end of the test is the one that matches it.
  DV_GameObject *replica = static_cast<DV_GameObject *>(object->MakeReplica());
  EXPECT_EQ(replica->State(), 0u);
  EXPECT_EQ(replica->GetNode(), nullptr);
  EXPECT_EQ(replica->GetPhysicsController(), nullptr);
  // The client info is per object and points back at its owner. Sharing it would make lookups
  // through the replica's info end at the source.
  EXPECT_NE(replica->GetClientInfo(), object->GetClientInfo());
  EXPECT_EQ(DV_ClientObjectGameObject(replica->GetClientInfo()), replica);
  ASSERT_NE(replica->GetAttributeDictionary(), dict);
  // The dictionary is new but its values are the same Python objects, so the list is found by
  // identity. A key added to the replica's dictionary afterwards does not appear in the source's.
  EXPECT_EQ(PyDict_GetItemString(replica->GetAttributeDictionary(), "k"), shared) << "shallow";
  PyDict_SetItemString(replica->GetAttributeDictionary(), "only", Py_None);
  EXPECT_EQ(PyDict_GetItemString(dict, "only"), nullptr);
  // Making the replica must not redirect the source's node, which still names the source as its
  // client.
  EXPECT_EQ(object->GetNode()->GetClientObject(), object);
  Py_DECREF(shared);
  replica->ReleaseReference();
}

TEST_F(GameObjects, ScriptValuesNameObjectsOfTheActiveScene)
{
  DV_GameObject *object = add("Cube");
  // A string is looked up by name in the active scene, so the scene has to be set before any case
  // runs.
  DV_SetActiveScene(scene);
  struct Case {
    const char *name;
    PyObject *value;
    bool none_ok;
    bool ok;
    DV_GameObject *found;
    const char *error;
    PyObject *error_type;
  };
  PyObject *known = PyUnicode_FromString("Cube");
  PyObject *unknown = PyUnicode_FromString("Sphere");
  PyObject *number = PyLong_FromLong(3);
  PyObject *proxy = object->SharedProxy();
  const Case cases[] = {
      {"name", known, false, true, object, nullptr, nullptr},
      {"proxy", proxy, false, true, object, nullptr, nullptr},
      {"None allowed", Py_None, true, true, nullptr, nullptr, nullptr},
      {"None refused", Py_None, false, false, nullptr,
       "f, expected DV_GameObject or a DV_GameObject name, None is invalid", PyExc_TypeError},
      {"unknown name", unknown, false, false, nullptr,
       "f, requested name \"Sphere\" did not match any DV_GameObject in this scene",
       PyExc_ValueError},
      {"number", number, true, false, nullptr, "f, expect a DV_GameObject, a string or None",
       PyExc_TypeError},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as a non-null marker, so the null result for an allowed None must have been written
    // by the call.
    DV_GameObject *out = reinterpret_cast<DV_GameObject *>(1);
    EXPECT_EQ(DV_ConvertToGameObject(c.value, &out, c.none_ok, "f"), c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.found);
      EXPECT_FALSE(PyErr_Occurred());
      continue;
    }
    PyObject *type, *value, *trace;
    // Fetching takes ownership of the three references and clears the pending error, so the next
    // case starts without one. The value may still be the bare message and not an exception
    // instance; PyObject_Str() gives the same text either way.
    PyErr_Fetch(&type, &value, &trace);
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(PyErr_GivenExceptionMatches(type, c.error_type));
    PyObject *text = PyObject_Str(value);
    EXPECT_STREQ(PyUnicode_AsUTF8(text), c.error);
    Py_XDECREF(text);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(trace);
  }
  Py_DECREF(known);
  Py_DECREF(unknown);
  Py_DECREF(number);
  Py_DECREF(proxy);
}

} // namespace
