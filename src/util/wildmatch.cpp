#include "util/wildmatch.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cctype>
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

bool posix_class(std::string_view name, unsigned char c, bool& known) {
  known = true;
  if (name == "alnum") return std::isalnum(c) != 0;
  if (name == "alpha") return std::isalpha(c) != 0;
  if (name == "blank") return c == ' ' || c == '\t';
  if (name == "cntrl") return std::iscntrl(c) != 0;
  if (name == "digit") return std::isdigit(c) != 0;
  if (name == "graph") return std::isgraph(c) != 0;
  if (name == "lower") return std::islower(c) != 0;
  if (name == "print") return std::isprint(c) != 0;
  if (name == "punct") return std::ispunct(c) != 0;
  if (name == "space") return std::isspace(c) != 0;
  if (name == "upper") return std::isupper(c) != 0;
  if (name == "xdigit") return std::isxdigit(c) != 0;
  known = false;
  return false;
}

// The bytes of the bracket class starting after "[" at `p`, negation applied, with `p` left
// on the closing "]"; nothing for a class that never closes or names an unknown class. Read
// as git's matcher reads a class for one byte, here for all of them at once.
std::optional<std::bitset<256>> bracket(const Cursor& glob, std::size_t& p) {
  char pc = glob.at(p);
  if (pc == '^') pc = '!';
  const bool negated = pc == '!';
  if (negated) pc = glob.at(++p);
  unsigned char prev = 0;
  std::bitset<256> members;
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
      for (unsigned byte = prev; byte <= static_cast<unsigned char>(pc); ++byte) members.set(byte);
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
          if (posix_class(name, static_cast<unsigned char>(byte), known)) members.set(byte);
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
  return negated ? ~members : members;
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
    std::string_view glob, std::vector<std::bitset<256>>& classes, bool& never) {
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
      steps.push_back({Kind::kByte, static_cast<unsigned char>(glob[p + 1])});
      p += 2;
    } else if (c == '?') {
      steps.push_back({Kind::kOne});
      ++p;
    } else if (c == '[') {
      std::size_t end = p + 1;
      auto members = bracket(cursor, end);
      if (!members) return unexpected(std::string("unclosed or invalid character class"));
      members->reset('/');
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
      steps.push_back({Kind::kByte, static_cast<unsigned char>(c)});
      ++p;
    }
  }
  return steps;
}

bool Wildmatch::moves_on(const Step& step, const std::vector<std::bitset<256>>& classes,
                         unsigned char byte) {
  switch (step.kind) {
    case Kind::kByte:
      return byte == step.byte;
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

Expected<Wildmatch, std::string> Wildmatch::compile(std::string_view glob) {
  Wildmatch compiled;
  std::vector<std::bitset<256>> classes;
  auto parsed = parse(glob, classes, compiled.never_);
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
      if (moves_on(steps[j], classes, static_cast<unsigned char>(byte))) set_bit(&moves, j);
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
  if (is_literal_) return text == literal_;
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
        if (moves_on(step, classes_, byte)) {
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
