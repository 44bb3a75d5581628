/*
 * Owns each path as a new char16_t[] copy in the array; moves and Take hand the pointers over, and
 * Clear deletes them.
 */
#include "core/path_list.h"

#include <algorithm>
#include <cassert>
#include <memory>

CPathList::CPathList(CPathList&& source) noexcept : Paths(source.Paths) {
  // An empty array in the source leaves its destructor no strings to delete.
  source.Paths = CArray<char16_t*, CLock, int>();
}

CPathList& CPathList::operator=(CPathList&& source) noexcept {
  if (this != &source) {
    Clear();
    Paths = source.Paths;
    source.Paths = CArray<char16_t*, CLock, int>();
  }
  return *this;
}

CPathList::~CPathList() {
  Clear();
}

void CPathList::Append(std::u16string_view path) {
  // make_unique value-initialises the array, so the extra last unit is the terminating NUL.
  auto copy = std::make_unique<char16_t[]>(path.size() + 1);
  std::copy(path.begin(), path.end(), copy.get());
  Paths.Append(copy.get());
  // Ownership leaves the unique_ptr only after Append succeeds, so a throwing Append still frees
  // the copy.
  copy.release();
}

void CPathList::Take(CPathList& source) {
  for (uint32_t j = 0; j < source.GetCount(); ++j) {
    char16_t*& path = source.Paths.ElementAt(j);
    Paths.Append(path);
    path = nullptr;  // owned here now; a throw on a later one leaves no string with two owners
  }
  // The source's slots are all null by now, so its Clear deletes no string twice.
  source = CPathList();
}

std::u16string_view CPathList::At(uint32_t index) const {
  assert(index < GetCount());
  return Paths.GetStorage()->GetElements()[index];
}

std::vector<std::u16string_view> CPathList::Views() const {
  std::vector<std::u16string_view> views;
  views.reserve(GetCount());
  for (uint32_t j = 0; j < GetCount(); ++j) {
    views.push_back(At(j));
  }
  return views;
}

void CPathList::Clear() noexcept {
  for (uint32_t j = 0; j < GetCount(); ++j) {
    delete[] Paths.GetStorage()->GetElements()[j];
  }
  Paths = CArray<char16_t*, CLock, int>();
}
