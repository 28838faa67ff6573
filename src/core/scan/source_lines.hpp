#pragma once
// Line-level measures shared by annotation recognition and the body extent: indentation,
// trimming and the bracket balance of lines read in order.

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace vell::scan {

/// Bytes of leading Unicode white space (a tab counts as one, like a space).
std::size_t indentation(std::string_view line);

/// Which brackets a balance counts: all three kinds, or braces alone.
enum class Brackets { kAll, kBraces };

/// What of a language's lexical form bracket counting needs. Double quotes and backticks open
/// a string in every language; the rest is the language's own. A language the scan does not
/// know has none of it.
struct Syntax {
  bool single_quotes = false;    // ' opens a string, not a character ('(' in C) or a lifetime
  bool triple_quotes = false;    // """ (and ''' where ' opens strings) spans lines
  bool hash_comments = false;    // # to the end of the line
  bool slash_comments = false;   // // to the end of the line, /* */ over lines
  bool nested_comments = false;  // /* /* */ */ is one comment

  bool operator==(const Syntax&) const = default;
};

/// The syntax of the file's language, told by its extension.
Syntax syntax_of(const std::filesystem::path& path);

/// The brackets of lines read one after another, outside strings and comments. A quote opens a
/// string that the same character closes, a backslash inside it making the next character
/// ordinary; such a string ends with its line, so that a stray quote or a character literal
/// such as '"' never hides the lines below it. Triple-quoted strings and block comments go on
/// over lines, as they do in the language.
class BracketCounter {
 public:
  BracketCounter(Syntax syntax, Brackets brackets) : syntax_(syntax), brackets_(brackets) {}

  struct Line {
    long balance = 0;           // openers minus closers
    bool brace = false;         // a "{" outside comments, in a string or not
  };

  /// The next line's brackets.
  Line count(std::string_view line);

  /// Whether the lines counted so far end inside a comment or string that goes on.
  bool continues() const { return comment_depth_ > 0 || triple_ != 0; }

 private:
  Syntax syntax_;
  Brackets brackets_;
  int comment_depth_ = 0;  // inside a block comment, nested ones counted
  char triple_ = 0;        // the quote of a triple-quoted string still open
};

/// A trimmed line that is a comment: "#" or "*" alone, or starting with "//", "/*", "*", "--",
/// or "#" but not "#[" or "#![".
bool is_comment_line(std::string_view trimmed);

/// A trimmed line that is an attribute or decorator: starting with "#[" or "@", or with "["
/// followed by an ASCII capital letter.
bool is_attribute_line(std::string_view trimmed);

}  // namespace vell::scan
