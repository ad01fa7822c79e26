#include "tool/dialog_script.h"

#include <cstring>
#include <initializer_list>
#include <string>

namespace {

const char* type_word(int type) {
  const char* word = slc_type_name(type);
  return word != nullptr ? word : "unknown";
}

// The fixed texts of a parm block for each argument type, made once from the
// reader's words, so that a parm block is put together from a few pieces of
// known length: between the name and the default values the end of the
// label line, with the type's display word, the type and size lines (none
// for a type without a Houdini counterpart) and the opening of the default
// line; after the values the end of the default line and of the block.
//
// Each piece is held in a fixed array, so that a parm block put
// together in a buffer copies it as a whole array, a few vector moves in
// place of a library call; the bytes past the piece are written over.
class ParmPieces {
 public:
  // Longer than any piece: the longest, a matrix's middle, is 52 bytes.
  static constexpr std::size_t fixed_room = 64;

  struct Fixed {
    char text[fixed_room];
    std::size_t length;
  };

  ParmPieces() {
    for (int type = 0; type < type_count; ++type) {
      fixed_middles_[type] = fixed(middle_of(type));
      fixed_ends_[type] = fixed(end_of(type));
      value_counts_[type] = slc_type_value_count(type);
    }
  }

  std::string_view middle(int type) const { return text_of(fixed_middle(type)); }
  std::string_view end(int type) const { return text_of(fixed_end(type)); }
  const Fixed& fixed_middle(int type) const { return fixed_middles_[index(type)]; }
  const Fixed& fixed_end(int type) const { return fixed_ends_[index(type)]; }
  // slc_type_value_count(), looked up in place.
  int value_count(int type) const { return value_counts_[index(type)]; }

 private:
  static constexpr int type_count = ARG_TYPE_MATRIX + 1;

  static int index(int type) { return type >= 0 && type < type_count ? type : 0; }

  static std::string middle_of(int type) {
    const std::string label_end = std::string(" (") + type_word(type) + ")\"\n";
    switch (type) {
      case ARG_TYPE_POINT:
      case ARG_TYPE_VECTOR:
      case ARG_TYPE_NORMAL:
        return label_end + "\t\ttype    float\n\t\tsize    3\n\t\tdefault { ";
      case ARG_TYPE_COLOR:
        return label_end + "\t\ttype    color\n\t\tsize    3\n\t\tdefault { ";
      case ARG_TYPE_FLOAT:
        return label_end + "\t\ttype    " + type_word(type) + "\n\t\tdefault { ";
      case ARG_TYPE_STRING:
        return label_end + "\t\ttype    file\n\t\tdefault { \"";
      case ARG_TYPE_MATRIX:
        return label_end + "\t\ttype    float\n\t\tsize    16\n\t\tdefault { ";
      default:
        return label_end;
    }
  }

  // A matrix's values are each followed by a blank, so that two blanks stand
  // before its closing brace.
  static std::string end_of(int type) {
    switch (type) {
      case ARG_TYPE_STRING:
        return "\" }\n\t}\n";
      case ARG_TYPE_MATRIX:
        return "  }\n\t}\n";
      default:
        return slc_type_value_count(type) > 0 ? " }\n\t}\n" : "\t}\n";
    }
  }

  static Fixed fixed(const std::string& piece) {
    Fixed held{};
    held.length = piece.copy(held.text, fixed_room);
    return held;
  }

  static std::string_view text_of(const Fixed& piece) { return {piece.text, piece.length}; }

  Fixed fixed_middles_[type_count];
  Fixed fixed_ends_[type_count];
  int value_counts_[type_count];
};

// Made as the program starts, from the reader's constant word tables, so
// that no parm block pays for the guard of a first-use initialisation.
const ParmPieces parm_pieces_of_types;

const ParmPieces& parm_pieces() { return parm_pieces_of_types; }

// The default's values, separated by one blank; none for a type without
// values.
void put_values(ScriptOutput& script, const SHADER_ARG& arg) {
  const int count = slc_type_value_count(arg.arg_type);
  if (count <= 0) return;
  script << arg.values[0];
  for (int i = 1; i < count; ++i) script << " " << arg.values[i];
}

std::string_view string_default(const SHADER_ARG& arg) {
  const char* text = arg.arg_type == ARG_TYPE_STRING ? static_cast<const char*>(arg.default_value) : nullptr;
  return text != nullptr ? text : "";
}

// The parm block piece by piece, for texts of any length.
void put_parm_in_pieces(ScriptOutput& script, const SHADER_ARG& arg, std::string_view name, std::string_view text) {
  const ParmPieces& pieces = parm_pieces();
  script << "\tparm {\n\t\tname    " << name << "\n\t\toption  " << name << "\n\t\tlabel   \"" << name
         << pieces.middle(arg.arg_type) << text;
  put_values(script, arg);
  script << pieces.end(arg.arg_type);
}

// Names and string defaults up to this length are put together in one
// piece, straight in the output's buffer or in a buffer on the stack; longer
// ones go piece by piece.
constexpr std::size_t short_text = 256;
// The block's longest texts: the three names and the string default, the
// fixed pieces with the bytes copied past them (below 128 bytes each) and
// sixteen values with the blanks between them.
constexpr std::size_t parm_room = 4 * short_text + 4 * 128 + 16 * (fixed_text_room + 1);

char* put_text(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

template <std::size_t size>
char* put_text(char* out, const char (&literal)[size]) {
  std::memcpy(out, literal, size - 1);
  return out + size - 1;
}

char* put_fixed(char* out, const ParmPieces::Fixed& piece) {
  std::memcpy(out, piece.text, sizeof piece.text);
  return out + piece.length;
}

// Names up to this length are copied again from the block as a whole
// fixed-size run; the bytes past the name are written over.
constexpr std::size_t fixed_name_room = 32;

// The name that already stands at `name` in the block, again at `out`,
// which lies after it; the run is read whole before it is stored, since
// the two may overlap.
char* put_name_again(char* out, const char* name, std::size_t length) {
  if (length > fixed_name_room) return put_text(out, std::string_view(name, length));
  char run[fixed_name_room];
  std::memcpy(run, name, sizeof run);
  std::memcpy(out, run, sizeof run);
  return out + length;
}

// The parm block of `arg` into `out`, which has parm_room bytes; returns the
// end of the text.
char* put_parm_block(char* out, const SHADER_ARG& arg, std::string_view name, std::string_view text) {
  const ParmPieces& pieces = parm_pieces();
  out = put_text(out, "\tparm {\n\t\tname    ");
  const char* const first_name = out;
  out = put_text(out, name);
  out = put_text(out, "\n\t\toption  ");
  out = put_name_again(out, first_name, name.size());
  out = put_text(out, "\n\t\tlabel   \"");
  out = put_name_again(out, first_name, name.size());
  out = put_fixed(out, pieces.fixed_middle(arg.arg_type));
  if (!text.empty()) out = put_text(out, text);
  if (const int count = pieces.value_count(arg.arg_type); count > 0) {
    out = format_fixed(out, arg.values[0]);
    for (int i = 1; i < count; ++i) {
      *out++ = ' ';
      out = format_fixed(out, arg.values[i]);
    }
  }
  return put_fixed(out, pieces.fixed_end(arg.arg_type));
}

}  // namespace

void put_script_header(ScriptOutput& script, std::string_view shader_name) {
  script << "#\n# Generated from RenderMan Shader " << shader_name << ".slc\n"
         << "#\n"
            "command {\n"
            "\thelp {\n"
            "\t\t\"Automatically generated by zarnds - no help available\"\n"
            "\t}\n"
            "\tname        "
         << shader_name << "\n"
         << "\tlabel       \"" << shader_name << "\"\n"
         << "\tdefault     " << shader_name << "\n"
         << "\trman\n\n";
}

void put_parm(ScriptOutput& script, const SHADER_ARG& arg) {
  const std::string_view name = arg.arg_name;
  const std::string_view text = string_default(arg);
  if (name.size() > short_text || text.size() > short_text) return put_parm_in_pieces(script, arg, name, text);
  if (char* const place = script.place_for(parm_room)) return script.wrote(put_parm_block(place, arg, name, text));
  char block[parm_room];
  const char* const end = put_parm_block(block, arg, name, text);
  script << std::string_view(block, static_cast<std::size_t>(end - block));
}

ScriptOutput* output_for_kind(ArgType kind, const DialogOutputs& outputs) {
  switch (kind) {
    case ARG_TYPE_SURFACE:
      return outputs.surface;
    case ARG_TYPE_LIGHT:
      return outputs.light;
    case ARG_TYPE_DISPLACEMENT:
      return outputs.displacement;
    case ARG_TYPE_VOLUME:
      return outputs.volume;
    default:
      return nullptr;
  }
}

void put_progress_line(const DialogOutputs& outputs, std::string_view shader_name, ArgType kind) {
  if (outputs.progress == nullptr) return;
  *outputs.progress << "Processing shader = " << shader_name << " (" << std::string_view(type_word(kind)) << ")\n";
}
