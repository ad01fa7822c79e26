#include "tool/script_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::size_t block = 1 << 16;  // the size of the output's large writes

// A stream that records every write it is handed, so that the sizes of the
// writes can be checked; it can be made to fail them as a full disk does.
class RecordingFile {
 public:
  RecordingFile() {
    cookie_io_functions_t functions{};
    functions.write = [](void* cookie, const char* data, std::size_t size) -> ssize_t {
      auto& self = *static_cast<RecordingFile*>(cookie);
      if (self.full) {
        errno = ENOSPC;
        return -1;
      }
      self.text.append(data, size);
      self.writes.push_back(size);
      return static_cast<ssize_t>(size);
    };
    file_ = fopencookie(this, "w", functions);
  }
  ~RecordingFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  std::FILE* file() const { return file_; }

  std::string text;                 // everything written, in order
  std::vector<std::size_t> writes;  // the size of each write
  bool full = false;                // every write fails with ENOSPC

 private:
  std::FILE* file_;
};

TEST(ScriptOutput, PiecesFloatsAndViewsArriveInOrderAtTheFlush) {
  RecordingFile file;
  ScriptOutput out(file.file());
  const std::string name = "Kd";
  out << "\t\tname    " << std::string_view(name) << "\n\t\tdefault { " << 0.5f << " " << -2.0f << " }\n";
  EXPECT_EQ(file.text, "") << "nothing is handed over before the buffer is full or flushed";
  out.flush();
  EXPECT_EQ(file.text, "\t\tname    Kd\n\t\tdefault { 0.500000 -2.000000 }\n");
  out.flush();
  EXPECT_EQ(file.writes.size(), 1u) << "a flush with nothing gathered writes nothing";
}

// Every write but the last hands over a whole buffer, wherever the pieces
// end: a piece longer than the buffer, pieces that straddle its end, and a
// float that arrives when less room is left than its longest text.
TEST(ScriptOutput, EveryWriteButTheLastIsAWholeBuffer) {
  RecordingFile file;
  ScriptOutput out(file.file());
  std::string expected;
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
  EXPECT_EQ(file.text, expected);
  ASSERT_FALSE(file.writes.empty());
  for (std::size_t i = 0; i + 1 < file.writes.size(); ++i) EXPECT_EQ(file.writes[i], block) << "write " << i;
  EXPECT_EQ(file.writes.back(), expected.size() % block);
}

TEST(ScriptOutput, AFailedWriteStaysOnTheStream) {
  RecordingFile file;
  ScriptOutput out(file.file());
  file.full = true;
  out << "#\n";
  out.flush();
  EXPECT_TRUE(std::ferror(file.file()));
}

}  // namespace
