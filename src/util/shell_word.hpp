#pragma once
// Texts put into sh command lines that vell writes (a hook's block) or tells the user to run.

#include <string>

namespace vell::util {

/// `text` in single quotes for sh: nothing inside them is special but the quote itself, which
/// ends them, so each quote is closed, escaped and reopened.
std::string single_quoted(const std::string& text);

/// `text` as it is when it holds only characters no shell treats specially, else single_quoted.
std::string shell_word(const std::string& text);

}  // namespace vell::util
