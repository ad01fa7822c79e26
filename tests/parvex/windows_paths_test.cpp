// The reader on Windows: drive prefixes and both separators in search paths
// and names, CR LF files, modules in directories with blanks, modules the
// loader refuses with the system's text, a case that only the file system
// matches, and the module record of each width.
#include <windows.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "reader_cases.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* surface_text = "surface plastic\nparam uniform float Kd 0.5\nparam uniform color tint 1 0.5 0\n";

// The working directory with its drive prefix, written with `separator`:
// "Z:\work\..." or "Z:/work/...".
std::string here_with(char separator) {
  std::string path = fs::current_path().string();
  for (char& c : path) {
    if (c == '\\' || c == '/') c = separator;
  }
  return path;
}

// The system's text for loader error `code`, as FormatMessageA gives it,
// with `path` where it names the file.
std::string system_text(DWORD code, const std::string& path) {
  char text[512] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                 nullptr);
  std::string message = text;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  const std::size_t insert = message.find("%1");
  if (insert != std::string::npos) message.replace(insert, 2, path);
  return message;
}

class WindowsPaths : public ReaderTest {};

struct FoundCase {
  const char* what;
  std::string search;  // ZARNSHADERS
  std::string name;    // the shader asked for
  std::string found;   // the found path
};

TEST_F(WindowsPaths, DrivePrefixesSeparatorsAndBackslashNamesFindTheFile) {
  write_file("lib/plastic.slc", surface_text);
  write_file("lib/deep/plastic.slc", surface_text);
  const std::string back = here_with('\\'), forward = here_with('/');
  const FoundCase cases[] = {
      {"drive prefix and '\\'", back + "\\lib", "plastic", back + "\\lib/plastic.slc"},
      {"drive prefix and '/'", forward + "/lib", "plastic", forward + "/lib/plastic.slc"},
      {"element ending in '\\'", back + "\\lib\\", "plastic", back + "\\lib\\plastic.slc"},
      {"';' before a drive prefix", "nowhere;" + back + "\\lib", "plastic", back + "\\lib/plastic.slc"},
      {"':' before a drive prefix", "nowhere:" + forward + "/lib", "plastic", forward + "/lib/plastic.slc"},
      {"';' and ':' mixed", "a;b:" + back + "\\nowhere;lib", "plastic", "lib/plastic.slc"},
      {"name with a '\\' directory part", "", "lib\\plastic", "./lib\\plastic.slc"},
      {"name with a '\\' part along the path", "lib", "deep\\plastic", "lib/deep\\plastic.slc"},
      {"name beginning with '.\\'", "", ".\\lib\\plastic", ".\\lib\\plastic.slc"},
      {"name with a drive prefix", "", back + "\\lib\\deep\\plastic", back + "\\lib\\deep\\plastic.slc"},
  };
  for (const FoundCase& c : cases) {
    SCOPED_TRACE(c.what);
    set_variable("ZARNSHADERS", c.search.c_str());
    ASSERT_EQ(load(c.name.c_str()), 0) << errors;
    EXPECT_EQ(errors, "");
    EXPECT_STREQ(slc_found_path(), c.found.c_str());
    EXPECT_STREQ(slc_shader_name(), "plastic");
    EXPECT_EQ(slc_arg_count(), 2);
    slc_release_shader();
  }
}

// CR LF line ends read as their LF form, in every place a line end can be.
TEST_F(WindowsPaths, CrLfFilesGiveTheRecordsOfTheirLfForm) {
  const char* const texts[] = {
      "version ZARN 2.5.0 b\nsurface plastic\nparam uniform float Kd 0.5\nparam uniform color tint 1 0.5 0\n",
      "surface plastic\nparam uniform string map \"a.tx\"\nparam varying point P \"world\" 1 2 3\ncode\n",
      "light lamp\nparam uniform float intensity[2] 1 2\n",
  };
  for (const char* lf : texts) {
    SCOPED_TRACE(lf);
    std::string crlf;
    for (const char* c = lf; *c != '\0'; ++c) crlf += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
    const auto records_of = [this](const std::string& content) {
      write_file("s.slc", content);
      EXPECT_EQ(load("s"), 0) << errors;
      std::string records = std::string(slc_shader_name()) + " " + slc_type_name(slc_shader_type());
      for (int i = 1; i <= slc_arg_count(); ++i) {
        const SHADER_ARG* arg = slc_arg_by_index(i);
        records += std::string(" | ") + arg->arg_name + " " + slc_type_name(arg->arg_type) + " " +
                   std::to_string(arg->array_length) + " " + (arg->space != nullptr ? arg->space : "-");
        for (int v = 0; v < slc_type_value_count(arg->arg_type); ++v) records += " " + std::to_string(arg->values[v]);
        if (arg->arg_type == ARG_TYPE_STRING && arg->default_value != nullptr)
          records += std::string(" ") + static_cast<const char*>(arg->default_value);
      }
      slc_release_shader();
      return records;
    };
    EXPECT_EQ(records_of(crlf), records_of(lf));
  }
}

TEST_F(WindowsPaths, ModuleInADirectoryWithBlanksLoads) {
  const char* const directories[] = {"my shaders", "my shaders/with  two blanks", " leading"};
  for (const char* directory : directories) {
    SCOPED_TRACE(directory);
    fs::create_directories(directory);
    copy_test_module("fullshader", std::string(directory) + "/fullshader.intelnt.slc");
    for (const std::string& search : {std::string(directory), here_with('\\') + "\\" + directory}) {
      set_variable("ZARNSHADERS", search.c_str());
      ASSERT_EQ(load("fullshader"), 0) << errors;
      EXPECT_STREQ(slc_found_path(), (search + "/fullshader.intelnt.slc").c_str());
      EXPECT_EQ(slc_arg_count(), 13);
      slc_release_shader();
    }
  }
}

// The loader's refusal carries the system's own text for its error, the
// path where the text names the file, and the error's number.
TEST_F(WindowsPaths, ModuleTheLoaderRefusesGivesTheSystemsText) {
  const std::string error = system_text(ERROR_BAD_EXE_FORMAT, "./s.intelnt.slc") + " (error 193)";
  ASSERT_NE(error, " (error 193)");
  const struct {
    const char* what;
    void (*prepare)();
  } cases[] = {
      {"text in place of a library", [] { write_file("s.intelnt.slc", "surface s\n"); }},
      {"an empty file", [] { write_file("s.intelnt.slc", ""); }},
      {"a module of the other width",
       [] { fs::copy_file(ZAVEDO_OTHER_WIDTH_MODULE, "s.intelnt.slc", fs::copy_options::overwrite_existing); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("s.intelnt.slc");
    c.prepare();
    Reader reader = new_reader();
    std::string delivered;
    slc_reader_set_message_callback(reader.get(), collect, &delivered);
    EXPECT_EQ(slc_reader_load(reader.get(), "s"), -1);
    EXPECT_EQ(slc_reader_reason(reader.get()), SLC_REASON_MODULE_REFUSED);
    EXPECT_EQ(delivered,
              "find_dso error: " + error + "\nFound DSO ./s.intelnt.slc, but couln't dlopen: " + error + "\n");
    slc_reader_release(reader.get());
  }
}

// NTFS, and Wine's drive over a host directory, find a name whatever the
// case of its letters; the found path is the one the reader built.
TEST_F(WindowsPaths, CaseMismatchIsAnsweredByTheFileSystem) {
  const struct {
    const char* on_disk;
    const char* asked;
    const char* found;
  } cases[] = {
      {"PLASTIC.slc", "plastic", "./plastic.slc"},
      {"plastic.SLC", "plastic", "./plastic.slc"},
      {"Lib/Plastic.slc", "lib\\plastic", "./lib\\plastic.slc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.on_disk);
    fs::remove_all("PLASTIC.slc");
    fs::remove_all("Lib");
    write_file(c.on_disk, surface_text);
    ASSERT_EQ(load(c.asked), 0) << errors;
    EXPECT_STREQ(slc_found_path(), c.found);
    EXPECT_EQ(slc_arg_count(), 2);
    slc_release_shader();
  }
}

// The record of a 32-bit build is the 28 bytes that 32-bit shader modules
// hold; a 64-bit build's has 8-byte pointers, 40 bytes in all.
TEST(ModuleRecord, HasTheLayoutOfItsWidth) {
  const std::size_t pointer = sizeof(void*);
  EXPECT_EQ(PARAM_INFO_SIZE, pointer == 4 ? 28 : 40);
  EXPECT_EQ(offsetof(PARAM_INFO, param_name), 0u);
  EXPECT_EQ(offsetof(PARAM_INFO, type_code), pointer);
  EXPECT_EQ(offsetof(PARAM_INFO, detail_code), pointer + 1);
  EXPECT_EQ(offsetof(PARAM_INFO, skip_default), pointer + 2);
  EXPECT_EQ(offsetof(PARAM_INFO, is_output), pointer + 3);
  EXPECT_EQ(offsetof(PARAM_INFO, array_length), pointer + 4);
  EXPECT_EQ(offsetof(PARAM_INFO, space), pointer == 4 ? 20u : 24u);
  EXPECT_EQ(offsetof(PARAM_INFO, default_value), pointer == 4 ? 24u : 32u);
}

}  // namespace
