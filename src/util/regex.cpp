#define PCRE2_CODE_UNIT_WIDTH 8
#include "util/regex.hpp"

#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace vell::util {

namespace {

// Backtracking budget of one match attempt. Generous for line- and statement-sized subjects,
// small enough that a runaway pattern fails in well under a second instead of hanging.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kDepthLimit = 1'000'000;
constexpr std::uint32_t kHeapLimitKiB = 256 * 1024;

constexpr std::uint32_t kCompileOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY |
                                          // Source files are not always valid UTF-8; bad
                                          // bytes simply never match instead of failing.
                                          PCRE2_MATCH_INVALID_UTF |
                                          // \C could split a character and break offsets.
                                          PCRE2_NEVER_BACKSLASH_C;

// Returns PCRE2's own text for an error code.
std::string error_text(int code) {
  PCRE2_UCHAR buffer[256];
  int length = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (length < 0) {
    return "unknown regular expression error " + std::to_string(code);
  }
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

// PCRE2 wants a non-null subject pointer even for an empty subject.
PCRE2_SPTR subject_pointer(std::string_view subject) {
  static constexpr char kEmpty[] = "";
  return reinterpret_cast<PCRE2_SPTR>(subject.data() != nullptr ? subject.data() : kEmpty);
}

// A match cut short by one of the budgets above gives no verdict.
bool is_budget_error(int code) {
  return code == PCRE2_ERROR_MATCHLIMIT || code == PCRE2_ERROR_DEPTHLIMIT ||
         code == PCRE2_ERROR_HEAPLIMIT || code == PCRE2_ERROR_JIT_STACKLIMIT;
}

// The engine's own \w leaves out marks, connector punctuation other than "_", the join
// controls and the alphabetic symbols (circled letters), and takes in every other number (a
// superscript two); its \s takes in U+180E. So \w, \W, \s, \S, \b and \B are written out as
// explicit classes before the engine sees the pattern. \d is the engine's own: decimal digits.
//
// The word characters, Latin-1 ones listed too: a character found in a class's bitmap is
// decided without looking its properties up.
constexpr std::string_view kWordItems =
    "A-Za-z0-9_\\x{AA}\\x{B5}\\x{BA}\\x{C0}-\\x{D6}\\x{D8}-\\x{F6}\\x{F8}-\\x{FF}"
    "\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}";
// White_Space (stable since U+180E left it), written without a bare space so that the
// (?xx) option cannot drop one.
constexpr std::string_view kSpaceItems =
    "\\t-\\r\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
    "\\x{3000}";
constexpr std::string_view kNotSpaceItem = "\\P{White_Space}";

bool is_ascii_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A pattern text with, for each of its bytes, the offset in the original pattern it came
// from, so that a compile error points into what the caller wrote.
struct Rewritten {
  std::string text;
  std::vector<std::size_t> origin;

  void append(std::string_view part, std::size_t from) {
    text.append(part);
    origin.insert(origin.end(), part.size(), from);
  }
  void append(const Rewritten& part) {
    text += part.text;
    origin.insert(origin.end(), part.origin.begin(), part.origin.end());
  }
  std::size_t original_offset(std::size_t offset, std::size_t pattern_size) const {
    return offset < origin.size() ? origin[offset] : pattern_size;
  }
};

// Rewrites the class escapes of a pattern and copies everything else as written. It follows
// the syntax only as far as it must to tell an escape from literal text: \Q...\E runs,
// bracket classes (with POSIX items), comments, verbs, callouts and, under the x option, "#"
// comments. Whatever the engine would reject is left for it to reject.
class ClassRewriter {
 public:
  explicit ClassRewriter(std::string_view pattern) : in_(pattern) {}

  Rewritten run() {
    while (at_ < in_.size()) {
      const char c = in_[at_];
      if (c == '\\') {
        escape();
      } else if (c == '[') {
        char_class();
      } else if (c == '(') {
        open_group();
      } else if (c == ')') {
        if (!outer_extended_.empty()) {
          extended_ = outer_extended_.back();
          outer_extended_.pop_back();
        }
        copy(1);
      } else if (c == '#' && extended_) {
        copy_through('\n');
      } else {
        copy(1);
      }
    }
    return std::move(out_);
  }

 private:
  char peek(std::size_t ahead) const {
    return at_ + ahead < in_.size() ? in_[at_ + ahead] : '\0';
  }
  bool at(std::string_view text) const { return in_.substr(at_).starts_with(text); }

  void copy(std::size_t count, Rewritten& to) {
    count = std::min(count, in_.size() - at_);
    for (std::size_t i = 0; i < count; ++i) to.append(in_.substr(at_ + i, 1), at_ + i);
    at_ += count;
  }
  void copy(std::size_t count) { copy(count, out_); }

  // Copies up to and including the next `last` (to the end when there is none).
  void copy_through(char last, Rewritten& to) {
    const std::size_t found = in_.find(last, at_);
    copy(found == std::string_view::npos ? in_.size() - at_ : found - at_ + 1, to);
  }
  void copy_through(char last) { copy_through(last, out_); }

  // \Q...\E: everything up to \E stands for itself.
  void copy_quoted(Rewritten& to) {
    const std::size_t end = in_.find("\\E", at_ + 2);
    copy(end == std::string_view::npos ? in_.size() - at_ : end - at_ + 2, to);
  }

  static std::string word_class(bool negated) {
    return std::string(negated ? "[^" : "[") + std::string(kWordItems) + "]";
  }

  void escape() {
    const std::size_t start = at_;
    switch (peek(1)) {
      case 'Q':
        copy_quoted(out_);
        return;
      case 'c':  // a control character: the next character is its letter, whatever it is
        copy(3);
        return;
      case 'w':
      case 'W':
        out_.append(word_class(peek(1) == 'W'), start);
        at_ += 2;
        return;
      case 's':
      case 'S':
        out_.append(std::string(peek(1) == 'S' ? "[^" : "[") + std::string(kSpaceItems) + "]",
                    start);
        at_ += 2;
        return;
      case 'b':
      case 'B':
        boundary();
        return;
      default:
        copy(2);  // a lone backslash at the end stays for the engine to refuse
        return;
    }
  }

  void boundary() {
    const std::size_t start = at_;
    const char next = peek(2);
    // An assertion cannot be repeated: the engine's own refusal of "\b+" is kept.
    if (next == '*' || next == '+' || next == '?' ||
        (next == '{' && peek(3) >= '0' && peek(3) <= '9')) {
      copy(2);
      return;
    }
    const std::string word = word_class(false);
    at_ += 2;
    if (in_[start + 1] == 'B') {
      out_.append("(?:(?<=" + word + ")(?=" + word + ")|(?<!" + word + ")(?!" + word + "))",
                  start);
      return;
    }
    // Before a literal word character that must be there, a boundary only asks that no word
    // character precede: the common "\bname" costs one look behind instead of four.
    const char after = peek(1);
    if (!extended_ && is_ascii_word(next) && after != '?' && after != '*' && after != '{') {
      out_.append("(?<!" + word + ")", start);
      return;
    }
    out_.append("(?:(?<=" + word + ")(?!" + word + ")|(?<!" + word + ")(?=" + word + "))",
                start);
  }

  void open_group() {
    if (at("(?#")) {
      copy_through(')');
      return;
    }
    if (at("(*")) {
      // (*name:...) with a lower-case name is an assertion or atomic group; anything else
      // ((*VERB), (*MARK:name), (*UTF)) is a verb whose argument is plain text.
      std::size_t end = at_ + 2;
      while (end < in_.size() && ((in_[end] >= 'a' && in_[end] <= 'z') || in_[end] == '_')) ++end;
      if (end > at_ + 2 && end < in_.size() && in_[end] == ':') {
        outer_extended_.push_back(extended_);
        copy(end - at_ + 1);
      } else {
        copy_through(')');
      }
      return;
    }
    if (at("(?C")) {
      callout();
      return;
    }
    if (at("(?")) {
      // An option setting: (?x) changes the rest of the enclosing group, (?x:...) its own.
      std::size_t end = at_ + 2;
      bool extended = extended_;
      bool setting = true;
      for (; end < in_.size(); ++end) {
        const char c = in_[end];
        if (c == '^') {
          extended = false;
        } else if (c == '-') {
          setting = false;
        } else if (c == 'x') {
          extended = setting;
        } else if (c != 'i' && c != 'm' && c != 'n' && c != 's' && c != 'J' && c != 'U') {
          break;
        }
      }
      const char closer = end < in_.size() ? in_[end] : '\0';
      if (closer == ')' && end > at_ + 2) {
        extended_ = extended;
        copy(end - at_ + 1);
        return;
      }
      if (closer == ':') {
        outer_extended_.push_back(extended_);
        extended_ = extended;
        copy(end - at_ + 1);
        return;
      }
    }
    outer_extended_.push_back(extended_);
    copy(1);
  }

  // (?Cn) or (?C followed by a delimited text, in which a doubled delimiter stands for itself.
  void callout() {
    const char open = peek(3);
    const std::string_view delimiters = "`'\"^%#$";
    if (open == '{') {
      copy_through('}');
    } else if (open != '\0' && delimiters.find(open) != std::string_view::npos) {
      copy(4);
      while (at_ < in_.size()) {
        if (in_[at_] == open) {
          if (peek(1) == open) {
            copy(2);
            continue;
          }
          copy(1);
          break;
        }
        copy(1);
      }
    }
    copy_through(')');
  }

  void char_class() {
    const std::size_t start = at_;
    Rewritten items;
    ++at_;
    const bool negated = peek(0) == '^';
    if (negated) ++at_;
    bool non_word = false;       // the class holds \W
    bool after_range_dash = false;  // the last item copied was a "-" that may open a range
    bool first = true;
    while (at_ < in_.size()) {
      const char c = in_[at_];
      if (c == ']' && !first) break;
      first = false;
      if (c == '\\') {
        const char e = peek(1);
        const bool class_escape = e == 'w' || e == 'W' || e == 's' || e == 'S';
        // "a-\w" and "\w-a" are ranges the engine refuses; they stay as written.
        const bool in_range = after_range_dash || (peek(2) == '-' && peek(3) != ']');
        after_range_dash = false;
        if (e == 'Q') {
          copy_quoted(items);
        } else if (e == 'c') {
          copy(3, items);
        } else if (!class_escape || in_range) {
          copy(2, items);
        } else {
          const std::size_t from = at_;
          at_ += 2;
          if (e == 'w') items.append(kWordItems, from);
          if (e == 's') items.append(kSpaceItems, from);
          if (e == 'S') items.append(kNotSpaceItem, from);
          if (e == 'W') non_word = true;
        }
        continue;
      }
      if (c == '[' && (peek(1) == ':' || peek(1) == '.' || peek(1) == '=')) {
        if (const std::size_t end = posix_item_end(); end != 0) {
          copy(end - at_, items);
          after_range_dash = false;
          continue;
        }
      }
      after_range_dash = c == '-' && !items.text.empty();
      copy(1, items);
    }
    if (at_ >= in_.size()) {
      // No closing bracket: the engine reports the class as written.
      Rewritten raw;
      for (std::size_t i = start; i < in_.size(); ++i) raw.append(in_.substr(i, 1), i);
      out_.append(raw);
      return;
    }
    const std::size_t close = at_++;
    if (!non_word) {
      out_.append(negated ? "[^" : "[", start);
      out_.append(items);
      out_.append("]", close);
      return;
    }
    // \W in a class is the complement of a union, which a class cannot hold beside other
    // members: [x\W] is "x or not a word character", [^x\W] "a word character but not x".
    if (!items.text.empty() && items.text.front() == '^') {
      Rewritten escaped;
      escaped.append("\\", items.origin.front());
      escaped.append(items);
      items = std::move(escaped);
    }
    const std::string word(kWordItems);
    if (items.text.empty()) {
      out_.append((negated ? "[" : "[^") + word + "]", start);
      return;
    }
    out_.append(negated ? "(?:(?![" : "(?:[", start);
    out_.append(items);
    out_.append(negated ? "])[" + word + "])" : "]|[^" + word + "])", close);
  }

  // The end of a POSIX item such as [:alpha:] starting at at_, or 0 when the bracket is a
  // plain member.
  std::size_t posix_item_end() const {
    const char terminator = peek(1);
    for (std::size_t i = at_ + 2; i < in_.size(); ++i) {
      if (in_[i] == '\\' && i + 1 < in_.size() && (in_[i + 1] == ']' || in_[i + 1] == '\\')) {
        ++i;
        continue;
      }
      if (in_[i] == ']') return 0;
      if (in_[i] == terminator && i + 1 < in_.size() && in_[i + 1] == ']') return i + 2;
    }
    return 0;
  }

  std::string_view in_;
  std::size_t at_ = 0;
  Rewritten out_;
  bool extended_ = false;              // the x option in force
  std::vector<bool> outer_extended_;  // the x option outside each open group
};

// Whether the pattern holds a class escape to rewrite (or text that looks like one).
bool has_class_escape(std::string_view pattern) {
  for (std::size_t at = pattern.find('\\'); at != std::string_view::npos && at + 1 < pattern.size();
       at = pattern.find('\\', at + 2)) {
    const char e = pattern[at + 1];
    if (e == 'w' || e == 'W' || e == 's' || e == 'S' || e == 'b' || e == 'B') return true;
  }
  return false;
}

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

struct CompileContextDeleter {
  void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};

}  // namespace

namespace detail {

// The compiled pattern and everything a match needs; never changed after compile(), so it
// can be read from any number of threads at once.
struct RegexCode {
  std::string pattern;
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
  std::size_t capture_count = 0;
  // Group names in name order, each with its group indexes in ascending order.
  std::vector<std::pair<std::string, std::vector<std::size_t>>> names;

  RegexCode() = default;
  RegexCode(const RegexCode&) = delete;
  RegexCode& operator=(const RegexCode&) = delete;
  ~RegexCode() {
    pcre2_match_context_free(context);
    pcre2_code_free(code);
  }

  const std::vector<std::size_t>* indexes_of(std::string_view name) const {
    auto it = std::lower_bound(names.begin(), names.end(), name,
                               [](const auto& entry, std::string_view key) {
                                 return std::string_view(entry.first) < key;
                               });
    if (it == names.end() || it->first != name) {
      return nullptr;
    }
    return &it->second;
  }

  MatchData new_match_data() const {
    return MatchData(pcre2_match_data_create_from_pattern(code, nullptr));
  }

  // Runs one attempt; true on a match, false on none, an error when a limit or fault stops it.
  Expected<bool, RegexError> run(std::string_view subject, std::size_t start, std::uint32_t options,
                                 pcre2_match_data* data) const {
    int rc =
        pcre2_match(code, subject_pointer(subject), subject.size(), start, options, data, context);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
      // The JIT's fixed machine stack is small; the interpreter keeps its frames on the heap
      // under the depth and heap limits, so a deep but legitimate match still completes.
      rc = pcre2_match(code, subject_pointer(subject), subject.size(), start,
                       options | PCRE2_NO_JIT, data, context);
    }
    if (rc == PCRE2_ERROR_NOMATCH) {
      return false;
    }
    if (rc < 0) {
      return unexpected(RegexError{error_text(rc), start,
                                   is_budget_error(rc) ? RegexError::Kind::kBudget
                                                       : RegexError::Kind::kFailure});
    }
    return true;
  }
};

}  // namespace detail

namespace {

using detail::RegexCode;

std::vector<std::optional<Span>> spans_of(const RegexCode& code, pcre2_match_data* data) {
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  std::vector<std::optional<Span>> spans(code.capture_count + 1);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (ovector[2 * i] != PCRE2_UNSET) {
      spans[i] = Span{ovector[2 * i], ovector[2 * i + 1]};
    }
  }
  return spans;
}

RegexError out_of_memory(std::size_t offset) {
  return RegexError{error_text(PCRE2_ERROR_NOMEMORY), offset, RegexError::Kind::kFailure};
}

// Reads the name table: entries of a big-endian group number followed by the NUL-ended name.
std::vector<std::pair<std::string, std::vector<std::size_t>>> read_names(const pcre2_code* code) {
  std::uint32_t count = 0;
  std::uint32_t entry_size = 0;
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(code, PCRE2_INFO_NAMECOUNT, &count);
  pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
  pcre2_pattern_info(code, PCRE2_INFO_NAMETABLE, &table);
  std::vector<std::pair<std::string, std::vector<std::size_t>>> names;
  for (std::uint32_t i = 0; i < count; ++i) {
    PCRE2_SPTR entry = table + static_cast<std::size_t>(i) * entry_size;
    std::size_t index = (static_cast<std::size_t>(entry[0]) << 8) | entry[1];
    std::string name(reinterpret_cast<const char*>(entry + 2));
    if (names.empty() || names.back().first != name) {
      names.emplace_back(std::move(name), std::vector<std::size_t>{});
    }
    names.back().second.push_back(index);
  }
  for (auto& entry : names) {
    std::sort(entry.second.begin(), entry.second.end());
  }
  return names;
}

}  // namespace

Captures::Captures(std::shared_ptr<const detail::RegexCode> code, std::string_view subject,
                   std::vector<std::optional<Span>> spans)
    : code_(std::move(code)), subject_(subject), spans_(std::move(spans)) {}

std::string_view Captures::text() const { return group(0).value_or(std::string_view()); }

Span Captures::span() const { return group_span(0).value_or(Span{}); }

std::optional<Span> Captures::group_span(std::size_t index) const {
  if (index >= spans_.size()) {
    return std::nullopt;
  }
  return spans_[index];
}

std::optional<std::string_view> Captures::group(std::size_t index) const {
  std::optional<Span> span = group_span(index);
  if (!span) {
    return std::nullopt;
  }
  return subject_.substr(span->begin, span->end - span->begin);
}

std::optional<std::string_view> Captures::named(std::string_view name) const {
  const std::vector<std::size_t>* indexes = code_->indexes_of(name);
  if (indexes == nullptr) {
    return std::nullopt;
  }
  for (std::size_t index : *indexes) {
    if (auto text = group(index)) {
      return text;
    }
  }
  return std::nullopt;
}

Expected<Regex, RegexError> Regex::compile(std::string_view pattern, RegexOptions options) {
  std::unique_ptr<pcre2_compile_context, CompileContextDeleter> compile_context(
      pcre2_compile_context_create(nullptr));
  if (!compile_context) {
    return unexpected(out_of_memory(0));
  }
  // "." and the end-of-line anchors must not depend on how the library was built.
  pcre2_set_newline(compile_context.get(), PCRE2_NEWLINE_LF);

  std::uint32_t flags = kCompileOptions | (options.case_insensitive ? PCRE2_CASELESS : 0u);
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  auto result = std::make_shared<RegexCode>();
  result->pattern = std::string(pattern);
  std::optional<Rewritten> rewritten;
  if (has_class_escape(pattern)) rewritten = ClassRewriter(pattern).run();
  const std::string_view compiled = rewritten ? std::string_view(rewritten->text) : pattern;
  result->code = pcre2_compile(subject_pointer(compiled), compiled.size(), flags, &error_code,
                               &error_offset, compile_context.get());
  if (result->code == nullptr) {
    if (rewritten) error_offset = rewritten->original_offset(error_offset, pattern.size());
    return unexpected(RegexError{error_text(error_code), error_offset, RegexError::Kind::kPattern});
  }
  // Without JIT support, or when the JIT refuses the pattern, matching uses the interpreter.
  pcre2_jit_compile(result->code, PCRE2_JIT_COMPLETE);

  result->context = pcre2_match_context_create(nullptr);
  if (result->context == nullptr) {
    return unexpected(out_of_memory(0));
  }
  pcre2_set_match_limit(result->context, kMatchLimit);
  pcre2_set_depth_limit(result->context, kDepthLimit);
  pcre2_set_heap_limit(result->context, kHeapLimitKiB);

  std::uint32_t capture_count = 0;
  pcre2_pattern_info(result->code, PCRE2_INFO_CAPTURECOUNT, &capture_count);
  result->capture_count = capture_count;
  result->names = read_names(result->code);
  return Regex(std::move(result));
}

const std::string& Regex::pattern() const { return code_->pattern; }

std::size_t Regex::group_count() const { return code_->capture_count; }

std::optional<std::size_t> Regex::group_index(std::string_view name) const {
  const std::vector<std::size_t>* indexes = code_->indexes_of(name);
  if (indexes == nullptr || indexes->empty()) {
    return std::nullopt;
  }
  return indexes->front();
}

Expected<bool, RegexError> Regex::is_match(std::string_view subject) const {
  MatchData data = code_->new_match_data();
  if (!data) {
    return unexpected(out_of_memory(0));
  }
  return code_->run(subject, 0, 0, data.get());
}

Expected<bool, RegexError> Regex::is_full_match(std::string_view subject) const {
  MatchData data = code_->new_match_data();
  if (!data) {
    return unexpected(out_of_memory(0));
  }
  return code_->run(subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED, data.get());
}

Expected<std::optional<Captures>, RegexError> Regex::search(std::string_view subject,
                                                            std::size_t start) const {
  if (start > subject.size()) {
    return std::optional<Captures>();
  }
  MatchData data = code_->new_match_data();
  if (!data) {
    return unexpected(out_of_memory(start));
  }
  auto matched = code_->run(subject, start, 0, data.get());
  if (!matched) {
    return unexpected(std::move(matched).error());
  }
  if (!*matched) {
    return std::optional<Captures>();
  }
  return std::optional<Captures>(Captures(code_, subject, spans_of(*code_, data.get())));
}

Expected<std::optional<Captures>, RegexError> Regex::full_match(std::string_view subject) const {
  MatchData data = code_->new_match_data();
  if (!data) {
    return unexpected(out_of_memory(0));
  }
  auto matched = code_->run(subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED, data.get());
  if (!matched) {
    return unexpected(std::move(matched).error());
  }
  if (!*matched) {
    return std::optional<Captures>();
  }
  return std::optional<Captures>(Captures(code_, subject, spans_of(*code_, data.get())));
}

Expected<std::vector<Captures>, RegexError> Regex::find_all(std::string_view subject) const {
  MatchData data = code_->new_match_data();
  if (!data) {
    return unexpected(out_of_memory(0));
  }
  std::vector<Captures> matches;
  std::size_t offset = 0;
  std::uint32_t options = 0;
  while (offset <= subject.size()) {
    auto matched = code_->run(subject, offset, options, data.get());
    if (!matched) {
      return unexpected(std::move(matched).error());
    }
    if (!*matched) {
      break;
    }
    std::vector<std::optional<Span>> spans = spans_of(*code_, data.get());
    std::size_t end = spans[0]->end;
    // After the first match an empty match may not sit where the previous one ended, so every
    // round moves forward; the check guards against anything that would not.
    if (options != 0 && end <= offset) {
      break;
    }
    matches.push_back(Captures(code_, subject, std::move(spans)));
    offset = end;
    options = PCRE2_NOTEMPTY_ATSTART;
  }
  return matches;
}

std::string regex_escape(std::string_view text) {
  static constexpr std::string_view kMeta = "\\.+*?()|[]{}^$#&-~";
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    if (kMeta.find(c) != std::string_view::npos) {
      escaped.push_back('\\');
    }
    escaped.push_back(c);
  }
  return escaped;
}

}  // namespace vell::util
