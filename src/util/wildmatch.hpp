#pragma once
// A glob in git's wildmatch syntax with "/" as the path separator: "*", "?" and bracket
// classes never match "/", "**" as a whole component spans directories, a backslash makes the
// next character literal. The glob is compiled once into a small automaton whose states are
// the places in the glob, and a text is matched by running all of them side by side, so a
// match takes time in proportion to the glob's length times the text's and never backtracks
// (a glob of many "**/" over a deep path would otherwise take exponential time). Character
// classes are git's, which knows ASCII alone whatever the locale, and matching without regard
// to case folds as git's does (core.ignorecase).

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/expected.hpp"

namespace vell::util {

class Wildmatch {
 public:
  /// Compiles `glob`. A bracket class that never closes or names an unknown class is refused
  /// with a description of the fault, since git could never match it. With `fold_case` the
  /// glob matches as git's does under core.ignorecase: a text's upper-case ASCII letters are
  /// read as lower-case, the glob's own too, except in bracket classes and after a backslash,
  /// where an upper-case letter (outside a range or [:upper:]) then matches nothing.
  static Expected<Wildmatch, std::string> compile(std::string_view glob, bool fold_case = false);

  /// Whether the whole of `text` matches the glob.
  bool matches(std::string_view text) const;

 private:
  enum class Kind : std::uint8_t {
    kByte,        // one given byte
    kOne,         // "?": any byte but "/"
    kClass,       // a bracket class, never "/"
    kStar,        // "*": any run of bytes without "/"
    kAnything,    // a trailing "**", or one before an escaped "/": any run of bytes
    kDirsStart,   // "**/": nothing, or the next state's run of bytes ending in "/"
    kDirsInside,  // inside "**/", which may end only just after a "/"
  };
  struct Step {
    Kind kind;
    unsigned char byte = 0;   // kByte: as the text's byte reads it when case is folded
    std::uint32_t klass = 0;  // kClass: its place in classes_
  };

  // The steps of `glob` as git's matcher walks it, its classes into `classes`; `never` set at
  // a trailing backslash, or where a step can match no byte at all.
  static Expected<std::vector<Step>, std::string> parse(std::string_view glob, bool fold_case,
                                                        std::vector<std::bitset<256>>& classes,
                                                        bool& never);
  static bool moves_on(const Step& step, const std::vector<std::bitset<256>>& classes,
                       bool fold_case, unsigned char byte);
  static bool stays_on(const Step& step, unsigned char byte);

  // The states are the places between the glob's steps, the last one accepting, a bit each
  // in a mask. A glob of fewer than 64 steps, the usual one, keeps two masks for each byte:
  // the states the byte moves one step on, and those it leaves where they are (inside a
  // star), bytes that act alike sharing one pair; a match then runs in one register. A
  // longer glob keeps its steps and asks each state that is live what a byte does to it.
  bool matches_in_one_word(std::string_view text) const;
  bool matches_step_by_step(std::string_view text) const;
  // Sets `state` in `states`, with the states it reaches without a byte.
  void enter(std::uint64_t* states, std::size_t state) const;

  std::vector<Step> steps_;                 // a long glob's
  std::vector<std::bitset<256>> classes_;   // a long glob's bracket classes
  std::vector<std::uint64_t> masks_;        // a short glob's: start, skips, pairs by byte class
  std::vector<std::uint8_t> byte_classes_;  // a short glob's, by byte
  std::size_t accept_ = 0;                  // the accepting state
  std::string literal_;                     // the whole glob when it has no wildcard
  bool is_literal_ = true;                  // a plain comparison does
  bool never_ = false;                      // a trailing backslash matches nothing
  bool fold_case_ = false;                  // a text's upper-case letters read as lower-case
  bool chained_ = false;                    // a step left without a byte leads to another such step
};

/// Matches `text` against `glob` compiled on the spot; a glob that does not compile matches
/// nothing.
bool wildmatch(std::string_view glob, std::string_view text);

}  // namespace vell::util
