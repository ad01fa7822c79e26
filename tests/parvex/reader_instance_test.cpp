// Reader objects: independent state, reasons and messages of failed loads,
// loads from memory, and readers on several threads at once.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "reader_cases.h"

namespace {

// Loads with `reader` and gives what the load wrote to standard error.
std::string printing_load(slc_reader* reader, const char* name) {
  ::testing::internal::CaptureStderr();
  // The status is dropped; callers look at the printed text and ask the reader for its reason and
  // messages.
  slc_reader_load(reader, name);
  return ::testing::internal::GetCapturedStderr();
}

class ReaderInstance : public ReaderTest {};

TEST_F(ReaderInstance, EachFailedLoadTellsItsReason) {
  // An empty expected text means that the load must say nothing, which leaves the reason as the
  // only account of the failure. Rows that give no error number expect an errno of 0.
  const ReasonCase cases[] = {
      {"missing", [] {}, SLC_REASON_NOT_FOUND, ""},
      {"empty", [] { write_file("s.slc", ""); }, SLC_REASON_NO_KIND, ""},
      {"random bytes", [] { write_file("s.slc", "\x01\xfe\x80 zz\r\n\x7f"); }, SLC_REASON_NO_KIND, ""},
      {"directory", [] { std::filesystem::create_directory("s.slc"); }, SLC_REASON_NOT_REGULAR_FILE,
       "parvex error: ./s.slc is not a regular file\n"},
      {"newer", [] { write_file("s.slc", "version ZARN 2.6 .0 b\nsurface s\n"); }, SLC_REASON_NEWER_VERSION,
       "Shader \"./s.slc\" was compiled by a more recent ZARN\n\tYou can only render this shader with ZARN 2.6.0 or "
       "newer"},
      {"not a library", [] { write_file("s.intelnt.slc", "text\n"); }, SLC_REASON_MODULE_REFUSED, nullptr},
      {"no kind in module", [] { copy_test_module("badkind", "s.intelnt.slc"); }, SLC_REASON_NO_KIND, ""},
      {"record size", [] { copy_test_module("oldsize", "s.intelnt.slc"); }, SLC_REASON_RECORD_SIZE,
       "parvex error: Compiled shader ./s.intelnt.slc reports a different size of the\n\tPARAM_INFO structure.  "
       "Recompile!"},
      {"no table", [] { copy_test_module("notable", "s.intelnt.slc"); }, SLC_REASON_NO_TABLE,
       "parvex error: Compiled shader ./s.intelnt.slc exports no param_info table\n"},
      {"no end record", [] { copy_test_module("noendrecord", "s.intelnt.slc"); }, SLC_REASON_BAD_TABLE,
       "parvex error: Compiled shader ./s.intelnt.slc has no end record in its param_info table\n"},
  };
  expect_reasons(cases);
}

TEST(ReasonNames, AreStableWords) {
  // The index is the reason's number, so a word put in the middle would shift the later ones; 13
  // and -1 are the numbers just outside the table.
  const char* const words[] = {
      "none",    "invalid_argument", "not_found",   "open_failed", "read_failed", "not_regular_file", "newer_version",
      "no_kind", "module_refused",   "record_size", "no_table",    "bad_table",   "out_of_memory"};
  for (int i = 0; i < 13; ++i) {
    EXPECT_STREQ(slc_reason_name(i), words[i]);
    ASSERT_NE(slc_reason_text(i), nullptr) << words[i];
    // Only a length above 10 characters is asked of the longer text, so its wording may change
    // while the words in the table may not.
    EXPECT_GT(std::strlen(slc_reason_text(i)), 10u) << words[i];
  }
  for (const int outside : {13, -1}) {
    EXPECT_EQ(slc_reason_name(outside), nullptr);
    EXPECT_EQ(slc_reason_text(outside), nullptr);
  }
}

TEST_F(ReaderInstance, MessagesGoToStandardErrorUnlessACallbackIsSet) {
  // An unknown version word gives a message but does not fail the load: the kind word follows it
  // directly, reading goes on there, and the reason stays SLC_REASON_NONE.
  write_file("s.slc", "version other\nsurface s\n");
  Reader printing = new_reader();
  EXPECT_EQ(printing_load(printing.get(), "s"), "Unrecognized compiled shader version \"other\"");
  EXPECT_STREQ(slc_reader_messages(printing.get()), "Unrecognized compiled shader version \"other\"");
  EXPECT_EQ(slc_reader_reason(printing.get()), SLC_REASON_NONE);

  Reader silent = new_reader();
  // A null callback stops the printing only; the reader still keeps the text for
  // slc_reader_messages.
  slc_reader_set_message_callback(silent.get(), nullptr, nullptr);
  EXPECT_EQ(printing_load(silent.get(), "s"), "");
  EXPECT_STREQ(slc_reader_messages(silent.get()), "Unrecognized compiled shader version \"other\"");
  slc_reader_release(silent.get());
  // The new file has no version header and so nothing to complain about; text left over from the
  // load before would show up here.
  write_file("s.slc", "surface s\n");
  EXPECT_EQ(printing_load(silent.get(), "s"), "");
  EXPECT_STREQ(slc_reader_messages(silent.get()), "") << "each load starts with no messages";
}

TEST_F(ReaderInstance, TwoReadersHoldTwoShadersWithTheirOwnSearchPaths) {
  std::filesystem::create_directories("first");
  std::filesystem::create_directories("second");
  write_file("first/s.slc", "surface first\nparam float Ka 1\n");
  write_file("second/s.slc", "light second\nparam float intensity 2\nparam color lightcolor 1 0.5 0\n");
  // Both readers load the name "s", and no s.slc lies in the working directory, which is searched
  // first. Only their own search paths can lead them to different files.
  Reader one = new_reader(), two = new_reader();
  slc_reader_set_path(one.get(), "first");
  slc_reader_set_path(two.get(), "second");
  // A leading "&" appends to the path already set, and the separator has to be part of the text:
  // "second" followed by ";first" gives "second;first".
  slc_reader_set_path(two.get(), "&;first");
  EXPECT_STREQ(slc_reader_get_path(two.get()), "second;first");
  EXPECT_EQ(slc_get_path(), nullptr) << "the default reader's path is its own";
  ASSERT_EQ(slc_reader_load(one.get(), "s"), 0);
  ASSERT_EQ(slc_reader_load(two.get(), "s"), 0);
  EXPECT_STREQ(slc_reader_shader_name(one.get()), "first");
  EXPECT_STREQ(slc_reader_shader_name(two.get()), "second");
  EXPECT_EQ(slc_reader_shader_type(two.get()), ARG_TYPE_LIGHT);
  EXPECT_STREQ(slc_reader_found_path(one.get()), "first/s.slc");
  EXPECT_EQ(slc_reader_arg_count(one.get()), 1);
  EXPECT_EQ(slc_reader_arg_count(two.get()), 2);
  // Compares pointers: both look-ups must lead to the same record, not to two equal ones.
  EXPECT_EQ(slc_reader_arg_by_name(two.get(), "lightcolor"), slc_reader_arg_by_index(two.get(), 2));
  EXPECT_EQ(slc_reader_arg_by_name(one.get(), "lightcolor"), nullptr);
  // Releasing one reader must leave the other's records readable, which the check of "intensity"
  // below shows.
  slc_reader_release(one.get());
  EXPECT_EQ(slc_reader_arg_count(one.get()), 0);
  EXPECT_STREQ(slc_reader_arg_by_index(two.get(), 1)->arg_name, "intensity");
  EXPECT_EQ(slc_arg_count(), 0) << "the default reader holds nothing";
}

TEST_F(ReaderInstance, FindThenLoadFoundIsTheLoad) {
  copy_test_module("fullshader", "m.intelnt.slc");
  write_file("t.slc", "surface t\nparam float Kd 0.5\n");
  Reader reader = new_reader();
  // As the checks here show, the find answers 1 for a module, 2 for a text file and 0 when there
  // is neither.
  EXPECT_EQ(slc_reader_find(reader.get(), "m"), 1);
  EXPECT_EQ(slc_reader_shader_name(reader.get()), nullptr) << "finding loads nothing";
  EXPECT_STREQ(slc_reader_found_path(reader.get()), "./m.intelnt.slc");
  ASSERT_EQ(slc_reader_load_found(reader.get()), 0);
  EXPECT_EQ(slc_reader_arg_count(reader.get()), 13);
  slc_reader_release(reader.get());
  // The same reader goes from a module to a text file; the release in between empties it for the
  // next shader.
  EXPECT_EQ(slc_reader_find(reader.get(), "t"), 2);
  ASSERT_EQ(slc_reader_load_found(reader.get()), 0);
  EXPECT_STREQ(slc_reader_shader_name(reader.get()), "t");
  slc_reader_release(reader.get());
  EXPECT_EQ(slc_reader_find(reader.get(), "none"), 0);
  // After a find without result there is no file to take, so the load fails as not found instead
  // of falling back on the file of the earlier find.
  EXPECT_EQ(slc_reader_load_found(reader.get()), -1);
  EXPECT_EQ(slc_reader_reason(reader.get()), SLC_REASON_NOT_FOUND);
  EXPECT_EQ(slc_reader_load(reader.get(), nullptr), -1);
  EXPECT_EQ(slc_reader_reason(reader.get()), SLC_REASON_INVALID_ARGUMENT);
}

// The load takes the found path as it is, searching nothing again: a module
// found along a relative directory loads from there, and one removed since
// the find is reported as gone.
TEST_F(ReaderInstance, LoadFoundTakesTheFoundModuleFile) {
  std::filesystem::create_directory("lib");
  copy_test_module("fullshader", "lib/m.intelnt.slc");
  Reader reader = new_reader();
  slc_reader_set_message_callback(reader.get(), nullptr, nullptr);
  // The path element is relative and the found path keeps it as given, without a "./" in front, so
  // it holds only while the working directory stays the same.
  slc_reader_set_path(reader.get(), "lib");
  ASSERT_EQ(slc_reader_find(reader.get(), "m"), SLC_FOUND_MODULE);
  EXPECT_STREQ(slc_reader_found_path(reader.get()), "lib/m.intelnt.slc");
  ASSERT_EQ(slc_reader_load_found(reader.get()), 0) << slc_reader_messages(reader.get());
  EXPECT_EQ(slc_reader_arg_count(reader.get()), 13);
  slc_reader_release(reader.get());

  // The release ended the first load, so the module is looked up again and then removed before the
  // load. Only a load that opens the found path itself can notice this.
  ASSERT_EQ(slc_reader_find(reader.get(), "m"), SLC_FOUND_MODULE);
  std::filesystem::remove("lib/m.intelnt.slc");
  EXPECT_EQ(slc_reader_load_found(reader.get()), -1);
  // Nothing follows "dlopen: " in the message, so the cause has to be read from the reason and
  // from errno, here ENOENT.
  EXPECT_STREQ(slc_reader_messages(reader.get()), "Found DSO lib/m.intelnt.slc, but couln't dlopen: \n");
  EXPECT_EQ(slc_reader_reason(reader.get()), SLC_REASON_OPEN_FAILED);
  EXPECT_EQ(slc_reader_errno(reader.get()), ENOENT);
}

// The same bytes from memory and from a file give the same records, across
// the reader's read blocks.
TEST_F(ReaderInstance, TextInMemoryLoadsAsTheSameFile) {
  std::string text = "version ZARN 2.5 .0 b\nsurface big\n";
  // One round adds at least 72 bytes, 42 for the declaration and 30 for the code section, so the
  // text grows beyond 360,000 bytes and tokens can fall across the block borders of the file
  // reader.
  for (int i = 0; i < 5000; ++i) {
    text += "param uniform color c" + std::to_string(i) + " 0.25 " + std::to_string(i) + " -1e-3 \"rgb\"\n";
    // The code section ends with the word "param", which also begins a declaration. The test sets
    // no argument count of its own; it asks only that both ways of loading agree.
    text += "code\n\tmulff $f1 $f2 0.5 param\n";
  }
  write_file("big.slc", text);
  Reader from_file = new_reader(), from_memory = new_reader();
  ASSERT_EQ(slc_reader_load(from_file.get(), "big"), 0);
  // The last argument is just a label for the text: it comes back as the found path, and no file
  // of that name is needed.
  ASSERT_EQ(slc_reader_load_text(from_memory.get(), text.data(), text.size(), "memory:big"), 0);
  EXPECT_STREQ(slc_reader_found_path(from_memory.get()), "memory:big");
  ASSERT_EQ(slc_reader_arg_count(from_memory.get()), slc_reader_arg_count(from_file.get()));
  for (int i = 1; i <= slc_reader_arg_count(from_file.get()); ++i) {
    const SHADER_ARG* a = slc_reader_arg_by_index(from_file.get(), i);
    const SHADER_ARG* b = slc_reader_arg_by_index(from_memory.get(), i);
    ASSERT_STREQ(a->arg_name, b->arg_name);
    ASSERT_STREQ(a->space, b->space);
    // Compares the bytes of the whole value array, including elements that a color does not fill,
    // so these must be set alike in both readers as well.
    ASSERT_EQ(std::memcmp(a->values, b->values, sizeof a->values), 0) << a->arg_name;
  }
  // A null text with a size above 0 is refused as an argument. The empty text below is accepted as
  // one and fails only because it holds no kind word.
  EXPECT_EQ(slc_reader_load_text(from_memory.get(), nullptr, 5, "x"), -1);
  EXPECT_EQ(slc_reader_reason(from_memory.get()), SLC_REASON_INVALID_ARGUMENT);
  slc_reader_release(from_memory.get());
  EXPECT_EQ(slc_reader_load_text(from_memory.get(), "", 0, nullptr), -1);
  EXPECT_EQ(slc_reader_reason(from_memory.get()), SLC_REASON_NO_KIND);
  EXPECT_EQ(slc_reader_found_path(from_memory.get()), nullptr);
}

TEST(LibraryVersion, IsTheProjectVersionAndNotTheFormatVersion) {
  EXPECT_STREQ(slc_library_version(), PARVEX_TEST_LIBRARY_VERSION);
  // The two versions are numbered apart; this check would also fail if both came to have the same
  // text.
  EXPECT_STRNE(slc_library_version(), SLC_VERSION);
}

// Everything a load answers, as one text, to compare runs.
std::string answers_of(slc_reader* reader, const char* name) {
  const int status = slc_reader_load(reader, name);
  // Status, reason and messages come first, so failed loads are compared as closely as successful
  // ones. A failed load that leaves no shader name adds "(none)" after the bar.
  std::string answers = std::to_string(status) + " " + std::to_string(slc_reader_reason(reader)) + " " +
                        slc_reader_messages(reader) + "|";
  const char* shader = slc_reader_shader_name(reader);
  answers += shader != nullptr ? shader : "(none)";
  // The kind is kept from an earlier load when one fails.
  if (status == 0) answers += " " + std::to_string(slc_reader_shader_type(reader));
  for (int i = 1; i <= slc_reader_arg_count(reader); ++i) {
    const SHADER_ARG* arg = slc_reader_arg_by_index(reader, i);
    answers += std::string(" ") + arg->arg_name + ":" + std::to_string(arg->arg_type);
    // Takes in the whole value array whatever the type, so leftovers from an earlier shader would
    // show as a difference. For p5 of the t files the first value is written as ",5.000000".
    for (float value : arg->values) answers += "," + std::to_string(value);
    // default_value is read as characters for string arguments only; for numeric ones it points at
    // the record's floats.
    if (arg->arg_type == ARG_TYPE_STRING && arg->default_value != nullptr)
      answers += static_cast<const char*>(arg->default_value);
  }
  // Comes after the last read of a record, since the release empties the reader. The caller can
  // then use the same reader for the next name.
  slc_reader_release(reader);
  return answers;
}

// Eight threads, each with its own reader, load the same mix of text shaders
// and modules (shared and distinct ones) many times; every answer must be
// the sequential run's.
TEST_F(ReaderInstance, ThreadsWithTheirOwnReadersGiveTheSequentialAnswers) {
  // Leads the look-ups to the test modules, while the t files and newer.slc lie in the working
  // directory. The environment belongs to the whole process, so it is set before the threads start
  // and not changed while they run.
  set_variable("ZARNSHADERS", ZAVEDO_TEST_MODULE_DIR);
  const std::vector<std::string> names = {"fullshader", "variant", "t0",      "t1",   "t2",
                                          "missing",    "oldsize", "notable", "newer"};
  for (int i = 0; i < 3; ++i) {
    std::string text = "surface t" + std::to_string(i) + "\n";
    // Gives t0, t1 and t2 200, 400 and 600 arguments, so that loads of different length overlap.
    for (int j = 0; j < 200 * (i + 1); ++j)
      text += "param float p" + std::to_string(j) + " " + std::to_string(j) + "\n";
    write_file("t" + std::to_string(i) + ".slc", text);
  }
  write_file("newer.slc", "version ZARN 3.0 .0 b\nsurface n\n");
  std::vector<std::string> expected;
  {
    // The sequential run uses a single reader for all names in turn, and the block frees it before
    // the threads begin.
    Reader reader = new_reader();
    slc_reader_set_message_callback(reader.get(), nullptr, nullptr);
    for (const std::string& name : names) expected.push_back(answers_of(reader.get(), name.c_str()));
  }
  constexpr int thread_count = 8, rounds = 30;
  // Each thread counts in its own element, so no lock is needed. The checks run in the main thread
  // after the joins, because a failed load is only counted inside the threads.
  std::vector<int> mismatches(thread_count, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t) {
    // t is copied because the loop goes on changing it. The rest is taken by reference, so names,
    // expected and mismatches must outlive the threads, which the joins below ensure.
    threads.emplace_back([&, t] {
      Reader reader = new_reader();
      slc_reader_set_message_callback(reader.get(), nullptr, nullptr);
      for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < names.size(); ++k) {
          // Shifts the starting name by thread and round: thread 2 in round 3 starts at index 5
          // and goes on 6, 7, 8, 0 up to 4. Each round still covers all nine names, but the
          // threads load different ones at the same time.
          const std::size_t i = (k + static_cast<std::size_t>(t) + static_cast<std::size_t>(round)) % names.size();
          if (answers_of(reader.get(), names[i].c_str()) != expected[i]) ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < thread_count; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// What a look-up depends on, told by a reader and published for the
// process: each change to the current directory or to either search
// variable moves the count on once, and a call with nothing changed keeps
// it.
TEST_F(ReaderInstance, SearchGenerationMovesOnWithWhatLookUpsRead) {
  struct Change {
    const char* what;
    void (*make)();
    // True when the count must go up by exactly one, false when it must stay.
    bool moves;
  };
  std::filesystem::create_directory("inner");
  // The rows build on each other: "set to the same text" needs the row before it, and "back" needs
  // "inner". Setting a variable to the empty text and unsetting it are two separate changes. The
  // table ends with both variables unset and in the starting directory, so it can be run a second
  // time.
  const Change changes[] = {
      {"nothing", [] {}, false},
      {"ZARNSHADERS set", [] { set_variable("ZARNSHADERS", "a:b"); }, true},
      {"ZARNSHADERS set to the same text", [] { set_variable("ZARNSHADERS", "a:b"); }, false},
      {"ZARNSHADERS changed", [] { set_variable("ZARNSHADERS", "a:c"); }, true},
      {"ZARNSHADERS set to the empty text", [] { set_variable("ZARNSHADERS", ""); }, true},
      {"ZARNSHADERS unset", [] { unset_variable("ZARNSHADERS"); }, true},
      {"SHADERS set", [] { set_variable("SHADERS", "x"); }, true},
      {"SHADERS unset", [] { unset_variable("SHADERS"); }, true},
      {"a load", [] { slc_release_shader(); }, false},
      {"into another directory", [] { ASSERT_EQ(chdir("inner"), 0); }, true},
      {"back", [] { ASSERT_EQ(chdir(".."), 0); }, true},
  };
  Reader reader = new_reader();
  Reader other = new_reader();
  // A new reader counts from 0; the published count is the process's, moved
  // on by whatever test ran before in the same process.
  EXPECT_EQ(slc_reader_search_generation(reader.get()), 0u);
  // The same table is run once for the reader's own count and once for the process's published
  // one.
  const std::function<unsigned long()> counts[] = {
      [&] { return slc_reader_search_generation(reader.get()); },
      [] { return slc_publish_search_setting(); },
  };
  for (const auto& count : counts) {
    // The first count is only a base, so the process's count may start at whatever number it has
    // reached.
    unsigned long generation = count();
    for (const Change& change : changes) {
      SCOPED_TRACE(change.what);
      change.make();
      const unsigned long now = count();
      // From a count of 3, a row that moves it must give 4; the second call finds nothing changed
      // and must repeat the 4.
      EXPECT_EQ(now, change.moves ? generation + 1 : generation);
      EXPECT_EQ(count(), now);
      generation = now;
    }
  }
  // Each reader counts from its own first call.
  EXPECT_EQ(slc_reader_search_generation(other.get()), 0u);
}

// A reader set to the published setting searches the search path published
// last, whatever the environment says since, and follows each publication.
TEST_F(ReaderInstance, AReaderOnThePublishedSettingSearchesWhatWasPublished) {
  std::filesystem::create_directory("first");
  std::filesystem::create_directory("second");
  write_file("first/one.slc", "surface one\n");
  write_file("second/two.slc", "surface two\n");
  Reader reader = new_reader();
  slc_reader_use_published_setting(reader.get(), 1);
  // Keeps the answer, then releases the reader, so that no look-up starts with something held from
  // the one before.
  const auto found = [&](const char* name) {
    const SlcFound where = slc_reader_find(reader.get(), name);
    slc_reader_release(reader.get());
    return where;
  };
  // one.slc and two.slc lie in subdirectories, not in the working directory, so they can be found
  // only along a search path.
  EXPECT_EQ(found("one"), SLC_FOUND_NONE) << "nothing published yet: no search path";
  set_variable("SHADERS", "first");
  slc_publish_search_setting();
  // Changes the environment without publishing it: the reader must go on searching "first", where
  // one.slc is and two.slc is not.
  set_variable("SHADERS", "second");
  EXPECT_EQ(found("one"), SLC_FOUND_TEXT);
  EXPECT_EQ(found("two"), SLC_FOUND_NONE);
  set_variable("ZARNSHADERS", "second");
  slc_publish_search_setting();
  // Both variables are gone after the publication, yet the published "second" must still be
  // searched.
  unset_variable("ZARNSHADERS");
  unset_variable("SHADERS");
  EXPECT_EQ(found("one"), SLC_FOUND_NONE);
  EXPECT_EQ(found("two"), SLC_FOUND_TEXT);
  // Back to the environment, which names no directory now.
  slc_reader_use_published_setting(reader.get(), 0);
  EXPECT_EQ(found("two"), SLC_FOUND_NONE);
}

}  // namespace
