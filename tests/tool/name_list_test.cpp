/*
 * Checks the reading of name lists and the storage that keeps the names. The reading tests write a
 * list into a scratch directory, read it back through a callback that gathers names and line
 * numbers, and compare these and the reported problem with what is expected. The storage test
 * fills a NameList directly, without a file.
 */
#include "tool/name_list.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "common/scratch_dir.h"

namespace {

// What one read delivered: names[i] stood on line lines[i], and names given before a problem was
// met are kept.
struct Listed {
  std::vector<std::string> names;
  std::vector<std::size_t> lines;
  ListProblem problem;
};

Listed read_list(const char* path) {
  Listed listed;
  listed.problem = read_name_list(path, [&listed](std::string_view name, std::size_t line) {
    listed.names.emplace_back(name);
    listed.lines.push_back(line);
  });
  return listed;
}

// The path is relative, so the list lands in the current directory; each test that calls this
// makes a ScratchDir first.
Listed read_text(const std::string& text) {
  write_file("list", text);
  return read_list("list");
}

struct Lines {
  const char* what;
  std::string text;
  std::vector<std::string> names;
  std::vector<std::size_t> lines;
};

TEST(ReadNameList, TakesOneNameALine) {
  ScratchDir work;
  const Lines cases[] = {
      {"line feeds", "a.slc\nb.slc\n", {"a.slc", "b.slc"}, {1, 2}},
      {"CR LF, no final line end", "a.slc\r\nb.slc", {"a.slc", "b.slc"}, {1, 2}},
      {"empty lines skipped, still counted", "\n\r\n\na.slc\n\n", {"a.slc"}, {4}},
      {"blanks belong to the name", " a b.slc \n\t\n", {" a b.slc ", "\t"}, {1, 2}},
      {"only the CR of a CR LF goes", "a\rb.slc\na.slc\r\r\n", {"a\rb.slc", "a.slc\r"}, {1, 2}},
      {"a CR at the very end, a CR LF cut short", "a.slc\r", {"a.slc"}, {1}},
      {"empty file", "", {}, {}},
  };
  for (const Lines& lines : cases) {
    SCOPED_TRACE(lines.what);
    const Listed listed = read_text(lines.text);
    EXPECT_EQ(listed.problem.kind, ListProblem::none);
    EXPECT_EQ(listed.names, lines.names);
    EXPECT_EQ(listed.lines, lines.lines);
  }
}

// Lines of every length up to the longest, across the blocks the file is
// read in, with CR LF ends split between two blocks.
TEST(ReadNameList, LinesAcrossReadBlocksComeWhole) {
  ScratchDir work;
  std::string text;
  std::vector<std::string> expected;
  // Lengths run from 1 to the longest and start over at 1, until the text reaches 1 MiB. Even
  // lengths end in CR LF and odd ones in LF, and neighbouring lengths use different letters, so a
  // piece joined to the wrong line shows.
  for (std::size_t length = 1; text.size() < (1u << 20); length = length % longest_listed_name + 1) {
    expected.push_back(std::string(length, static_cast<char>('a' + length % 26)));
    text += expected.back() + (length % 2 == 0 ? "\r\n" : "\n");
  }
  const Listed listed = read_text(text);
  EXPECT_EQ(listed.problem.kind, ListProblem::none);
  EXPECT_EQ(listed.names, expected);
}

TEST(ReadNameList, RefusesWhatNoFileNameCanBe) {
  ScratchDir work;
  const std::string longest(longest_listed_name, 'n');
  // The first line is exactly as long as allowed, and its CR does not count towards the limit. The
  // second is one character over, which ends the reading: later.slc is never delivered.
  Listed listed = read_text(longest + "\r\n" + longest + "n\nlater.slc\n");
  EXPECT_EQ(listed.problem.kind, ListProblem::too_long);
  EXPECT_EQ(listed.problem.line, 2u);
  EXPECT_EQ(listed.names, std::vector<std::string>{longest});

  // A file without line ends is refused before it is held whole.
  listed = read_text("a.slc\n" + std::string(8u << 20, 'x'));
  EXPECT_EQ(listed.problem.kind, ListProblem::too_long);
  EXPECT_EQ(listed.problem.line, 2u);

  listed = read_text(std::string("a.slc\n\nb\0c.slc\n", 15));
  EXPECT_EQ(listed.problem.kind, ListProblem::nul_byte);
  EXPECT_EQ(listed.problem.line, 3u);
  EXPECT_EQ(describe_list_problem(listed.problem, "list"),
            "line 3 of the list 'list' holds a NUL byte, which no shader file name can hold");
}

TEST(ReadNameList, ReportsWhyAListCannotBeRead) {
  ScratchDir work;
  std::filesystem::create_directory("dir");
  // On Linux a directory can be opened for reading and only the read gives EISDIR, so an error has
  // to be noticed at either step.
  for (const auto& [path, error] : {std::pair{"absent", ENOENT}, std::pair{"dir", EISDIR}}) {
    const Listed listed = read_list(path);
    EXPECT_EQ(listed.problem.kind, ListProblem::unreadable) << path;
    EXPECT_EQ(listed.problem.error, error) << path;
  }
  // Built by hand, so that the wording for "-" is checked without reading standard input.
  ListProblem problem;
  problem.kind = ListProblem::unreadable;
  problem.error = ENOENT;
  EXPECT_EQ(describe_list_problem(problem, "-"), "cannot read the list on standard input: No such file or directory");
}

TEST(NameListStorage, CopiesStayPutAcrossBlocks) {
  NameList list;
  char borrowed[] = "borrowed.slc";
  list.add_borrowed(borrowed);
  std::vector<std::string> expected = {borrowed};
  // Far more than one block, with names as long as a list may hold.
  for (int i = 0; i < 200000; ++i) {
    expected.push_back(i % 1000 == 0 ? std::string(longest_listed_name, 'l') : "lib/shader_" + std::to_string(i));
    list.add_copy(expected.back());
  }
  ASSERT_EQ(list.size(), expected.size());
  EXPECT_EQ(list.data()[0], borrowed);
  // Compared only after the last addition, so a copy that moved or was overwritten as the list
  // grew would show. The size check above keeps the indexes in range.
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(list.data()[i], expected[i]) << i;
}

}  // namespace
