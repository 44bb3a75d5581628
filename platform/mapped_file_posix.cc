/*
 * Maps a regular file read-only for the lifetime of a CMappedFile. Open converts the UTF-16 path
 * to native bytes, opens without following links or blocking, checks for a regular file, maps it
 * whole as a private read-only mapping and closes the descriptor at once. Moves hand the mapping
 * over and leave the source empty. The destructor and every Open go through Unmap, so at most one
 * mapping is held at a time.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "platform/native_string.h"

namespace platform {

CMappedFile::CMappedFile(CMappedFile&& source) noexcept
    : Data(std::exchange(source.Data, nullptr)), Size(std::exchange(source.Size, 0)) {}

CMappedFile& CMappedFile::operator=(CMappedFile&& source) noexcept {
  if (this != &source) {
    Unmap();
    Data = std::exchange(source.Data, nullptr);
    Size = std::exchange(source.Size, 0);
  }
  return *this;
}

CMappedFile::~CMappedFile() {
  Unmap();
}

bool CMappedFile::Open(std::u16string_view path) {
  // Unmapping first means a failed Open leaves the object empty, not holding the previous file.
  Unmap();
  const std::string native = ToNativeString(path);
  const int descriptor =
      ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  if (descriptor < 0) {
    return false;
  }
  struct stat info {};
  bool mapped = false;
  if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
    // A zero-length mmap is rejected by POSIX, so an empty file is not mapped and succeeds with
    // Data null and Size 0.
    if (info.st_size == 0) {
      mapped = true;
    } else {
      void* const address =
          ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
      if (address != MAP_FAILED) {
        Data = static_cast<const uint8_t*>(address);
        Size = static_cast<size_t>(info.st_size);
        mapped = true;
      }
    }
  }
  ::close(descriptor);  // the mapping keeps the file
  return mapped;
}

void CMappedFile::Unmap() noexcept {
  // Data is null for an empty file and after a move, so those cases skip munmap.
  if (Data != nullptr) {
    ::munmap(const_cast<uint8_t*>(Data), Size);
  }
  Data = nullptr;
  Size = 0;
}

}  // namespace platform
