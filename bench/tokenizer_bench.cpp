// The compiled shader tokenizer against the cheapest possible pass over the
// same bytes: a getc_unlocked loop on a stream opened and buffered the same
// way.  Both read a few MiB of compiled code from a file in the page cache.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "parvex/tokenizer.h"

namespace {

// Size of the sample: large against the stdio buffer, small against the page cache.
constexpr std::size_t sample_bytes = 4 << 20;

// Stream buffer of the plain scan: the reads of the tokenizer's own blocks.
char stream_buffer[TokenizerState::block_size];

// Lines of compiled code like those of a shader's code sections: opcodes,
// registers, globals, numbers, quoted space names and labels.
std::string sample_compiled_code(std::size_t size) {
  static const char* const opcodes[] = {"mulff",   "addff", "subvv", "dotvv",       "normalize",   "smoothstep",
                                        "texture", "noise", "pow",   "illuminance", "faceforward", "mix"};
  static const char* const operands[] = {"$f12", "$v3",    "$c0",    "P",          "N",    "Cl", "Ci",
                                         "0.5",  "-13.25", "1.5e-3", "\"shader\"", "$p27", "4"};
  std::string text = "code\n";
  std::uint32_t random = 12345;
  const auto next = [&random](std::uint32_t range) {
    random = random * 1103515245u + 12345u;
    return (random >> 16) % range;
  };
  while (text.size() < size) {
    if (next(20) == 0) {
      text += "L" + std::to_string(next(1000)) + ":\n";
      continue;
    }
    text += '\t';
    text += opcodes[next(std::size(opcodes))];
    for (std::uint32_t i = 0, count = 1 + next(4); i < count; ++i) {
      text += ' ';
      text += operands[next(std::size(operands))];
    }
    text += '\n';
  }
  text.resize(size);
  return text;
}

// A temporary file holding the sample, removed when the benchmark exits.
struct SampleFile {
  std::string path = "/tmp/zavedo-tokenizer-XXXXXX";

  SampleFile() {
    const int fd = mkstemp(path.data());
    const std::string text = sample_compiled_code(sample_bytes);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    close(fd);
  }
  ~SampleFile() { unlink(path.c_str()); }
};

const std::string& sample_path() {
  static const SampleFile sample;
  return sample.path;
}

std::FILE* open_sample_for_scan() {
  std::FILE* file = std::fopen(sample_path().c_str(), "r");
  if (file != nullptr) std::setvbuf(file, stream_buffer, _IOFBF, sizeof stream_buffer);
  return file;
}

// Opens the sample as the text loader opens a shader and hands it to
// `tokenizer`, which closes it; false, with the benchmark marked failed, when
// it cannot be opened.
bool start_tokenizer_on_sample(benchmark::State& state, Tokenizer& tokenizer) {
  const int fd = open(sample_path().c_str(), O_RDONLY);
  if (fd < 0) {
    state.SkipWithError("cannot open the sample file");
    return false;
  }
  struct stat info;
  fstat(fd, &info);
  tokenizer.reset(fd, static_cast<std::uint64_t>(info.st_size));
  return true;
}

void BM_Tokenizer(benchmark::State& state) {
  std::int64_t tokens = 0;
  Tokenizer tokenizer;
  for (auto _ : state) {
    if (!start_tokenizer_on_sample(state, tokenizer)) return;
    for (slc_scan::Token token; (token = tokenizer.get_token()).kind != SLC_TOKEN_NONE;) {
      benchmark::DoNotOptimize(token.text.data());
      ++tokens;
    }
    tokenizer.close();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sample_bytes));
  state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kAvgIterations);
}

// The path of code sections: tokens split the same way, no text kept.
void BM_TokenizerSkipCode(benchmark::State& state) {
  Tokenizer tokenizer;
  for (auto _ : state) {
    if (!start_tokenizer_on_sample(state, tokenizer)) return;
    benchmark::DoNotOptimize(tokenizer.skip_to_declaration());
    tokenizer.close();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sample_bytes));
}

void BM_PlainGetcScan(benchmark::State& state) {
  for (auto _ : state) {
    std::FILE* file = open_sample_for_scan();
    if (file == nullptr) {
      state.SkipWithError("cannot open the sample file");
      return;
    }
    unsigned sum = 0;
    for (int c; (c = getc_unlocked(file)) != EOF;) sum += static_cast<unsigned>(c);
    benchmark::DoNotOptimize(sum);
    std::fclose(file);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sample_bytes));
}

BENCHMARK(BM_Tokenizer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenizerSkipCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainGetcScan)->Unit(benchmark::kMillisecond);

}  // namespace
