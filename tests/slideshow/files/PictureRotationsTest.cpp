#include "slideshow/files/PictureRotations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "StillPictures.h"
#include "TempFolder.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "graphics/core/Bitmap.h"
#include "graphics/images/SysImage.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/ImageLoaders.h"
#include "slideshow/files/FileAccessor.h"

namespace {

// The EXIF orientation code of an ImageMagick orientation name.
int RotationCodeOf(const std::string& Orient) {
  const char* Names[] = {"", "TopLeft", "TopRight", "BottomRight", "BottomLeft", "LeftTop", "RightTop", "RightBottom", "LeftBottom"};
  for (int I = 1; I <= 8; ++I)
    if (Orient == Names[I]) return I;
  return 0;
}

// A 64 x 32 JPEG made by ImageMagick, red on the left half and blue on the
// right, with an EXIF block (little-endian, one entry) holding the
// orientation put in after the start marker; ImageMagick adds none to a
// picture that has no EXIF block.
std::string RotationJpeg(const TTempFolder& T, const std::string& Name, const char* Orient) {
  const std::string Plain = T.SysPath() + "/plain-" + Name;
  EXPECT_TRUE(StillRun("convert -size 32x32 xc:red -size 32x32 xc:blue +append -quality 95 '" + Plain + "'"));
  std::vector<uint8_t> D = StillReadAll(Plain);
  const uint8_t Code = uint8_t(RotationCodeOf(Orient));
  const std::vector<uint8_t> App1 = {0xFF, 0xE1, 0x00, 34, 'E', 'x', 'i', 'f', 0, 0,
                                     'I', 'I', 42, 0, 8, 0, 0, 0,              // TIFF header
                                     1, 0,                                     // one entry
                                     0x12, 0x01, 3, 0, 1, 0, 0, 0, Code, 0, 0, 0,  // orientation, SHORT
                                     0, 0, 0, 0};                              // no next directory
  D.insert(D.begin() + 2, App1.begin(), App1.end());
  const std::string P = T.SysPath() + "/" + Name;
  std::ofstream(P, std::ios::binary).write(reinterpret_cast<const char*>(D.data()), std::streamsize(D.size()));
  return P;
}

std::string RotationIdentify(const std::string& Path) {
  FILE* F = popen(("identify -format '%[orientation]' '" + Path + "' 2>/dev/null").c_str(), "r");
  char Buf[64] = {};
  const size_t N = F ? fread(Buf, 1, sizeof(Buf) - 1, F) : 0;
  if (F) pclose(F);
  return std::string(Buf, N);
}

struct TRotationCase {
  const char* Orient;
  const char* Identify;
  int32_t Code;
  TCopyOrientation Result;
};

}  // namespace

TEST(PictureRotations, ExifCodesAgreeWithIdentify) {
  TTempFolder T;
  const TRotationCase Cases[] = {
      {"TopLeft", "TopLeft", 1, co_Original},      {"BottomRight", "BottomRight", 3, co_Rotate180},
      {"RightTop", "RightTop", 6, co_RotateCW90},  {"LeftBottom", "LeftBottom", 8, co_RotateCCW90},
      {"LeftTop", "LeftTop", 1, co_Original},      {"RightBottom", "RightBottom", 1, co_Original},
  };
  for (const TRotationCase& C : Cases) {
    const std::string P = RotationJpeg(T, std::string(C.Orient) + ".jpg", C.Orient);
    ASSERT_EQ(RotationIdentify(P), C.Identify);
    int32_t Code = -5;
    EXPECT_EQ(IsRotatedPicture(SysPathToString(P), Code), C.Result) << C.Orient;
    EXPECT_EQ(Code, C.Code) << C.Orient << ": mirrored orientations (5, 7) load unturned";
  }
  int32_t Code = -5;
  EXPECT_EQ(IsRotatedPicture(u"", Code), co_Original);
  EXPECT_EQ(Code, 1);
}

TEST(PictureRotations, ManualRotationWinsAndSectionsFoldCase) {
  TTempFolder T;
  const std::string P = RotationJpeg(T, "Photo[1].JPG", "BottomRight");
  WritePictureRotationInfo(SysPathToString(P), 6);
  std::ifstream In(T.SysPath() + "/NorvaneFolderInfo2.ini");
  const std::string Text((std::istreambuf_iterator<char>(In)), {});
  EXPECT_NE(Text.find("[photo<1>.jpg]"), std::string::npos) << Text;
  EXPECT_NE(Text.find("RotationAngle=6"), std::string::npos) << Text;
  int32_t Code = 0;
  EXPECT_EQ(IsRotatedPicture(SysPathToString(P), Code), co_RotateCW90) << "manual 6 beats EXIF 3";
  // The same picture named in another case finds the same section.
  EXPECT_EQ(IsRotatedPicture(T / u"photo[1].jpg", Code), co_RotateCW90);
  // A manual 2 is reported and turns nothing.
  WritePictureRotationInfo(SysPathToString(P), 2);
  EXPECT_EQ(IsRotatedPicture(SysPathToString(P), Code), co_Original);
  EXPECT_EQ(Code, 2);
  TImageParams Params;
  Params.FileName = SysPathToString(P);
  Params.Size = {64, 32};
  EXPECT_EQ(OnLoadRotation(Params), nullptr);

  // The older folder file is read when the new one is missing.
  TTempFolder Old;
  const std::string Q = RotationJpeg(Old, "q.jpg", "TopLeft");
  std::ofstream(Old.SysPath() + "/NorvaneFolderInfo.ini") << "[q.jpg]\nRotationAngle=8\n";
  EXPECT_EQ(IsRotatedPicture(SysPathToString(Q), Code), co_RotateCCW90);
}

TEST(PictureRotations, LoadFilterTurnsLikeJpegtran) {
  InstallFileStreams();
  TTempFolder T;
  const std::string Tagged = RotationJpeg(T, "tagged.jpg", "RightTop");
  const std::string Plain = T.SysPath() + "/plain-tagged.jpg";  // the same picture without the tag
  const std::string Turned = T.SysPath() + "/turned.jpg";
  ASSERT_TRUE(StillRun("jpegtran -rotate 90 -copy none -outfile '" + Turned + "' '" + Plain + "'"));

  TImageParams Params;
  Params.FileName = SysPathToString(Tagged);
  Params.Size = {64, 32};
  EXPECT_EQ(OnLoadRotation_NoAlphaCorrect(Params), &Rotate90CWFilter);
  EXPECT_EQ(Params.Size.cx, 32);
  EXPECT_EQ(Params.Size.cy, 64);

  // Loaded through an accessor with the rotation filter: tall, red on top,
  // like jpegtran's lossless turn of the untagged file.
  TRef<TFileAccessor> A = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
  SetRotationCallback(A.Get());
  TRef<TImage> Img = TRef<TImage>::Adopt(A->GetImage(SysPathToString(Tagged)));
  ASSERT_TRUE(Img);
  TBitmap* B = Img->GetOriginalBitmap();
  ASSERT_TRUE(B);
  EXPECT_EQ(B->Width, 32);
  EXPECT_EQ(B->Height, 64);
  const std::vector<uint8_t> Ref = StillMagickRGBA(Turned);
  const std::vector<uint8_t> Got = StillBitmapRGBA(B);
  ASSERT_EQ(Ref.size(), Got.size());
  int MaxDiff = 0;
  for (size_t I = 0; I < Ref.size(); ++I) MaxDiff = std::max(MaxDiff, std::abs(int(Ref[I]) - int(Got[I])));
  EXPECT_LE(MaxDiff, 40) << "decoders differ slightly; a wrong turn differs by 255";
  TFColorA Top[1], Bottom[1];
  B->GetPixels32(Top, 0, 16, 4, 1);
  B->GetPixels32(Bottom, 0, 16, 60, 1);
  EXPECT_GT(Top[0].R, 200);
  EXPECT_GT(Bottom[0].B, 200);
}

TEST(PictureRotations, HeifQuarterTurnIsAppliedOnce) {
  InstallFileStreams();
  TTempFolder T;
  // The red-left, blue-right picture (true colour: heif-enc garbles a
  // palette PNG) written by heif-enc; its 16-byte "pixi"
  // property becomes an "irot" of three anticlockwise quarter turns, which is
  // 90 degrees clockwise, associated as the "pixi" was.
  const std::string Png = T.SysPath() + "/lr.png", Heic = T.SysPath() + "/lr.heic";
  ASSERT_TRUE(StillRun("convert -size 32x32 xc:red -size 32x32 xc:blue +append PNG24:'" + Png + "'"));
  ASSERT_TRUE(StillRun("heif-enc -q 95 -o '" + Heic + "' '" + Png + "'")) << "heif-enc (libheif-examples)";
  std::vector<uint8_t> D = StillReadAll(Heic);
  const std::string Pixi = "pixi";
  auto It = std::search(D.begin(), D.end(), Pixi.begin(), Pixi.end());
  ASSERT_NE(It, D.end());
  const uint8_t Irot[16] = {0, 0, 0, 16, 'i', 'r', 'o', 't', 3};
  std::copy(Irot, Irot + 16, D.begin() + (It - D.begin() - 4));
  const std::string Turned = T.SysPath() + "/turned.heic";
  std::ofstream(Turned, std::ios::binary).write(reinterpret_cast<const char*>(D.data()), std::streamsize(D.size()));

  int32_t Code = 0;
  EXPECT_EQ(IsRotatedPicture(SysPathToString(Turned), Code), co_RotateCW90);
  EXPECT_EQ(Code, 6);

  // Loaded through the accessor's rotation filter: tall with red on top, as
  // heif-convert shows the file; a second turn would put blue on top or
  // leave it wide.
  TRef<TFileAccessor> A = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
  SetRotationCallback(A.Get());
  TRef<TImage> Img = TRef<TImage>::Adopt(A->GetImage(SysPathToString(Turned)));
  ASSERT_TRUE(Img);
  TBitmap* B = Img->GetOriginalBitmap();
  ASSERT_TRUE(B);
  EXPECT_EQ(B->Width, 32);
  EXPECT_EQ(B->Height, 64);
  const std::string Peer = T.SysPath() + "/peer.png";
  ASSERT_TRUE(StillRun("heif-convert '" + Turned + "' '" + Peer + "'"));
  const std::vector<uint8_t> Ref = StillMagickRGBA(Peer);
  const std::vector<uint8_t> Got = StillBitmapRGBA(B);
  ASSERT_EQ(Ref.size(), Got.size()) << "heif-convert applies the turn too";
  int MaxDiff = 0;
  for (size_t I = 0; I < Ref.size(); ++I) MaxDiff = std::max(MaxDiff, std::abs(int(Ref[I]) - int(Got[I])));
  EXPECT_LE(MaxDiff, 40);
  TFColorA Top[1], Bottom[1];
  B->GetPixels32(Top, 0, 16, 4, 1);
  B->GetPixels32(Bottom, 0, 16, 60, 1);
  EXPECT_GT(Top[0].R, 200);
  EXPECT_GT(Bottom[0].B, 200);
}

namespace {

// The picture of a file loaded by a real file accessor whose load filter is
// the rotation filter with the alpha repair on or off.
TRef<TImage> RotationLoad(const std::string& Path, bool CorrectAlpha) {
  TRef<TFileAccessor> A = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
  A->GetSource()->LoadFilter = [CorrectAlpha](TImageParams& Params) {
    return LoadRotationFilter(Params, CorrectAlpha);
  };
  return TRef<TImage>::Adopt(A->GetImage(SysPathToString(Path)));
}

TFColorA RotationPixel(TBitmap* B, int32_t X, int32_t Y) {
  TFColorA P[1];
  B->GetPixels32(P, 0, X, Y, 1);
  return P[0];
}

}  // namespace

TEST(PictureRotations, AlphaRepairColoursTransparentPixelsFromVisibleOnes) {
  InstallFileStreams();
  TTempFolder T;
  // 8 x 4, straight alpha: the left half opaque red, the right half fully
  // transparent with green colour values.
  const std::string Png = T.SysPath() + "/half.png";
  ASSERT_TRUE(StillRun("convert -size 4x4 xc:red -size 4x4 'xc:rgba(0,255,0,0)' +append 'png32:" + Png + "'"));
  {
    // Off (the program's setting): the transparent pixels keep their green.
    TRef<TImage> Img = RotationLoad(Png, false);
    ASSERT_TRUE(Img);
    TBitmap* B = Img->GetOriginalBitmap();
    ASSERT_TRUE(B);
    ASSERT_TRUE(B->PixelFormat->HasAlpha && !B->PixelFormat->Premultiplied) << "a straight-alpha picture";
    const TFColorA P = RotationPixel(B, 7, 2);
    EXPECT_EQ(P.A, 0);
    EXPECT_EQ(P.G, 255);
    EXPECT_EQ(P.R, 0);
  }
  {
    // On: coloured from the red neighbours (averaged by reciprocal
    // multiplication: 254 or 255), still transparent; the visible pixels are
    // untouched.
    TRef<TImage> Img = RotationLoad(Png, true);
    ASSERT_TRUE(Img);
    TBitmap* B = Img->GetOriginalBitmap();
    ASSERT_TRUE(B);
    ASSERT_EQ(B->Width, 8);
    for (int32_t X = 4; X < 8; ++X) {
      const TFColorA P = RotationPixel(B, X, 1);
      EXPECT_EQ(P.A, 0) << X;
      EXPECT_GE(P.R, 254) << X;
      EXPECT_EQ(P.G, 0) << X;
    }
    const TFColorA V = RotationPixel(B, 1, 1);
    EXPECT_EQ(V.A, 255);
    EXPECT_EQ(V.R, 255);
  }
  {
    // Turned a quarter clockwise by hand and repaired: 4 x 8, red on top,
    // the transparent bottom coloured red.
    WritePictureRotationInfo(SysPathToString(Png), 6);
    TRef<TImage> Img = RotationLoad(Png, true);
    ASSERT_TRUE(Img);
    TBitmap* B = Img->GetOriginalBitmap();
    ASSERT_TRUE(B);
    EXPECT_EQ(B->Width, 4);
    EXPECT_EQ(B->Height, 8);
    const TFColorA Top = RotationPixel(B, 2, 1), Bottom = RotationPixel(B, 2, 6);
    EXPECT_EQ(Top.A, 255);
    EXPECT_EQ(Top.R, 255);
    EXPECT_EQ(Bottom.A, 0);
    EXPECT_GE(Bottom.R, 254);
    EXPECT_EQ(Bottom.G, 0);
  }
}

TEST(PictureRotations, AlphaRepairIsChosenOnlyForStraightAlpha) {
  TTempFolder T;
  const std::string Turned = RotationJpeg(T, "turned.jpg", "RightTop");
  struct TCase {
    String FileName;
    TPixelFormat* Format;
    bool CorrectAlpha;
    TBitmapFilter Expected;
  };
  const TCase Cases[] = {
      {u"/nowhere/pic.png", PF_BGRA8, true, &CorrectAlphaFilter},
      {u"/nowhere/pic.png", PF_RGBA8, true, &CorrectAlphaFilter},
      {u"/nowhere/pic.png", PF_BGRA8, false, nullptr},
      {u"/nowhere/pic.qzgfx", PF_BGRA8, true, nullptr},
      {u"/nowhere/PIC.QZGFX", PF_BGRA8, true, nullptr},
      {u"/nowhere/pic.png", PF_PREMULBGRA8, true, nullptr},
      {u"/nowhere/pic.jpg", PF_BGR8, true, nullptr},
      {u"/nowhere/pic.png", nullptr, true, nullptr},
      // The turn stays, with or without the repair.
      {SysPathToString(Turned), PF_BGR8, true, &Rotate90CWFilter},
      {SysPathToString(Turned), PF_BGRA8, false, &Rotate90CWFilter},
  };
  for (const TCase& C : Cases) {
    TImageParams Params;
    Params.FileName = C.FileName;
    Params.Size = {64, 32};
    Params.PixelFormat = C.Format;
    EXPECT_EQ(LoadRotationFilter(Params, C.CorrectAlpha), C.Expected) << StringToSysPath(C.FileName);
  }
  TImageParams Params;
  Params.FileName = SysPathToString(Turned);
  Params.Size = {64, 32};
  Params.PixelFormat = PF_BGRA8;
  const TBitmapFilter Both = LoadRotationFilter(Params, true);
  EXPECT_NE(Both, nullptr);
  EXPECT_NE(Both, &Rotate90CWFilter) << "the turn followed by the repair";
  EXPECT_EQ(Params.Size.cx, 32);
  // The program's filters never repair.
  Params.Size = {64, 32};
  EXPECT_EQ(OnLoadRotation(Params), &Rotate90CWFilter);
  Params.FileName = u"/nowhere/pic.png";
  EXPECT_EQ(OnLoadRotation(Params), nullptr);

  // A premultiplied level and one without alpha pass the repair unchanged;
  // a straight one of the same pixels is repaired.
  for (TPixelFormat* PF : {PF_PREMULBGRA8, PF_BGR8, PF_BGRA8}) {
    TSysBitmap* Level = AllocSysBitmap(4, 4, PF);
    ASSERT_TRUE(Level);
    Level->FillRect(Rect(0, 0, 2, 4), {0, 0, 255, 255});
    Level->FillRect(Rect(2, 0, 4, 4), {0, 0, 0, 0});
    std::vector<TFColorA> Before(16), After(16);
    Level->GetPixels32(Before, 0, 0, 0, 16);
    TMipLevelResult Res;
    Res.Bitmap = Level;
    Res.Owned = true;
    CorrectAlphaFilter(nullptr, Res);
    ASSERT_TRUE(Res.Bitmap);
    Res.Bitmap->GetPixels32(After, 0, 0, 0, 16);
    const bool Changed = !std::equal(Before.begin(), Before.end(), After.begin(),
                                     [](TFColorA A, TFColorA B) { return A.Value() == B.Value(); });
    EXPECT_EQ(Changed, PF == PF_BGRA8) << StringToSysPath(PF->GetFormatStr());
    if (Res.Owned) TRefObject::Free(Res.Bitmap);
  }
}
