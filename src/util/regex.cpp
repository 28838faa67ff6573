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
      return unexpected(RegexError{error_text(rc), start});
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
  return RegexError{error_text(PCRE2_ERROR_NOMEMORY), offset};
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
  result->code = pcre2_compile(subject_pointer(pattern), pattern.size(), flags, &error_code,
                               &error_offset, compile_context.get());
  if (result->code == nullptr) {
    return unexpected(RegexError{error_text(error_code), error_offset});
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
