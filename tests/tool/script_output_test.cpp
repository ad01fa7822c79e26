// The output's text, gathered in memory.
#include "tool/script_output.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::size_t block = 1 << 16;  // the size of the output's large writes

// Nothing is handed over before the buffer is full or flushed, and a flush
// hands each piece over once, in order.
TEST(ScriptOutput, PiecesFloatsAndViewsArriveInOrderAtTheFlush) {
  std::string memory;
  ScriptOutput out(memory);
  const std::string name = "Kd";
  out << "\t\tname    " << std::string_view(name) << "\n\t\tdefault { " << 0.5f << " " << -2.0f << " }\n";
  EXPECT_EQ(memory, "");
  out.flush();
  EXPECT_EQ(memory, "\t\tname    Kd\n\t\tdefault { 0.500000 -2.000000 }\n");
  out.flush();
  EXPECT_EQ(memory, "\t\tname    Kd\n\t\tdefault { 0.500000 -2.000000 }\n");
}

// A float that does not fit the room left is cut across the hand-over.
TEST(ScriptOutput, FloatAcrossTheEndOfTheBufferGoesToMemoryWhole) {
  std::string memory;
  ScriptOutput out(memory);
  const std::string piece(block - 3, 'x');
  out << std::string_view(piece) << 0.5f << "\n";
  EXPECT_EQ(memory, piece + "0.5");
  out.flush();
  EXPECT_EQ(memory, piece + "0.500000\n");
}

}  // namespace
