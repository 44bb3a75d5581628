// CPathList: a list of paths that owns its strings.
// Each path is a heap-allocated, NUL-terminated copy (new char16_t[]) kept in a CArray; the list
// deletes them when it goes, also when an exception unwinds past it. Moving hands the strings
// over; copying is not allowed, so no string has two owners.
// Failures: memory exhaustion throws std::bad_alloc and leaves the list as it was.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/array.h"
#include "core/lock.h"

class CPathList {
 public:
  CPathList() = default;
  CPathList(CPathList&& source) noexcept;
  CPathList& operator=(CPathList&& source) noexcept;
  CPathList(const CPathList&) = delete;
  CPathList& operator=(const CPathList&) = delete;
  ~CPathList();

  /// Adds a copy of `path` at the end.
  void Append(std::u16string_view path);
  /// Moves every path of `source`, in order, to the end of this list; `source` ends up empty.
  void Take(CPathList& source);

  uint32_t GetCount() const { return Paths.GetCount(); }
  /// The path at `index`. Requires index < GetCount().
  std::u16string_view At(uint32_t index) const;
  /// Every path in order, valid while the list lives unchanged.
  std::vector<std::u16string_view> Views() const;

 private:
  void Clear() noexcept;

  CArray<char16_t*, CLock, int> Paths;
};
