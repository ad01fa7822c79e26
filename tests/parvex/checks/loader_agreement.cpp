// Random shader texts made of declarations, each whole or broken in one of
// the ways that send the loader from its in-block path to the general one
// (push-back of the token after a point's values, empty strings, code
// sections, numbers the short conversion refuses, names that are no
// identifiers, CR LF and lone carriage returns, the end of the file inside a
// declaration), at lengths that cross the tokenizer's blocks.  Every record
// must be the one that the plain model reads.
#include "checks/loader_agreement.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "fuzz/shader_text_model.h"
#include "parvex/parvex.h"
#include "parvex/tokenizer.h"

namespace {

// Heads and type words also in the shapes next to the common ones: other
// blanks, words that begin like a keyword, keywords out of their order.
const char* const heads[] = {
    "param ",         "oparam ",           "param uniform ",  "param varying ",  "",
    "uniform ",       "param param ",      "param\tuniform ", "params uniform ", "param uniformly ",
    "varying param ", "oparam  varying  ", "param\r\n",       "param_ ",         "oparam\nvarying\t",
    "\"param\" ",     "param \"varying\" "};
const char* const types[] = {"float", "point", "vector", "normal", "color",   "matrix",   "string",
                             "thing", "code",  "floats", "color_", "matrix2", "\"color\""};
const char* const names[] = {"Kd", "_a1", "x", "9abc", "\"quoted\"", "[", "n"};
const char* const values[] = {"0.5",  "-13.25", "1.5e-3",    "7",   "-",  ".",     "1e400", "12345678901234567890",
                              "3end", "\"\"",   "\"world\"", "abc", "+1", "-.5E+", "0",     "2.5e-45"};
const char* const separators[] = {" ", " ", " ", "\t", "\n", "\r\n", "  "};
const char* const breaks[] = {"\r", "\"\"", "code\n\tmulff $f1 param\n", "local x \"param\"\n", "initcode\n"};

std::string declaration(std::mt19937& random) {
  const auto pick = [&random](const auto& table) { return std::string(table[random() % std::size(table)]); };
  std::string text = pick(heads) + pick(types) + pick(separators) + pick(names);
  if (random() % 6 == 0) text += "[" + std::to_string(random() % 12) + (random() % 4 == 0 ? "" : "]");
  const int count = static_cast<int>(random() % 4 == 0 ? 16 : random() % 4);
  for (int i = 0; i < count; ++i) text += pick(separators) + (random() % 3 == 0 ? pick(values) : "4.25");
  if (random() % 5 == 0) text += pick(separators) + pick(values);
  if (random() % 12 == 0) text += pick(breaks);
  return text + (random() % 8 == 0 ? "\r\n" : "\n");
}

std::string random_shader(std::mt19937& random) {
  std::string text = random() % 2 == 0 ? "version ZARN 2.5.0b\n" : "";
  text += "surface s\nsource \"s.sl\"\n";
  const std::size_t target = random() % 4 == 0 ? random() % (3 * TokenizerState::block_size) : random() % 600;
  while (text.size() < target) text += declaration(random);
  // The file ends anywhere, a declaration cut short included.
  if (random() % 3 == 0 && !text.empty()) text.resize(text.size() - random() % std::min<std::size_t>(text.size(), 40));
  return text;
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

int value_count(int type) {
  if (type == ARG_TYPE_FLOAT) return 1;
  if (type == ARG_TYPE_MATRIX) return 16;
  if (type == ARG_TYPE_POINT || type == ARG_TYPE_VECTOR || type == ARG_TYPE_NORMAL || type == ARG_TYPE_COLOR) return 3;
  return 0;
}

bool same_record(const SHADER_ARG& arg, const shader_text_model::Argument& want) {
  const char* text_default = arg.arg_type == ARG_TYPE_STRING ? static_cast<const char*>(arg.default_value) : "";
  bool same = want.name == arg.arg_name && arg.arg_type == want.type && arg.detail == want.detail &&
              (!want.array_length || arg.array_length == *want.array_length) &&
              (arg.space != nullptr) == want.has_space && want.space == (arg.space != nullptr ? arg.space : "") &&
              arg.flags == (want.has_default ? ARG_HAS_DEFAULT : 0) && want.text_default == text_default;
  for (int i = 0; i < value_count(want.type); ++i) same = same && same_bits(arg.values[i], want.values[i]);
  return same;
}

// The first difference between the reader's shader and the model's, or none.
bool agrees(slc_reader* reader, const std::string& text, shader_text_model::Loader& model) {
  const int status = slc_reader_load_text(reader, text.data(), text.size(), "memory");
  const shader_text_model::Shader& want = model.load(text);
  bool same = status == want.status;
  if (same && status == 0) {
    const int count = slc_reader_arg_count(reader);
    same = count == static_cast<int>(want.arguments.size()) && want.name == slc_reader_shader_name(reader);
    for (int i = 0; same && i < count; ++i) {
      if (!same_record(*slc_reader_arg_by_index(reader, i + 1), want.arguments[i])) {
        std::printf("record %d (%s) differs from the model's (%s)\n", i + 1,
                    slc_reader_arg_by_index(reader, i + 1)->arg_name, want.arguments[i].name.c_str());
        same = false;
      }
    }
    if (!same) std::printf("%d records, the model %zu\n", count, want.arguments.size());
  }
  slc_reader_release(reader);
  return same;
}

}  // namespace

bool loader_agrees(int input_count, unsigned seed) {
  std::mt19937 random(seed);
  slc_reader* reader = slc_reader_new();
  if (reader == nullptr) return false;
  slc_reader_set_message_callback(reader, nullptr, nullptr);
  shader_text_model::Loader model;
  bool same = true;
  long bytes = 0;
  for (int i = 0; same && i < input_count; ++i) {
    const std::string text = random_shader(random);
    bytes += static_cast<long>(text.size());
    same = agrees(reader, text, model);
    if (!same) std::printf("input %d, %zu bytes:\n%.2000s\n", i, text.size(), text.c_str());
  }
  slc_reader_free(reader);
  if (same) std::printf("the loader agrees with the plain model on %d inputs, %ld bytes\n", input_count, bytes);
  return same;
}
