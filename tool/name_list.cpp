#include "tool/name_list.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tool/shader_arguments.h"
#include "tool/system.h"

namespace {

// Large enough that a million names take a few dozen blocks, small enough
// that a short list costs little.
constexpr std::size_t name_block_size = 1 << 20;

// Names arrive one line at a time, across the blocks that the file is read in.
class LineSplitter {
 public:
  explicit LineSplitter(const std::function<void(std::string_view, std::size_t)>& take) : take_(take) {}

  // Takes the next piece of the file; false once a line is bad.
  bool feed(std::string_view piece) {
    while (!piece.empty()) {
      const std::size_t end = piece.find('\n');
      if (end == std::string_view::npos) return keep_partial(piece);
      const std::string_view rest = piece.substr(0, end);
      piece.remove_prefix(end + 1);
      if (partial_.empty()) {
        if (!take_line(rest)) return false;
      } else {
        if (!keep_partial(rest)) return false;
        if (!take_line(partial_)) return false;
        partial_.clear();
      }
    }
    return true;
  }

  // The last line, when the file does not end in a line feed.
  bool finish() { return partial_.empty() || take_line(partial_); }

  const ListProblem& problem() const { return problem_; }

 private:
  // A line longer than the longest name and its CR is refused before it is
  // kept whole, so that a file without line ends is never held in memory.
  bool keep_partial(std::string_view piece) {
    if (partial_.size() + piece.size() > longest_listed_name + 1) return refuse(ListProblem::too_long, line_ + 1);
    partial_.append(piece);
    return true;
  }

  bool take_line(std::string_view line) {
    ++line_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return true;
    if (line.size() > longest_listed_name) return refuse(ListProblem::too_long, line_);
    if (line.find('\0') != std::string_view::npos) return refuse(ListProblem::nul_byte, line_);
    take_(line, line_);
    return true;
  }

  bool refuse(ListProblem::Kind kind, std::size_t line) {
    problem_.kind = kind;
    problem_.line = line;
    return false;
  }

  const std::function<void(std::string_view, std::size_t)>& take_;
  std::string partial_;   // the start of a line that the next piece goes on with
  std::size_t line_ = 0;  // the number of the last line taken
  ListProblem problem_;
};

ListProblem unreadable(int error) {
  ListProblem problem;
  problem.kind = ListProblem::unreadable;
  problem.error = error;
  return problem;
}

}  // namespace

void NameList::add_copy(std::string_view name) {
  if (room_ < name.size() + 1) {
    const std::size_t size = std::max(name_block_size, name.size() + 1);
    blocks_.push_back(std::make_unique<char[]>(size));
    free_ = blocks_.back().get();
    room_ = size;
  }
  names_.push_back(free_);
  std::memcpy(free_, name.data(), name.size());
  free_[name.size()] = '\0';
  free_ += name.size() + 1;
  room_ -= name.size() + 1;
}

const char* list_source(const char* argument) {
  return argument[0] == '@' && !has_slc_suffix(argument) ? argument + 1 : nullptr;
}

std::string list_title(std::string_view source) {
  return source == "-" ? std::string("the list on standard input") : "the list '" + std::string(source) + "'";
}

ListProblem read_name_list(const char* source, const std::function<void(std::string_view, std::size_t)>& take) {
  const bool from_input = std::strcmp(source, "-") == 0;
  std::FILE* const file = from_input ? stdin : std::fopen(source, "rb");
  if (file == nullptr) return unreadable(system_open_error(source, errno));
  LineSplitter lines(take);
  char block[1 << 16];
  int error = 0;
  bool good = true;
  while (good) {
    const std::size_t got = std::fread(block, 1, sizeof block, file);
    if (got < sizeof block && std::ferror(file)) error = errno;
    good = lines.feed({block, got});
    if (got < sizeof block) break;
  }
  if (good && error == 0) good = lines.finish();
  if (!from_input) std::fclose(file);
  if (error != 0) return unreadable(error);
  return lines.problem();
}

std::string describe_list_problem(const ListProblem& problem, std::string_view source) {
  const std::string title = list_title(source);
  switch (problem.kind) {
    case ListProblem::unreadable:
      return "cannot read " + title + ": " + std::strerror(problem.error);
    case ListProblem::too_long:
      return "line " + std::to_string(problem.line) + " of " + title + " is longer than " +
             std::to_string(longest_listed_name) + " characters, more than any shader file name can have";
    case ListProblem::nul_byte:
      return "line " + std::to_string(problem.line) + " of " + title +
             " holds a NUL byte, which no shader file name can hold";
    case ListProblem::none:
      break;
  }
  return {};
}
