// Reader objects made and freed by the tests, and the check of a table of
// failed loads: each with its reason, messages and errno.
#ifndef ZAVEDO_TESTS_READER_CASES_H
#define ZAVEDO_TESTS_READER_CASES_H

#include <filesystem>
#include <memory>
#include <string>

#include "reader_fixture.h"

struct ReaderDeleter {
  void operator()(slc_reader* reader) const { slc_reader_free(reader); }
};
using Reader = std::unique_ptr<slc_reader, ReaderDeleter>;

inline Reader new_reader() { return Reader(slc_reader_new()); }

// Collects the messages a reader hands to its callback.
inline void collect(void* user, const char* message) { static_cast<std::string*>(user)->append(message); }

inline void copy_test_module(const char* module, const std::string& as) {
  std::filesystem::copy_file(std::filesystem::path(ZAVEDO_TEST_MODULE_DIR) / (std::string(module) + ".intelnt.slc"), as,
                             std::filesystem::copy_options::overwrite_existing);
}

struct ReasonCase {
  const char* what;
  void (*prepare)();
  SlcReason reason;
  const char* messages;  // expected text; null: checked for being non-empty only
  int error_number = 0;
};

// Loads "s" with a new reader after each case's preparation, in a directory
// emptied of "s.slc" and "s.intelnt.slc", and checks what the load tells.
template <std::size_t count>
void expect_reasons(const ReasonCase (&cases)[count]) {
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all("s.slc");
    std::filesystem::remove_all("s.intelnt.slc");
    c.prepare();
    Reader reader = new_reader();
    std::string delivered;
    slc_reader_set_message_callback(reader.get(), collect, &delivered);
    EXPECT_EQ(slc_reader_load(reader.get(), "s"), -1);
    EXPECT_EQ(slc_reader_reason(reader.get()), c.reason);
    EXPECT_EQ(slc_reader_errno(reader.get()), c.error_number);
    EXPECT_EQ(delivered, slc_reader_messages(reader.get()));
    if (c.messages != nullptr) {
      EXPECT_EQ(delivered, c.messages);
    } else {
      EXPECT_NE(delivered, "");
    }
    slc_reader_release(reader.get());
  }
}

#endif  // ZAVEDO_TESTS_READER_CASES_H
