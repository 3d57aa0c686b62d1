/* Message bricks in a scene over the loop-back device: the actuator sends from its owner, the
 * sensor of the receiver fires the frame after, and scripts read what arrived. */
#include "engine_test_services.h"

#include "DV_ActiveScene.h"
#include "DV_GameLogic.h"
#include "DV_GameObject.h"
#include "DV_NetworkEventManager.h"
#include "DV_NetworkMessageActuator.h"
#include "DV_NetworkMessageSensor.h"
#include "DV_Scene.h"
#include "ListValue.h"
#include "NG_LoopBackNetworkDeviceInterface.h"
#include "NG_NetMessage.h"
#include "NG_NetScene.h"
#include "SCA_LogicManager.h"
#include "StringValue.h"
#include "SystemParameters.h"

#include <gtest/gtest.h>

#include <Python.h>

#include <string>
#include <vector>

namespace
{

// The bricks work over a scene built on a loop-back device, and tests step or evaluate them
// directly instead of running the logic manager. Three listed objects serve as sender, addressee
// and bystander. Messages cross only when next_frame is called, so each test sends first,
// advances, then reads.
struct MessageBricks : ::testing::Test {
  void SetUp() override
  {
    SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
    scene = new DV_Scene(nullptr, nullptr, &device, "S", nullptr, nullptr);
    sender = object("Sender");
    receiver = object("Receiver");
    other = object("Other");
  }
  void TearDown() override
  {
    // The bricks were built with the scene's event manager and network scene, so their references
    // are dropped while the scene still exists.
    for (SCA_ILogicBrick *brick : bricks) {
      brick->ReleaseReference();
    }
    delete scene;
  }
  DV_GameObject *object(const char *name)
  {
    return add_listed_object(scene, name, MT_Point3(0, 0, 0));
  }
  SCA_EventManager *network_manager()
  {
    return scene->GetLogicManager()->EventManagerOfKind(SCA_EventManager::NETWORK_EVENTMGR);
  }
  // The sensor is not appended to its owner; the fixture's list holds the creation reference until
  // TearDown. An empty subject lets messages of any subject through.
  DV_NetworkMessageSensor *sensor(DV_GameObject *owner, const char *subject)
  {
    auto *s = new DV_NetworkMessageSensor(network_manager(), scene->GetNetworkScene(), owner,
                                          subject);
    bricks.push_back(s);
    return s;
  }
  // Messages leave from the sender object in every case. An empty addressee means a broadcast, and
  // with property set the body names a property of the sender whose text is sent instead.
  DV_NetworkMessageActuator *actuator(const char *to, const char *subject, bool property,
                                      const char *body)
  {
    auto *a = new DV_NetworkMessageActuator(sender, scene->GetNetworkScene(), to, subject,
                                            property, body);
    bricks.push_back(a);
    return a;
  }
  static void fire(DV_NetworkMessageActuator *a)
  {
    a->PostEvent(true);
    EXPECT_FALSE(a->Step()) << "a message actuator never stays active";
  }
  /* The engine's order: the device swaps after the frame, the hub indexes before the next. */
  void next_frame()
  {
    device.NextFrame();
    scene->GetNetworkScene()->Proceed(0.0);
  }
  // A null list counts as empty, because a sensor without messages returns null. The texts are
  // copied, so the result stays valid after the sensor drops its list.
  static std::vector<std::string> texts(CListValue *list)
  {
    std::vector<std::string> out;
    for (int i = 0; list != nullptr && i < list->Count(); i++) {
      out.emplace_back(list->ElementAt(i)->AsText().Text());
    }
    return out;
  }

  // The scene only points to the device. As a fixture member it outlives the scene, which TearDown
  // deletes before members are destroyed.
  NG_LoopBackNetworkDeviceInterface device;
  DV_Scene *scene = nullptr;
  DV_GameObject *sender = nullptr, *receiver = nullptr, *other = nullptr;
  // Holds one reference for each brick made by the helpers above.
  std::vector<SCA_ILogicBrick *> bricks;
};

TEST_F(MessageBricks, TheSceneOwnsAHubOverTheDeviceAndAManagerOfKindEight)
{
  ASSERT_NE(scene->GetNetworkScene(), nullptr);
  EXPECT_EQ(scene->GetNetworkScene()->Device(), &device);
  ASSERT_NE(network_manager(), nullptr);
  // The cast is unchecked; it relies on the lookup by kind having returned the network manager.
  // Hub and manager must share one device, or advancing it would not reach both.
  EXPECT_EQ(static_cast<DV_NetworkEventManager *>(network_manager())->Device(), &device);
}

// Three sends are seen by three sensors: one takes all that reaches the receiver, one filters on a
// subject, one belongs to another object. Evaluation answers true in a frame with messages and
// also in the first frame without them.
TEST_F(MessageBricks, SensorFiresTheFrameAfterAndOnceMoreWhenTheMessagesStop)
{
  DV_NetworkMessageSensor *any = sensor(receiver, "");
  DV_NetworkMessageSensor *hits = sensor(receiver, "hit");
  DV_NetworkMessageSensor *elsewhere = sensor(other, "");
  fire(actuator("Receiver", "hit", false, "one"));
  fire(actuator("Receiver", "miss", false, "two"));
  fire(actuator("", "news", false, "all"));
  EXPECT_FALSE(any->EvaluateSensor()) << "nothing arrives in the frame it was sent";

  next_frame();
  EXPECT_TRUE(any->EvaluateSensor());
  EXPECT_TRUE(any->ReadsPositive());
  EXPECT_EQ(any->FrameMessageCount(), 3);
  EXPECT_EQ(texts(any->BodyList()), (std::vector<std::string>{"one", "two", "all"}))
      << "two actuators of one frame arrive in the order they ran, then the broadcast";
  EXPECT_EQ(texts(any->SubjectList()), (std::vector<std::string>{"hit", "miss", "news"}));
  // The subject filter drops both the addressed message "miss" and the broadcast "news".
  EXPECT_TRUE(hits->EvaluateSensor());
  EXPECT_EQ(texts(hits->BodyList()), std::vector<std::string>{"one"});
  EXPECT_TRUE(elsewhere->EvaluateSensor());
  EXPECT_EQ(texts(elsewhere->BodyList()), std::vector<std::string>{"all"}) << "broadcasts only";

  next_frame();
  // Evaluation answers true while the sensor reads negative, so controllers can learn that the
  // messages have stopped. The next silent frame is no change and answers false.
  EXPECT_TRUE(any->EvaluateSensor()) << "the first frame without messages is a change";
  EXPECT_FALSE(any->ReadsPositive());
  EXPECT_EQ(any->BodyList(), nullptr);
  EXPECT_EQ(any->FrameMessageCount(), 0);
  next_frame();
  EXPECT_FALSE(any->EvaluateSensor());
}

TEST_F(MessageBricks, PropertyBodiesAndTheSender)
{
  CValue *hp = new CStringValue("42", "hp");
  // The sender keeps its own reference to the property, so the local one is released right after.
  sender->StoreProperty("hp", hp);
  hp->ReleaseReference();
  fire(actuator("Receiver", "", true, "hp"));
  fire(actuator("Receiver", "", true, "missing"));
  next_frame();
  // The messages found come with a reference each, which the loop at the end gives back. Two are
  // expected, since a missing property still sends a message, only with an empty body.
  std::vector<NG_NetMessage *> found =
      scene->GetNetworkScene()->FindMessage("Receiver", "Sender", "", false);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_STREQ(found[0]->Body().Text(), "42");
  EXPECT_STREQ(found[1]->Body().Text(), "") << "a property that does not exist sends nothing";
  for (NG_NetMessage *m : found) {
    m->Release();
  }
}

TEST_F(MessageBricks, ScriptsReadBodiesSubjectsAndTheActuatorsFields)
{
  DV_NetworkMessageSensor *s = sensor(receiver, "");
  DV_NetworkMessageActuator *a = actuator("Receiver", "hit", false, "one");
  PyObject *ns = PyDict_New();
  // Code run in a bare dictionary needs the builtins for len and setattr.
  PyDict_SetItemString(ns, "__builtins__", PyEval_GetBuiltins());
  PyObject *sp = s->SharedProxy();
  PyObject *ap = a->SharedProxy();
  PyDict_SetItemString(ns, "s", sp);
  PyDict_SetItemString(ns, "a", ap);
  // The dictionary holds its own references, so those from SharedProxy can go now.
  Py_DECREF(sp);
  Py_DECREF(ap);
  // Evaluates a single expression and returns its repr. On failure the Python error is printed and
  // "error" returned, so the comparison fails with the cause in the log.
  const auto run = [&](const char *code) {
    PyObject *r = PyRun_String(code, Py_eval_input, ns, ns);
    if (r == nullptr) {
      PyErr_Print();
      return std::string("error");
    }
    PyObject *text = PyObject_Repr(r);
    std::string out = PyUnicode_AsUTF8(text);
    Py_DECREF(text);
    Py_DECREF(r);
    return out;
  };
  // Before anything arrives scripts see empty lists, although the C++ getter returns null in that
  // state.
  EXPECT_EQ(run("len(s.bodies), len(s.subjects), s.frameMessageCount"), "(0, 0, 0)");
  EXPECT_EQ(run("(a.propName, a.subject, a.usePropBody, a.body)"),
            "('Receiver', 'hit', 0, 'one')") << "bools read as numbers";
  fire(a);
  next_frame();
  s->EvaluateSensor();
  EXPECT_EQ(run("[b for b in s.bodies], [t for t in s.subjects], s.frameMessageCount"),
            "(['one'], ['hit'], 1)");
  // Assignment is a statement and cannot be run as an expression, so setattr does the write.
  PyObject *r = PyRun_String("setattr(s, 'frameMessageCount', 3)", Py_eval_input, ns, ns);
  EXPECT_EQ(r, nullptr) << "read-only";
  EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_AttributeError));
  // A pending exception would disturb the Python calls that follow.
  PyErr_Clear();
  Py_DECREF(ns);
}

TEST_F(MessageBricks, ScriptsSendFromTheirObjectThroughTheActiveScene)
{
  DV_NetworkMessageSensor *s = sensor(receiver, "hit");
  // Objects send through the active scene, so it must be set before the script runs. It is reset
  // to null afterwards, because TearDown deletes this scene.
  DV_SetActiveScene(scene);
  PyObject *ns = PyDict_New();
  PyDict_SetItemString(ns, "__builtins__", PyEval_GetBuiltins());
  PyObject *proxy = sender->SharedProxy();
  PyDict_SetItemString(ns, "o", proxy);
  Py_DECREF(proxy);
  // The first call gives subject, body and addressee. The second gives a subject only, so its body
  // is empty and it goes to everybody.
  PyObject *r = PyRun_String("o.sendMessage('hit', 'from a script', 'Receiver')\n"
                             "o.sendMessage('hit')\n",
                             Py_file_input, ns, ns);
  ASSERT_NE(r, nullptr);
  Py_DECREF(r);
  PyObject *bad = PyRun_String("o.sendMessage()", Py_eval_input, ns, ns);
  EXPECT_EQ(bad, nullptr) << "a subject is needed";
  PyErr_Clear();
  Py_DECREF(ns);
  DV_SetActiveScene(nullptr);
  next_frame();
  EXPECT_TRUE(s->EvaluateSensor());
  EXPECT_EQ(texts(s->BodyList()), (std::vector<std::string>{"from a script", ""}))
      << "the second went to everybody";
  // The search by addressee returns just the message sent to the receiver by name, not the
  // broadcast, hence 1 although the sensor read two.
  std::vector<NG_NetMessage *> found =
      scene->GetNetworkScene()->FindMessage("Receiver", "Sender", "hit", false);
  EXPECT_EQ(found.size(), 1u) << "sent from the object's name";
  for (NG_NetMessage *m : found) {
    m->Release();
  }
}

TEST_F(MessageBricks, GameLogicSendsWithTheGivenSender)
{
  DV_NetworkMessageSensor *s = sensor(receiver, "");
  PyObject *module = DV_InitGameLogic(nullptr, scene);
  ASSERT_NE(module, nullptr);
  // The four strings are subject, body, addressee and sender.
  PyObject *r = PyObject_CallMethod(module, "sendMessage", "ssss", "news", "text", "Receiver",
                                    "Radio");
  ASSERT_NE(r, nullptr);
  Py_DECREF(r);
  Py_DECREF(module);
  // Leaves no active scene behind that would point to the one TearDown deletes.
  DV_SetActiveScene(nullptr);
  next_frame();
  EXPECT_TRUE(s->EvaluateSensor());
  EXPECT_EQ(texts(s->SubjectList()), std::vector<std::string>{"news"});
  // No object in the scene is called "Radio", so the sender is taken as plain text and need not
  // exist.
  std::vector<NG_NetMessage *> found =
      scene->GetNetworkScene()->FindMessage("Receiver", "Radio", "", false);
  EXPECT_EQ(found.size(), 1u);
  for (NG_NetMessage *m : found) {
    m->Release();
  }
}

}  // namespace
