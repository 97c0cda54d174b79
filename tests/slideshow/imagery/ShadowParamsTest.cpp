/*
 * Checks the text form of shadow parameters, which serves as the name of a cached picture.
 * ShadowParamsToString writes the fields and keeps the part before the image name in UID; the
 * setters empty UID when a value really changes. StringToShadowParams reads the text back and
 * drops any cached UID.
 */
#include <gtest/gtest.h>

#include "slideshow/imagery/ShadowParams.h"

namespace {

TShadowParams Sample() {
  TShadowParams P;
  P.CropRect = {0, 1.5f, 100, 50.25f};
  P.BorderOffs = {2, 3};
  P.BorderAlpha = 128;
  P.Size = 16;
  P.Spread = 7;
  P.Dir = d_Left;
  P.Alpha1 = 10;
  P.Alpha2 = 250;
  P.MipIndex = 1;
  P.Multi = true;
  // The colons are deliberate: the image name is the last field and takes the rest of the text,
  // separators included.
  P.ImageName = u"C:\\pics\\a:b.png";
  return P;
}

TEST(ShadowParams, IdentifierTextAndRoundTrip) {
  TShadowParams P = Sample();
  const String S = ShadowParamsToString(P);
  EXPECT_EQ(S, u"Shadow: 0:1.5:100:50.25:2:3:128:16:7:6:10:250:1:1:C:\\pics\\a:b.png");
  EXPECT_EQ(P.UID, u"Shadow: 0:1.5:100:50.25:2:3:128:16:7:6:10:250:1:1");
  TShadowParams Q;
  StringToShadowParams(S, Q);
  EXPECT_TRUE(Q.UID.empty());
  EXPECT_EQ(Q.ImageName, P.ImageName);
  EXPECT_EQ(ShadowParamsToString(Q), S);
  EXPECT_TRUE(IsEqualShadowParams(P, Q));
}

TEST(ShadowParams, UnreadableFieldsTakeTheirDefaults) {
  TShadowParams P;
  // Fourteen fields and the name; an unreadable one falls back to 0, except BorderAlpha to 255 and
  // Dir to d_Center.
  StringToShadowParams(u"Shadow: nan:y:z:w:1e99:inf:abc:1e999:q:dir:-:?:m:1:pic", P);
  EXPECT_EQ(P.CropRect.Left, 0);
  EXPECT_EQ(P.BorderOffs.X, 0);  // beyond a float
  EXPECT_EQ(P.BorderOffs.Y, 0);
  EXPECT_EQ(P.BorderAlpha, 255);
  EXPECT_EQ(P.Size, 0);
  EXPECT_EQ(P.Spread, 0);
  EXPECT_EQ(P.Dir, d_Center);
  EXPECT_EQ(P.Alpha1, 0);
  EXPECT_EQ(P.Alpha2, 0);
  EXPECT_EQ(P.MipIndex, 0);
  EXPECT_TRUE(P.Multi);
  EXPECT_EQ(P.ImageName, u"pic");
  // Only the low byte of the alpha fields is kept.
  StringToShadowParams(u"Shadow: 0:0:1:1:0:0:300:2:0:4:257:511:0:0:", P);
  // 300 - 256 = 44; in the same way 257 becomes 1 and 511 becomes 255.
  EXPECT_EQ(P.BorderAlpha, 44);
  EXPECT_EQ(P.Alpha1, 1);
  EXPECT_EQ(P.Alpha2, 255);
  EXPECT_EQ(P.Dir, d_Bottom);
}

TEST(ShadowParams, ShortTexts) {
  TShadowParams P = Sample();
  P.UID = u"cached";
  // No field follows, so the values stay, but the cached UID goes.
  StringToShadowParams(u"Shadow:", P);
  EXPECT_TRUE(P.UID.empty());
  EXPECT_EQ(P.CropRect.Top, 1.5f);
  EXPECT_EQ(P.Size, 16);
  // The blank opens one empty field; what lies beyond it is kept.
  StringToShadowParams(u"Shadow: ", P);
  EXPECT_EQ(P.CropRect.Left, 0);
  EXPECT_EQ(P.CropRect.Top, 1.5f);
  EXPECT_EQ(P.ImageName, Sample().ImageName);
}

TEST(ShadowParams, SettersKeepTheCachedIdentifierForEqualValues) {
  TShadowParams P = Sample();
  // Called for its side effect of filling P.UID.
  ShadowParamsToString(P);
  const String UID = P.UID;
  P.SetSize(16);
  P.SetCropRect(P.CropRect);
  P.SetBorderOffs(P.BorderOffs);
  P.SetDir(d_Left);
  EXPECT_EQ(P.UID, UID);
  P.SetSize(3.333f);
  EXPECT_TRUE(P.UID.empty());
  const String A = ShadowParamsToString(P);
  P.SetSize(3.334f);
  EXPECT_EQ(ShadowParamsToString(P), A);  // two decimals: one cached picture
  EXPECT_NE(A.find(u":3.33:"), String::npos);
}

TEST(ShadowParams, Equality) {
  TShadowParams A = Sample(), B = Sample();
  // Neither the image name nor Is3D counts, so shadows of different pictures can compare equal.
  B.ImageName = u"other";
  B.Is3D = true;
  EXPECT_TRUE(IsEqualShadowParams(A, B));
  TShadowParams C = Sample();
  C.Animated = true;
  EXPECT_FALSE(IsEqualShadowParams(A, C));
  TShadowParams D = Sample();
  D.SetSpread(2);
  EXPECT_FALSE(IsEqualShadowParams(A, D));
}

}  // namespace
