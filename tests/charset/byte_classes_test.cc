// Tests of the byte classes: the no-break space and the bytes a charset
// leaves undefined are where each charset puts them.
#include "charset/byte_classes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ByteClassCase {
  int32_t CharsetId;
  uint8_t Byte;
  ByteClass Class;
};

TEST(ByteClassesTest, KnowEachCharsetsSpacesAndHoles) {
  const std::vector<ByteClassCase> cases = {
      {0, 'a', ByteClass::Character},      // ISO-8859-1
      {0, 0x20, ByteClass::Space},         //   space
      {0, 0xA0, ByteClass::Space},         //   no-break space
      {0, 0x85, ByteClass::None},          //   a C1 control
      {0, 0x0A, ByteClass::None},          //   a control
      {0, 0xE9, ByteClass::Character},     //   é
      {18, 0x85, ByteClass::Character},    // Windows-1252: …
      {18, 0x81, ByteClass::None},         //   undefined
      {5, 0xC1, ByteClass::Character},     // ISO-8859-6: hamza
      {5, 0xDB, ByteClass::None},          //   undefined
      {25, 0xFF, ByteClass::Space},        // DOS-437: no-break space
      {25, 0xA0, ByteClass::Character},    //   á
      {50, 0x9A, ByteClass::Space},        // KOI8-R: no-break space
      {55, 0x80, ByteClass::Space},        // NeXT: no-break space
      {56, 0x40, ByteClass::Space},        // EBCDIC-37: space
      {56, 0x41, ByteClass::Space},        //   no-break space
      {56, 0x81, ByteClass::Character},    //   a
      {1000, 0x85, ByteClass::Character},  // no table: all characters
      {-1, 0x00, ByteClass::Character},
  };
  for (const ByteClassCase& c : cases) {
    EXPECT_EQ(CByteClasses(c.CharsetId).Of(c.Byte), c.Class)
        << "charset " << c.CharsetId << " byte " << int{c.Byte};
  }
}

}  // namespace
