// The search cache against plain existence tests: on trees that hold what a
// listing can get wrong, a reader with the cache finds exactly what a reader
// without it finds.
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "reader_fixture.h"

namespace fs = std::filesystem;

namespace {

struct FreeReader {
  void operator()(slc_reader* reader) const { slc_reader_free(reader); }
};
using Reader = std::unique_ptr<slc_reader, FreeReader>;

Reader reader_with(int mode, const std::string& search) {
  Reader reader(slc_reader_new());
  slc_reader_set_listing_cache(reader.get(), mode);
  slc_reader_set_path(reader.get(), search.c_str());
  return reader;
}

// What a find gives: the kind and the found path.
std::string outcome(slc_reader* reader, const std::string& name) {
  const int kind = slc_reader_find(reader, name.c_str());
  const char* path = slc_reader_found_path(reader);
  std::string text = std::to_string(kind) + " " + (path != nullptr ? path : "-");
  slc_reader_release(reader);
  return text;
}

// Every name, `rounds` times over, through a reader in each mode and one
// without the cache; a description of the first disagreement, or "".
std::string disagreement(const std::string& search, const std::vector<std::string>& names, int rounds) {
  Reader plain = reader_with(SLC_LISTINGS_OFF, search);
  Reader when_it_pays = reader_with(SLC_LISTINGS_ON, search);
  Reader eager = reader_with(SLC_LISTINGS_EAGER, search);
  for (int round = 0; round < rounds; ++round) {
    for (const std::string& name : names) {
      const std::string expected = outcome(plain.get(), name);
      for (slc_reader* cached : {when_it_pays.get(), eager.get()}) {
        const std::string got = outcome(cached, name);
        if (got != expected)
          return "round " + std::to_string(round) + ", '" + name + "': " + got + " against " + expected;
      }
    }
  }
  return "";
}

void make_empty(const fs::path& path) { write_file(path, ""); }

// A tree of what a listing could get wrong, in the current directory.
void make_tricky_tree() {
  make_empty("lib/plastic.slc");
  make_empty("lib/Case.slc");
  fs::create_symlink("nowhere", "lib/shadow.intelnt.slc");  // a dangling link ahead of the real file
  make_empty("lib/shadow.slc");
  make_empty("lib2/shadow.intelnt.slc");
  ASSERT_EQ(mkfifo("lib/pipe.slc", 0644), 0);
  fs::create_directories("lib/dir.slc");
  fs::create_directories("lib/dir.intelnt.slc");
  make_empty("sub/deeper/nested.slc");
  make_empty("notadir");
  make_empty("lib\\odd.slc");  // a name in the current directory, through the element 'lib\'
  make_empty(".hidden.slc");
  make_empty("big/target.slc");
  for (int i = 0; i < 20000; ++i) make_empty("big/e" + std::to_string(i) + ".slc");
  make_empty("locked/hidden.slc");
  fs::permissions("locked", fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_exec |
                                fs::perms::others_exec);  // searchable, not readable
}

std::vector<std::string> tricky_names(const fs::path& root) {
  const std::string here = root.filename().string();
  return {"plastic",
          "Case",
          "case",
          "CASE",
          "shadow",
          "pipe",
          "dir",
          "hidden",
          "target",
          "e7",
          "e19999",
          "e20000",
          "nested",
          "deeper/nested",
          "sub/deeper/nested",
          "lib/plastic",
          "./lib/plastic",
          "lib/../lib/plastic",
          "../" + here + "/lib/plastic",
          (root / "lib" / "plastic").string(),
          "odd",
          ".hidden",
          "missing",
          "",
          "lib/",
          "a:b",
          "lib//plastic",
          "notadir/plastic",
          "nope/plastic"};
}

std::string tricky_search(const fs::path& root) {
  return "lib:lib2;nope:notadir::big;;sub/deeper/:lib\\:lib//:./lib/..:locked:" + (root / "lib").string() + "/";
}

class ListingCacheTest : public ReaderTest {};

// Runs `check` in a child process, which can drop privileges or limits
// without changing the test's own; the child passes when `check` gives "".
void expect_passes_in_child(const std::function<std::string()>& check) {
  const pid_t child = fork();
  if (child == 0) {
    const std::string failure = check();
    if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
    _exit(failure.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ListingCacheTest, FindsWhatExistenceTestsFind) {
  make_tricky_tree();
  EXPECT_EQ(disagreement(tricky_search(dir.path()), tricky_names(dir.path()), 40), "");
}

// A directory with search but no read permission cannot be listed; as root
// every directory can, so the check runs as an unprivileged user.
TEST_F(ListingCacheTest, UnreadableDirectoryIsSearchedByExistenceTests) {
  make_tricky_tree();
  const std::string search = tricky_search(dir.path());
  const std::vector<std::string> names = tricky_names(dir.path());
  if (geteuid() != 0) {
    EXPECT_EQ(disagreement(search, names, 40), "");
    return;
  }
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody to run as";
  fs::permissions(dir.path(), fs::perms::all);
  expect_passes_in_child([&] {
    const bool dropped = setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0;
    return dropped ? disagreement(search, names, 40) : "privileges not dropped";
  });
}

// A file made after its directory was read is missed until a library is
// loaded or unloaded, by any reader, or the cache is set again.
TEST_F(ListingCacheTest, ListingsAreDroppedAfterAnyModuleAndWhenSetAgain) {
  make_empty("lib/plastic.slc");
  Reader cached = reader_with(SLC_LISTINGS_EAGER, "lib");
  Reader other = reader_with(SLC_LISTINGS_OFF, "");
  const std::string found_later = "2 lib/later.slc";
  const std::string not_found = "0 -";

  EXPECT_EQ(outcome(cached.get(), "later"), not_found);
  make_empty("lib/later.slc");
  EXPECT_EQ(outcome(cached.get(), "later"), not_found) << "the listing answers";
  const std::string module = std::string(ZAVEDO_TEST_MODULE_DIR) + "/variant";
  ASSERT_EQ(slc_reader_load(other.get(), module.c_str()), 0);
  EXPECT_EQ(outcome(cached.get(), "later"), found_later) << "after another reader's load";

  fs::remove("lib/later.slc");
  EXPECT_EQ(outcome(cached.get(), "later"), not_found) << "a listed name is still tested";
  make_empty("lib/again.slc");
  EXPECT_EQ(outcome(cached.get(), "again"), not_found);
  slc_reader_release(other.get());
  EXPECT_EQ(outcome(cached.get(), "again"), "2 lib/again.slc") << "after another reader's unload";

  fs::remove("lib/later.slc");
  make_empty("lib/other.slc");
  EXPECT_EQ(outcome(cached.get(), "other"), not_found);
  slc_reader_set_listing_cache(cached.get(), SLC_LISTINGS_EAGER);
  EXPECT_EQ(outcome(cached.get(), "other"), "2 lib/other.slc") << "after the cache was set again";
}

// Loads and unloads a module through a reader of its own, as a run does.
void run_a_module() {
  Reader other = reader_with(SLC_LISTINGS_OFF, "");
  const std::string module = std::string(ZAVEDO_TEST_MODULE_DIR) + "/variant";
  ASSERT_EQ(slc_reader_load(other.get(), module.c_str()), 0);
  slc_reader_release(other.get());
}

// Past the time within which a change of a directory may not show in its
// times, so that listings made from now on can be checked.
void let_changes_settle() { std::this_thread::sleep_for(std::chrono::milliseconds(80)); }

// After a module ran, a listing whose directory did not change is kept, and
// one whose directory changed is read again, so the change is seen.
TEST_F(ListingCacheTest, ListingsAreCheckedAgainstTheirDirectoriesAfterAModule) {
  struct Case {
    const char* change;
    std::function<void()> make;
    std::vector<std::pair<const char*, bool>> expected;  // path and whether it exists afterwards
    std::uint64_t reads;                                 // listings read in all, the first one included
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, {{"lib/kept.slc", true}, {"lib/later.slc", false}}, 1},
      {"a file made", [] { make_empty("lib/later.slc"); }, {{"lib/later.slc", true}}, 2},
      {"a file removed", [] { fs::remove("lib/kept.slc"); }, {{"lib/kept.slc", false}}, 2},
      {"a file renamed",
       [] { fs::rename("lib/kept.slc", "lib/renamed.slc"); },
       {{"lib/kept.slc", false}, {"lib/renamed.slc", true}},
       2},
      {"the directory replaced",
       [] {
         fs::rename("lib", "old");
         make_empty("lib/later.slc");
       },
       {{"lib/later.slc", true}, {"lib/kept.slc", false}},
       2},
      {"the directory removed", [] { fs::remove_all("lib"); }, {{"lib/kept.slc", false}}, 1},
      {"its permissions changed",
       [] { fs::permissions("lib", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec); },
       {{"lib/kept.slc", true}, {"lib/later.slc", false}},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    fs::remove_all("lib");
    fs::remove_all("old");
    make_empty("lib/kept.slc");
    let_changes_settle();
    ListingCache cache;
    cache.set_mode(SLC_LISTINGS_EAGER);
    EXPECT_TRUE(cache.exists("lib/kept.slc"));
    EXPECT_FALSE(cache.exists("lib/later.slc"));
    EXPECT_FALSE(cache.exists("lib/renamed.slc"));
    c.make();
    run_a_module();
    for (const auto& [path, exists] : c.expected) EXPECT_EQ(cache.exists(path), exists) << path;
    EXPECT_EQ(cache.listings_read(), c.reads);
  }
}

// Readers take each other's listings of directories that did not change
// since, and find what existence tests find with them.
TEST_F(ListingCacheTest, ListingsSharedBetweenReadersFindWhatExistenceTestsFind) {
  make_tricky_tree();
  let_changes_settle();
  EXPECT_EQ(disagreement(tricky_search(dir.path()), tricky_names(dir.path()), 3), "");

  make_empty("fresh/s.slc");
  ListingCache fresh_first, fresh_second;
  for (ListingCache* cache : {&fresh_first, &fresh_second}) {
    cache->set_mode(SLC_LISTINGS_EAGER);
    EXPECT_FALSE(cache->exists("fresh/later.slc"));
    EXPECT_EQ(cache->listings_read(), 1u) << "the listing of a directory just changed is not shared";
  }

  make_empty("lib/kept.slc");
  let_changes_settle();
  ListingCache first, second, third;
  for (ListingCache* cache : {&first, &second, &third}) cache->set_mode(SLC_LISTINGS_EAGER);
  EXPECT_TRUE(first.exists("lib/kept.slc"));
  EXPECT_FALSE(second.exists("lib/later.slc"));
  EXPECT_EQ(second.listings_read(), 0u) << "the first reader's listing is taken";
  make_empty("lib/later.slc");
  EXPECT_TRUE(third.exists("lib/later.slc")) << "a changed directory is read again";
  EXPECT_EQ(third.listings_read(), 1u);
  EXPECT_FALSE(second.exists("lib/later.slc")) << "a listing held answers until a module runs";
  run_a_module();
  EXPECT_TRUE(second.exists("lib/later.slc"));
}

// A long-lived host, with a reader kept all along and short-lived readers
// beside it, across 10,000 directories: each listing lives while a reader
// holds it, sharing does not stop however many were made, and the process
// keeps no listing that no reader holds.
TEST_F(ListingCacheTest, LongLivedHostHoldsOnlyTheListingsItsReadersHold) {
  constexpr int directories = 10000;
  constexpr int host_reset_every = 1000;
  for (int i = 0; i < directories; ++i) make_empty("d" + std::to_string(i) + "/s.slc");
  let_changes_settle();
  Reader host = reader_with(SLC_LISTINGS_EAGER, "");
  for (int i = 0; i < directories; ++i) {
    const std::string search = "d" + std::to_string(i);
    if (i % host_reset_every == 0) slc_reader_set_listing_cache(host.get(), SLC_LISTINGS_EAGER);
    slc_reader_set_path(host.get(), search.c_str());
    ASSERT_EQ(outcome(host.get(), "s"), "2 " + search + "/s.slc");
    Reader visitor = reader_with(SLC_LISTINGS_EAGER, search);
    ASSERT_EQ(outcome(visitor.get(), "s"), "2 " + search + "/s.slc");
    ASSERT_EQ(visitor->listings.listings_read(), 0u) << "the host's listings taken, directory " << i;
  }
  const std::size_t held = host->listings.listings_held();
  EXPECT_EQ(held, std::size_t{host_reset_every} + 1) << "its last thousand directories and the current one";
  const auto [entries, held_by_readers] = shared_listings().entries_and_held();
  EXPECT_EQ(held_by_readers, held);
  EXPECT_LE(entries, 2 * held + 64) << "entries of listings no reader holds are dropped";
  host.reset();
  EXPECT_EQ(shared_listings().entries_and_held().second, 0u);
}

// A reader that has not yet found reading a directory worth it takes a
// listing another reader published since, unless a module ran since it took
// the directory's stamp: the path may name another directory by then.
TEST_F(ListingCacheTest, RentedDirectoryTakesAListingPublishedSinceItsStamp) {
  for (const char* tree : {"a", "b"}) {
    make_empty(std::string(tree) + "/lib/" + tree + "_only.slc");
    make_empty(std::string(tree) + "/lib/" + tree + "_other.slc");
  }
  const fs::path root = fs::current_path();
  let_changes_settle();
  fs::current_path(root / "a");
  ListingCache renting, eager;
  renting.set_mode(SLC_LISTINGS_ON);
  eager.set_mode(SLC_LISTINGS_EAGER);
  for (const char* miss : {"lib/x1.slc", "lib/x2.slc"}) EXPECT_FALSE(renting.exists(miss));
  EXPECT_TRUE(eager.exists("lib/a_only.slc"));
  fs::current_path(root / "b");
  run_a_module();
  EXPECT_TRUE(renting.exists("lib/b_only.slc"));
  EXPECT_FALSE(renting.exists("lib/a_only.slc"));
  EXPECT_TRUE(renting.exists("lib/b_other.slc")) << "a's listing taken for b's directory";
  fs::current_path(root / "a");
  ListingCache later;
  later.set_mode(SLC_LISTINGS_ON);
  for (const char* miss : {"lib/x1.slc", "lib/x2.slc", "lib/x3.slc"}) EXPECT_FALSE(later.exists(miss));
  make_empty("lib/made_after.slc");
  EXPECT_FALSE(later.exists("lib/made_after.slc")) << "the published listing answers";
  EXPECT_EQ(later.listings_read(), 0u);
  fs::current_path(root);
}

// A listing made while its directory had just changed cannot be checked by
// the directory's times: it is read again after a module even when nothing
// changed since.
TEST_F(ListingCacheTest, ListingOfADirectoryChangedJustBeforeIsReadAgain) {
  make_empty("lib/kept.slc");
  ListingCache cache;
  cache.set_mode(SLC_LISTINGS_EAGER);
  EXPECT_FALSE(cache.exists("lib/later.slc"));
  run_a_module();
  EXPECT_FALSE(cache.exists("lib/later.slc"));
  EXPECT_EQ(cache.listings_read(), 2u);
}

TEST(ListingRevalidation, OnlyTimesClearlyOlderThanTheListingAreTrusted) {
  constexpr std::int64_t ms = 1'000'000;
  constexpr std::int64_t listed_at = 1'700'000'000'123 * ms;
  struct Case {
    std::int64_t modified_before;  // how long before the listing the directory's entries changed
    std::int64_t changed_before;   // and its inode
    bool trusted;
  };
  const Case cases[] = {
      {1000 * ms, 1000 * ms, true},
      {60 * ms, 60 * ms, true},
      {40 * ms, 1000 * ms, false},
      {1000 * ms, 40 * ms, false},
      {0, 0, false},
      {-5 * ms, 1000 * ms, false},
      {123 * ms, 123 * ms, false},  // whole seconds: 0.123 s may be the same second
      {1123 * ms, 2123 * ms, true},
  };
  for (const Case& c : cases) {
    DirectoryStamp stamp;
    stamp.modified_ns = listed_at - c.modified_before;
    stamp.changed_ns = listed_at - c.changed_before;
    EXPECT_EQ(revalidatable(stamp, listed_at), c.trusted) << c.modified_before / ms << " " << c.changed_before / ms;
  }
}

// Directories named relative to the current directory are the current
// directory's after a module changed it: the bare name's, a relative
// element's and a name's directory part.
TEST_F(ListingCacheTest, ChangeOfTheCurrentDirectoryBySomeModuleIsSeen) {
  for (const char* tree : {"a", "b"}) {
    make_empty(std::string(tree) + "/" + tree + ".slc");
    make_empty(std::string(tree) + "/lib/" + tree + "_lib.slc");
    make_empty(std::string(tree) + "/sub/" + tree + "_sub.slc");
  }
  const fs::path root = fs::current_path();
  let_changes_settle();
  fs::current_path(root / "a");
  Reader cached = reader_with(SLC_LISTINGS_EAGER, "lib");
  const std::vector<std::pair<std::string, std::string>> in_a = {{"a", "2 ./a.slc"},
                                                                 {"b", "0 -"},
                                                                 {"a_lib", "2 lib/a_lib.slc"},
                                                                 {"b_lib", "0 -"},
                                                                 {"sub/a_sub", "2 ./sub/a_sub.slc"},
                                                                 {"sub/b_sub", "0 -"}};
  for (const auto& [name, expected] : in_a) EXPECT_EQ(outcome(cached.get(), name), expected) << name;
  fs::current_path(root / "b");
  run_a_module();
  const std::vector<std::pair<std::string, std::string>> in_b = {
      {"a", "0 -"},         {"b", "2 ./b.slc"},
      {"a_lib", "0 -"},     {"b_lib", "2 lib/b_lib.slc"},
      {"sub/a_sub", "0 -"}, {"sub/b_sub", "2 ./sub/b_sub.slc"}};
  for (const auto& [name, expected] : in_b) EXPECT_EQ(outcome(cached.get(), name), expected) << name;
  fs::current_path(root);
}

int open_descriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// What a load gives: status, reason, errno and messages, then the found path.
// The messages are kept from standard error.
std::string load_outcome(slc_reader* reader, const std::string& name) {
  slc_reader_set_message_callback(
      reader, [](void*, const char*) {}, nullptr);
  const int status = slc_reader_load(reader, name.c_str());
  const char* path = slc_reader_found_path(reader);
  std::string text = std::to_string(status) + " " + std::to_string(slc_reader_reason(reader)) + " " +
                     std::to_string(slc_reader_errno(reader)) + " " + slc_reader_messages(reader) + " " +
                     (path != nullptr ? path : "-");
  slc_reader_release(reader);
  return text;
}

// The cache confirms a listed text file by opening it for the load: loads
// give what they give without the cache, and no descriptor outlives a load,
// a find that no load follows, or a release.
TEST_F(ListingCacheTest, ListedTextFilesOpenedByTheSearchLoadAsWithoutTheCache) {
  make_tricky_tree();
  write_file("lib/good.slc", "version ZARN 2.5.0b\nsurface good\nparam float k 1\n");
  write_file("lib/bad.slc", "version ZARN 2.5.0b\nsurface\n");
  write_file("lib2/shut.slc", "version ZARN 2.5.0b\nsurface shut\n");
  fs::permissions("lib2/shut.slc", fs::perms::none);
  std::vector<std::string> names = tricky_names(dir.path());
  for (const char* name : {"good", "bad", "shut"}) names.push_back(name);
  const std::string search = tricky_search(dir.path());
  Reader plain = reader_with(SLC_LISTINGS_OFF, search);
  Reader cached = reader_with(SLC_LISTINGS_EAGER, search);
  const int descriptors = open_descriptors();
  for (int round = 0; round < 2; ++round) {
    for (const std::string& name : names) {
      EXPECT_EQ(load_outcome(cached.get(), name), load_outcome(plain.get(), name)) << name;
      EXPECT_EQ(open_descriptors(), descriptors) << name;
    }
  }
  for (int found_twice = 0; found_twice < 2; ++found_twice) {
    ASSERT_EQ(slc_reader_find(cached.get(), "good"), SLC_FOUND_TEXT);
    EXPECT_EQ(open_descriptors(), descriptors + 1) << "the file is kept open for the load";
  }
  EXPECT_EQ(slc_reader_find(cached.get(), "missing"), SLC_FOUND_NONE);
  EXPECT_EQ(open_descriptors(), descriptors) << "another find closes it";
  ASSERT_EQ(slc_reader_find(cached.get(), "good"), SLC_FOUND_TEXT);
  slc_reader_release(cached.get());
  EXPECT_EQ(open_descriptors(), descriptors) << "the release closes it";
}

// Out of descriptors, the search falls back to the existence test, and the
// load fails to open the file as it does without the cache.
TEST_F(ListingCacheTest, SearchWithoutDescriptorsLeftFindsAndFailsAsWithoutTheCache) {
  write_file("lib/good.slc", "version ZARN 2.5.0b\nsurface good\n");
  Reader plain = reader_with(SLC_LISTINGS_OFF, "lib");
  Reader cached = reader_with(SLC_LISTINGS_EAGER, "lib");
  EXPECT_EQ(outcome(cached.get(), "missing"), "0 -");  // the listing is read while descriptors are left
  expect_passes_in_child([&]() -> std::string {
    const rlimit none = {0, 0};
    if (setrlimit(RLIMIT_NOFILE, &none) != 0) return "no limit set";
    const std::string expected = load_outcome(plain.get(), "good");
    const std::string got = load_outcome(cached.get(), "good");
    if (got != expected) return got + " against " + expected;
    if (expected.find(" 24 ") == std::string::npos) return "no EMFILE: " + expected;
    return "";
  });
}

TEST_F(ListingCacheTest, MissingDirectoryStaysMissingUntilDropped) {
  Reader cached = reader_with(SLC_LISTINGS_EAGER, "made");
  EXPECT_EQ(outcome(cached.get(), "s"), "0 -");
  make_empty("made/s.slc");
  EXPECT_EQ(outcome(cached.get(), "s"), "0 -");
  slc_reader_set_listing_cache(cached.get(), SLC_LISTINGS_EAGER);
  EXPECT_EQ(outcome(cached.get(), "s"), "2 made/s.slc");
}

// A directory whose names do not fit the cache's budget is searched by
// existence tests, which see a file made later.
TEST_F(ListingCacheTest, DirectoryPastTheBudgetIsNotListed) {
  for (int i = 0; i < 100; ++i) make_empty("lib/s" + std::to_string(i) + ".slc");
  for (const auto& [budget, listed] : {std::pair{std::size_t{1024}, true}, std::pair{std::size_t{512}, false}}) {
    ListingCache cache(budget);
    cache.set_mode(SLC_LISTINGS_EAGER);
    EXPECT_FALSE(cache.exists("lib/later.slc"));
    make_empty("lib/later.slc");
    EXPECT_EQ(cache.exists("lib/later.slc"), !listed) << "budget " << budget;
    EXPECT_TRUE(cache.exists("lib/s7.slc"));
    fs::remove("lib/later.slc");
  }
}

// Times far from now, as a server may give them, past what 64 bits of
// nanoseconds hold: the listing is still exact (and nothing wraps).
TEST_F(ListingCacheTest, DirectoryTimesBeyondNanosecondRangeAreTakenAsTheyCome) {
  make_empty("future/s.slc");
  make_empty("past/s.slc");
  const struct {
    const char* directory;
    time_t seconds;
  } cases[] = {{"future", time_t{13'000'000'000}}, {"past", time_t{-13'000'000'000}}};
  for (const auto& c : cases) {
    const struct timespec times[2] = {{c.seconds, 0}, {c.seconds, 0}};
    if (utimensat(AT_FDCWD, c.directory, times, 0) != 0) GTEST_SKIP() << "this file system keeps no such times";
  }
  EXPECT_EQ(disagreement("future:past", {"s", "t"}, 3), "");
}

TEST_F(ListingCacheTest, PathsNamingADirectoryItselfAreTested) {
  make_empty("lib/s.slc");
  ListingCache cache;
  cache.set_mode(SLC_LISTINGS_EAGER);
  for (const char* path : {"./", "lib/", "lib/.", "lib/..", "lib//", "lib/s.slc/", "nope/", "nope/.."}) {
    EXPECT_EQ(cache.exists(path), platform_path_exists(path)) << path;
  }
}

TEST_F(ListingCacheTest, OffMeansExistenceTestsOnly) {
  ListingCache cache;
  EXPECT_EQ(cache.mode(), SLC_LISTINGS_OFF);
  cache.set_mode(SLC_LISTINGS_EAGER);
  EXPECT_FALSE(cache.exists("lib/s.slc"));
  make_empty("lib/s.slc");
  cache.set_mode(SLC_LISTINGS_OFF);
  EXPECT_TRUE(cache.exists("lib/s.slc"));
}

TEST(NameSet, AnswersAbsentOnlyForNamesNotBuiltIn) {
  std::vector<std::uint32_t> prints;
  for (int i = 0; i < 5000; ++i) prints.push_back(NameSet::fingerprint("n" + std::to_string(i) + ".slc"));
  NameSet names;
  EXPECT_FALSE(names.may_contain("n1.slc"));
  names.build(prints);
  EXPECT_EQ(names.bytes(), NameSet::bytes_for(5000));
  EXPECT_EQ(NameSet::bytes_for(5000), 16384u * 4);
  int present = 0;
  for (int i = 0; i < 5000; ++i) present += names.may_contain("n" + std::to_string(i) + ".slc");
  EXPECT_EQ(present, 5000);
  int false_positives = 0;
  for (int i = 5000; i < 25000; ++i) false_positives += names.may_contain("n" + std::to_string(i) + ".slc");
  EXPECT_LE(false_positives, 1);
}

}  // namespace
