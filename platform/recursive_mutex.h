// platform::CRecursiveMutex: a recursive mutual-exclusion object owned by one thread at a time.
// The owning thread may acquire it again at once; it becomes free after as many Unlock calls as
// acquisitions. Unlock is called only by the owner, once per Lock or successful TryLock.
// Thread safety: every operation may be called from any thread. Not copyable, not movable.
#pragma once

#include <cstddef>

namespace platform {

class CRecursiveMutex {
 public:
  /// Creates the mutex, not owned. Throws std::bad_alloc when the system lacks the resources.
  CRecursiveMutex();
  /// Requires that no thread owns the mutex.
  ~CRecursiveMutex();

  CRecursiveMutex(const CRecursiveMutex&) = delete;
  CRecursiveMutex& operator=(const CRecursiveMutex&) = delete;

  /// Waits without time limit until the calling thread owns the mutex (one more level if it does).
  void Lock();
  /// Never waits; true when the calling thread now owns the mutex (one more level).
  bool TryLock();
  /// Gives up one level of ownership. Requires that the calling thread owns the mutex.
  void Unlock();

 private:
  // Room for the system's mutex, which only the source file names, so that
  // the operating system's headers stay out of every header of the engine.
  static constexpr size_t kStorageSize = 64;
  static constexpr size_t kStorageAlignment = 16;
  alignas(kStorageAlignment) std::byte Storage[kStorageSize];
};

}  // namespace platform
