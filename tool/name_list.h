// Shader names gathered from the command line and from list files, the
// response files that carry a library past the system's limit on the length
// of a command line.  A list holds one name a line; a CR LF line end counts
// as LF, empty lines are skipped, and everything else on a line, blanks
// included, is the name.
#ifndef ZAVEDO_NAME_LIST_H
#define ZAVEDO_NAME_LIST_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Names as one array of C texts, in the order added.  A copied name lives in
// a large block of names, so that a million of them cost little more than
// their characters and one pointer each.
class NameList {
 public:
  // Adds `name`, which must outlive the list (a command-line argument).
  void add_borrowed(char* name) { names_.push_back(name); }
  // Adds a copy of `name`, which holds no NUL byte.
  void add_copy(std::string_view name);

  char* const* data() const { return names_.data(); }
  std::size_t size() const { return names_.size(); }
  bool empty() const { return names_.empty(); }
  char* const* begin() const { return names_.data(); }
  char* const* end() const { return names_.data() + names_.size(); }

 private:
  std::vector<char*> names_;                     // every name, terminated
  std::vector<std::unique_ptr<char[]>> blocks_;  // the copies' storage; a block never moves
  char* free_ = nullptr;                         // the unused rest of the last block
  std::size_t room_ = 0;                         // its size
};

// The longest name a list may hold: no system call takes a longer path, so
// that no shader of a longer name can be found.
constexpr std::size_t longest_listed_name = 4095;

// What went wrong with a list.
struct ListProblem {
  enum Kind {
    none,
    unreadable,  // it could not be opened or read; `error` is the errno
    too_long,    // line `line` is longer than longest_listed_name
    nul_byte,    // line `line` holds a NUL byte, which no file name can
  };
  Kind kind = none;
  int error = 0;
  std::size_t line = 0;
};

// For an argument "@SOURCE" that does not end in ".slc", SOURCE: the list
// the argument stands for.  Null for any other argument, which names itself.
const char* list_source(const char* argument);

// The list that the argument "@SOURCE" names, as messages call it: "the
// list on standard input" for "-", else "the list 'SOURCE'".
std::string list_title(std::string_view source);

// Reads the list SOURCE ("-" reads standard input) and hands each name to
// `take`, with its line number, in order.  Stops at the first problem; the
// names before it have been handed over.
ListProblem read_name_list(const char* source, const std::function<void(std::string_view, std::size_t)>& take);

// What `problem` of the list SOURCE is, as one sentence without a line end,
// for a message after the command's name.
std::string describe_list_problem(const ListProblem& problem, std::string_view source);

#endif  // ZAVEDO_NAME_LIST_H
