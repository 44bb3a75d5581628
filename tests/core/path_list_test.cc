// Tests of CPathList: it owns its strings, so the sanitizers' leak and
// double-free checks are part of every case here.
#include "core/path_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::u16string> Strings(const CPathList& list) {
  const std::vector<std::u16string_view> views = list.Views();
  return {views.begin(), views.end()};
}

TEST(PathListTest, KeepsCopiesOfWhatItWasGivenInOrder) {
  CPathList list;
  std::u16string path = u"a/b.dat";
  list.Append(path);
  list.Append(u"");
  path[0] = u'x';  // the list holds its own copy
  list.Append(std::u16string_view(u"c.dat!", 5));
  ASSERT_EQ(list.GetCount(), 3u);
  EXPECT_EQ(list.At(0), u"a/b.dat");
  EXPECT_EQ(list.At(1), u"");
  EXPECT_EQ(list.At(2), u"c.dat");
  EXPECT_EQ(list.At(2).data()[5], u'\0');  // NUL-terminated
}

TEST(PathListTest, MovingAndTakingHandOverEveryStringOnce) {
  CPathList first;
  first.Append(u"1");
  first.Append(u"2");
  CPathList second;
  second.Append(u"3");
  first.Take(second);
  EXPECT_EQ(second.GetCount(), 0u);
  EXPECT_EQ(Strings(first), (std::vector<std::u16string>{u"1", u"2", u"3"}));

  CPathList moved(std::move(first));
  EXPECT_EQ(first.GetCount(), 0u);  // a moved-from list is empty
  CPathList assigned;
  assigned.Append(u"dropped");
  assigned = std::move(moved);
  EXPECT_EQ(Strings(assigned), (std::vector<std::u16string>{u"1", u"2", u"3"}));
}

TEST(PathListTest, ManyPathsGrowTheArrayWithoutLosingAny) {
  CPathList list;
  for (int i = 0; i < 1000; ++i) {
    list.Append(u"path" + std::u16string(static_cast<size_t>(i % 7), u'x'));
  }
  ASSERT_EQ(list.GetCount(), 1000u);
  EXPECT_EQ(list.At(999), u"pathxxxxx");
}

}  // namespace
