#pragma once
// Texts that cost one pointer. A record holds a score of texts and a set holds every record at
// once; as std::string each costs 32 bytes in the record and, past 15 characters, an allocation
// of its own besides. A compact text keeps up to seven characters inside its one word and longer
// ones in a single allocation that holds the length and the characters, so an empty text
// allocates nothing. `OptionalCompactText` is the same word with "absent" as a further state
// (std::optional<std::string> costs 40 bytes). The record codec reads both as text and writes
// them as text; they convert to std::string_view and std::string for the code that reads them.
// A text that most records hold alike (a state, a type) can instead refer to one constant copy
// of it, a `SharedText`, which costs each record nothing beyond the word; such a constant is
// never written to and never freed, so every thread may share it, and a copy of a text that
// refers to it refers to it too.

#include <fmt/format.h>

#include <bit>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vell::toml {

template <std::size_t N>
class SharedText;

class CompactText {
 public:
  CompactText() = default;
  // Implicit, as the codec and the records' users hand texts over as std::string.
  CompactText(std::string_view text) { assign(text); }
  CompactText(const std::string& text) { assign(text); }
  CompactText(const char* text) { assign(text); }
  CompactText(const CompactText& other) { copy_from(other); }
  CompactText(CompactText&& other) noexcept : word_(std::exchange(other.word_, 0)) {}
  CompactText& operator=(const CompactText& other) {
    if (this != &other) {
      CompactText copy(other);
      swap(copy);
    }
    return *this;
  }
  CompactText& operator=(CompactText&& other) noexcept {
    CompactText taken(std::move(other));
    swap(taken);
    return *this;
  }
  CompactText& operator=(std::string_view text) {
    CompactText made(text);  // made first: `text` may point into this text
    swap(made);
    return *this;
  }
  CompactText& operator=(const std::string& text) { return *this = std::string_view(text); }
  CompactText& operator=(const char* text) { return *this = std::string_view(text); }
  ~CompactText() { release(); }

  /// The text of `shared`, referring to it instead of copying it; `shared` must outlive the
  /// text and every copy of it (it is meant to be a constant of static storage).
  template <std::size_t N>
  static CompactText refer_to(const SharedText<N>& shared);

  std::size_t size() const {
    if (word_ & kInline) return static_cast<std::size_t>((word_ & 0xff) >> 1);
    return word_ == 0 ? 0 : block()->size;
  }
  bool empty() const { return size() == 0; }
  const char* data() const {
    if (word_ & kInline) return reinterpret_cast<const char*>(&word_) + 1;
    return word_ == 0 ? "" : reinterpret_cast<const char*>(block()) + sizeof(Block);
  }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size(); }
  char operator[](std::size_t i) const { return data()[i]; }
  std::string_view view() const { return {data(), size()}; }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const { return view(); }
  operator std::string() const { return str(); }

  void clear() { release(); }
  void swap(CompactText& other) noexcept { std::swap(word_, other.word_); }

  // Templates, so that a text of any kind compares without a choice between conversions.
  template <class S>
  requires std::convertible_to<const S&, std::string_view>
  friend bool operator==(const CompactText& a, const S& b) {
    return a.view() == std::string_view(b);
  }
  template <class S>
  requires std::convertible_to<const S&, std::string_view>
  friend std::strong_ordering operator<=>(const CompactText& a, const S& b) {
    return a.view() <=> std::string_view(b);
  }
  friend std::string operator+(const CompactText& a, std::string_view b) {
    return a.str().append(b);
  }
  friend std::string operator+(std::string_view a, const CompactText& b) {
    return std::string(a).append(b.view());
  }
  friend std::string operator+(const CompactText& a, const CompactText& b) {
    return a.str().append(b.view());
  }
  friend std::string operator+(std::string a, const CompactText& b) {
    return std::move(a.append(b.view()));
  }
  friend std::string operator+(const CompactText& a, const std::string& b) {
    return a.str().append(b);
  }
  friend std::string operator+(const CompactText& a, const char* b) { return a.str().append(b); }
  friend std::string operator+(const char* a, const CompactText& b) {
    return std::string(a).append(b.view());
  }

 private:
  friend class OptionalCompactText;
  template <std::size_t N>
  friend class SharedText;

  // The word is either a pointer to a block (0 when empty; blocks are aligned, so its low bit
  // is clear; the next bit is set when the block is a shared constant) or, with the low bit
  // set, the length in the low byte's upper bits and up to seven characters in the bytes after
  // it.
  static_assert(std::endian::native == std::endian::little);
  static_assert(sizeof(std::uintptr_t) == 8);
  static constexpr std::uintptr_t kInline = 1;
  static constexpr std::uintptr_t kShared = 2;
  static constexpr std::size_t kInlineCapacity = sizeof(std::uintptr_t) - 1;
  struct Block {
    std::uint32_t size;
  };

  const Block* block() const { return reinterpret_cast<const Block*>(word_ & ~kShared); }

  void assign(std::string_view text) {
    if (text.empty()) return;
    if (text.size() <= kInlineCapacity) {
      std::uintptr_t word = (static_cast<std::uintptr_t>(text.size()) << 1) | kInline;
      unsigned char bytes[sizeof word];
      std::memcpy(bytes, &word, sizeof word);
      std::memcpy(bytes + 1, text.data(), text.size());
      std::memcpy(&word_, bytes, sizeof word_);
      return;
    }
    void* memory = ::operator new(sizeof(Block) + text.size());
    ::new (memory) Block{static_cast<std::uint32_t>(text.size())};
    std::memcpy(static_cast<char*>(memory) + sizeof(Block), text.data(), text.size());
    word_ = reinterpret_cast<std::uintptr_t>(memory);
  }
  // A copy keeps the word as it is when nothing is allocated, so an optional's "present and
  // empty" survives copying, and so does a reference to a shared constant.
  void copy_from(const CompactText& other) {
    if ((other.word_ & (kInline | kShared)) || other.word_ == 0) {
      word_ = other.word_;
    } else {
      assign(other.view());
    }
  }
  void release() {
    if (word_ != 0 && !(word_ & (kInline | kShared))) {
      ::operator delete(reinterpret_cast<void*>(word_));
    }
    word_ = 0;
  }

  std::uintptr_t word_ = 0;
};

/// A text of static storage for compact texts to refer to: `static constexpr SharedText
/// kApproved("Approved");`. Texts short enough to be kept inside the word are copied instead.
template <std::size_t N>
class SharedText {
 public:
  // From a string literal, whose terminating zero is not part of the text.
  consteval SharedText(const char (&text)[N]) : header_{static_cast<std::uint32_t>(N - 1)} {
    for (std::size_t i = 0; i < N; ++i) chars_[i] = text[i];
  }

  std::string_view view() const { return {chars_, N - 1}; }

 private:
  friend class CompactText;

  // Laid out as an allocated block is: the size, then the characters right after it.
  alignas(8) CompactText::Block header_;
  char chars_[N];
};

template <std::size_t N>
CompactText CompactText::refer_to(const SharedText<N>& shared) {
  static_assert(offsetof(SharedText<N>, chars_) == sizeof(Block));
  CompactText text;
  if constexpr (N - 1 <= kInlineCapacity) {
    text.assign(shared.view());
  } else {
    text.word_ = reinterpret_cast<std::uintptr_t>(&shared.header_) | kShared;
  }
  return text;
}

/// A text that may be absent, in one word: the parts of std::optional<std::string>'s interface
/// that records use. The value is read through `*` and `->`; it is set only as a whole.
class OptionalCompactText {
 public:
  using value_type = std::string;

  OptionalCompactText() = default;
  OptionalCompactText(std::nullopt_t) {}
  OptionalCompactText(std::string_view text) { emplace(text); }
  OptionalCompactText(const std::string& text) { emplace(text); }
  OptionalCompactText(const char* text) { emplace(text); }
  OptionalCompactText(const CompactText& text) { *this = text; }
  OptionalCompactText(const std::optional<std::string>& text) {
    if (text) emplace(*text);
  }
  OptionalCompactText& operator=(std::nullopt_t) {
    reset();
    return *this;
  }
  OptionalCompactText& operator=(std::string_view text) {
    emplace(text);
    return *this;
  }
  OptionalCompactText& operator=(const std::string& text) { return *this = std::string_view(text); }
  OptionalCompactText& operator=(const char* text) { return *this = std::string_view(text); }
  // A copy of `text`, so that a reference to a shared constant stays one.
  OptionalCompactText& operator=(const CompactText& text) {
    text_ = text;
    if (text_.word_ == 0) text_.word_ = CompactText::kInline;  // present and empty
    return *this;
  }
  OptionalCompactText& operator=(const std::optional<std::string>& text) {
    if (text) return *this = std::string_view(*text);
    reset();
    return *this;
  }

  bool has_value() const { return text_.word_ != 0; }
  explicit operator bool() const { return has_value(); }
  /// The value; only when there is one.
  const CompactText& operator*() const { return text_; }
  const CompactText* operator->() const { return &text_; }
  const CompactText& value() const { return text_; }
  std::string value_or(std::string_view fallback) const {
    return has_value() ? text_.str() : std::string(fallback);
  }
  /// The std::optional it stands for, for code that needs one.
  std::optional<std::string> to_optional() const {
    if (!has_value()) return std::nullopt;
    return text_.str();
  }

  void emplace(std::string_view text) {
    text_ = text;
    if (text_.word_ == 0) text_.word_ = CompactText::kInline;  // present and empty
  }
  void reset() { text_.clear(); }

  friend bool operator==(const OptionalCompactText& a, const OptionalCompactText& b) {
    return a.has_value() == b.has_value() && a.text_ == b.text_.view();
  }
  friend bool operator==(const OptionalCompactText& a, std::nullopt_t) { return !a.has_value(); }
  /// Present and equal to the text.
  template <class S>
  requires std::convertible_to<const S&, std::string_view>
  friend bool operator==(const OptionalCompactText& a, const S& b) {
    return a.has_value() && a.text_ == std::string_view(b);
  }

 private:
  CompactText text_;  // its word is 0 exactly when absent
};

std::ostream& operator<<(std::ostream& out, const CompactText& text);
std::ostream& operator<<(std::ostream& out, const OptionalCompactText& text);

}  // namespace vell::toml

template <>
struct fmt::formatter<vell::toml::CompactText> : fmt::formatter<std::string_view> {
  template <class FormatContext>
  auto format(const vell::toml::CompactText& text, FormatContext& ctx) const
      -> decltype(ctx.out()) {
    return fmt::formatter<std::string_view>::format(text.view(), ctx);
  }
};
