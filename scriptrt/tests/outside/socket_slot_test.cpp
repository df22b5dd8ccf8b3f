// Socket slots on loopback: the listener's queue of waiting clients and the
// idle limit of a connection, with time through the clock seam.
#include "outside/socket_slot.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kplatform/clock.h"
#include "ktest/eventually.h"

namespace kmorv {
namespace {

using kplatform::Millis;
using kplatform::TimePoint;

// A non-blocking connect to `port` on loopback, under way or made.
int StartConnect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  return fd;
}

bool Connected(int fd) {
  pollfd p{fd, POLLOUT, 0};
  int error = 0;
  socklen_t len = sizeof error;
  return poll(&p, 1, 0) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
}

// harden-3: the stations that connect while a session runs wait in the
// listener's queue, which takes as many as the system allows, not 5; past
// the queue a client's connect would hang on retries of its first packet.
TEST(SocketSlot, Harden3_TheListenerQueuesManyWaitingClients) {
  SocketSlot listener;
  ASSERT_TRUE(listener.Listen(0));
  constexpr int kClients = 20;
  std::vector<int> clients;
  for (int i = 0; i < kClients; ++i) clients.push_back(StartConnect(listener.LocalPort()));
  int connected = 0;
  EXPECT_TRUE(ktest::Eventually([&] {
    connected = 0;
    for (int fd : clients) connected += Connected(fd) ? 1 : 0;
    return connected == kClients;
  })) << connected << " of " << kClients << " connected";
  for (int fd : clients) close(fd);
}

// A connection between `listener`'s slot and a plain client socket.
struct Connection {
  Connection() {
    EXPECT_TRUE(listener.Listen(0));
    client = StartConnect(listener.LocalPort());
    EXPECT_TRUE(server.AcceptFrom(listener));
  }
  ~Connection() { close(client); }
  SocketSlot listener;
  SocketSlot server;
  int client = -1;
};

// harden-3: a read finds nothing for the idle limit, counted from the last
// byte either way, and the slot closes as if the client had gone.
TEST(SocketSlot, Harden3_ReadsEndAfterTheIdleLimit) {
  kplatform::FakeClock clock;
  kplatform::ScopedClock scoped(&clock);
  Connection c;
  ASSERT_TRUE(c.server.open());
  c.server.set_idle_limit(60000);
  const TimePoint accepted = clock.Now();

  // Waiting: the wait ends at the limit (the waiter lets the time pass).
  std::vector<TimePoint> deadlines;
  c.server.set_waiter([&](int, short, TimePoint deadline) {
    deadlines.push_back(deadline);
    clock.Advance(Millis(60000));
    return false;
  });
  clock.Advance(Millis(1000));
  ASSERT_EQ(write(c.client, "ab", 2), 2);
  ASSERT_TRUE(ktest::Eventually([&] { return c.server.ReadByte(false) == 'a'; }));
  const TimePoint heard = clock.Now();
  EXPECT_EQ(c.server.ReadByte(true), 'b');
  EXPECT_EQ(c.server.ReadByte(true), kIdleTimedOut);
  EXPECT_FALSE(c.server.open());
  EXPECT_EQ(c.server.ReadByte(true), kNoSocket);
  ASSERT_EQ(deadlines.size(), 1u);
  EXPECT_EQ(deadlines[0], heard + Millis(60000));
  EXPECT_GT(deadlines[0], accepted + Millis(60000));
}

// harden-3: a script that asks without waiting (KEY with a double) is as
// idle as one that waits; what the server sends counts as traffic.
TEST(SocketSlot, Harden3_PollsEndAfterTheIdleLimit) {
  kplatform::FakeClock clock;
  kplatform::ScopedClock scoped(&clock);
  Connection c;
  c.server.set_idle_limit(60000);
  clock.Advance(Millis(59999));
  EXPECT_EQ(c.server.ReadByte(false), kNothingYet);
  ASSERT_EQ(c.server.Write("x", 1), 1);
  clock.Advance(Millis(59999));
  EXPECT_EQ(c.server.ReadByte(false), kNothingYet);
  clock.Advance(Millis(1));
  EXPECT_EQ(c.server.ReadByte(false), kIdleTimedOut);
  EXPECT_FALSE(c.server.open());
}

// The service link and the window's own reads keep waiting as long as it
// takes.
TEST(SocketSlot, WithoutAnIdleLimitAWaitHasNoDeadline) {
  kplatform::FakeClock clock;
  kplatform::ScopedClock scoped(&clock);
  Connection c;
  std::vector<TimePoint> deadlines;
  c.server.set_waiter([&](int, short, TimePoint deadline) {
    deadlines.push_back(deadline);
    clock.Advance(Millis(24 * 3600 * 1000));
    if (deadlines.size() == 1) {
      EXPECT_EQ(write(c.client, "z", 1), 1);
    }
    return true;
  });
  EXPECT_EQ(c.server.ReadByte(false), kNothingYet);
  EXPECT_EQ(c.server.ReadByte(true), 'z');
  ASSERT_FALSE(deadlines.empty());
  for (const TimePoint& d : deadlines) EXPECT_EQ(d, TimePoint::max());
}

}  // namespace
}  // namespace kmorv
