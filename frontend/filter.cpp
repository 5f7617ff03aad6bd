#include "frontend/filter.h"

#include "shell/error_log.h"

#include <algorithm>
#include <cstring>
#include <vector>

Filter D3DFilter;

// Kept to words of four letters or more, and none that sits inside an ordinary name or word
// (TORPEDO, SCRAP, JANUS): the filter cuts a match wherever it stands.
const char *const kFilter_Words[] = {
    "MOTHERFUCKER", "MOTHERFUCKING", "COCKSUCKER", "FUCKWIT",  "FUCKER",  "FUCKING",   "FUCK",      "BULLSHIT",
    "SHITHEAD",     "SHITTY",        "SHIT",       "CUNT",     "TWAT",    "WANKER",    "WANKSTAIN", "ARSEHOLE",
    "ASSHOLE",      "ARSEWIPE",      "DICKHEAD",   "KNOBHEAD", "BELLEND", "BOLLOCKS",  "BASTARD",   "BITCH",
    "WHORE",        "SLUT",          "PISS",       "PRICK",    "TOSSER",  "DOUCHEBAG", "JACKASS",   "SCUMBAG",
    "DILDO",        "PUSSY",         "NIGGER",     "NIGGA",    "FAGGOT",  "SPASTIC",   "RETARD",    "HITLER",
    "RAPIST",       "PAEDO",         "CUMSHOT",    "JIZZ",     "BOOBS",   "PENIS",     "VAGINA",    "TURD",
};
const std::size_t kFilter_Word_Count = sizeof kFilter_Words / sizeof kFilter_Words[0];

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Every form searched, in order: each word, then its spaced-out spelling when that fits.
const std::vector<std::string> &Search_List() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < kFilter_Word_Count; ++i) {
      std::string word = kFilter_Words[i];
      words.push_back(word);
      if (2 * word.size() - 1 <= static_cast<std::size_t>(FILTER_WORD_MAX)) {
        std::string spaced;
        for (char c : word) {
          if (!spaced.empty()) spaced += ' ';
          spaced += c;
        }
        words.push_back(spaced);
      }
    }
    return words;
  }();
  return list;
}

} // namespace

int Filter::Find(const std::string &text, const char *word) {
  if (!word || !*word) return -1;
  const std::size_t length = std::strlen(word);
  if (length > text.size()) return -1;
  for (std::size_t at = 0; at + length <= text.size(); ++at) {
    std::size_t i = 0;
    while (i < length && Upper(text[at + i]) == Upper(word[i]))
      ++i;
    if (i == length) return static_cast<int>(at) + 1;
  }
  return -1;
}

int Filter::Trim_Leading_Spaces(std::string &text) {
  std::size_t first = 0;
  while (first < text.size() && text[first] == ' ')
    ++first;
  text.erase(0, first);
  return 1;
}

int Filter::Trim_Trailing_Spaces(std::string &text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ')
    --end;
  text.erase(end);
  return 1;
}

int Filter::Remove_From_String(std::string &text, const char *word, int position) {
  if (text.empty() || position < 1 || static_cast<std::size_t>(position) > text.size()) return 1;
  const std::size_t length = word ? std::strlen(word) : 0;
  if (length > text.size()) {
    D3DError_Log.Error_Printf("Filter::Remove_From_String - substring %s longer than string %s", word, text.c_str());
    return 0;
  }
  text.erase(static_cast<std::size_t>(position - 1), length);
  return 1;
}

int Filter::Clean(std::string &name) {
  if (!Trim_Leading_Spaces(name)) {
    D3DError_Log.Error_Printf("Filter::Clean - D3DFilter.Trim_Leading_Spaces FAILED");
    return 0;
  }
  if (!Trim_Trailing_Spaces(name)) {
    D3DError_Log.Error_Printf("Filter::Clean - D3DFilter.Trim_Trailing_Spaces FAILED");
    return 0;
  }
  // Cutting one word can join the pieces around it into a word earlier in the list, so the list is
  // searched again until a whole pass changes nothing. Each removal shortens the name, so this ends.
  bool changed = true;
  while (changed) {
    changed = false;
    for (const std::string &word : Search_List()) {
      for (int at = Find(name, word.c_str()); at != -1; at = Find(name, word.c_str())) {
        if (!Remove_From_String(name, word.c_str(), at)) return 0;
        changed = true;
      }
    }
  }
  if (name.empty()) name = "LOVE";
  return 1;
}

int Filter::Clean(char *name, std::size_t size) {
  if (!name || size < 5) return 0;
  std::string text(name, strnlen(name, size));
  if (!Clean(text)) return 0;
  std::memset(name, 0, size);
  std::memcpy(name, text.data(), std::min(text.size(), size - 1));
  return 1;
}
