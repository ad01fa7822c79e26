// The reader when memory runs out: every allocation of a load, made to fail
// in turn, fails the load with SLC_REASON_OUT_OF_MEMORY and its message,
// leaves the reader empty and usable, and lets no exception out.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "failing_new.h"
#include "reader_fixture.h"

namespace {

// ---- What a load gave ----------------------------------------------------------

// Receives a reader's messages without allocating: a fault may be armed.
struct Delivered {
  char text[8192] = "";
  std::size_t length = 0;
};

void deliver(void* user, const char* message) {
  auto* delivered = static_cast<Delivered*>(user);
  const std::size_t room = sizeof delivered->text - 1 - delivered->length;
  const std::size_t length = std::min(std::strlen(message), room);
  std::memcpy(delivered->text + delivered->length, message, length);
  delivered->length += length;
  delivered->text[delivered->length] = '\0';
}

// Everything the queries tell of a reader after a load, as one text.
std::string state_of(const slc_reader* reader, int status) {
  std::string out = "status " + std::to_string(status);
  out += " reason " + std::string(slc_reason_name(slc_reader_reason(reader)));
  const char* name = slc_reader_shader_name(reader);
  const char* path = slc_reader_found_path(reader);
  out += " name " + std::string(name != nullptr ? name : "(none)");
  out += " found " + std::string(path != nullptr ? path : "(none)");
  out += " count " + std::to_string(slc_reader_arg_count(reader)) + "\n";
  for (int position = 1; position <= slc_reader_arg_count(reader); ++position) {
    const SHADER_ARG* arg = slc_reader_arg_by_index(reader, position);
    out += std::string(arg->arg_name) + " " + slc_type_name(arg->arg_type);
    if (arg->space != nullptr) out += std::string(" space ") + arg->space;
    if (arg->arg_type == ARG_TYPE_STRING && arg->default_value != nullptr) {
      out += std::string(" \"") + static_cast<const char*>(arg->default_value) + "\"";
    }
    for (int i = 0; i < slc_type_value_count(arg->arg_type); ++i) out += " " + std::to_string(arg->values[i]);
    out += "\n";
  }
  out += "messages " + std::string(slc_reader_messages(reader));
  return out;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void expect_empty(const slc_reader* reader) {
  EXPECT_EQ(slc_reader_arg_count(reader), 0);
  EXPECT_EQ(slc_reader_shader_name(reader), nullptr);
  EXPECT_EQ(slc_reader_found_path(reader), nullptr);
  EXPECT_EQ(slc_reader_arg_by_index(reader, 1), nullptr);
  EXPECT_EQ(slc_reader_arg_by_name(reader, "Kd"), nullptr);
}

// ---- The loads swept -------------------------------------------------------

// A surface of `count` float parameters with names long enough to fill
// several of the reader's text blocks and more than one block of records.
std::string many_parameters(int count) {
  std::string text = "version ZARN 2.5 .0 b\nsurface many\n";
  for (int i = 0; i < count; ++i) {
    text += "param uniform float parameter_with_a_long_name_" + std::to_string(i) + " " + std::to_string(i) + "\n";
  }
  return text + "param uniform string texture \"maps/wood.tx\"\nparam point from 0 1 2 \"shader\"\n";
}

const std::string big_text = many_parameters(1200);

struct SweepCase {
  const char* what;
  void (*prepare)();
  const char* user_path;  // set on the reader before the load; null: none
  int (*load)(slc_reader* reader);
  const char* name;        // what the message names
  const char* found_name;  // what it names when the found file fails to load, if not `name`
};

void copy_full_module() {
  std::filesystem::copy_file(std::filesystem::path(ZAVEDO_TEST_MODULE_DIR) / "fullshader.intelnt.slc",
                             "fullshader.intelnt.slc");
}

void write_big_text() { write_file("many.slc", big_text); }

const SweepCase sweep_cases[] = {
    {"text file", write_big_text, nullptr, [](slc_reader* r) { return slc_reader_load(r, "many"); }, "many", nullptr},
    {"text file along the user search path", [] { write_file("dir/lib/many.slc", big_text); }, "none:dir",
     [](slc_reader* r) { return slc_reader_load(r, "lib/many"); }, "lib/many", nullptr},
    {"text file with a warning",
     [] { write_file("warned.slc", "version other\nsurface warned\nparam float Kd 0.5\n"); }, nullptr,
     [](slc_reader* r) { return slc_reader_load(r, "warned"); }, "warned", nullptr},
    {"shader module", copy_full_module, nullptr, [](slc_reader* r) { return slc_reader_load(r, "fullshader"); },
     "fullshader", nullptr},
    {"find, then load what was found", write_big_text, nullptr,
     [](slc_reader* r) {
       slc_reader_find(r, "many");
       return slc_reader_load_found(r);
     },
     "many", "./many.slc"},
    {"text in memory", [] {}, nullptr,
     [](slc_reader* r) { return slc_reader_load_text(r, big_text.data(), big_text.size(), "memory.slc"); },
     "memory.slc", nullptr},
    {"missing shader", [] {}, nullptr, [](slc_reader* r) { return slc_reader_load(r, "nosuch"); }, "nosuch", nullptr},
};

std::string out_of_memory_message(const char* name) {
  return "parvex error: out of memory while loading " + std::string(name) + "\n";
}

class OutOfMemory : public ReaderTest {
 protected:
  void TearDown() override {
    disarm();
    ReaderTest::TearDown();
  }
};

// For every allocation K of a load, failed once and failed from K on: the
// load gives -1 with SLC_REASON_OUT_OF_MEMORY and the message, delivered to
// the callback as kept; the reader is empty; and the same reader then loads
// the shader as if nothing had happened.  Past the last allocation the load
// is the clean one.
TEST_F(OutOfMemory, EveryAllocationOfALoadFailsItCleanly) {
  for (const SweepCase& c : sweep_cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    const auto new_reader = [&c](Delivered& delivered) {
      slc_reader* reader = slc_reader_new();
      slc_reader_set_message_callback(reader, deliver, &delivered);
      if (c.user_path != nullptr) slc_reader_set_path(reader, c.user_path);
      return reader;
    };
    Delivered clean_delivered;
    slc_reader* reader = new_reader(clean_delivered);
    arm(FaultMode::once, 0);
    const int clean_status = c.load(reader);
    const long allocations = disarm();
    const std::string clean = state_of(reader, clean_status);
    slc_reader_free(reader);
    ASSERT_GT(allocations, 0);

    for (const FaultMode mode : {FaultMode::once, FaultMode::from}) {
      for (long k = 1; k <= allocations + 1; ++k) {
        SCOPED_TRACE(::testing::Message() << (mode == FaultMode::once ? "once " : "from ") << k);
        Delivered delivered;
        reader = new_reader(delivered);
        arm(mode, k);
        const int status = c.load(reader);
        disarm();
        if (k > allocations) {
          EXPECT_EQ(state_of(reader, status), clean);
        } else {
          EXPECT_EQ(status, -1);
          EXPECT_EQ(slc_reader_reason(reader), SLC_REASON_OUT_OF_MEMORY);
          EXPECT_EQ(slc_reader_errno(reader), 0);
          const std::string messages = slc_reader_messages(reader);
          EXPECT_TRUE(ends_with(messages, out_of_memory_message(c.name)) ||
                      (c.found_name != nullptr && ends_with(messages, out_of_memory_message(c.found_name))))
              << messages;
          EXPECT_TRUE(ends_with(delivered.text, messages)) << delivered.text;
          expect_empty(reader);
        }
        slc_reader_release(reader);
        const int again = c.load(reader);
        EXPECT_EQ(state_of(reader, again), clean);
        slc_reader_free(reader);
        if (HasFailure()) return;
      }
    }
  }
}

// The process-wide functions on the default reader, which prints on
// standard error: the same outcome, the message printed.
TEST_F(OutOfMemory, DefaultReaderFailsTheSameWayAndPrintsTheMessage) {
  write_file("many.slc", big_text);
  ::testing::internal::CaptureStderr();
  const int clean_status = slc_load_shader("many");
  const std::string clean = state_of(slc_default_reader(), clean_status);
  ::testing::internal::GetCapturedStderr();
  for (long k = 1;; ++k) {
    SCOPED_TRACE(::testing::Message() << "from " << k);
    slc_release_shader();
    ::testing::internal::CaptureStderr();
    arm(FaultMode::from, k);
    const int status = slc_load_shader("many");
    disarm();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    if (status == 0) {
      EXPECT_EQ(state_of(slc_default_reader(), status), clean);
      EXPECT_GT(k, 1);
      break;
    }
    EXPECT_EQ(slc_reader_reason(slc_default_reader()), SLC_REASON_OUT_OF_MEMORY);
    EXPECT_EQ(printed, "parvex error: out of memory while loading many\n");
    EXPECT_EQ(slc_arg_count(), 0);
    EXPECT_EQ(slc_shader_name(), nullptr);
    EXPECT_EQ(slc_found_path(), nullptr);
    if (HasFailure()) return;
  }
}

TEST_F(OutOfMemory, NewReaderIsNullWhenItCannotBeMade) {
  arm(FaultMode::once, 1);
  slc_reader* reader = slc_reader_new();
  disarm();
  EXPECT_EQ(reader, nullptr);
  slc_reader_free(reader);
}

// A search path that cannot be set is not silently replaced by the old one:
// every load fails until a whole path is set, and the old text stays readable.
TEST_F(OutOfMemory, SearchPathThatCannotBeSetFailsTheLoadsUntilOneIs) {
  write_file("lib/s.slc", "surface s\n");
  const std::string long_path = std::string(200, 'x') + ":lib";
  slc_reader* reader = slc_reader_new();
  slc_reader_set_message_callback(reader, nullptr, nullptr);
  slc_reader_set_path(reader, "old");
  arm(FaultMode::from, 1);
  slc_reader_set_path(reader, long_path.c_str());
  disarm();
  EXPECT_STREQ(slc_reader_get_path(reader), "old");

  const struct {
    const char* path;  // set before the load; null: none
    int status;
    const char* messages;
  } steps[] = {
      {nullptr, -1, "parvex error: out of memory while setting the search path; cannot load s\n"},
      {"&:lib", -1, "parvex error: out of memory while setting the search path; cannot load s\n"},
      {"lib", 0, ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.path != nullptr ? step.path : "(no path set)");
    if (step.path != nullptr) slc_reader_set_path(reader, step.path);
    EXPECT_EQ(slc_reader_load(reader, "s"), step.status);
    EXPECT_EQ(slc_reader_reason(reader), step.status == 0 ? SLC_REASON_NONE : SLC_REASON_OUT_OF_MEMORY);
    EXPECT_STREQ(slc_reader_messages(reader), step.messages);
    slc_reader_release(reader);
  }
  slc_reader_free(reader);
}

// When not even the message can be kept, it replaces the text in the
// reader's reserve; a name too long for that is cut, the line still ended.
TEST_F(OutOfMemory, MessageIsKeptWhenNothingCanBeAllocated) {
  for (const std::size_t length : {10, 100000}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'n');
    slc_reader* reader = slc_reader_new();
    Delivered delivered;
    slc_reader_set_message_callback(reader, deliver, &delivered);
    arm(FaultMode::from, 1);
    EXPECT_EQ(slc_reader_load(reader, name.c_str()), -1);
    disarm();
    const std::string messages = slc_reader_messages(reader);
    EXPECT_EQ(delivered.text, messages);
    if (length == 10) {
      EXPECT_EQ(messages, out_of_memory_message(name.c_str()));
    } else {
      const std::string start = out_of_memory_message("");
      ASSERT_GT(messages.size(), start.size() + 4000) << "a path's length at least";
      EXPECT_EQ(messages, start.substr(0, start.size() - 1) + std::string(messages.size() - start.size(), 'n') + "\n");
    }
    slc_reader_free(reader);
  }
}

}  // namespace
