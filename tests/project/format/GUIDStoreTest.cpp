/*
 * Checks a store that maps GUID text to an integer tag, and how leading GUIDs are taken from a
 * longer text.
 */
#include <gtest/gtest.h>

#include "project/format/GUIDStore.h"

namespace {

TEST(GUIDStore, ParseGUIDStringStoresTheLeadingGUIDs) {
  struct C {
    const char16_t* Text;
    int32_t Result;
    int32_t Stored;
  };
  // Result is the position, counted from 1, where parsing stopped, or 0 at the text's end. An
  // unclosed "{A" is still stored.
  for (const C& K : {C{u"{A}{B}rest", 7, 2}, C{u"{A}{B}", 0, 2}, C{u"x{A}", 1, 0}, C{u"{A", 0, 1}, C{u"", 0, 0},
                     C{u"{A}}", 4, 1}}) {
    TGUIDStore S;
    EXPECT_EQ(S.ParseGUIDString(3, K.Text), K.Result);
    int32_t Found = 0;
    for (const char16_t* G : {u"{A}", u"{B}", u"{A"}) Found += S.Find(G, -1) == 3;
    EXPECT_EQ(Found, K.Stored);
  }
}

TEST(GUIDStore, TagsReplaceAndKeysKeepTheirCase) {
  TGUIDStore S;
  const String G = u"{E416E620-D7C2-446C-AF04-84B4D18AB92C}";
  EXPECT_EQ(S.Find(G, -5), -5);
  S.Add(1, G);
  S.Add(2, G);
  EXPECT_EQ(S.Find(G, -1), 2);
  EXPECT_EQ(S.Find(u"{e416e620-d7c2-446c-af04-84b4d18ab92c}", -1), -1);
  const String Text = u"xx" + G + u"yy";
  // The GUID starts at character 3, counted from 1, and is 38 long.
  EXPECT_EQ(S.FindEx(Text, 3, 38, -1), 2);
  S.AddEx(9, Text, 3, 38);
  EXPECT_EQ(S.Find(G, -1), 9);
  EXPECT_TRUE(S.RemoveEx(Text, 3, 38));
  EXPECT_FALSE(S.Remove(G));
  EXPECT_EQ(S.Find(G, -1), -1);
  S.Add(4, u"{X}");
  S.Clear();
  EXPECT_EQ(S.Find(u"{X}", -1), -1);
}

}  // namespace
