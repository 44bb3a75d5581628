#include "platform/recursive_mutex.h"

#include <pthread.h>

#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace platform {

namespace {

pthread_mutex_t* Native(std::byte* storage) {
  return std::launder(reinterpret_cast<pthread_mutex_t*>(storage));
}

}  // namespace

CRecursiveMutex::CRecursiveMutex() {
  static_assert(sizeof(pthread_mutex_t) <= kStorageSize &&
                alignof(pthread_mutex_t) <= kStorageAlignment);
  pthread_mutexattr_t attributes;
  // With valid attributes the only possible failure is a lack of memory or other resources.
  if (pthread_mutexattr_init(&attributes) != 0) {
    throw std::bad_alloc();
  }
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  const int result = pthread_mutex_init(new (Storage) pthread_mutex_t, &attributes);
  pthread_mutexattr_destroy(&attributes);
  if (result != 0) {
    throw std::bad_alloc();
  }
}

CRecursiveMutex::~CRecursiveMutex() {
  pthread_mutex_destroy(Native(Storage));
}

void CRecursiveMutex::Lock() {
  // Fails only if the recursion depth overflows; going on without the mutex would break exclusion.
  if (pthread_mutex_lock(Native(Storage)) != 0) {
    std::abort();
  }
}

bool CRecursiveMutex::TryLock() {
  return pthread_mutex_trylock(Native(Storage)) == 0;
}

void CRecursiveMutex::Unlock() {
  [[maybe_unused]] const int result = pthread_mutex_unlock(Native(Storage));
  // A failure means a caller released a mutex it does not own.
  assert(result == 0);
}

}  // namespace platform
