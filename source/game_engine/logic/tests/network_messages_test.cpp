/* Messages between game objects: the loop-back device delivers one frame later, the hub finds
 * them by receiver, sender and subject, and every reference taken is given back. */

#include "NG_LoopBackNetworkDeviceInterface.h"
#include "NG_NetMessage.h"
#include "NG_NetScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

/* The bodies found, released. */
std::vector<std::string> bodies(std::vector<NG_NetMessage *> found)
{
  // Text is copied into strings before each Release, since the message may be freed once its last
  // reference is given back.
  std::vector<std::string> out;
  for (NG_NetMessage *message : found) {
    out.emplace_back(message->Body().Text());
    // FindMessage hands its caller one reference per message, so every result has to be released
    // exactly once, even when only the text is wanted.
    message->Release();
  }
  return out;
}

struct Hub : ::testing::Test {
  NG_LoopBackNetworkDeviceInterface device;
  // Takes the address of device, so it must be declared after it: members are built in declaration
  // order and destroyed in reverse, which makes the hub go before its device.
  NG_NetScene hub{&device};

  /* One engine pass: the hub indexes, then the device swaps at the end of the frame. */
  void frame_start() { hub.Proceed(0.0); }
  void frame_end() { device.NextFrame(); }
  std::vector<std::string> find(const char *receiver, const char *subject, bool broadcasts = true)
  {
    return bodies(hub.FindMessage(receiver, "", subject, broadcasts));
  }
};

TEST_F(Hub, AMessageIsSeenExactlyOnceInTheFrameAfterItWasSent)
{
  frame_start();
  // The arguments are receiver, sender, subject and body, the first three in the order FindMessage
  // takes them.
  hub.SendMessage("A", "B", "S", "one");
  EXPECT_TRUE(find("A", "").empty()) << "sent this frame";
  frame_end();
  frame_start();
  EXPECT_EQ(find("A", ""), std::vector<std::string>{"one"});
  EXPECT_EQ(find("A", ""), std::vector<std::string>{"one"}) << "finding does not consume";
  frame_end();
  frame_start();
  EXPECT_TRUE(find("A", "").empty()) << "gone the frame after";
}

TEST_F(Hub, FoundByReceiverSenderAndSubject)
{
  // An empty receiver, as in the second message, makes a broadcast. All three are sent before the
  // first frame_start, so the first hub pass indexes them together.
  hub.SendMessage("A", "B", "S", "to A about S");
  hub.SendMessage("", "B", "S", "to everybody");
  hub.SendMessage("C", "D", "T", "to C");
  frame_end();
  frame_start();
  // An empty sender or subject in a row matches any. The filters also hold for broadcasts: asking
  // for C with sender D leaves out "to everybody", because B sent it, and sender Q finds nothing
  // at all.
  const struct {
    const char *name, *receiver, *sender, *subject;
    bool broadcasts;
    std::vector<std::string> found;
  } rows[] = {
      {"receiver and subject", "A", "", "S", false, {"to A about S"}},
      {"receiver, any subject", "A", "", "", false, {"to A about S"}},
      {"another subject", "A", "", "T", false, {}},
      {"a subject nobody used", "A", "", "X", true, {}},
      {"with broadcasts", "A", "", "", true, {"to A about S", "to everybody"}},
      {"broadcasts to one without its own", "Z", "", "", true, {"to everybody"}},
      {"none of its own and no broadcasts", "Z", "", "", false, {}},
      {"by sender", "C", "D", "", true, {"to C"}},
      {"another sender", "C", "B", "", false, {}},
      {"an unknown sender", "A", "Q", "", true, {}},
      {"empty receiver finds nothing", "", "", "", true, {}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // The comparison is ordered: a receiver's own messages come first and the broadcasts follow.
    EXPECT_EQ(bodies(hub.FindMessage(row.receiver, row.sender, row.subject, row.broadcasts)),
              row.found);
  }
}

TEST_F(Hub, OfflineDeviceLeavesTheLastIndexAndReferencesAreGivenBack)
{
  hub.SendMessage("A", "", "", "kept");
  frame_end();
  frame_start();
  std::vector<NG_NetMessage *> held = hub.FindMessage("A", "", "", false);
  ASSERT_EQ(held.size(), 1u);
  /* the device's queue, the hub's three maps and this holder */
  EXPECT_EQ(held[0]->RefCount(), 5);
  // The swap drops the queue's reference, 5 to 4. The hub's maps still hold theirs, because only
  // Proceed rebuilds them.
  frame_end();
  EXPECT_EQ(held[0]->RefCount(), 4);
  device.Online(false);
  frame_start();
  EXPECT_EQ(find("A", ""), std::vector<std::string>{"kept"});
  device.Online(true);
  // Back online with an empty queue, the hub clears its three maps, 4 - 3 = 1, and only the
  // reference in held is left to release.
  frame_start();
  EXPECT_EQ(held[0]->RefCount(), 1);
  held[0]->Release();
  EXPECT_TRUE(find("A", "").empty());
}

TEST(LoopBackDevice, VersionConnectAndAFullFrameQueue)
{
  NG_LoopBackNetworkDeviceInterface device;
  EXPECT_TRUE(device.IsOnline());
  EXPECT_EQ(device.GetNetworkVersion().Length(), 1);
  // Plain char may be signed, and 241 would then read as -15; the cast compares the byte itself.
  EXPECT_EQ((unsigned char)device.GetNetworkVersion().Text()[0], 241);
  EXPECT_TRUE(device.Connect("host", 1, "", 2, 3));
  EXPECT_TRUE(device.Disconnect());

  NG_NetScene hub(&device);
  testing::internal::CaptureStderr();
  // Three messages beyond the limit are refused, yet the text expected below holds a single line:
  // the warning comes once per frame, not once per dropped message.
  for (size_t i = 0; i < NG_LoopBackNetworkDeviceInterface::MAX_FRAME_MESSAGES + 3; i++) {
    hub.SendMessage("A", "", "", "x");
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Network messages: more than 65536 sent in one logic frame, the rest of this "
                 "frame's are dropped\n");
  // The swap also restarts the count for sending, which is why "y" further down is accepted
  // without a warning.
  device.NextFrame();
  EXPECT_EQ(device.RetrieveNetworkMessages().size(),
            NG_LoopBackNetworkDeviceInterface::MAX_FRAME_MESSAGES);
  /* the next frame may send again */
  testing::internal::CaptureStderr();
  hub.SendMessage("A", "", "", "y");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
