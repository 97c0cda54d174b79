/*
 * Checks how the settings of a video object are read from project text. Each test hands key lines
 * to one helper, which wraps them in a slide with a single object, loads that object's properties
 * and lets TVideoClipKeys read them. The tests then compare the resulting fields for an empty
 * object, for one with its keys set, and for keys that replace or back up each other.
 */
#include <gtest/gtest.h>

#include "../../slideshow/SlideIniUtil.h"
#include "media/clips/VideoClipKeys.h"
#include "slideshow/animation/ObjectProps.h"

namespace {

// Body goes straight in front of "end", so each key line in it must close with its own newline.
// The keys are returned by value because the project and the properties are local to this call.
TVideoClipKeys ReadKeys(const std::string& Body) {
  auto Ini = IniFromText("[Slide]\nobject V:Video\n" + Body + "end\n");
  TIniObject* Obj = FindObjectDeep(Ini->FindSection(u"Slide"), u"V");
  EXPECT_NE(Obj, nullptr);
  auto Props = MakeRef<TKivObjectProps>();
  Props->Load(Obj, TKivSlideTimes{});
  TVideoClipKeys K;
  K.Read(Props.Get());
  return K;
}

TEST(VideoClipKeys, DefaultsOfAnEmptyObject) {
  const TVideoClipKeys K = ReadKeys("");
  EXPECT_TRUE(K.ClipGUID.empty());
  EXPECT_FALSE(K.Reverse);
  EXPECT_TRUE(K.Antialiased);
  EXPECT_EQ(K.DeinterlaceType, tdt_Auto);
  EXPECT_FALSE(K.ChromaEnable);
  EXPECT_FALSE(K.KeyIsYUV);
  // One above the lowest 32-bit integer, so an object without the key cannot be mistaken for one
  // with index 0.
  EXPECT_EQ(K.ImageIndex, -2147483647);
  EXPECT_FALSE(K.AutoRotate);
  EXPECT_EQ(K.RotateAngle, 0);
  EXPECT_FALSE(K.Border.EnableBorder);
  EXPECT_FALSE(K.Border.EnableCrop);
  EXPECT_FLOAT_EQ(K.Border.BorderWidth, 1.5f);
  EXPECT_EQ(K.Border.BorderColor.R, 255);
  EXPECT_EQ(K.Border.BorderColor.A, 255);
  EXPECT_FLOAT_EQ(K.Border.Zoom, 100);
  EXPECT_FALSE(K.DoStabilize);
}

// The switches and numbers here differ from the defaults tested above, so a key that is skipped
// shows up as a failure.
TEST(VideoClipKeys, ReadsEveryKey) {
  const TVideoClipKeys K = ReadKeys(
      "ClipGUID={A}\nReverse=1\nAntialiased=0\nDeinterlaceType=bobodd\nChromaEnable=1\n"
      "Chromakey2=0.1,0.9,0.2\nChromaDelta=0.25\nImageIndex=3\nAutoRotate=1\nVideoRotateAngle=90\n"
      "EnableBorder=1\nEnableCrop=1\nEnableAspect=1\nBorderWidth=4\nCropRect=1,2,3,4\nAspect=1.5\n"
      "DoStabilize=1\n");
  EXPECT_EQ(K.ClipGUID, u"{A}");
  EXPECT_TRUE(K.Reverse);
  EXPECT_FALSE(K.Antialiased);
  EXPECT_EQ(K.DeinterlaceType, tdt_BobOdd);  // names match without regard to case
  EXPECT_TRUE(K.ChromaEnable);
  // Only "Chromakey2" is present, so the key colour is not marked as YUV.
  EXPECT_FALSE(K.KeyIsYUV);
  EXPECT_FLOAT_EQ(K.ChromaKey.Y, 0.9f);
  EXPECT_FLOAT_EQ(K.ChromaDelta, 0.25f);
  EXPECT_EQ(K.ImageIndex, 3);
  EXPECT_TRUE(K.AutoRotate);
  EXPECT_EQ(K.RotateAngle, 90);
  EXPECT_TRUE(K.Border.EnableBorder && K.Border.EnableCrop && K.Border.EnableAspect);
  EXPECT_FLOAT_EQ(K.Border.BorderWidth, 4);
  // The four numbers fill the rectangle from Left to Bottom; checking the first and the last
  // catches a changed order.
  EXPECT_FLOAT_EQ(K.Border.CropRect.Left, 1);
  EXPECT_FLOAT_EQ(K.Border.CropRect.Bottom, 4);
  EXPECT_FLOAT_EQ(K.Border.Aspect, 1.5f);
  EXPECT_TRUE(K.DoStabilize);
}

TEST(VideoClipKeys, OlderKeyWinsAndAntialiasingFallsBack) {
  // "Chromakey" (Y, U, V) is read when present, "Chromakey2" only without it.
  const TVideoClipKeys K = ReadKeys("Chromakey=0.5,0.25,0.75\nChromakey2=1,1,1\nAntialiasedBorder=0\n");
  EXPECT_TRUE(K.KeyIsYUV);
  EXPECT_FLOAT_EQ(K.ChromaKey.X, 0.5f);
  EXPECT_FLOAT_EQ(K.ChromaKey.Z, 0.75f);
  // "Antialiased" is absent here, so the value comes from "AntialiasedBorder".
  EXPECT_FALSE(K.Antialiased);
  // An unknown name gives the automatic type, the same as a missing key.
  EXPECT_EQ(ReadKeys("DeinterlaceType=Sideways\n").DeinterlaceType, tdt_Auto);
}

}  // namespace
