#pragma once
// The unwinding that ends a thread (`pthread_exit`, with which an interpreter ends its daemon
// threads at exit, or a cancellation) passes through C++ frames as an exception from outside
// C++: a catch-all sees it, and must throw it on, since a handler that ends without doing so
// makes the C++ runtime abort the process. It carries no C++ object, so no `exception_ptr` can
// hold it, which is how a catch-all tells it apart (a handler naming `abi::__forced_unwind`
// would bind a reference to no object, which the sanitizers' checks refuse).

#include <exception>

namespace vell::util {

/// Whether the exception being handled is the thread's ending, or any other exception from
/// outside C++, which cannot be kept to be thrown again later either: the handler throws it
/// on. Only inside a catch block.
inline bool thread_ending() noexcept { return !std::current_exception(); }

}  // namespace vell::util
