// The output's writes to a file descriptor: their sizes, and the first
// failed write.  Sockets and pipes: Linux only.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "tool/script_output.h"

namespace {

constexpr std::size_t block = 1 << 16;  // the size of the output's large writes

// An output on one end of a connected pair of sequenced-packet sockets: each
// write on that end arrives as one message on the other, so that the writes
// the output makes can be told apart.  The messages are received on a
// thread of their own, so that the output never waits for room.
class ScriptOutputWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends_), 0);
    receiver_ = std::thread([this] {
      std::vector<char> message(2 * block);
      for (;;) {
        const ssize_t length = recv(ends_[1], message.data(), message.size(), 0);
        if (length <= 0) return;
        messages_.emplace_back(message.data(), static_cast<std::size_t>(length));
      }
    });
  }
  void TearDown() override {
    if (ends_[0] >= 0) finish();
    close(ends_[1]);
  }

  // Closes the writing end and gives every message received.
  const std::vector<std::string>& finish() {
    close(ends_[0]);
    ends_[0] = -1;
    receiver_.join();
    return messages_;
  }

  std::string received() const {
    std::string text;
    for (const std::string& message : messages_) text += message;
    return text;
  }

  std::vector<std::size_t> write_sizes() const {
    std::vector<std::size_t> sizes;
    for (const std::string& message : messages_) sizes.push_back(message.size());
    return sizes;
  }

  int descriptor() const { return ends_[0]; }

 private:
  int ends_[2] = {-1, -1};
  std::thread receiver_;
  std::vector<std::string> messages_;
};

// Every write but the last hands over a whole buffer, wherever the pieces
// end: a piece longer than the buffer, pieces that straddle its end, and a
// float that arrives when less room is left than its longest text.  A flush
// with nothing gathered writes nothing.
TEST_F(ScriptOutputWrites, EveryWriteButTheLastIsAWholeBuffer) {
  std::string expected;
  {
    ScriptOutput out(descriptor());
    const std::string long_piece(2 * block + 123, 'x');
    out << std::string_view(long_piece);
    expected += long_piece;
    const std::string filler(block - expected.size() % block - 10, 'y');
    out << std::string_view(filler);
    expected += filler;
    for (int i = 0; i < 5; ++i) {
      out << 3.4028235e38f << ";";  // 47 characters each, across the end of the buffer
      expected += "340282346638528859811704183484516925440.000000;";
    }
    for (int i = 0; i < 20000; ++i) {
      out << "\t}\n";
      expected += "\t}\n";
    }
    out.flush();
    out.flush();
    EXPECT_EQ(out.error(), 0);
  }
  finish();
  EXPECT_EQ(received(), expected);
  const std::vector<std::size_t> sizes = write_sizes();
  ASSERT_FALSE(sizes.empty());
  for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], block) << "write " << i;
  EXPECT_EQ(sizes.back(), expected.size() % block);
}

// After a flush in between, the next write is shortened so that the writes
// end at multiples of the buffer size in the output again.
TEST_F(ScriptOutputWrites, WritesEndAtBufferMultiplesAfterAFlush) {
  std::string text;
  for (int i = 0; text.size() < 3 * block; ++i) text += "line " + std::to_string(i) + "\n";
  {
    ScriptOutput out(descriptor());
    out << std::string_view(text).substr(0, 100);
    out.flush();
    out << std::string_view(text).substr(100);
    out.flush();
    EXPECT_EQ(out.error(), 0);
  }
  finish();
  EXPECT_EQ(received(), text);
  EXPECT_EQ(write_sizes(), (std::vector<std::size_t>{100, block - 100, block, block, text.size() - 3 * block}));
}

// The failed write's errno is kept, and the output writes nothing more, even
// where a write would now succeed: a file never goes on after a gap.
TEST(ScriptOutput, FirstFailedWriteIsKeptWithItsReasonAndEndsTheOutput) {
  std::signal(SIGPIPE, SIG_IGN);
  int broken[2], working[2];
  ASSERT_EQ(pipe(broken), 0);
  ASSERT_EQ(pipe(working), 0);
  close(broken[0]);
  ScriptOutput out(broken[1]);
  out << "lost";
  out.flush();
  EXPECT_EQ(out.error(), EPIPE);

  ASSERT_EQ(dup2(working[1], broken[1]), broken[1]);
  close(working[1]);
  out << "after the gap";
  out.flush();
  EXPECT_EQ(out.error(), EPIPE);
  close(broken[1]);
  char byte;
  EXPECT_EQ(read(working[0], &byte, 1), 0);
  close(working[0]);
}

}  // namespace
