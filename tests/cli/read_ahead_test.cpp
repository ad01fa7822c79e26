// zavedo reading ahead on many threads against the serial run: thousands of
// shaders of mixed sizes, some missing, some modules, some with messages,
// and every output compared byte for byte, also standard output and standard
// error written to one file and to one terminal, where the order in which
// the two are interleaved shows: on a terminal line by line, in a file at
// every flush of standard output (each 64 KiB, and before each module is
// loaded).
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <random>

#include "cli/zavedo_runner.h"
#include "common/golden_case.h"
#include "common/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int shader_count = 3000;

const char* const kinds[] = {"surface", "light", "displacement", "volume", "imager", "transformation"};

std::string declarations(std::mt19937& random, int count) {
  static const char* const lines[] = {
      "param uniform float Kd%d 0.5\n",
      "param varying color tint%d 1 0.25 0.125\n",
      "param point from%d 1 2 3 \"world\"\n",
      "oparam vector up%d 0 1 0\n",
      "param normal facing%d 0 0 -1\n",
      "param string map%d \"maps/wood.tx\"\n",
      "param matrix xform%d 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n",
  };
  std::string text;
  char line[128];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, lines[random() % std::size(lines)], i);
    text += line;
  }
  return text;
}

// A code section of about `bytes` bytes: a worker that reads it is slow.
std::string code(std::size_t bytes) {
  std::string text = "code\n";
  while (text.size() < bytes) text += "\tmulff $t0 Kd0 2.5 \"label\" L1: [ ] ( ) -\n";
  return text;
}

// Writes the library into the current directory and gives the command line.
// The shaders lie in the current directory and in four search directories.
std::vector<std::string> write_library(std::mt19937& random) {
  const std::string places[] = {"", "lib0/", "lib1/", "lib2/", "lib3/"};
  const char* const modules[] = {"fullshader", "variant", "noname", "oldsize", "notype", "imagerkind"};
  for (const std::string& place : places) {
    if (!place.empty()) fs::create_directory(place);
  }
  std::vector<std::string> args;
  for (int i = 0; i < shader_count; ++i) {
    const std::string name = "s" + std::to_string(i);
    const std::string place = places[random() % std::size(places)];
    const std::string kind = kinds[random() % std::size(kinds)];
    const unsigned pick = random() % 100;
    if (pick < 50) {
      write_file(place + name + ".slc", "version ZARN 2.5.0b\n" + kind + " " + name + "\n" +
                                            declarations(random, static_cast<int>(random() % 40)));
    } else if (pick < 55) {  // more than one output buffer of dialog script
      write_file(place + name + ".slc", kind + " " + name + "\n" + declarations(random, 1500 + random() % 2000));
    } else if (pick < 58) {
      write_file(place + name + ".slc", kind + " " + name + "\n" + declarations(random, 5) +
                                            code(200000 + random() % 400000) + declarations(random, 5));
    } else if (pick < 68) {
      // missing
    } else if (pick < 76) {
      fs::copy_file(
          fs::path(ZAVEDO_TEST_MODULE_DIR) / (std::string(modules[random() % std::size(modules)]) + ".intelnt.slc"),
          place + name + ".intelnt.slc");
    } else if (pick < 78) {
      write_file(place + name + ".intelnt.slc", "no library\n");
    } else if (pick < 84) {
      write_file(place + name + ".slc", "version PRMan 13.5\n" + kind + " " + name + "\n" + declarations(random, 3));
    } else if (pick < 88) {
      write_file(place + name + ".slc", "version ZARN 2.6.0\n" + kind + " " + name + "\n");
    } else if (pick < 90) {
      fs::create_directory(place + name + ".slc");
    } else if (pick < 94) {
      write_file(place + name + ".slc", "version ZARN 2.5.0b\n" + kind + "\n");
    } else {
      args.push_back(args.empty() ? "s.slc" : args[random() % args.size()]);  // once more
      continue;
    }
    args.push_back(name + ".slc");
  }
  return args;
}

std::map<std::string, std::string> search_path_and(const std::string& jobs) {
  return {{"ZARNSHADERS", "lib0:lib1:lib2:lib3"}, {"ZAVEDO_JOBS", jobs}};
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

enum class OneOutput {
  file,      // one file open on both
  terminal,  // a pseudo-terminal in raw mode, on which each progress line is written at once
};

// Runs zavedo in the current directory with standard output and standard
// error on one output, and gives what that output received.
std::string run_on_one_output(OneOutput output, const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& env) {
  std::vector<std::string> argv_texts = {ZAVEDO_BINARY};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = {"PATH=/usr/bin:/bin", "LC_ALL=C", "TZ=UTC"};
  for (const auto& [key, value] : env) env_texts.push_back(key + "=" + value);
  std::vector<char*> argv = pointers_to(argv_texts);
  std::vector<char*> envp = pointers_to(env_texts);

  int reading_end = -1;
  int writing_end = -1;
  if (output == OneOutput::terminal) {
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&reading_end, &writing_end, nullptr, &raw, nullptr) != 0) return "openpty failed";
  } else {
    writing_end = open("combined", O_RDWR | O_CREAT | O_TRUNC, 0644);
    reading_end = open("combined", O_RDONLY);
  }
  const pid_t child = fork();
  if (child == 0) {
    if (dup2(writing_end, 1) < 0 || dup2(writing_end, 2) < 0) _exit(126);
    close(reading_end);
    close(writing_end);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(writing_end);
  std::string received;
  char block[1 << 16];
  // A terminal is read while the program writes, or it would block on a full
  // terminal; its end shows as an error once the program has closed its side.
  if (output == OneOutput::terminal) {
    for (ssize_t got; (got = read(reading_end, block, sizeof block)) > 0;) received.append(block, got);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (output == OneOutput::file) {
    for (ssize_t got; (got = read(reading_end, block, sizeof block)) > 0;) received.append(block, got);
  }
  close(reading_end);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) received += "\n[exit status " + std::to_string(status) + "]";
  return received;
}

class ReadAhead : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 random(20240611);
    args = write_library(random);
  }

  ScratchDir work;
  std::vector<std::string> args;
};

TEST_F(ReadAhead, EveryOutputIsTheSerialRunsByteForByte) {
  const ProgramRun serial = run_zavedo_in(work.path(), args, search_path_and("1"));
  const auto serial_outputs = normalised_outputs(work.path());
  const ProgramRun ahead = run_zavedo_in(work.path(), args, search_path_and("8"));
  const auto ahead_outputs = normalised_outputs(work.path());

  // The library holds what it is meant to: the progress line of every
  // argument, and messages of each kind.
  ASSERT_EQ(serial.status, 0);
  EXPECT_EQ(std::count(serial.out.begin(), serial.out.end(), '\n'), static_cast<long>(args.size()));
  for (const char* message : {"Unrecognized compiled shader version", "was compiled by a more recent ZARN",
                              "find_dso error", "Found DSO", "parvex error"}) {
    EXPECT_NE(serial.err.find(message), std::string::npos) << message;
  }
  EXPECT_GT(serial_outputs.at("RMshader.ds").size(), 1000000u);

  EXPECT_EQ(ahead.status, serial.status);
  expect_same_output(serial, serial_outputs, ahead, ahead_outputs);
}

TEST_F(ReadAhead, MessagesAndProgressLinesInterleaveAsInTheSerialRun) {
  for (OneOutput output : {OneOutput::file, OneOutput::terminal}) {
    SCOPED_TRACE(output == OneOutput::file ? "one file" : "one terminal");
    const std::string serial = run_on_one_output(output, args, search_path_and("1"));
    const std::string ahead = run_on_one_output(output, args, search_path_and("8"));
    // On a terminal, a message without a line feed runs into the progress
    // line after it.
    if (output == OneOutput::terminal) {
      EXPECT_NE(serial.find("Recompile!Processing shader = "), std::string::npos);
    }
    EXPECT_TRUE(same_bytes("standard output and standard error", serial, ahead));
  }
}

// Modules whose own code changes what later look-ups read, among text
// shaders that each change shadows or brings to light: shaders of the same
// name in the current directory, in "a" and "b" (the search path the run
// starts with), in "second" and "third" (the paths the modules set), and
// under "elsewhere", the directory two modules enter, one of them only while
// it is loaded.  Each module comes in a few copies, found from the current
// directory and from "elsewhere".  The shaders take a while to read, so
// that the reading threads are still at it while a module is loaded.
class ReadAheadAcrossModules : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string places[] = {"", "a/", "b/", "second/", "third/", "elsewhere/", "elsewhere/a/", "elsewhere/b/"};
    for (const std::string& place : places) {
      if (!place.empty()) fs::create_directories(work.path() / place);
    }
    std::mt19937 random(20270103);
    constexpr int shaders = 600;
    for (int i = 0; i < shaders; ++i) {
      const std::string name = "t" + std::to_string(i);
      for (std::size_t place = 0; place < std::size(places); ++place) {
        if (random() % 3 != 0) continue;
        write_file(work.path() / (places[place] + name + ".slc"), std::string(kinds[random() % 4]) + " " + name +
                                                                      "\nparam float from_" + std::to_string(place) +
                                                                      " 0.5\n" + declarations(random, 150));
      }
    }
    // Each module twice over the run, then the one that enters "elsewhere"
    // for good, and the others again after it.  The one that visits
    // "elsewhere" comes first, while the reading threads are at work on the
    // shaders after it: after a module that changes the setting, the writer
    // reads those again itself, and the others wait for room.
    const char* const modules[] = {"visitsdir", "setsshaders", "unsetspath", "setspath", "setspathatunload"};
    int copies = 0;
    const auto module_argument = [&](const char* module) {
      const std::string copy = "m" + std::to_string(copies++) + "_" + module;
      for (const char* place : {"", "elsewhere/"}) {
        fs::copy_file(fs::path(ZAVEDO_TEST_MODULE_DIR) / "init_code" / (std::string(module) + ".intelnt.slc"),
                      work.path() / (place + copy + ".intelnt.slc"));
      }
      return copy + ".slc";
    };
    for (int i = 0; i < shaders; ++i) {
      args.push_back("t" + std::to_string(i) + ".slc");
      // Once just after the reading threads started, when they read the
      // shaders right behind the module while it stays in "elsewhere".
      if (i == 1) args.push_back(module_argument("visitsdir"));
      if (i % 37 != 20) continue;
      const int module = i / 37;
      args.push_back(module_argument(module == 10 ? "entersdir" : modules[module % std::size(modules)]));
    }
  }

  ScratchDir work;
  std::vector<std::string> args;
};

TEST_F(ReadAheadAcrossModules, EveryOutputIsTheSerialRunsWhateverTheModulesChange) {
  const std::map<std::string, std::string> settings[] = {
      {{"ZARNSHADERS", "a:b"}}, {{"SHADERS", "a:b"}}, {}, {{"ZARNSHADERS", "a:b"}, {"ZAVEDO_LISTINGS", "0"}}};
  for (const auto& setting : settings) {
    std::string what;
    for (const auto& [name, value] : setting) what += name + "=" + value + " ";
    SCOPED_TRACE(what.empty() ? "no search path" : what);
    auto env = setting;
    env["ZAVEDO_JOBS"] = "1";
    const ProgramRun serial = run_zavedo_in(work.path(), args, env);
    const auto serial_outputs = normalised_outputs(work.path());
    ASSERT_EQ(serial.status, 0) << serial.err;
    std::string scripts;
    for (const char* name : dialog_script_files) scripts += serial_outputs.at(name);
    // Shaders of "elsewhere", and with a search path, of "second" too.
    EXPECT_NE(scripts.find("from_5"), std::string::npos);
    if (!setting.empty()) {
      EXPECT_NE(scripts.find("from_3"), std::string::npos);
    }
    env["ZAVEDO_JOBS"] = "8";
    for (int round = 0; round < 3; ++round) {
      const ProgramRun ahead = run_zavedo_in(work.path(), args, env);
      const auto ahead_outputs = normalised_outputs(work.path());
      EXPECT_EQ(ahead.status, serial.status);
      expect_same_output(serial, serial_outputs, ahead, ahead_outputs);
    }
  }
}

}  // namespace
