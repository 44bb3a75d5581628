// A regular file mapped into memory, read only, for reading large files of
// which a run needs only a few parts: only the pages read are ever loaded.
//
// The file is opened as CInputFile opens files (never blocking, regular files
// only, symbolic links not followed), mapped whole and closed at once; the
// mapping stays until the object goes. The bytes must be treated as
// untrusted: another process may have written anything into the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

class CMappedFile {
 public:
  CMappedFile() = default;
  CMappedFile(CMappedFile&& source) noexcept;
  CMappedFile& operator=(CMappedFile&& source) noexcept;
  CMappedFile(const CMappedFile&) = delete;
  CMappedFile& operator=(const CMappedFile&) = delete;
  ~CMappedFile();

  /// Maps the regular file at `path`. False, with nothing mapped, when it
  /// cannot be opened or mapped (an empty file maps as no bytes).
  bool Open(std::u16string_view path);

  std::span<const uint8_t> Bytes() const { return {Data, Size}; }

 private:
  void Unmap() noexcept;

  const uint8_t* Data = nullptr;
  size_t Size = 0;
};

}  // namespace platform
