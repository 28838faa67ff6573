#pragma once
// A list that costs one pointer: the count and the elements share one allocation, and an empty
// list allocates nothing. Records have many lists that are usually empty (most of a
// requirement's trace lists); as std::vector each cost three pointers even then, which adds up
// when a set holds every record at once. It has the parts of std::vector's interface that
// records use, is a contiguous range (so it converts to std::span), and the record codec reads
// a list into it and writes it as a list.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace vell::toml {

template <class T>
class CompactList {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;

  CompactList() = default;
  CompactList(std::initializer_list<T> items) { assign(items.begin(), items.size()); }
  // Implicit, as the codec reads every list as a std::vector.
  CompactList(std::vector<T> items) {
    assign(std::make_move_iterator(items.begin()), items.size());
  }
  // And from a list of what the elements are made of, e.g. compact texts from std::string.
  template <class U>
    requires(!std::is_same_v<U, T> && std::is_constructible_v<T, U &&>)
  CompactList(std::vector<U> items) {
    assign(std::make_move_iterator(items.begin()), items.size());
  }
  CompactList(const CompactList& other) { assign(other.begin(), other.size()); }
  CompactList(CompactList&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  CompactList& operator=(const CompactList& other) {
    if (this != &other) {
      CompactList copy(other);
      swap(copy);
    }
    return *this;
  }
  CompactList& operator=(CompactList&& other) noexcept {
    CompactList taken(std::move(other));
    swap(taken);
    return *this;
  }
  ~CompactList() { release(); }

  std::size_t size() const { return block_ ? block_->size : 0; }
  bool empty() const { return size() == 0; }
  T* data() { return block_ ? elements(block_) : nullptr; }
  const T* data() const { return block_ ? elements(block_) : nullptr; }
  T* begin() { return data(); }
  T* end() { return data() + size(); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  /// Element access; only within the list.
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T& front() { return *data(); }
  const T& front() const { return *data(); }
  T& back() { return data()[size() - 1]; }
  const T& back() const { return data()[size() - 1]; }

  /// Appends a value; taken by value, so an element of this list may be appended.
  void push_back(T value) {
    if (block_ == nullptr || block_->size == block_->capacity) grow();
    std::construct_at(slots(block_) + block_->size, std::move(value));
    ++block_->size;
  }
  /// Appends a value made from the arguments.
  template <class... Args>
  T& emplace_back(Args&&... args) {
    push_back(T(std::forward<Args>(args)...));
    return back();
  }
  void clear() { release(); }
  void swap(CompactList& other) noexcept { std::swap(block_, other.block_); }

  /// A copy as std::vector, for code that needs one.
  std::vector<T> to_vector() const { return std::vector<T>(begin(), end()); }

  friend bool operator==(const CompactList& a, const CompactList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  // The elements follow the header, which is as aligned as any element can be here.
  struct Header {
    std::uint32_t size;
    std::uint32_t capacity;
  };
  static_assert(alignof(T) <= alignof(std::max_align_t));
  static constexpr std::size_t kOffset =
      (sizeof(Header) + alignof(T) - 1) / alignof(T) * alignof(T);

  // Where the elements go; construction uses it before any element exists there.
  static T* slots(Header* block) {
    return reinterpret_cast<T*>(reinterpret_cast<std::byte*>(block) + kOffset);
  }
  static T* elements(Header* block) { return std::launder(slots(block)); }
  static const T* elements(const Header* block) {
    return std::launder(
        reinterpret_cast<const T*>(reinterpret_cast<const std::byte*>(block) + kOffset));
  }
  static Header* allocate(std::size_t capacity) {
    void* memory = ::operator new(kOffset + capacity * sizeof(T));
    return ::new (memory) Header{0, static_cast<std::uint32_t>(capacity)};
  }

  // Fills an empty list with `count` elements made from `items` (copied, or moved through a
  // move iterator).
  template <class Iterator>
  void assign(Iterator items, std::size_t count) {
    if (count == 0) return;
    block_ = allocate(count);
    for (std::size_t i = 0; i < count; ++i, ++items) {
      std::construct_at(slots(block_) + i, *items);
      ++block_->size;
    }
  }
  void grow() {
    const std::size_t capacity = block_ ? std::size_t{block_->capacity} * 2 : 1;
    Header* grown = allocate(capacity);
    for (std::size_t i = 0; i < size(); ++i) {
      std::construct_at(slots(grown) + i, std::move(data()[i]));
      ++grown->size;
    }
    release();
    block_ = grown;
  }
  void release() {
    if (block_ == nullptr) return;
    std::destroy_n(data(), block_->size);
    ::operator delete(block_);
    block_ = nullptr;
  }

  Header* block_ = nullptr;
};

template <class M>
inline constexpr bool kIsCompactList = false;
template <class T>
inline constexpr bool kIsCompactList<CompactList<T>> = true;

}  // namespace vell::toml
