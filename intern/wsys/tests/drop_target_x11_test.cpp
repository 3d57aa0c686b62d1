#include "x11_testing.h"

#include <X11/Xatom.h>

#include <cstring>

namespace
{

/* An XDND source on a connection of its own, answering the target's data request. */
class DragSource
{
public:
  /* After the server is up: DISPLAY names it only then. */
  void connect()
  {
    d = XOpenDisplay(nullptr);
    if (d == nullptr) {
      return;
    }
    window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    selection = XInternAtom(d, "XdndSelection", False);
    XSetSelectionOwner(d, selection, window, CurrentTime);
    XFlush(d);
  }
  ~DragSource()
  {
    if (d) {
      XDestroyWindow(d, window);
      XCloseDisplay(d);
    }
  }

  void offer(const std::vector<std::pair<std::string, std::string>> &targets_and_data)
  {
    offered = targets_and_data;
  }

  void send(Window target, const char *type, long l1, long l2, long l3, long l4)
  {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = XInternAtom(d, type, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(window);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
  }

  /* Enter with the offered types: in the message for up to three, else as a type list. */
  void enter(Window target)
  {
    std::vector<Atom> types;
    for (const auto &[name, data] : offered) {
      types.push_back(XInternAtom(d, name.c_str(), False));
    }
    long l1 = 5L << 24;
    long t[3] = {0, 0, 0};
    if (types.size() > 3) {
      l1 |= 1;
      XChangeProperty(d, window, XInternAtom(d, "XdndTypeList", False), XA_ATOM, 32,
                      PropModeReplace, reinterpret_cast<const unsigned char *>(types.data()),
                      int(types.size()));
    } else {
      for (size_t i = 0; i < types.size(); i++) {
        t[i] = long(types[i]);
      }
    }
    send(target, "XdndEnter", l1, t[0], t[1], t[2]);
  }
  void position(Window target, int x, int y)
  {
    send(target, "XdndPosition", 0, (long(x) << 16) | y, CurrentTime,
         long(XInternAtom(d, "XdndActionCopy", False)));
  }
  void leave(Window target) { send(target, "XdndLeave", 0, 0, 0, 0); }
  void drop(Window target) { send(target, "XdndDrop", 0, CurrentTime, 0, 0); }

  /* Answers data requests and notes the target's replies. */
  void serve()
  {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == SelectionRequest) {
        XSelectionRequestEvent &r = e.xselectionrequest;
        XEvent reply = {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        for (const auto &[name, data] : offered) {
          if (XInternAtom(d, name.c_str(), False) == r.target) {
            XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(data.data()), int(data.size()));
            reply.xselection.property = r.property;
            requested = name;
          }
        }
        XSendEvent(d, r.requestor, False, 0, &reply);
        XFlush(d);
      } else if (e.type == ClientMessage) {
        if (e.xclient.message_type == XInternAtom(d, "XdndStatus", False)) {
          status_accepts = e.xclient.data.l[1] & 1;
        } else if (e.xclient.message_type == XInternAtom(d, "XdndFinished", False)) {
          finished = true;
          finished_accepted = e.xclient.data.l[1] & 1;
        }
      }
    }
  }

  Display *d = nullptr;
  Window window = 0;
  Atom selection = 0;
  std::vector<std::pair<std::string, std::string>> offered;
  std::string requested;
  bool status_accepts = false;
  bool finished = false;
  bool finished_accepted = false;
};

class WSYS_X11Drop : public WSYS_X11Test
{
protected:
  void SetUp() override
  {
    WSYS_X11Test::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    window = openWindow(100, 100, 400, 300);
    ASSERT_NE(window, nullptr);
    target = Window(uintptr_t(window->osWindow()));
    source.connect();
    ASSERT_NE(source.d, nullptr);
  }
  bool pumpBoth(const std::function<bool()> &done)
  {
    return pump([&] {
      source.serve();
      return done();
    });
  }

  WSYS_IWindow *window = nullptr;
  Window target = 0;
  DragSource source;
};

} // namespace

TEST_P(WSYS_X11Drop, ThreeFilesOneNotNameableGiveTwoNames)
{
  source.offer(
      {{"text/uri-list",
        "file:///tmp/one.quorv\r\nhttp://example.org/two.png\r\nfile:///tmp/th%20ree.png\r\n"}});
  source.enter(target);
  ASSERT_TRUE(pumpBoth([&] { return received(WSYS_EVENT_DRAG_ENTERED); }));
  EXPECT_EQ(ofType(WSYS_EVENT_DRAG_ENTERED)[0].dataType, WSYS_DRAG_FILENAMES);
  EXPECT_TRUE(window->acceptsDrag());
  source.position(target, 250, 200);
  ASSERT_TRUE(pumpBoth([&] { return received(WSYS_EVENT_DRAG_UPDATED) && source.status_accepts; }));
  const RecordedEvent over = ofType(WSYS_EVENT_DRAG_UPDATED)[0];
  EXPECT_EQ(over.x, 250);
  EXPECT_EQ(over.y, 200);
  EXPECT_FALSE(over.hasData);
  source.drop(target);
  ASSERT_TRUE(pumpBoth([&] { return received(WSYS_EVENT_DRAG_DROP) && source.finished; }));
  const RecordedEvent dropped = ofType(WSYS_EVENT_DRAG_DROP)[0];
  EXPECT_EQ(dropped.dataType, WSYS_DRAG_FILENAMES);
  EXPECT_EQ(dropped.files, (std::vector<std::string>{"/tmp/one.quorv", "/tmp/th ree.png"}));
  EXPECT_EQ(dropped.x, 250);
  EXPECT_TRUE(source.finished_accepted);
}

TEST_P(WSYS_X11Drop, TextAlsoOfferedAsFilesArrivesAsAString)
{
  source.offer({{"text/uri-list", "file:///tmp/x\n"},
                {"text/plain;charset=utf-8", "dragged words"},
                {"UTF8_STRING", "dragged words"},
                {"STRING", "dragged words"}}); /* four: sent as a type list */
  source.enter(target);
  source.position(target, 150, 150);
  source.drop(target);
  ASSERT_TRUE(pumpBoth([&] { return received(WSYS_EVENT_DRAG_DROP); }));
  const RecordedEvent dropped = ofType(WSYS_EVENT_DRAG_DROP)[0];
  EXPECT_EQ(dropped.dataType, WSYS_DRAG_STRING);
  EXPECT_EQ(dropped.text, "dragged words");
  EXPECT_EQ(source.requested, "text/plain;charset=utf-8");
}

/* Dropped text is UTF-8 whatever the source sent: STRING as Latin-1, broken UTF-8 repaired. */
TEST_P(WSYS_X11Drop, DroppedTextArrivesAsUtf8)
{
  const struct {
    const char *type, *sent, *arrived;
  } rows[] = {{"STRING", "caf\xe9", "caf\xc3\xa9"},
              {"UTF8_STRING", "a\xff", "a\xef\xbf\xbd"}};
  for (const auto &row : rows) {
    events.clear();
    source.offer({{row.type, row.sent}});
    source.enter(target);
    source.position(target, 150, 150);
    source.drop(target);
    ASSERT_TRUE(pumpBoth([&] { return received(WSYS_EVENT_DRAG_DROP); })) << row.type;
    const RecordedEvent dropped = ofType(WSYS_EVENT_DRAG_DROP)[0];
    EXPECT_EQ(dropped.dataType, WSYS_DRAG_STRING) << row.type;
    EXPECT_EQ(dropped.text, row.arrived) << row.type;
  }
}

TEST_P(WSYS_X11Drop, RefusedDragsAreAnsweredWithoutAction)
{
  source.offer({{"text/uri-list", "file:///tmp/x\n"}});
  source.enter(target);
  ASSERT_TRUE(pumpBoth([&] { return received(WSYS_EVENT_DRAG_ENTERED); }));
  window->setAcceptsDrag(false); /* as a window manager refusing the drag would */
  source.position(target, 150, 150);
  ASSERT_TRUE(pumpBoth([&] { return received(WSYS_EVENT_DRAG_UPDATED); }));
  settle();
  source.serve();
  EXPECT_FALSE(source.status_accepts);
}

TEST_P(WSYS_X11Drop, DropAfterLeaveWithoutEnterReportsTypeNone)
{
  source.offer({{"text/uri-list", "file:///tmp/x\n"}});
  source.enter(target);
  source.position(target, 150, 150);
  source.leave(target);
  ASSERT_TRUE(pumpBoth([&] { return received(WSYS_EVENT_DRAG_EXITED); }));
  const RecordedEvent left = ofType(WSYS_EVENT_DRAG_EXITED)[0];
  EXPECT_EQ(left.dataType, WSYS_DRAG_FILENAMES);
  EXPECT_EQ(left.x, 0);
  EXPECT_EQ(left.y, 0);
  source.drop(target);
  ASSERT_TRUE(pumpBoth([&] { return received(WSYS_EVENT_DRAG_DROP); }));
  const RecordedEvent dropped = ofType(WSYS_EVENT_DRAG_DROP)[0];
  EXPECT_EQ(dropped.dataType, WSYS_DRAG_NONE);
  EXPECT_FALSE(dropped.hasData); /* freed, not leaked */
}

INSTANTIATE_TEST_SUITE_P(WindowManager, WSYS_X11Drop, testing::Values(false, true),
                         wsys_test_param_name);
