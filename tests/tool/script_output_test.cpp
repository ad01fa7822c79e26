#include "tool/script_output.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace {

// A connected pair of sequenced-packet sockets: each write on one end
// arrives as one message on the other, so that the writes an output makes
// can be told apart.
class ScriptOutputWrites : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends_), 0); }
  void TearDown() override {
    for (int end : ends_) {
      if (end >= 0) close(end);
    }
  }

  // Reads every message until the writing end is closed, on its own thread
  // so that the writer never waits for room.
  void start_receiving() {
    receiver_ = std::thread([this] {
      std::vector<char> message(1 << 17);
      for (;;) {
        const ssize_t length = recv(ends_[1], message.data(), message.size(), 0);
        if (length <= 0) return;
        messages_.emplace_back(message.data(), static_cast<std::size_t>(length));
      }
    });
  }
  std::vector<std::string> finish_receiving() {
    close(ends_[0]);
    ends_[0] = -1;
    receiver_.join();
    return messages_;
  }

  int ends_[2] = {-1, -1};
  std::thread receiver_;
  std::vector<std::string> messages_;
};

constexpr std::size_t block = 1 << 16;

std::vector<std::size_t> sizes_of(const std::vector<std::string>& messages) {
  std::vector<std::size_t> sizes;
  for (const std::string& message : messages) sizes.push_back(message.size());
  return sizes;
}

// The writes end at multiples of the block size in the output, also after a
// flush in between; nothing is lost, repeated or reordered.
TEST_F(ScriptOutputWrites, WritesEndAtBlockMultiplesAfterAFlush) {
  start_receiving();
  std::string text;
  for (int i = 0; text.size() < 3 * block; ++i) text += "line " + std::to_string(i) + "\n";
  {
    ScriptOutput output(ends_[0]);
    output << std::string_view(text).substr(0, 100);
    output.flush();
    output << std::string_view(text).substr(100);
    output.flush();
    EXPECT_EQ(output.error(), 0);
  }
  const std::vector<std::string> messages = finish_receiving();
  std::string received;
  for (const std::string& message : messages) received += message;
  EXPECT_EQ(received, text);
  const std::size_t rest = text.size() - 3 * block;
  EXPECT_EQ(sizes_of(messages), (std::vector<std::size_t>{100, block - 100, block, block, rest}));
}

// After the first failed write the output writes nothing more, even where a
// write would now succeed: a file never goes on after a gap.
TEST(ScriptOutputErrors, FirstFailedWriteIsKeptWithItsReasonAndEndsTheOutput) {
  std::signal(SIGPIPE, SIG_IGN);
  int broken[2], working[2];
  ASSERT_EQ(pipe(broken), 0);
  ASSERT_EQ(pipe(working), 0);
  close(broken[0]);
  ScriptOutput output(broken[1]);
  output << "lost";
  output.flush();
  EXPECT_EQ(output.error(), EPIPE);

  ASSERT_EQ(dup2(working[1], broken[1]), broken[1]);
  close(working[1]);
  output << "after the gap";
  output.flush();
  EXPECT_EQ(output.error(), EPIPE);
  close(broken[1]);
  char byte;
  EXPECT_EQ(read(working[0], &byte, 1), 0);
  close(working[0]);
}

TEST(ScriptOutputMemory, TextGoesToTheStringAcrossBuffers) {
  std::string memory;
  ScriptOutput output(memory);
  const std::string piece(block - 3, 'x');
  output << std::string_view(piece) << 0.5f << "\n";
  EXPECT_EQ(memory, std::string(piece) + "0.5");  // the first full buffer, handed over
  output.flush();
  EXPECT_EQ(memory, piece + "0.500000\n");
}

}  // namespace
