/*
 * Turns the one source of translated texts into a file per language, as the "texts" step.
 * Make_Texts reads the source, has Text_Build_Language_Files parse and check all of it, and only
 * then writes, so a mistake in the source changes no output file. A text's ID is its position in
 * the output: text n stands on line n + 1.
 */
#include "tools/text_strings.h"

#include "tools/datagen.h"
#include "tools/text_output.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

// Shares its order with kLanguage_Tags; one index selects the tag, the file name and the bit in
// filled.
const char *const kText_Language_Names[TEXT_LANGUAGE_COUNT] = {"ENGLISH", "GERMAN", "FRENCH", "SPANISH", "ITALIAN"};

namespace {

constexpr const char *kLanguage_Tags[TEXT_LANGUAGE_COUNT] = {"EN", "DE", "FR", "ES", "IT"};
// 3-D text draws a longer line only in part.
constexpr std::size_t kMax_Text_Length = 99;

// The about screen and the finale credits mark a heading with a leading '@', which is not drawn.
bool Heading_Allowed(int id) { return (id >= 1 && id <= 55) || (id >= 289 && id <= 305); }

// What 3-D text can draw; anything else shows as nothing and logs an error at run time. '*' would
// end the language file early.
bool Drawable(char c) {
  // Lower case is checked as its capital. The cast matters because toupper is undefined for
  // negative char values.
  const unsigned char u = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
  return std::isdigit(u) || (u >= 'A' && u <= 'Z') || std::strchr("?/-!.,'_+ ", u);
}

} // namespace

// Stops at the first mistake with its line number in error; files is untouched until the whole
// source has passed.
bool Text_Build_Language_Files(const std::string &source, std::array<std::string, TEXT_LANGUAGE_COUNT> &files,
                               std::string &error) {
  std::vector<std::array<std::string, TEXT_LANGUAGE_COUNT>> texts(TEXT_STRING_COUNT);
  std::vector<int> seen(TEXT_STRING_COUNT, 0);
  std::istringstream in(source);
  std::string line;
  int number = 0, id = -1, block_line = 0;
  int filled = 0; // bit per language of the current block; 32 = "ALL"
  auto fail = [&](int at, const std::string &message) {
    error = "strings.txt:" + std::to_string(at) + ": " + message;
    return false;
  };
  // Five language bits make 31 (1 + 2 + 4 + 8 + 16). Before the first block id is -1 and there is
  // nothing to check.
  auto close_block = [&]() {
    if (id >= 0 && filled != 31 && filled != 32)
      return fail(block_line, "text " + std::to_string(id) + " lacks a language (give EN, DE, FR, ES and IT, or ALL)");
    return true;
  };
  while (std::getline(in, line)) {
    // Counted before comments and blank lines are skipped, so messages match the line in an
    // editor.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Checks the previous block while id and filled still describe it.
      if (!close_block()) return false;
      const std::size_t close = line.find(']');
      char *end = nullptr;
      const long value = close == std::string::npos ? -1 : std::strtol(line.c_str() + 1, &end, 10);
      // The number must end right at the bracket, so "[12x]" is refused. Anything after the
      // bracket is ignored.
      if (close == std::string::npos || end != line.c_str() + close || value < 0 || value >= TEXT_STRING_COUNT)
        return fail(number, "a block starts with [ID], ID 0.." + std::to_string(TEXT_STRING_COUNT - 1));
      id = static_cast<int>(value);
      if (seen[id]++) return fail(number, "text " + std::to_string(id) + " is given twice");
      filled = 0;
      block_line = number;
      continue;
    }
    if (id < 0) return fail(number, "a text line before the first [ID]");
    // Only the first blank separates, so further blanks belong to the text. A tag alone gives an
    // empty text.
    const std::size_t blank = line.find(' ');
    const std::string tag = line.substr(0, blank);
    const std::string text = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    int language = -1;
    for (int l = 0; l < TEXT_LANGUAGE_COUNT; ++l)
      if (tag == kLanguage_Tags[l]) language = l;
    if (tag != "ALL" && language < 0) return fail(number, "a text line starts with EN, DE, FR, ES, IT or ALL");
    // ALL needs a block with nothing in it yet, and a language conflicts with ALL or itself. After
    // ALL, DE tests 32 & (32 | 2), which is not zero.
    if ((tag == "ALL" && filled) || (language >= 0 && (filled & (32 | 1 << language))))
      return fail(number, "text " + std::to_string(id) + " gives " + tag + " twice");
    if (text.size() > kMax_Text_Length) return fail(number, "longer than 99 characters");
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (i == 0 && text[0] == '@' && Heading_Allowed(id)) continue;
      if (!Drawable(text[i])) return fail(number, std::string("3-D text cannot draw the character '") + text[i] + "'");
    }
    if (tag == "ALL") {
      texts[id].fill(text);
      filled = 32;
    } else {
      texts[id][language] = text;
      filled |= 1 << language;
    }
  }
  // The last block has no following header to close it.
  if (!close_block()) return false;
  for (int l = 0; l < TEXT_LANGUAGE_COUNT; ++l) {
    std::string &file = files[l];
    file.clear();
    // An ID missing from the source still gets an empty line, which keeps later texts at their
    // positions.
    for (int i = 0; i < TEXT_STRING_COUNT; ++i) file += texts[i][l] + "\r\n";
    // The end mark, and the reason Drawable refuses '*' within a text.
    file += "*\r\n";
  }
  return true;
}

namespace {

bool Make_Texts(const Datagen_Context &context) {
  std::string source;
  if (!Data_Out_Read(context.source_dir + "/strings/strings.txt", source)) return false;
  std::array<std::string, TEXT_LANGUAGE_COUNT> files;
  std::string error;
  if (!Text_Build_Language_Files(source, files, error)) {
    // The message already starts with "strings.txt:" and the line number, so only the folder is
    // put before it.
    std::fprintf(stderr, "zorun_datagen: %s/strings/%s\n", context.source_dir.c_str(), error.c_str());
    return false;
  }
  for (int l = 0; l < TEXT_LANGUAGE_COUNT; ++l)
    if (!Data_Out_Write(context.output_dir, std::string("String\\") + kText_Language_Names[l] + ".txt", files[l]))
      return false;
  return true;
}

// Constructing this static object hands over the step's name and function.
Datagen_Register register_texts("texts", Make_Texts);

} // namespace
