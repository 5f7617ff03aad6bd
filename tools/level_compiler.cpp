/*
 * Turns the text description of a level into objects, zones and waypoints, then checks the result
 * as a whole. Level_Compile_File reads the text, Load_Lines flattens its includes into one list of
 * token lines, Compiler::Run executes them, and Level_Validate judges the outcome. Statements
 * share the variable scopes, the current y offset and the output so far, so order matters: a
 * section is defined before its use, and zones stand before a gravity or zonetext that refers to
 * them. Numeric arguments go through Expression, which calls back into Compiler for variables and
 * random numbers. Description errors are thrown and become a message in Level_Compile_Text.
 */
#include "tools/level_compiler.h"

#include "tools/level_types.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

// A failure anywhere in the description: carries the "file:line: " prefix up to the entry point.
struct Description_Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One line that holds at least one token: Load_Lines drops the empty ones, so other code reads
// tokens[0] unchecked. For included text, file and number point into the included file.
struct Source_Line {
  std::string file;
  int number;
  std::vector<std::string> tokens;
};

// Being noreturn, it can end a function that returns a value, as in Variable and Primary.
[[noreturn]] void Fail(const Source_Line &line, const std::string &message) {
  throw Description_Error(line.file + ":" + std::to_string(line.number) + ": " + message);
}

// Whitespace separates tokens; a double-quoted stretch (which may hold blanks) is part of its token,
// without the quotes. '#' outside quotes starts a comment.
std::vector<std::string> Tokenise(const std::string &text, const std::string &file, int number) {
  std::vector<std::string> tokens;
  std::string token;
  bool in_token = false, quoted = false;
  for (char c : text) {
    // Files are opened in binary, so a Windows line ending still has its '\r' here.
    if (c == '\r') continue;
    if (quoted) {
      // Inside quotes blanks and '#' are plain text and there is no escape, so text="GET READY"
      // becomes the single token text=GET READY, and a token can never contain a quote.
      if (c == '"')
        quoted = false;
      else
        token += c;
      continue;
    }
    // Leaves the loop only; a token that touches the '#' is still stored below.
    if (c == '#') break;
    if (c == '"') {
      // Setting in_token at the quote makes "" an empty token instead of nothing.
      quoted = in_token = true;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      if (in_token) tokens.push_back(token), token.clear(), in_token = false;
    } else {
      token += c;
      in_token = true;
    }
  }
  // Each line is tokenised on its own, so a quote cannot run on to the next one.
  if (quoted) throw Description_Error(file + ":" + std::to_string(number) + ": unterminated quote");
  if (in_token) tokens.push_back(token);
  return tokens;
}

// Appends the lines of an include at the place of the include line, so sections defined there are
// known to the lines after it. Names are resolved against dir at each depth, not against the
// folder of the including file.
void Load_Lines(const std::string &dir, const std::string &name, const std::string &text,
                std::vector<Source_Line> &lines, int depth) {
  // The top file has depth 0, so eight levels of include are allowed. This is also what stops a
  // file that includes itself.
  if (depth > 8) throw Description_Error(name + ": includes nest too deeply");
  std::istringstream in(text);
  std::string row;
  for (int number = 1; std::getline(in, row); ++number) {
    std::vector<std::string> tokens = Tokenise(row, name, number);
    if (tokens.empty()) continue;
    if (tokens[0] == "include") {
      if (tokens.size() != 2) throw Description_Error(name + ":" + std::to_string(number) + ": include FILE");
      std::ifstream file(dir + "/" + tokens[1], std::ios::binary);
      if (!file) throw Description_Error(name + ":" + std::to_string(number) + ": cannot read " + tokens[1]);
      std::stringstream content;
      content << file.rdbuf();
      Load_Lines(dir, tokens[1], content.str(), lines, depth + 1);
      continue;
    }
    lines.push_back({name, number, std::move(tokens)});
  }
}

// ---- expressions ---------------------------------------------------------------------------------

class Compiler;

// Recursive descent that computes while it reads, without building a tree. From loosest to
// tightest binding the levels are Comparison, Sum, Product, Unary and Primary. Blanks are not
// skipped, so "$a + 1" in quotes fails where $a+1 works. It keeps references to the text and the
// line, which must outlive it; Compiler::Evaluate creates and uses one within a single statement.
class Expression {
public:
  Expression(const std::string &text, Compiler &compiler, const Source_Line &line)
      : text_(text), compiler_(compiler), line_(line) {}
  double Evaluate() {
    const double v = Comparison();
    // Anything left over is an error. Comparison takes at most one operator, so 1<2<3 stops at the
    // second '<' and ends here.
    if (at_ != text_.size()) Fail(line_, "unexpected '" + text_.substr(at_) + "' in expression '" + text_ + "'");
    return v;
  }

private:
  double Comparison();
  double Sum();
  double Product();
  double Unary();
  double Primary();
  // Moves on only when the character matches, so callers can try one operator after another.
  bool Take(char c) {
    if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
    return false;
  }
  // Returns an empty string, without moving, when no name starts here; the callers test for that.
  std::string Name() {
    const std::size_t start = at_;
    while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_')) ++at_;
    return text_.substr(start, at_ - start);
  }

  // References, not copies: see the lifetime rule above.
  const std::string &text_;
  Compiler &compiler_;
  const Source_Line &line_;
  std::size_t at_ = 0;
};

// A section is kept as a range of lines, not as results: each use executes the body again with its
// own parameters. The defaults stay unevaluated text until then.
struct Section {
  std::string name;
  std::size_t first, last; // body lines [first, last)
  std::vector<std::pair<std::string, std::string>> defaults;
};

// Interprets the token lines in order and collects the level. Variable and Random are public
// because Expression calls them.
class Compiler {
public:
  Compiler(std::vector<Source_Line> lines, int level) : lines_(std::move(lines)), level_(level) {
    // The outermost scope stays for the whole run. It holds $level and whatever a top-level set
    // adds.
    scopes_.push_back({{"level", level}});
    // The multiplier is odd, so different levels get different seeds. The state must not be 0,
    // because the shifts and xors in Random would leave it at 0.
    random_state_ = 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(level) * 0x100000001B3ull;
  }

  // Executes everything, then does the work that needs the complete list of zones. It moves the
  // result out, so it is good for one call per Compiler.
  Level_Contents Run() {
    Execute(0, lines_.size());
    // Tested after the run, so the level line need not come first, but it has to be executed.
    if (!level_named_) throw Description_Error("the description lacks its 'level N' line");
    // Sections may add zones in any order; the file wants them by rising distance.
    std::stable_sort(out_.zones.begin(), out_.zones.end(),
                     [](const Level_Zone &a, const Level_Zone &b) { return a.distance < b.distance; });
    // Zones added after a stretch was laid out join it.
    for (const Gravity_Stretch &g : stretches_)
      for (Level_Zone &z : out_.zones)
        if (z.distance >= g.from && z.distance <= g.to) z.gravity = g.pull, z.scroll_hold = 1.0f;
    return std::move(out_);
  }

  // Searches from the innermost scope outwards, so a parameter hides an outer variable of the same
  // name. A section body also sees the variables of the place that uses it, since those scopes are
  // still on the stack.
  double Variable(const std::string &name, const Source_Line &line) const {
    for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
      auto found = scope->find(name);
      if (found != scope->end()) return found->second;
    }
    Fail(line, "unknown variable $" + name);
  }

  // A fixed sequence per level, so the same description always gives the same file.
  double Random(double low, double high) {
    // Each call advances the one state, so adding a rand() early in a description changes the
    // values of all the later ones.
    random_state_ ^= random_state_ << 13;
    random_state_ ^= random_state_ >> 7;
    random_state_ ^= random_state_ << 17;
    // The top 53 bits divided by 2 to the 53rd give a fraction from 0 up to but not including 1.
    // With a fraction of 0.25, rand(-5,5) gives -2.5.
    return low + (high - low) * static_cast<double>(random_state_ >> 11) / 9007199254740992.0;
  }

private:
  double Evaluate(const std::string &text, const Source_Line &line) { return Expression(text, *this, line).Evaluate(); }

  // Splits at commas outside parentheses, so pick($k,1,2),0,3 gives three values. An empty piece
  // fails as an expression, so the result holds at least one value.
  std::vector<double> Evaluate_List(const std::string &text, const Source_Line &line) {
    std::vector<double> values;
    std::size_t start = 0;
    int depth = 0;
    // Runs one past the last character so that the final piece, which no comma closes, is
    // evaluated too.
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && text[i] == '(') ++depth;
      if (i < text.size() && text[i] == ')') --depth;
      if (i == text.size() || (text[i] == ',' && depth == 0)) {
        values.push_back(Evaluate(text.substr(start, i - start), line));
        start = i + 1;
      }
    }
    return values;
  }

  // The line just past the 'end' that closes the block opened at 'open'.
  std::size_t Block_End(std::size_t open) const {
    // The result is the index of the matching 'end' itself: the body is open + 1 up to the result,
    // and callers go on at the result + 1. The opening line raises depth to 1, and inner blocks
    // raise and lower it again before that 'end' is reached.
    int depth = 0;
    for (std::size_t i = open; i < lines_.size(); ++i) {
      const std::string &word = lines_[i].tokens[0];
      if (word == "section" || word == "repeat" || word == "if") ++depth;
      if (word == "end" && --depth == 0) return i;
    }
    Fail(lines_[open], "'" + lines_[open].tokens[0] + "' without its 'end'");
  }

  // Splits at the first '=', so the value may hold a comparison: big=$n=3 gives the key big and
  // the value $n=3. False means the token has no key, which Object takes as a flag.
  static bool Split_Key(const std::string &token, std::string &key, std::string &value) {
    const std::size_t eq = token.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    key = token.substr(0, eq);
    value = token.substr(eq + 1);
    return true;
  }

  void Execute(std::size_t first, std::size_t last);
  void Statement(std::size_t &i);
  void Object(const Source_Line &line);
  int Object_Type(const Source_Line &line);
  void Object_Key(Level_Map_Object &o, const std::string &key, const std::string &value, int &grip,
                  const Source_Line &line);
  void Zone(const Source_Line &line);
  void Path(const Source_Line &line);
  void Switch(const Source_Line &line);
  void Zone_Text(const Source_Line &line);
  void Gravity(const Source_Line &line);

  // Both ends are distances along the level with the section offset already added, and both belong
  // to the stretch.
  struct Gravity_Stretch {
    float from, to, pull;
  };
  // Kept after the statement is done, because Run applies the pull again to zones that were added
  // later.
  std::vector<Gravity_Stretch> stretches_;
  // Not changed after construction: sections keep indices into it, and Statement holds references
  // into it while nested blocks run.
  std::vector<Source_Line> lines_;
  int level_;
  // The innermost scope is last. Each repeat round and each use pushes one and pops it; an if
  // pushes none.
  std::vector<std::map<std::string, double>> scopes_;
  std::map<std::string, Section> sections_;
  // The sum of the at= values of the sections now being executed. Objects, zones, zone texts, path
  // points and gravity ends add it to their place along the level.
  double y_offset_ = 0.0;
  int use_depth_ = 0;
  std::uint64_t random_state_;
  bool level_named_ = false;
  Level_Contents out_;
  // The next free order number for each path, so several path statements for one path continue its
  // numbering.
  std::map<int, int> path_counts_;
};

// A comparison yields 1 or 0, which if and arithmetic can use directly. A single '=' tests
// equality. The two-character operators are tried before plain '<' and '>', or their second
// character would be left unread.
double Expression::Comparison() {
  const double left = Sum();
  if (Take('<')) {
    if (Take('>')) return left != Sum() ? 1.0 : 0.0;
    if (Take('=')) return left <= Sum() ? 1.0 : 0.0;
    return left < Sum() ? 1.0 : 0.0;
  }
  if (Take('>')) {
    if (Take('=')) return left >= Sum() ? 1.0 : 0.0;
    return left > Sum() ? 1.0 : 0.0;
  }
  if (Take('=')) return left == Sum() ? 1.0 : 0.0;
  return left;
}

// The loop works from left to right: 10-4-3 is 3, not 9.
double Expression::Sum() {
  double v = Product();
  for (;;) {
    if (Take('+'))
      v += Product();
    else if (Take('-'))
      v -= Product();
    else
      return v;
  }
}

double Expression::Product() {
  double v = Unary();
  for (;;) {
    if (Take('*')) {
      v *= Unary();
    } else if (Take('/')) {
      const double d = Unary();
      if (d == 0.0) Fail(line_, "division by zero in '" + text_ + "'");
      v /= d;
    } else if (Take('%')) {
      const double d = Unary();
      if (d == 0.0) Fail(line_, "modulo by zero in '" + text_ + "'");
      // The result keeps the sign of the left side: -1%4 is -1, and 7.5%2 is 1.5. For an index
      // that wraps below zero use pick.
      v = std::fmod(v, d);
    } else {
      return v;
    }
  }
}

// A sign may follow another operator, as in 2*-3, because each operand of Product starts here.
double Expression::Unary() {
  if (Take('-')) return -Unary();
  if (Take('+')) return Unary();
  return Primary();
}

double Expression::Primary() {
  if (Take('(')) {
    // Parentheses start again at the loosest level, so a comparison can be used as a number, as in
    // 5*($n>2).
    const double v = Comparison();
    if (!Take(')')) Fail(line_, "missing ')' in '" + text_ + "'");
    return v;
  }
  if (Take('$')) {
    const std::string name = Name();
    if (name.empty()) Fail(line_, "'$' without a name in '" + text_ + "'");
    return compiler_.Variable(name, line_);
  }
  if (at_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[at_])) || text_[at_] == '.')) {
    // strtod also reads exponents, so 1e3 is 1000. A lone '.' converts nothing and leaves the
    // position where it was, and the expression then fails on the unread character.
    const char *start = text_.c_str() + at_;
    char *end = nullptr;
    const double v = std::strtod(start, &end);
    at_ += static_cast<std::size_t>(end - start);
    return v;
  }
  const std::string name = Name();
  // A model name stands for its number, so a section can choose among models ("pick(k,DECK_MESH_0,PLATE_MESH_0)").
  if (!name.empty() && (at_ >= text_.size() || text_[at_] != '(')) {
    // A negative result means no such model; the name then falls through to the error below, since
    // no '(' follows it.
    const int model = Level_Type_By_Name(name.c_str());
    if (model >= 0) return model;
  }
  if (name.empty() || !Take('(')) Fail(line_, "cannot read the expression '" + text_ + "'");
  std::vector<double> args;
  // Empty parentheses are read here and refused later, as each function needs at least one
  // argument.
  if (!Take(')')) {
    do args.push_back(Comparison());
    while (Take(','));
    if (!Take(')')) Fail(line_, "missing ')' after the arguments of " + name);
  }
  // Called through the comma operator before the arguments are used, so args[0] and args[1] are
  // never read when they are missing.
  auto want = [&](std::size_t n) {
    if (args.size() != n) Fail(line_, name + " takes " + std::to_string(n) + " arguments");
  };
  // sin and cos take degrees: sin(30) is 0.5.
  constexpr double degrees = 3.14159265358979323846 / 180.0;
  if (name == "rand") return want(2), compiler_.Random(args[0], args[1]);
  if (name == "min") return want(2), std::min(args[0], args[1]);
  if (name == "max") return want(2), std::max(args[0], args[1]);
  if (name == "sin") return want(1), std::sin(args[0] * degrees);
  if (name == "cos") return want(1), std::cos(args[0] * degrees);
  // Drops the fraction towards zero: int(-1.5) is -1.
  if (name == "int") return want(1), std::trunc(args[0]);
  if (name == "abs") return want(1), std::fabs(args[0]);
  if (name == "pick") {
    // pick(k,a,b,...): the k-th of the values, counting from 0 and wrapping round.
    if (args.size() < 2) Fail(line_, "pick takes an index and at least one value");
    const long n = static_cast<long>(args.size()) - 1;
    // In C++ a remainder keeps the sign of the left side, hence the second step: pick(-1,5,6,7)
    // has n 3, so -1 becomes 2 and the result is 7. All the values were evaluated already, so a
    // rand() in one that is not chosen still advances the sequence.
    const long k = ((static_cast<long>(std::floor(args[0])) % n) + n) % n;
    return args[static_cast<std::size_t>(k) + 1];
  }
  Fail(line_, "unknown function " + name);
}

// ---- statements ----------------------------------------------------------------------------------

void Compiler::Execute(std::size_t first, std::size_t last) {
  // There is no increment here because Statement moves i, past a whole block where needed.
  for (std::size_t i = first; i < last;) Statement(i);
}

// Executes the statement at i and leaves i at the next one to run. Block statements set i past
// their 'end' and return early; the others reach the increment at the bottom. Statements that add
// to the level do so at once, so later ones can find what earlier ones laid out.
void Compiler::Statement(std::size_t &i) {
  const Source_Line &line = lines_[i];
  const std::string &word = line.tokens[0];
  std::string key, value;
  if (word == "level") {
    // Stops a description from being compiled under another level's number.
    if (line.tokens.size() != 2 || Evaluate(line.tokens[1], line) != level_)
      Fail(line, "this description is for level " + (line.tokens.size() > 1 ? line.tokens[1] : std::string("?")) +
                     ", not " + std::to_string(level_));
    level_named_ = true;
  } else if (word == "set") {
    for (std::size_t t = 1; t < line.tokens.size(); ++t) {
      if (!Split_Key(line.tokens[t], key, value)) Fail(line, "set NAME=VALUE");
      // Writes to the innermost scope and goes from left to right, so set a=1 b=$a+1 makes b 2.
      // Inside a repeat the variable is gone when the round ends, and an outer one of the same
      // name keeps its value.
      scopes_.back()[key] = Evaluate(value, line);
    }
  } else if (word == "section") {
    if (line.tokens.size() < 2) Fail(line, "section NAME [PARAM=DEFAULT...]");
    // Only records the body, which runs at each use. The range starts after the section line and
    // stops before its 'end'.
    Section section{line.tokens[1], i + 1, Block_End(i), {}};
    for (std::size_t t = 2; t < line.tokens.size(); ++t) {
      if (!Split_Key(line.tokens[t], key, value)) Fail(line, "a section parameter needs a default: " + line.tokens[t]);
      section.defaults.emplace_back(key, value);
    }
    // This also refuses a section defined inside a body that is executed twice.
    if (sections_.count(section.name)) Fail(line, "section " + section.name + " is defined twice");
    sections_[section.name] = section;
    i = section.last + 1;
    return;
  } else if (word == "repeat") {
    if (line.tokens.size() < 4 || line.tokens.size() > 5) Fail(line, "repeat VAR FROM TO [STEP]");
    const std::size_t end = Block_End(i);
    const double from = Evaluate(line.tokens[2], line), to = Evaluate(line.tokens[3], line);
    const double step = line.tokens.size() == 5 ? Evaluate(line.tokens[4], line) : 1.0;
    // The loop only counts upwards, so a step of 0 or less would never get past TO. A TO below
    // FROM simply gives no rounds.
    if (step <= 0.0) Fail(line, "a repeat step must be above 0");
    if ((to - from) / step > 10000) Fail(line, "a repeat of more than 10000 rounds");
    // The small slack makes up for rounding: 0.1 added three times comes out slightly above 0.3,
    // and without it a repeat from 0 to 0.3 by 0.1 would lose its fourth round.
    for (double v = from; v <= to + 1e-9; v += step) {
      // A fresh scope for each round. The count is kept in v, so a set of the loop variable in the
      // body does not change the number of rounds.
      scopes_.push_back({{line.tokens[1], v}});
      Execute(i + 1, end);
      scopes_.pop_back();
    }
    i = end + 1;
    return;
  } else if (word == "if") {
    if (line.tokens.size() != 2) Fail(line, "if EXPRESSION");
    const std::size_t end = Block_End(i);
    // Any value other than 0 counts as true. No scope is pushed, so a set inside the block still
    // holds after its 'end'.
    if (Evaluate(line.tokens[1], line) != 0.0) Execute(i + 1, end);
    i = end + 1;
    return;
  } else if (word == "end") {
    // Whoever opens a block stops before its 'end' and skips it, so one met here belongs to
    // nothing.
    Fail(line, "'end' without a block");
  } else if (word == "use") {
    if (line.tokens.size() < 2) Fail(line, "use SECTION [at=Y] [PARAM=VALUE...]");
    auto found = sections_.find(line.tokens[1]);
    if (found == sections_.end()) Fail(line, "no section named " + line.tokens[1] + " (define it before its use)");
    // The reference stays valid even if the body defines further sections, because a std::map does
    // not move its entries on insertion.
    const Section &section = found->second;
    // Ends a section that uses itself, directly or through others, at the 17th level.
    if (++use_depth_ > 16) Fail(line, "sections use each other too deeply");
    std::map<std::string, double> scope;
    double at = 0.0;
    std::set<std::string> given;
    for (std::size_t t = 2; t < line.tokens.size(); ++t) {
      if (!Split_Key(line.tokens[t], key, value)) Fail(line, "use takes PARAM=VALUE, not " + line.tokens[t]);
      // Tested before the parameters, so at= always means the offset, even if a section declares a
      // parameter of that name.
      if (key == "at") {
        at = Evaluate(value, line);
        continue;
      }
      bool known = false;
      for (const auto &d : section.defaults) known = known || d.first == key;
      // Only declared parameters are accepted, so a misspelt name is an error instead of a default
      // silently kept.
      if (!known) Fail(line, "section " + section.name + " has no parameter " + key);
      // Evaluated before the new scope is pushed, so speed=$speed hands on the caller's variable.
      scope[key] = Evaluate(value, line);
      given.insert(key);
    }
    // Defaults are worked out in order inside the new scope, so a default may use earlier parameters.
    // $base is where the section lies along the level.
    scope["base"] = y_offset_ + at;
    scopes_.push_back(scope);
    // The line before section.first is the section line, so an error in a default is reported
    // where the default is written.
    for (const auto &d : section.defaults)
      if (!given.count(d.first)) scopes_.back()[d.first] = Evaluate(d.second, lines_[section.first - 1]);
    // Offsets add up: a section placed at=100 that uses another at=20 lays that one at 120. An
    // error skips the restoring steps after Execute, which does no harm because the exception
    // abandons the whole Compiler.
    y_offset_ += at;
    Execute(section.first, section.last);
    y_offset_ -= at;
    scopes_.pop_back();
    --use_depth_;
  } else if (word == "object") {
    Object(line);
  } else if (word == "zone") {
    Zone(line);
  } else if (word == "path") {
    Path(line);
  } else if (word == "switch") {
    Switch(line);
  } else if (word == "zonetext") {
    Zone_Text(line);
  } else if (word == "gravity") {
    Gravity(line);
  } else {
    Fail(line, "unknown statement '" + word + "'");
  }
  ++i;
}

// With three values the alpha keeps what it had before.
void Set_Colour(float (&rgba)[4], const std::vector<double> &v, const Source_Line &line) {
  if (v.size() != 3 && v.size() != 4) Fail(line, "a colour is R,G,B or R,G,B,A");
  for (std::size_t c = 0; c < v.size(); ++c) rgba[c] = static_cast<float>(v[c]);
}

Level_Vec3 To_Vec3(const std::vector<double> &v, const Source_Line &line, const char *what) {
  // One value fills all three parts, so scale=2 means 2,2,2.
  if (v.size() == 1) return {float(v[0]), float(v[0]), float(v[0])};
  if (v.size() != 3) Fail(line, std::string(what) + " takes X,Y,Z");
  return {float(v[0]), float(v[1]), float(v[2])};
}

// Tries the whole text as a model name, then a leading model name with the rest of an expression,
// then a plain expression.
int Compiler::Object_Type(const Source_Line &line) {
  const std::string &type_name = line.tokens[1];
  // A type is a model name, a number, or an expression that may start with a model name
  // ("ALIEN_MESH_0+$model").
  int type = Level_Type_By_Name(type_name.c_str());
  if (type < 0) {
    std::size_t name_end = 0;
    while (name_end < type_name.size() &&
           (std::isalnum(static_cast<unsigned char>(type_name[name_end])) || type_name[name_end] == '_'))
      ++name_end;
    // The leading name is replaced by its number before evaluation: if it stands for 29, NAME+$k
    // is evaluated as 29+$k. Text that starts with a letter but with no known model keeps -1 and
    // is refused below, while $kind or 31 is evaluated as it stands.
    const int base = Level_Type_By_Name(type_name.substr(0, name_end).c_str());
    if (base >= 0)
      type = int(Evaluate(std::to_string(base) + type_name.substr(name_end), line));
    else if (!std::isalpha(static_cast<unsigned char>(type_name[0])))
      type = int(Evaluate(type_name, line));
  }
  if (type < 1 || type >= LEVEL_TYPE_COUNT) Fail(line, "unknown object type " + type_name);
  return type;
}

// Both ends belong to the range. Level_Validate spells out the same numbers for spawners and
// clouds, so a change has to be made in both places.
bool Is_Spawner(int type) { return type >= 29 && type <= 43; }
bool Is_Cloud(int type) { return type >= 158 && type <= 160; }

// What an object of the type is before its flags and keys.
Level_Map_Object Object_Defaults(int type, int level) {
  // Everything not set below starts at zero.
  Level_Map_Object o{};
  const bool spawner = Is_Spawner(type), crate = type >= 3 && type <= 23;
  o.type = type;
  o.level = level;
  o.scale = {1, 1, 1};
  o.direction = {0, 1, 0};
  o.rotation_axis = {0, 0, 1};
  for (Level_Material *m : {&o.material_1, &o.material_2}) {
    *m = Level_Material{{0.7f, 0.7f, 0.72f, 1}, {0.3f, 0.3f, 0.32f, 1}, {0.6f, 0.6f, 0.6f, 1}, {0, 0, 0, 1}, 24.0f};
  }
  o.collidable = 1;
  o.collision_byte = 1;
  o.shadow = 1;
  o.target = crate ? 1 : 0;
  if (spawner) {
    // Parked on its deck until the scroll comes within 45 units, then it rises out of the deck
    // towards the camera and is released as it passes z 0.
    o.position.z = 6.0f;
    o.motion_code = 16;
    o.motion_rate = 60.0f;
    // Added to the default z of 6 this gives -2, beyond the release at z 0. pos= replaces that z,
    // so a spawner at another depth may need its own amp= too.
    o.amplitude = -8.0f;
    o.trigger_distance = 45.0f;
    o.spawner_trigger = 0.0f;
    o.energy = 3.0f;
    o.behaviour = 8;
    o.spawner_speed = 4.0f;
    o.spawner_laps = 1;
    // -1 means no path. Object refuses behaviour 4 while this is still negative.
    o.spawner_path = -1;
    o.spawner_retreat_after = -1.0f;
    o.spawner_attack_range = 400.0f;
    o.collision_byte = 0;
    o.shadow = 0;
  }
  if (Is_Cloud(type)) {
    o.collidable = o.collision_byte = o.shadow = 0;
    o.rotation_axis = {0, 0, 0};
  }
  return o;
}

// Flags and keys are applied from left to right over the defaults, so the last one to write a
// field wins: parked after path=3 turns the behaviour from 4 back to 8.
void Object_Flag(Level_Map_Object &o, const std::string &token, const Source_Line &line) {
  const bool spawner = Is_Spawner(o.type);
  if (token == "target")
    o.target = 1;
  else if (token == "notarget")
    o.target = 0;
  else if (token == "solid")
    o.ship_solid = 1;
  else if (token == "nocollide")
    o.collidable = 0, o.collision_byte = 0;
  else if (token == "noshadow")
    o.shadow = 0;
  else if (token == "rebound")
    o.rebound = 1;
  else if (token == "gravity")
    o.gravity = 1;
  else if (token == "sway")
    o.sway = 1;
  else if (token == "melt")
    o.melt = 1;
  else if (token == "scorch")
    o.scorch = 1, o.scorch_depth = 0.5f;
  else if (token == "invulnerable")
    o.invulnerable = 1, o.spawner_invulnerable = spawner ? 1 : 0;
  else if (token == "scenery")
    o.collidable = 0, o.collision_byte = 0, o.invulnerable = 1, o.target = 0;
  else if (token == "boss")
    o.spawner_boss = 1;
  else if (token == "seeks")
    o.spawner_seeks_player = 1;
  else if (token == "forcefield")
    o.spawner_accessory = 4;
  else if (token == "lightshadow")
    o.light_shadow = 1;
  else if (token == "parked")
    o.motion_code = 0, o.spawner_trigger = 1e6f, o.behaviour = 8;
  else
    Fail(line, "unknown flag " + token);
}

// The key is passed in only for the message.
double One_Value(const std::vector<double> &v, const std::string &key, const Source_Line &line) {
  if (v.size() != 1) Fail(line, key + " takes one value");
  return v[0];
}

// The keys of the object's look: its materials, flashing and light. False for any other key.
bool Object_Look_Key(Level_Map_Object &o, const std::string &key, const std::vector<double> &v,
                     const Source_Line &line) {
  const bool spawner = Is_Spawner(o.type), cloud = Is_Cloud(o.type);
  // Called only in the branch whose key matches, so a list such as pos=1,2,3 passes through here
  // without failing the count.
  auto one = [&]() { return One_Value(v, key, line); };
  if (key == "colour") {
    // Structures pulse between the two materials, so both start alike; a cloud takes its colour
    // from the second; a spawner's second material is its aliens' effect colour (effect=).
    Set_Colour(o.material_1.diffuse, v, line);
    // The ambient colour follows at 45 percent: 1,0.5,0 gives 0.45,0.225,0. Its alpha is left
    // alone.
    for (int c = 0; c < 3; ++c) o.material_1.ambient[c] = o.material_1.diffuse[c] * 0.45f;
    // This copies the whole material, so colour2= has to come after colour=. A glow= or shine=
    // written before colour= reaches both materials, one written after it only the first.
    if (!cloud && !spawner) o.material_2 = o.material_1;
    if (cloud) Set_Colour(o.material_2.diffuse, v, line);
  } else if (key == "colour2") {
    Set_Colour(o.material_2.diffuse, v, line);
    for (int c = 0; c < 3; ++c) o.material_2.ambient[c] = o.material_2.diffuse[c] * 0.45f;
  } else if (key == "glow")
    Set_Colour(o.material_1.emissive, v, line);
  else if (key == "alpha")
    o.material_1.diffuse[3] = float(one());
  else if (key == "shine")
    o.material_1.power = float(one());
  else if (key == "flash") {
    if (v.size() != 2) Fail(line, "flash takes RATE,PHASE");
    o.flash_rate = float(v[0]);
    o.flash_phase = float(v[1]);
  } else if (key == "light") {
    if (v.size() != 4) Fail(line, "light takes R,G,B,RANGE");
    // One key fills in the whole light: diffuse and specular share the colour, and the fourth
    // value is the range, not an alpha.
    o.has_light = 1;
    o.light.type = 1;
    for (int c = 0; c < 3; ++c) o.light.diffuse[c] = o.light.specular[c] = float(v[c]);
    o.light.diffuse[3] = o.light.specular[3] = 1.0f;
    o.light.range = float(v[3]);
    o.light.attenuation_0 = 1.0f;
    o.light.attenuation_1 = 0.05f;
    o.light_offset = {0, 0, -2};
  } else if (key == "flicker")
    o.flicker_rate = float(one());
  else if (key == "effect")
    Set_Colour(o.material_2.diffuse, v, line);
  else
    return false;
  return true;
}

// The keys of an alien spawner's flight and drops. False for any other key.
bool Object_Spawner_Key(Level_Map_Object &o, const std::string &key, const std::vector<double> &v,
                        const Source_Line &line) {
  // As above, the count is checked only for a key handled here. path= sets behaviour 4 as well, so
  // a different behaviour= has to follow it.
  auto one = [&]() { return One_Value(v, key, line); };
  if (key == "behaviour")
    o.behaviour = int(one());
  else if (key == "speed")
    o.spawner_speed = float(one());
  else if (key == "path")
    o.spawner_path = int(one()), o.behaviour = 4;
  else if (key == "laps")
    o.spawner_laps = int(one());
  else if (key == "limit")
    o.spawner_point_limit = int(one());
  else if (key == "drop")
    o.spawner_drop_value = int(one());
  else if (key == "drops")
    o.spawner_drop_count = int(one());
  else if (key == "seed")
    o.spawner_group_seed = int(one());
  else if (key == "retreat")
    o.spawner_retreat_after = float(one());
  else if (key == "range")
    o.spawner_attack_range = float(one());
  else if (key == "tail")
    o.spawner_tail_effect = int(one());
  else if (key == "release")
    o.spawner_trigger = float(one());
  else
    return false;
  return true;
}

// Evaluates the value before looking at the key, so each key that gets here must have numeric
// values. The look and spawner keys are tried first, and a key that no group knows is an error.
// grip is handed back to Object and not stored here.
void Compiler::Object_Key(Level_Map_Object &o, const std::string &key, const std::string &value, int &grip,
                          const Source_Line &line) {
  const std::vector<double> v = Evaluate_List(value, line);
  auto one = [&]() { return One_Value(v, key, line); };
  if (Object_Look_Key(o, key, v, line) || Object_Spawner_Key(o, key, v, line)) return;
  if (key == "pos") {
    o.position = To_Vec3(v, line, "pos");
    // To_Vec3 would spread a single value over all three parts, which makes no sense for a place.
    if (v.size() != 3) Fail(line, "pos takes X,Y,Z");
    // Only y runs along the level: pos=3,5,6 in a section used at=100 ends up at 3,105,6.
    o.position.y += static_cast<float>(y_offset_);
  } else if (key == "scale")
    o.scale = To_Vec3(v, line, "scale");
  else if (key == "dir")
    o.direction = To_Vec3(v, line, "dir");
  else if (key == "axis")
    o.rotation_axis = To_Vec3(v, line, "axis"), o.spin = Is_Cloud(o.type) ? 0 : 1;
  else if (key == "angle")
    o.base_angle = float(one()), o.spin = 1;
  else if (key == "spin") {
    if (v.size() != 2) Fail(line, "spin takes FREQUENCY,AMPLITUDE");
    o.spin_frequency = float(v[0]);
    o.spin_amplitude = float(v[1]);
    o.spin = 1;
  } else if (key == "energy")
    o.energy = float(one());
  else if (key == "full")
    o.full_energy = float(one());
  else if (key == "points")
    o.points = float(one());
  else if (key == "value")
    o.value = int(one());
  else if (key == "motion")
    o.motion_code = int(one());
  else if (key == "rate")
    o.motion_rate = float(one());
  else if (key == "amp")
    o.amplitude = float(one());
  else if (key == "phase")
    o.motion_phase = float(one());
  else if (key == "trigger")
    o.trigger_distance = float(one());
  else if (key == "param")
    o.type_parameter = int(one());
  else if (key == "group")
    o.group = int(one());
  else if (key == "deck")
    o.deck_id = int(one());
  else if (key == "cloud")
    o.cloud_value = static_cast<std::uint32_t>(one());
  else if (key == "grip") {
    grip = int(one());
    // The value has to fit the collision byte, where 0 and 1 are already taken by nocollide and
    // the default.
    if (grip < 2 || grip > 255) Fail(line, "grip takes 2..255");
  } else
    Fail(line, "unknown key " + key);
}

// Builds one object from the defaults of its type, then the keys and flags, then the checks that
// need the finished object. It is added to the level only if all of them pass.
void Compiler::Object(const Source_Line &line) {
  if (line.tokens.size() < 2) Fail(line, "object TYPE [KEY=VALUE...] [FLAG...]");
  const int type = Object_Type(line);
  const bool asteroid = type >= 104 && type <= 109, spawner = Is_Spawner(type);
  Level_Map_Object o = Object_Defaults(type, level_);

  // 0 stands for no grip= given, as Object_Key accepts nothing below 2.
  int grip = 0;
  std::string key, value;
  for (std::size_t t = 2; t < line.tokens.size(); ++t) {
    const std::string &token = line.tokens[t];
    if (!Split_Key(token, key, value)) {
      Object_Flag(o, token, line);
      continue;
    }
    // Skipped before Object_Key, which would try to evaluate the note as an expression.
    if (key == "tag") continue; // a note for the reader of the description only
    Object_Key(o, key, value, grip, line);
  }
  // After the flags, which may clear the collision word that carries it.
  if (grip) o.collision_byte = static_cast<std::uint8_t>(grip);
  if (asteroid && o.points <= 0.0f) o.points = 0.0f;
  if (spawner && (o.deck_id < 0 || o.deck_id > LEVEL_MAX_DECK_ID)) Fail(line, "deck id outside 0..499");
  if (o.group < 0 || o.group > LEVEL_MAX_GROUP) Fail(line, "group outside 0..49");
  // Whether that path exists is left to Level_Validate, since it may be written further down.
  if (spawner && o.behaviour == 4 && o.spawner_path < 0) Fail(line, "an alien that follows a path needs path=");
  if (o.scale.x <= 0 || o.scale.y <= 0 || o.scale.z <= 0) Fail(line, "a scale must be above 0");
  out_.objects.push_back(o);
}

// A zone at distance d whose every blended value is what the zones around it give there, so adding it
// changes nothing of the level's look.
Level_Zone Zone_Between(const std::vector<Level_Zone> &zones, float d) {
  // The zones are not sorted until Run ends, so the nearest on each side are searched for. Among
  // zones at the same distance prev is the one added last.
  const Level_Zone *prev = nullptr, *next = nullptr;
  for (const Level_Zone &z : zones) {
    if (z.distance <= d && (!prev || z.distance >= prev->distance)) prev = &z;
    if (z.distance > d && (!next || z.distance < next->distance)) next = &z;
  }
  // Beyond either end there is nothing to blend, so the nearest zone is copied. Gravity makes sure
  // there is at least one.
  Level_Zone out = prev ? *prev : next ? *next : Level_Zone{};
  if (prev && next) {
    // prev lies at or before d and next after it, so the divisor is above 0. Between zones at 100
    // and 200, d 125 gives w 0.25, and a brightness of 1 and 2 blends to 1.25.
    const float w = (d - prev->distance) / (next->distance - prev->distance);
    auto mix = [w](float a, float b) { return a + (b - a) * w; };
    for (int c = 0; c < 4; ++c) {
      out.sun_colour_1[c] = mix(prev->sun_colour_1[c], next->sun_colour_1[c]);
      out.sun_colour_2[c] = mix(prev->sun_colour_2[c], next->sun_colour_2[c]);
      out.space_colour[c] = mix(prev->space_colour[c], next->space_colour[c]);
    }
    out.sun_brightness = mix(prev->sun_brightness, next->sun_brightness);
    // Counts are cut to whole numbers: 10 and 15 at w 0.25 give 11.25, stored as 11.
    out.asteroids = int(mix(float(prev->asteroids), float(next->asteroids)));
    out.dust = int(mix(float(prev->dust), float(next->dust)));
    out.stars = int(mix(float(prev->stars), float(next->stars)));
    out.scroll_hold = mix(prev->scroll_hold, next->scroll_hold);
    out.half_width = mix(prev->half_width, next->half_width);
    out.unread_244 = mix(prev->unread_244, next->unread_244);
    out.view_margin = mix(prev->view_margin, next->view_margin);
    out.gravity = mix(prev->gravity, next->gravity);
    out.sun_position = {mix(prev->sun_position.x, next->sun_position.x),
                        mix(prev->sun_position.y, next->sun_position.y),
                        mix(prev->sun_position.z, next->sun_position.z)};
  }
  out.distance = d;
  // These belong to the zone they were written for. A copied text would show up twice, and
  // Level_Validate refuses a restart level or overhead view after the first zone.
  out.description[0] = '\0';
  out.restart_level = -1;
  out.overhead_view = 0;
  return out;
}

// gravity from=A to=B pull=G: from A to B the ships hover over the deck and drive the scroll themselves.
// Zones one unit outside each end keep the pull and the hold to that unit; the zones already laid out
// give the new ones their colours and counts.
void Compiler::Gravity(const Source_Line &line) {
  Gravity_Stretch g{0.0f, 0.0f, 0.0f};
  bool from = false, to = false;
  std::string key, value;
  for (std::size_t t = 1; t < line.tokens.size(); ++t) {
    if (!Split_Key(line.tokens[t], key, value)) Fail(line, "gravity from=A to=B pull=G");
    const float v = float(Evaluate(value, line));
    if (key == "from")
      g.from = float(v + y_offset_), from = true;
    else if (key == "to")
      g.to = float(v + y_offset_), to = true;
    else if (key == "pull")
      g.pull = v;
    else
      Fail(line, "unknown gravity key " + key);
  }
  // The comparisons are negated so that a NaN is refused as well.
  if (!from || !to || !(g.to - g.from >= 2.0f) || !(g.pull > 0.0f))
    Fail(line, "gravity needs from=A to=B at least 2 apart and a pull above 0");
  if (out_.zones.empty()) Fail(line, "gravity needs the level's zones laid out before it");
  // For from=100 to=200 this makes sure of zones at 99, 100, 200 and 201. All four are in place
  // before any pull is set, so 99 and 201 get the values from outside the stretch and the change
  // happens within one unit.
  for (float d : {g.from - 1.0f, g.from, g.to, g.to + 1.0f}) {
    bool present = false;
    for (const Level_Zone &z : out_.zones)
      present = present || z.distance == d;
    if (!present) out_.zones.push_back(Zone_Between(out_.zones, d));
  }
  for (Level_Zone &z : out_.zones) {
    const bool inside = z.distance >= g.from && z.distance <= g.to;
    if (inside) z.gravity = g.pull, z.scroll_hold = 1.0f;
  }
  // Remembered for Run, which treats zones added later in the same way.
  stretches_.push_back(g);
}

// Zone texts are checked against the characters 3-D text can draw.
void Check_Text(const std::string &text, std::size_t capacity, const Source_Line &line) {
  // One byte of the capacity is kept for the terminating zero.
  if (text.size() >= capacity) Fail(line, "a zone text holds at most " + std::to_string(capacity - 1) + " characters");
  for (char c : text) {
    // Upper case is used only for the check; the text is stored as written.
    const unsigned char u = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
    if (!(std::isdigit(u) || (u >= 'A' && u <= 'Z') || std::strchr("?*/-!.,'_+ ", u)))
      Fail(line, std::string("a zone text cannot show the character '") + c + "'");
  }
}

// Sets the text of a zone that has already been laid out, found by its distance. Without text= the
// zone's text is cleared.
void Compiler::Zone_Text(const Source_Line &line) {
  std::string key, value, text;
  double at = 0.0;
  bool placed = false;
  for (std::size_t t = 1; t < line.tokens.size(); ++t) {
    if (!Split_Key(line.tokens[t], key, value)) Fail(line, "zonetext at=DISTANCE text=TEXT");
    if (key == "at")
      at = Evaluate(value, line) + y_offset_, placed = true;
    else if (key == "text")
      text = value;
    else
      Fail(line, "zonetext at=DISTANCE text=TEXT");
  }
  if (!placed) Fail(line, "zonetext needs at=DISTANCE");
  for (Level_Zone &z : out_.zones) {
    // The zone holds a float and at is a double, so a sum such as 100.1 would rarely compare
    // equal.
    if (std::fabs(z.distance - at) < 0.01) {
      Check_Text(text, sizeof z.description, line);
      // Clears the tail of a longer text the zone may have had, and leaves the new one terminated.
      std::memset(z.description, 0, sizeof z.description);
      std::memcpy(z.description, text.c_str(), text.size());
      return;
    }
  }
  Fail(line, "no zone at distance " + std::to_string(at) + " for the text");
}

void Compiler::Zone(const Source_Line &line) {
  Level_Zone z{};
  z.sun_colour_1[0] = z.sun_colour_1[1] = z.sun_colour_1[2] = z.sun_colour_1[3] = 1.0f;
  z.sun_colour_2[0] = 0.5f, z.sun_colour_2[1] = 0.5f, z.sun_colour_2[2] = 0.6f, z.sun_colour_2[3] = 1.0f;
  z.space_colour[3] = 1.0f;
  z.sun_brightness = 1.5f;
  z.dust = 40;
  z.stars = 150;
  // -1 means no restart level, which Level_Validate requires of each zone but the first.
  z.restart_level = -1;
  z.half_width = 31.25f;
  z.unread_244 = -27.5f;
  z.view_margin = 15.35f;
  z.sun_position = {-60000, -40000, -70000};
  bool placed = false;
  std::string key, value;
  for (std::size_t t = 1; t < line.tokens.size(); ++t) {
    if (line.tokens[t] == "overhead") {
      z.overhead_view = 1;
      continue;
    }
    if (!Split_Key(line.tokens[t], key, value)) Fail(line, "zone takes KEY=VALUE, not " + line.tokens[t]);
    // Handled before the evaluation below, because the text is not an expression. z started out
    // zeroed and Check_Text leaves room for one byte, so the copy is terminated.
    if (key == "text") {
      Check_Text(value, sizeof z.description, line);
      std::memcpy(z.description, value.c_str(), value.size());
      continue;
    }
    const std::vector<double> v = Evaluate_List(value, line);
    auto one = [&]() {
      if (v.size() != 1) Fail(line, key + " takes one value");
      return v[0];
    };
    if (key == "at")
      z.distance = float(one() + y_offset_), placed = true;
    else if (key == "space")
      Set_Colour(z.space_colour, v, line);
    else if (key == "sun")
      Set_Colour(z.sun_colour_1, v, line);
    else if (key == "sun2")
      Set_Colour(z.sun_colour_2, v, line);
    else if (key == "bright")
      z.sun_brightness = float(one());
    else if (key == "asteroids")
      z.asteroids = int(one());
    else if (key == "dust")
      z.dust = int(one());
    else if (key == "stars")
      z.stars = int(one());
    else if (key == "restart")
      z.restart_level = int(one());
    else if (key == "hold")
      z.scroll_hold = float(one());
    else if (key == "width")
      z.half_width = float(one());
    else if (key == "margin")
      z.view_margin = float(one());
    else if (key == "boss")
      z.boss_time = float(one());
    else if (key == "gravity")
      z.gravity = float(one());
    else if (key == "sunpos")
      z.sun_position = To_Vec3(v, line, "sunpos");
    else
      Fail(line, "unknown zone key " + key);
  }
  if (!placed) Fail(line, "a zone needs at=DISTANCE");
  // Appended in the order of the description; Run sorts by distance at the end.
  out_.zones.push_back(z);
}

void Compiler::Path(const Source_Line &line) {
  if (line.tokens.size() < 3) Fail(line, "path N X,Y,Z [X,Y,Z...]");
  const int path = int(Evaluate(line.tokens[1], line));
  if (path < 0 || path >= LEVEL_MAX_PATHS) Fail(line, "path number outside 0..54");
  for (std::size_t t = 2; t < line.tokens.size(); ++t) {
    const std::vector<double> v = Evaluate_List(line.tokens[t], line);
    if (v.size() != 3) Fail(line, "a path point is X,Y,Z");
    Level_Waypoint w{};
    // Numbers the points from 0 without gaps, across statements too: after two points, a further
    // statement for the same path starts at 2. A section that lays a path and is used twice
    // therefore lengthens it, unless the path number is a parameter.
    w.order = path_counts_[path]++;
    w.path = path;
    // -1 marks an ordinary point; a switch statement fills in the branch.
    w.branch_path = -1;
    w.position = {float(v[0]), float(v[1] + y_offset_), float(v[2])};
    out_.waypoints.push_back(w);
  }
}

// Turns an existing point into a branch, so the path statement has to come first. The target may
// be written later, and Level_Validate checks that it exists.
void Compiler::Switch(const Source_Line &line) {
  int path = -1, order = -1, to_path = -1, to_order = -1;
  std::string key, value;
  for (std::size_t t = 1; t < line.tokens.size(); ++t) {
    if (!Split_Key(line.tokens[t], key, value)) Fail(line, "switch path=N order=K to=P,Q");
    const std::vector<double> v = Evaluate_List(value, line);
    if (key == "path" && v.size() == 1)
      path = int(v[0]);
    else if (key == "order" && v.size() == 1)
      order = int(v[0]);
    else if (key == "to" && v.size() == 2)
      to_path = int(v[0]), to_order = int(v[1]);
    else
      Fail(line, "switch path=N order=K to=P,Q");
  }
  // If path= or order= is left out, its -1 matches no point and the error below follows.
  for (Level_Waypoint &w : out_.waypoints) {
    if (w.path == path && w.order == order) {
      w.branch_path = to_path;
      w.branch_order = to_order;
      return;
    }
  }
  Fail(line, "no point " + std::to_string(order) + " on path " + std::to_string(path) + " to make a switch");
}

} // namespace

// Checks the rules that need the whole level and stops at the first one broken, with the message
// in error. It expects the zones in rising order, as Run returns them.
bool Level_Validate(const Level_Contents &level, int number, std::string &error) {
  auto fail = [&](const std::string &message) {
    error = "level " + std::to_string(number) + ": " + message;
    return false;
  };
  int bricks = 0, power_cubes = 0, mirrors = 0, solid = 0;
  for (const Level_Map_Object &o : level.objects) {
    if (o.type < 1 || o.type >= LEVEL_TYPE_COUNT) return fail("object type " + std::to_string(o.type));
    if (o.level != number) return fail("an object carries level number " + std::to_string(o.level));
    const bool asteroid = o.type >= 104 && o.type <= 109, cloud = o.type >= 158 && o.type <= 160;
    if (!asteroid && !cloud) ++bricks;
    power_cubes += o.type == 185;
    mirrors += o.type == 132;
    // Any collision byte other than 0 counts, so an object with grip= is included and one with
    // nocollide is not.
    solid += !asteroid && !cloud && o.collision_byte;
  }
  if (bricks == 0) return fail("no structure: the level would end at once");
  if (power_cubes > 8) return fail("more than 8 power cubes");
  if (mirrors > 1) return fail("more than one mirror");
  if (solid > 999) return fail("more than 999 solid structures");
  if (level.zones.size() < 2) return fail("fewer than 2 zones");
  for (std::size_t i = 1; i < level.zones.size(); ++i) {
    // The game reads these from the first zone only; anywhere else they would be silently lost.
    if (level.zones[i].overhead_view || level.zones[i].restart_level != -1)
      return fail("only the first zone may set the overhead view or the restart level");
    // Zones from Run are already sorted, so what fails here is two at the same distance.
    if (!(level.zones[i].distance > level.zones[i - 1].distance))
      return fail("zone distances must rise: zone " + std::to_string(i) + " at " +
                  std::to_string(level.zones[i].distance));
  }
  std::map<int, std::set<int>> orders;
  for (const Level_Waypoint &w : level.waypoints) {
    if (w.path < 0 || w.path >= LEVEL_MAX_PATHS) return fail("waypoint path " + std::to_string(w.path));
    orders[w.path].insert(w.order);
  }
  // Distinct orders counted from 0 have no gap exactly when the largest is one less than their
  // number: 0,1,3 has three entries but a largest of 3, so it fails. Each set has at least one
  // entry, because a path gets one only when a point is inserted.
  for (const auto &[path, set] : orders)
    if (static_cast<int>(set.size()) != *set.rbegin() + 1)
      return fail("path " + std::to_string(path) + " has a gap in its orders");
  for (const Level_Waypoint &w : level.waypoints) {
    // A negative branch path means the point is no switch.
    if (w.branch_path < 0) continue;
    auto found = orders.find(w.branch_path);
    if (found == orders.end() || !found->second.count(w.branch_order))
      return fail("a switch on path " + std::to_string(w.path) + " leads to a missing point");
  }
  for (const Level_Map_Object &o : level.objects) {
    if (o.type >= 29 && o.type <= 43 && o.behaviour == 4 && !orders.count(o.spawner_path))
      return fail("an alien follows path " + std::to_string(o.spawner_path) + ", which the level lacks");
  }
  // Each level has to lay out this path, even if no alien in it follows one.
  if (!orders.count(LEVEL_ATTRACT_PATH)) return fail("no attract path 40");
  return true;
}

// Compiles text the caller already holds; name serves for messages, while includes are read from
// levels_dir. out is assigned before the validation, so after a false return it may hold a level
// that was compiled but refused.
bool Level_Compile_Text(const std::string &levels_dir, const std::string &name, const std::string &text, int level,
                        Level_Contents &out, std::string &error) {
  try {
    std::vector<Source_Line> lines;
    Load_Lines(levels_dir, name, text, lines, 0);
    Compiler compiler(std::move(lines), level);
    out = compiler.Run();
  } catch (const Description_Error &e) {
    error = e.what();
    return false;
  }
  return Level_Validate(out, level, error);
}

// Level 7 is read from 7.lvl in levels_dir.
bool Level_Compile_File(const std::string &levels_dir, int level, Level_Contents &out, std::string &error) {
  const std::string name = std::to_string(level) + ".lvl";
  std::ifstream file(levels_dir + "/" + name, std::ios::binary);
  if (!file) {
    error = levels_dir + "/" + name + ": cannot be read";
    return false;
  }
  std::stringstream content;
  content << file.rdbuf();
  return Level_Compile_Text(levels_dir, name, content.str(), level, out, error);
}
