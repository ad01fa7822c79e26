/*
 * Checks how a search path is split into directories and in which order a look-up tries them. The
 * first tests call the splitting and naming functions directly; the ShaderLookup tests put small
 * files into the scratch directory and compare the path that was found. The user path lives in the
 * default reader and outlasts a single test, so it is cleared again by the fixture or by hand.
 */
#include <vector>

#include "reader_fixture.h"

namespace {

std::vector<std::string> elements_of(const char* search) {
  std::vector<std::string> elements;
  std::string element = "untouched";
  // next_path_element gives the place to go on from, or null when no element is left. The limit of
  // 100 ends the loop should it ever stop moving forward.
  for (const char* rest = search; (rest = next_path_element(rest, element)) != nullptr && elements.size() < 100;) {
    elements.push_back(element);
  }
  return elements;
}

TEST(NextPathElement, SplitsAtEitherSeparatorAndKeepsDrivePrefixes) {
  // A single letter before a colon is a drive prefix, so "a:b" stays whole while "ab:cd" is split;
  // in "a::b" only the second colon separates. Empty elements are dropped, and a slash is added
  // unless the element already ends in a slash or backslash.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"a;b", {"a/", "b/"}},
      {"a:b;c", {"a:b/", "c/"}},
      {"a::b", {"a:/", "b/"}},
      {"ab:cd", {"ab/", "cd/"}},
      {"C:/x;D:\\y\\", {"C:/x/", "D:\\y\\"}},
      {":a", {"a/"}},
      {"ab:", {"ab/"}},
      {"/opt/shaders;/opt/shaders/", {"/opt/shaders/", "/opt/shaders/"}},
      {"::a", {"a/"}},
      {"ab:::cd;;;;e", {"ab/", "cd/", "e/"}},
      {" x ", {" x /"}},
      {"$HOME/s", {"$HOME/s/"}},
      {";", {}},
      {";;:", {}},
      {"", {}},
  };
  for (const auto& [search, expected] : cases) EXPECT_EQ(elements_of(search), expected) << "search: " << search;
  EXPECT_TRUE(elements_of(nullptr).empty());
}

TEST(NextPathElement, LeavesTheBufferAloneWhenNoElementIsLeft) {
  std::string element = "kept";
  EXPECT_EQ(next_path_element(";", element), nullptr);
  EXPECT_EQ(element, "kept");
}

TEST(IsExplicitPath, DotSlashBackslashOrDrivePrefix) {
  for (const char* name : {".x", "..", "/abs", "\\share", "C:x", "z:"}) EXPECT_TRUE(is_explicit_path(name)) << name;
  for (const char* name : {"x", "", "1:x", "ab:c", "x/y"}) EXPECT_FALSE(is_explicit_path(name)) << name;
}

TEST(UserSearchPath, ReplacesOrAppendsWithoutSeparator) {
  // This test has no fixture, so it clears the path itself, before and after.
  forget_user_search_path();
  EXPECT_EQ(slc_get_path(), nullptr);
  slc_set_path("&first");
  EXPECT_STREQ(slc_get_path(), "first");
  slc_set_path("/a");
  slc_set_path("&;/b");
  EXPECT_STREQ(slc_get_path(), "/a;/b");
  slc_set_path("/a");
  // Without a separator in the text the two parts run together: "/a" and "/b" become "/a/b".
  slc_set_path("&/b");
  EXPECT_STREQ(slc_get_path(), "/a/b");
  forget_user_search_path();
}

class ShaderLookup : public ReaderTest {
 protected:
  static void write_marker(const std::string& path) { write_file(path, "surface s\n"); }

  // The path under which loading `name` found its file, or "" when nothing was found.
  std::string found_path_of(const char* name) {
    load(name);
    const char* found = slc_found_path();
    // Copied before the release, so the result does not depend on text the reader owns.
    const std::string path = found != nullptr ? found : "";
    slc_release_shader();
    return path;
  }
};

TEST_F(ShaderLookup, CurrentDirectoryFirstThenUserPathThenEnvironment) {
  // The files are added from the place tried last to the one tried first, so each new file must
  // win over those already there.
  write_marker("env/s.slc");
  set_variable("ZARNSHADERS", "missing:env");
  EXPECT_EQ(found_path_of("s"), "env/s.slc");
  write_marker("user/s.slc");
  slc_set_path("user");
  EXPECT_EQ(found_path_of("s"), "user/s.slc");
  write_marker("s.slc");
  EXPECT_EQ(found_path_of("s"), "./s.slc");
}

TEST_F(ShaderLookup, ZarnshadersHidesShadersEvenWhenEmpty) {
  write_marker("a/s.slc");
  write_marker("b/s.slc");
  set_variable("SHADERS", "b");
  EXPECT_EQ(found_path_of("s"), "b/s.slc");
  set_variable("ZARNSHADERS", "a/");
  EXPECT_EQ(found_path_of("s"), "a/s.slc");
  // Set but empty still counts as set: b/s.slc is there and SHADERS names its directory, yet
  // nothing is found.
  set_variable("ZARNSHADERS", "");
  EXPECT_EQ(found_path_of("s"), "");
}

TEST_F(ShaderLookup, NamesWithDirectoryPartsAndExplicitNames) {
  write_marker("sub/s.slc");
  EXPECT_EQ(found_path_of("sub/s"), "./sub/s.slc");
  std::filesystem::create_directory("here");
  std::filesystem::current_path("here");
  EXPECT_EQ(found_path_of("../sub/s"), "../sub/s.slc");
  set_variable("ZARNSHADERS", (dir.path() / "sub").string().c_str());
  EXPECT_EQ(found_path_of("s"), (dir.path() / "sub/s.slc").string());
}

TEST_F(ShaderLookup, TextFileInCurrentDirectoryBeatsModuleAlongThePath) {
  // Loading this file would fail; the found path shows that the search never gets as far as "lib".
  write_file("lib/s.intelnt.slc", "not a library");
  write_marker("s.slc");
  set_variable("ZARNSHADERS", "lib");
  EXPECT_EQ(found_path_of("s"), "./s.slc");
}

TEST_F(ShaderLookup, NothingFoundFailsWithoutMessage) {
  set_variable("ZARNSHADERS", "nowhere;also/nowhere");
  EXPECT_EQ(found_path_of("s"), "");
  EXPECT_EQ(slc_arg_count(), 0);
}

TEST_F(ShaderLookup, FindInPathTriesTheBareNameThenEachElement) {
  write_file("d2/m.intelnt.slc", "");
  std::string found;
  EXPECT_TRUE(find_in_path("m.intelnt.slc", "d1;d2", found));
  EXPECT_EQ(found, "d2/m.intelnt.slc");
  write_file("m.intelnt.slc", "");
  EXPECT_TRUE(find_in_path("m.intelnt.slc", "d1;d2", found));
  EXPECT_EQ(found, "./m.intelnt.slc");
  // With a null search path only the bare name in the working directory is tried.
  EXPECT_FALSE(find_in_path("gone.intelnt.slc", nullptr, found));
}

TEST_F(ShaderLookup, FindShaderInPathPrefersTheModuleWithinADirectory) {
  // Empty files are enough, as the find goes by names and not by contents.
  write_file("d/s.slc", "");
  std::string found;
  EXPECT_EQ(find_shader_in_path("s.intelnt.slc", "s.slc", "d", found), SLC_FOUND_TEXT);
  EXPECT_EQ(found, "d/s.slc");
  write_file("d/s.intelnt.slc", "");
  EXPECT_EQ(find_shader_in_path("s.intelnt.slc", "s.slc", "d", found), SLC_FOUND_MODULE);
  EXPECT_EQ(found, "d/s.intelnt.slc");
  EXPECT_EQ(find_shader_in_path("x.intelnt.slc", "x.slc", "d", found), SLC_FOUND_NONE);
}

}  // namespace
