#pragma once
// Line-level measures shared by annotation recognition and the body extent: indentation,
// trimming and the bracket balance of a line taken on its own.

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace vell::scan {

/// Bytes of leading Unicode white space (a tab counts as one, like a space).
std::size_t indentation(std::string_view line);

/// Which brackets a balance counts: all three kinds, or braces alone.
enum class Brackets { kAll, kBraces };

/// Which quotes open a span: double quotes and backticks always; single quotes only where the
/// language makes them strings, not characters ('(' in C) or lifetimes ('a in Rust).
enum class Quotes { kDoubleAndBacktick, kAlsoSingle };

/// The quotes of the file's language, told by its extension: single quotes open strings in
/// Python, JavaScript, TypeScript and Ruby.
Quotes quotes_of(const std::filesystem::path& path);

/// Openers minus closers outside quoted spans. A quote opens a span that the same character
/// closes; inside it a backslash makes the next character ordinary. A span never continues
/// past the end of `text`.
long bracket_balance(std::string_view text, Brackets brackets, Quotes quotes);

/// A trimmed line that is a comment: "#" or "*" alone, or starting with "//", "/*", "*", "--",
/// or "#" but not "#[" or "#![".
bool is_comment_line(std::string_view trimmed);

/// A trimmed line that is an attribute or decorator: starting with "#[" or "@", or with "["
/// followed by an ASCII capital letter.
bool is_attribute_line(std::string_view trimmed);

}  // namespace vell::scan
