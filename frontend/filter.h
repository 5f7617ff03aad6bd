// The name filter: cleans a hiscore name before it is shown or posted. Blanks at the ends go, every
// word of a fixed list of offensive words is cut out wherever it stands, and a name left empty
// becomes "LOVE".
#pragma once
#include <cstddef>
#include <string>

class Filter {
public:
  // Cleans a NUL-terminated name in place; size is the buffer's (at least 5, room for "LOVE").
  // Returns 1, or 0 when the buffer cannot take the result.
  int Clean(char *name, std::size_t size);
  int Clean(std::string &name);

  // 1-based position of the first occurrence of word in text (letters compared without case), -1 when none.
  static int Find(const std::string &text, const char *word);
  static int Trim_Leading_Spaces(std::string &text);
  static int Trim_Trailing_Spaces(std::string &text);
  // Cuts the word's length of characters at the 1-based position.
  static int Remove_From_String(std::string &text, const char *word, int position);
};

extern Filter D3DFilter;

// The words, upper case, searched in this order; each one is also searched spelled out with single
// blanks between its letters when that form fits in FILTER_WORD_MAX characters.
constexpr int FILTER_WORD_MAX = 15;
extern const char *const kFilter_Words[];
extern const std::size_t kFilter_Word_Count;
