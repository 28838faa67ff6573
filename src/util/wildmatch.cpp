#include "util/wildmatch.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <optional>

namespace vell::util {

namespace {

constexpr char kEnd = '\0';

// Bounds-checked reads keep the class parser free of sentinel characters: the glob is a view
// and a NUL byte inside it is an ordinary character.
struct Cursor {
  std::string_view s;
  char at(std::size_t i) const { return i < s.size() ? s[i] : kEnd; }
  bool done(std::size_t i) const { return i >= s.size(); }
};

// git's own character classes, which know ASCII alone whatever the locale: its space is
// space, tab, line feed and carriage return, never a vertical tab or a form feed.
bool git_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool git_upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool git_lower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool git_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool git_alpha(unsigned char c) { return git_upper(c) || git_lower(c); }
bool git_print(unsigned char c) { return c >= 0x20 && c <= 0x7e; }
unsigned char git_to_lower(unsigned char c) {
  return git_upper(c) ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
unsigned char git_to_upper(unsigned char c) {
  return git_lower(c) ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

bool posix_class(std::string_view name, unsigned char c, bool& known) {
  known = true;
  if (name == "alnum") return git_alpha(c) || git_digit(c);
  if (name == "alpha") return git_alpha(c);
  if (name == "blank") return c == ' ' || c == '\t';
  if (name == "cntrl") return c < 0x20 || c == 0x7f;
  if (name == "digit") return git_digit(c);
  if (name == "graph") return c > 0x20 && c <= 0x7e;
  if (name == "lower") return git_lower(c);
  if (name == "print") return git_print(c);
  if (name == "punct") return c > 0x20 && c <= 0x7e && !git_alpha(c) && !git_digit(c);
  if (name == "space") return git_space(c);
  if (name == "upper") return git_upper(c);
  if (name == "xdigit") return git_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  known = false;
  return false;
}

// The bytes of the bracket class starting after "[" at `p`, negation applied, with `p` left
// on the closing "]"; nothing for a class that never closes or names an unknown class. Read
// as git's matcher reads a class for one byte, here for all of them at once. With `fold_case`
// git compares the class with the text's byte made lower-case, the class's own letters as
// written, except that a range or [:upper:] also takes a lower-case letter whose upper-case
// form it holds.
std::optional<std::bitset<256>> bracket(const Cursor& glob, std::size_t& p, bool fold_case) {
  char pc = glob.at(p);
  if (pc == '^') pc = '!';
  const bool negated = pc == '!';
  if (negated) pc = glob.at(++p);
  unsigned char prev = 0;
  std::bitset<256> members;  // of the byte as git compares it, folded or not
  do {
    if (glob.done(p)) return std::nullopt;
    if (pc == '\\') {
      if (glob.done(++p)) return std::nullopt;
      pc = glob.at(p);
      members.set(static_cast<unsigned char>(pc));
    } else if (pc == '-' && prev != 0 && !glob.done(p + 1) && glob.at(p + 1) != ']') {
      pc = glob.at(++p);
      if (pc == '\\') {
        if (glob.done(++p)) return std::nullopt;
        pc = glob.at(p);
      }
      const auto last = static_cast<unsigned char>(pc);
      for (unsigned byte = 0; byte < 256; ++byte) {
        const auto c = static_cast<unsigned char>(byte);
        const auto in_range = [&](unsigned char x) { return x >= prev && x <= last; };
        if (in_range(c) || (fold_case && git_lower(c) && in_range(git_to_upper(c)))) {
          members.set(byte);
        }
      }
      pc = kEnd;  // a range's end does not start another range
    } else if (pc == '[' && glob.at(p + 1) == ':') {
      const std::size_t start = p + 2;
      std::size_t q = start;
      while (!glob.done(q) && glob.at(q) != ']') ++q;
      if (glob.done(q)) return std::nullopt;
      if (q == start || glob.at(q - 1) != ':') {
        // No ":]": an ordinary "[" in the class.
        members.set('[');
      } else {
        const std::string_view name = glob.s.substr(start, q - 1 - start);
        bool known = false;
        for (unsigned byte = 0; byte < 256; ++byte) {
          const auto c = static_cast<unsigned char>(byte);
          if (posix_class(name, c, known) || (fold_case && name == "upper" && git_lower(c))) {
            members.set(byte);
          }
        }
        if (!known) return std::nullopt;
        p = q;
        pc = kEnd;
      }
    } else {
      members.set(static_cast<unsigned char>(pc));
    }
    prev = static_cast<unsigned char>(pc);
    pc = glob.at(++p);
  } while (glob.done(p) || pc != ']');
  std::bitset<256> bytes;
  for (unsigned byte = 0; byte < 256; ++byte) {
    const auto c = static_cast<unsigned char>(byte);
    bytes[byte] = members[fold_case ? git_to_lower(c) : c] != negated;
  }
  return bytes;
}

bool test_bit(const std::uint64_t* mask, std::size_t bit) {
  return (mask[bit / 64] >> (bit % 64)) & 1;
}

void set_bit(std::uint64_t* mask, std::size_t bit) {
  mask[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

// The masks of one match, inline for globs of a few hundred steps.
class Scratch {
 public:
  explicit Scratch(std::size_t words) : words_(words) {
    if (words * 2 > inline_.size()) heap_.assign(words * 2, 0);
  }
  std::uint64_t* mask(std::size_t i) {
    return (heap_.empty() ? inline_.data() : heap_.data()) + i * words_;
  }

 private:
  std::size_t words_;
  std::array<std::uint64_t, 8> inline_{};
  std::vector<std::uint64_t> heap_;
};

}  // namespace

Expected<std::vector<Wildmatch::Step>, std::string> Wildmatch::parse(
    std::string_view glob, bool fold_case, std::vector<std::bitset<256>>& classes, bool& never) {
  const Cursor cursor{glob};
  std::vector<Step> steps;
  std::size_t p = 0;
  while (p < glob.size()) {
    const char c = glob[p];
    if (c == '\\') {
      if (p + 1 == glob.size()) {
        never = true;
        break;
      }
      // git folds the text's byte but not the one a backslash makes literal.
      const auto byte = static_cast<unsigned char>(glob[p + 1]);
      if (fold_case && git_upper(byte)) never = true;
      steps.push_back({Kind::kByte, byte});
      p += 2;
    } else if (c == '?') {
      steps.push_back({Kind::kOne});
      ++p;
    } else if (c == '[') {
      std::size_t end = p + 1;
      auto members = bracket(cursor, end, fold_case);
      if (!members) return unexpected(std::string("unclosed or invalid character class"));
      members->reset('/');
      if (members->none()) never = true;
      steps.push_back({Kind::kClass, 0, static_cast<std::uint32_t>(classes.size())});
      classes.push_back(*members);
      p = end + 1;
    } else if (c == '*') {
      std::size_t q = p;
      while (q < glob.size() && glob[q] == '*') ++q;
      // Two stars or more make a whole component span directories: after a "/" or at the
      // start, and before a "/" (plain or escaped) or at the end. Anywhere else they are one
      // star.
      const bool whole = q - p >= 2 && (p == 0 || glob[p - 1] == '/');
      if (whole && q == glob.size()) {
        steps.push_back({Kind::kAnything});
      } else if (whole && glob[q] == '/') {
        steps.push_back({Kind::kDirsStart});
        steps.push_back({Kind::kDirsInside});
        ++q;  // the "/" belongs to the step
      } else if (whole && glob[q] == '\\' && cursor.at(q + 1) == '/') {
        // Before an escaped "/" git lets "**" span directories but never match nothing.
        steps.push_back({Kind::kAnything});
      } else {
        steps.push_back({Kind::kStar});
      }
      p = q;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      steps.push_back({Kind::kByte, fold_case ? git_to_lower(byte) : byte});
      ++p;
    }
  }
  return steps;
}

bool Wildmatch::moves_on(const Step& step, const std::vector<std::bitset<256>>& classes,
                         bool fold_case, unsigned char byte) {
  switch (step.kind) {
    case Kind::kByte:
      return (fold_case ? git_to_lower(byte) : byte) == step.byte;
    case Kind::kOne:
      return byte != '/';
    case Kind::kClass:
      return classes[step.klass][byte];
    case Kind::kDirsInside:
      return byte == '/';
    default:
      return false;
  }
}

bool Wildmatch::stays_on(const Step& step, unsigned char byte) {
  switch (step.kind) {
    case Kind::kStar:
      return byte != '/';
    case Kind::kAnything:
    case Kind::kDirsInside:
      return true;
    default:
      return false;
  }
}

Expected<Wildmatch, std::string> Wildmatch::compile(std::string_view glob, bool fold_case) {
  Wildmatch compiled;
  compiled.fold_case_ = fold_case;
  std::vector<std::bitset<256>> classes;
  auto parsed = parse(glob, fold_case, classes, compiled.never_);
  if (!parsed) return unexpected(std::move(parsed).error());
  std::vector<Step>& steps = *parsed;
  if (compiled.never_) return compiled;
  compiled.is_literal_ = std::all_of(steps.begin(), steps.end(),
                                     [](const Step& step) { return step.kind == Kind::kByte; });
  if (compiled.is_literal_) {
    for (const Step& step : steps) compiled.literal_ += static_cast<char>(step.byte);
    return compiled;
  }
  compiled.accept_ = steps.size();
  const auto skips = [](Kind kind) {
    return kind == Kind::kStar || kind == Kind::kAnything || kind == Kind::kDirsStart;
  };
  // Where a step left without a byte leads to another such step, reaching all takes rounds.
  for (std::size_t j = 0; j + 1 < steps.size(); ++j) {
    const Kind kind = steps[j].kind;
    if (skips(kind) &&
        (skips(steps[j + 1].kind) ||
         (kind == Kind::kDirsStart && j + 2 < steps.size() && skips(steps[j + 2].kind)))) {
      compiled.chained_ = true;
    }
  }
  if (steps.size() >= 64) {
    compiled.steps_ = std::move(steps);
    compiled.classes_ = std::move(classes);
    return compiled;
  }

  std::vector<std::uint64_t>& masks = compiled.masks_;
  masks.assign(3, 0);
  for (std::size_t j = 0; j < steps.size(); ++j) {
    if (skips(steps[j].kind)) set_bit(&masks[1], j);
    if (steps[j].kind == Kind::kDirsStart) set_bit(&masks[2], j);
  }
  // Bytes that every step treats alike share a pair of masks.
  compiled.byte_classes_.resize(256);
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::uint64_t moves = 0;
    std::uint64_t stays = 0;
    for (std::size_t j = 0; j < steps.size(); ++j) {
      if (moves_on(steps[j], classes, fold_case, static_cast<unsigned char>(byte))) {
        set_bit(&moves, j);
      }
      if (stays_on(steps[j], static_cast<unsigned char>(byte))) set_bit(&stays, j);
    }
    std::size_t pair = 3;
    while (pair < masks.size() && (masks[pair] != moves || masks[pair + 1] != stays)) pair += 2;
    if (pair == masks.size()) {
      masks.push_back(moves);
      masks.push_back(stays);
    }
    compiled.byte_classes_[byte] = static_cast<std::uint8_t>((pair - 3) / 2);
  }
  masks[0] = 1;
  for (std::uint64_t before = 0; before != masks[0];) {
    before = masks[0];
    masks[0] |= ((masks[0] & masks[1]) << 1) | ((masks[0] & masks[2]) << 2);
  }
  return compiled;
}

bool Wildmatch::matches(std::string_view text) const {
  if (never_) return false;
  if (is_literal_) {
    if (!fold_case_) return text == literal_;
    return text.size() == literal_.size() &&
           std::equal(text.begin(), text.end(), literal_.begin(), [](char t, char l) {
             return git_to_lower(static_cast<unsigned char>(t)) == static_cast<unsigned char>(l);
           });
  }
  return steps_.empty() ? matches_in_one_word(text) : matches_step_by_step(text);
}

bool Wildmatch::matches_in_one_word(std::string_view text) const {
  const std::uint64_t skip_one = masks_[1];
  const std::uint64_t skip_two = masks_[2];
  std::uint64_t states = masks_[0];
  for (const char c : text) {
    const std::uint64_t* pair = &masks_[3 + 2 * byte_classes_[static_cast<unsigned char>(c)]];
    states = ((states & pair[0]) << 1) | (states & pair[1]);
    if (states == 0) return false;
    // Each round reaches a step further; only where such a step leads to another does it
    // take more than one.
    for (std::uint64_t before = 0; before != states;) {
      before = states;
      states |= ((states & skip_one) << 1) | ((states & skip_two) << 2);
      if (!chained_) break;
    }
  }
  return (states >> accept_) & 1;
}

void Wildmatch::enter(std::uint64_t* states, std::size_t state) const {
  while (!test_bit(states, state)) {
    set_bit(states, state);
    if (state == accept_) return;
    switch (steps_[state].kind) {
      case Kind::kStar:
      case Kind::kAnything:
        ++state;
        break;
      case Kind::kDirsStart:
        set_bit(states, state + 1);
        state += 2;
        break;
      default:
        return;
    }
  }
}

bool Wildmatch::matches_step_by_step(std::string_view text) const {
  const std::size_t words = (accept_ + 1 + 63) / 64;
  Scratch scratch(words);
  std::uint64_t* current = scratch.mask(0);
  std::uint64_t* next = scratch.mask(1);
  enter(current, 0);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    std::fill_n(next, words, 0);
    bool live = false;
    for (std::size_t w = 0; w < words; ++w) {
      for (std::uint64_t bits = current[w]; bits != 0; bits &= bits - 1) {
        const std::size_t state = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        if (state == accept_) continue;
        const Step& step = steps_[state];
        if (stays_on(step, byte)) {
          enter(next, state);
          live = true;
        }
        if (moves_on(step, classes_, fold_case_, byte)) {
          enter(next, state + 1);
          live = true;
        }
      }
    }
    if (!live) return false;
    std::swap(current, next);
  }
  return test_bit(current, accept_);
}

bool wildmatch(std::string_view glob, std::string_view text) {
  auto compiled = Wildmatch::compile(glob);
  return compiled && compiled->matches(text);
}

}  // namespace vell::util
