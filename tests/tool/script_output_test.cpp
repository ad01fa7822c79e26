#include "tool/script_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Pieces that end on both sides of the 64 KiB buffer's end, and a piece
// longer than the buffer.
void put_pieces(ScriptOutput& out) {
  const std::string long_piece(200000, 'x');
  for (int i = 0; i < 30000; ++i) out << "\t\tdefault { " << static_cast<float>(i) * 0.25f << " }\n";
  out << std::string_view(long_piece) << "end\n";
}

std::string expected_text() {
  std::string text;
  char line[64];
  for (int i = 0; i < 30000; ++i) {
    std::snprintf(line, sizeof line, "\t\tdefault { %f }\n", static_cast<float>(i) * 0.25f);
    text += line;
  }
  return text + std::string(200000, 'x') + "end\n";
}

TEST(ScriptOutput, InMemoryKeepsTheWholeTextUntilCleared) {
  ScriptOutput out;
  put_pieces(out);
  EXPECT_EQ(out.text(), expected_text());
  out.clear();
  EXPECT_EQ(out.text(), "");
  out << "again\n" << 1.5f;
  EXPECT_EQ(out.text(), "again\n1.500000");
}

TEST(ScriptOutput, ToAFileWritesTheSameText) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    ScriptOutput out(file);
    put_pieces(out);
    out.flush();
  }
  std::rewind(file);
  std::string written;
  char block[4096];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) written.append(block, got);
  std::fclose(file);
  EXPECT_EQ(written, expected_text());
}

}  // namespace
