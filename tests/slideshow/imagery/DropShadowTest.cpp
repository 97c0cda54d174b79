/*
 * Checks how a source bitmap's alpha is blurred into an 8-bit shadow mask, and how a producer
 * turns that mask into a coloured image. MakeSource supplies bitmaps with one opaque block, and
 * Draw or GenerateShadow must run before the mask or image can be examined. Mask coordinates are
 * source coordinates plus the border, which the pixel positions in the tests depend on. The last
 * test exchanges PGM files with ImageMagick's convert program, so it needs that program on the
 * search path and a writable temporary directory.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/RefObject.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "slideshow/imagery/DropShadow.h"

// POSIX leaves this declaration to the program; RunConvert passes it on so that the child inherits
// the environment.
extern char** environ;

namespace {

// A BGRA picture of W x H, transparent, with an opaque block from (X0, Y0)
// to (X1, Y1).
TSysBitmap* MakeSource(int32_t W, int32_t H, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, int32_t BPP = 4) {
  TPixelFormat* PF = BPP == 4 ? PF_BGRA8 : BPP == 3 ? PF_BGR8 : BPP == 2 ? PF_RGB565 : PF_ALPHA8;
  // The caller takes over the returned reference, which is why the tests hand it straight to
  // Adopt.
  TSysBitmap* B = AllocSysBitmap(W, H, PF);
  B->FillRect({0, 0, W, H}, TFColorA{0, 0, 0, 0});
  B->FillRect({X0, Y0, X1, Y1}, TFColorA{255, 255, 255, 255});
  return B;
}

TEST(DropShadow, SizesAndBorder) {
  TRef<TDropShadow> D = MakeRef<TDropShadow>();
  EXPECT_DOUBLE_EQ(D->GetSize(), 2.0);
  EXPECT_EQ(D->Border(), 8);
  TRef<TSysBitmap> Src = TRef<TSysBitmap>::Adopt(MakeSource(100, 50, 0, 0, 100, 50));
  ASSERT_TRUE(D->Draw(Src.Get()));
  // The border is added on both sides: 100 + 2 * 8 = 116 and 50 + 2 * 8 = 66. The pixel at column
  // 58, row 33 checked below is therefore the centre.
  EXPECT_EQ(D->ShadowMask->Width, 116);
  EXPECT_EQ(D->ShadowMask->Height, 66);
  EXPECT_EQ(D->Reduced->Width, 40);
  EXPECT_EQ(D->Reduced->Height, 23);
  // The opaque interior stays opaque, the far corner stays clear.
  EXPECT_EQ(D->ShadowMask->Pixels8(33)[58], 255);
  EXPECT_EQ(D->ShadowMask->Pixels8(0)[0], 0);

  // Negative sizes are legal and come back unchanged. The border shrinks to 3, giving 100 + 2 * 3
  // = 106, and the Reduced bitmap is then no smaller than the mask.
  D->SetSize(-1.0);
  EXPECT_DOUBLE_EQ(D->GetSize(), -1.0);
  EXPECT_EQ(D->Border(), 3);
  ASSERT_TRUE(D->Draw(Src.Get()));
  EXPECT_EQ(D->ShadowMask->Width, 106);
  EXPECT_EQ(D->Reduced->Width, 107);
}

TEST(DropShadow, TransparentSourceAndContours) {
  // The block is empty, so the whole source is transparent.
  TRef<TSysBitmap> Src = TRef<TSysBitmap>::Adopt(MakeSource(20, 10, 0, 0, 0, 0));
  TRef<TShadowProducer> P = MakeRef<TShadowProducer>();
  P->Color = {10, 20, 30, 200};
  P->Size = 2;
  TRef<TImage> Img = TRef<TImage>::Adopt(ALLOCIMAGEFROMBITMAP(Src.Get(), false, u"src"));
  TRef<TImage> Out = TRef<TImage>::Adopt(P->GenerateShadow(Img.Get()));
  ASSERT_TRUE(Out);
  EXPECT_EQ(Out->Width(), 36);
  auto* OB = dynamic_cast<TSysBitmap*>(Out->GetOriginalBitmap());
  ASSERT_TRUE(OB);
  for (int32_t Y = 0; Y < OB->Height; ++Y)
    for (int32_t X = 0; X < OB->Width; ++X) {
      const TFColorA C = OB->Pixels32(Y)[X];
      ASSERT_EQ(C.A, 0);
      // The colour is present even where alpha is 0. R reads 30, the third value of the
      // initialiser above.
      ASSERT_EQ(C.R, 30);
    }

  // "Cone - Inverted" answers 255 for 0: the transparent source is opaque.
  P->GetSpread().SetSpreadIndex(2);
  TRef<TImage> Inv = TRef<TImage>::Adopt(P->GenerateShadow(Img.Get()));
  ASSERT_TRUE(Inv);
  auto* IB = dynamic_cast<TSysBitmap*>(Inv->GetOriginalBitmap());
  // The curve lifts the empty mask to 255, and the colour's alpha of 200 then sets the result for
  // the whole image, border included.
  for (int32_t Y = 0; Y < IB->Height; ++Y)
    for (int32_t X = 0; X < IB->Width; ++X) ASSERT_EQ(IB->Pixels32(Y)[X].A, 200);

  // With the inverted cone an opaque interior comes out opaque again and
  // its half-covered edge transparent.
  TRef<TSysBitmap> Block = TRef<TSysBitmap>::Adopt(MakeSource(60, 60, 10, 10, 50, 50));
  TRef<TDropShadow> D = MakeRef<TDropShadow>();
  D->Curves.SetSpreadIndex(2);
  ASSERT_TRUE(D->Draw(Block.Get()));
  // The block covers 10 to 50 in the source and 18 to 58 in the mask, so 38 is its centre.
  EXPECT_EQ(D->ShadowMask->Pixels8(38)[38], 255);
  int32_t EdgeMin = 255;
  // Scans six pixels on either side of the edge at 18. Blurring takes the mask through the middle
  // values there, and preset 2 maps 128 to 0, so a nearly clear pixel must turn up.
  for (int32_t X = 12; X < 24; ++X) EdgeMin = std::min<int32_t>(EdgeMin, D->ShadowMask->Pixels8(38)[X]);
  EXPECT_LT(EdgeMin, 40);
}

TEST(DropShadow, PixelSizesThatCastNothing) {
  // These two formats, RGB565 and BGR8, carry no alpha. Draw still succeeds and makes a mask, but
  // it stays 0 although the source is filled completely.
  for (int32_t BPP : {2, 3}) {
    TRef<TSysBitmap> Src = TRef<TSysBitmap>::Adopt(MakeSource(30, 20, 0, 0, 30, 20, BPP));
    TRef<TDropShadow> D = MakeRef<TDropShadow>();
    ASSERT_TRUE(D->Draw(Src.Get()));
    for (int32_t Y = 0; Y < D->ShadowMask->Height; ++Y)
      for (int32_t X = 0; X < D->ShadowMask->Width; ++X) ASSERT_EQ(D->ShadowMask->Pixels8(Y)[X], 0) << BPP;
  }
  // One byte per pixel is read as alpha.
  TRef<TSysBitmap> Gray = TRef<TSysBitmap>::Adopt(MakeSource(30, 20, 0, 0, 30, 20, 1));
  TRef<TDropShadow> D = MakeRef<TDropShadow>();
  ASSERT_TRUE(D->Draw(Gray.Get()));
  // Column 15 + 8 and row 10 + 8, the centre of the 30 x 20 source inside the mask.
  EXPECT_EQ(D->ShadowMask->Pixels8(18)[23], 255);
}

TEST(DropShadow, CancelledGenerationGivesNothing) {
  int32_t Calls = 0;
  TRef<TShadowProducer> P = MakeRef<TShadowProducer>([&](TRefObject*, bool& Cancel) {
    ++Calls;
    Cancel = true;
  });
  TRef<TSysBitmap> Src = TRef<TSysBitmap>::Adopt(MakeSource(30, 20, 0, 0, 30, 20));
  TRef<TImage> Img = TRef<TImage>::Adopt(ALLOCIMAGEFROMBITMAP(Src.Get(), false, u"src"));
  EXPECT_FALSE(P->GenerateShadow(Img.Get()));
  // One call only: once Cancel is set, the work stops without asking again, and no partial mask is
  // kept.
  EXPECT_EQ(Calls, 1);
  EXPECT_FALSE(P->DropShadow->ShadowMask);
}

TEST(DropShadow, WrapperDefaultsAndAssign) {
  TRef<TDropShadowWrapper> A = MakeRef<TDropShadowWrapper>();
  A->SetDefault();
  EXPECT_EQ(A->Color.A, 191);
  EXPECT_EQ(A->Angle, 45.0);
  EXPECT_EQ(A->Distance, 5.0);
  EXPECT_EQ(A->DropShadow->GetSize(), 2.0);
  // Changes the nested shadow and its curve as well as a plain field, so that Assign is seen to
  // copy into the objects the wrapper holds.
  A->DropShadow->SetSize(7);
  A->DropShadow->Curves.SetSpreadIndex(5);
  A->Angle = 10;
  TRef<TDropShadowWrapper> B = MakeRef<TDropShadowWrapper>();
  B->Assign(A.Get());
  EXPECT_EQ(B->Angle, 10);
  EXPECT_EQ(B->DropShadow->GetSize(), 7);
  EXPECT_EQ(B->DropShadow->Curves.Data, A->DropShadow->Curves.Data);
  // Assigning null restores the defaults, so the angle goes from 10 back to 45.
  B->Assign(nullptr);
  EXPECT_EQ(B->Angle, 45.0);
}

// ---- Against ImageMagick's B-spline resize -----------------------------------------------

void WritePgm(const std::string& Path, const std::vector<uint8_t>& Px, int32_t W, int32_t H) {
  std::ofstream F(Path, std::ios::binary);
  F << "P5\n" << W << " " << H << "\n255\n";
  F.write(reinterpret_cast<const char*>(Px.data()), std::streamsize(Px.size()));
}

bool ReadPgm(const std::string& Path, std::vector<uint8_t>& Px, int32_t& W, int32_t& H) {
  std::ifstream F(Path, std::ios::binary);
  std::string Magic;
  int32_t Max = 0;
  F >> Magic >> W >> H >> Max;
  // Consumes the single whitespace byte after the maximum value. Without this the pixels would be
  // read one byte off.
  F.get();
  // A file that could not be opened leaves Magic empty and ends here, before the size is used to
  // allocate.
  if (Magic != "P5" || Max != 255 || W <= 0 || H <= 0) return false;
  Px.resize(size_t(W) * size_t(H));
  F.read(reinterpret_cast<char*>(Px.data()), std::streamsize(Px.size()));
  // A read that comes up short sets the stream's fail state, so truncated pixel data also returns
  // false.
  return bool(F);
}

int RunConvert(const std::vector<std::string>& Args) {
  std::vector<char*> Argv;
  // The pointers refer to the strings in Args, which outlive the call. The cast is needed because
  // posix_spawnp takes non-const char pointers.
  for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  pid_t Pid = 0;
  if (posix_spawnp(&Pid, "convert", nullptr, nullptr, Argv.data(), environ) != 0) return -1;
  int Status = 0;
  waitpid(Pid, &Status, 0);
  // A child killed by a signal has no exit code and is reported as -1, like one that could not be
  // started.
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

TEST(DropShadow, BlurMatchesSplineResizeOfImageMagick) {
  // A ring-like shape with sharp corners, at size 4 (S = 5, border 13).
  TRef<TSysBitmap> Src = TRef<TSysBitmap>::Adopt(MakeSource(120, 80, 20, 15, 100, 65));
  // Punches a clear hole into the block, which adds inner edges and corners to the outer ones.
  Src->FillRect({45, 30, 75, 50}, TFColorA{0, 0, 0, 0});
  TRef<TDropShadow> D = MakeRef<TDropShadow>();
  D->SetSize(4);
  ASSERT_TRUE(D->Draw(Src.Get()));
  const int32_t B = D->Border();
  // With a border of 13 this is 146 x 106, the size of the mask.
  const int32_t PW = 120 + 2 * B, PH = 80 + 2 * B;
  std::vector<uint8_t> Padded(size_t(PW * PH), 0);
  for (int32_t Y = 0; Y < 80; ++Y)
    for (int32_t X = 0; X < 120; ++X) Padded[size_t((Y + B) * PW + X + B)] = Src->Pixels32(Y)[X].A;
  const std::string Dir = testing::TempDir();
  const std::string In = Dir + "/ds_in.pgm", Out = Dir + "/ds_out.pgm";
  WritePgm(In, Padded, PW, PH);
  // The exclamation mark makes convert use exactly this size instead of preserving the aspect
  // ratio.
  const std::string Small = std::to_string(D->Reduced->Width) + "x" + std::to_string(D->Reduced->Height) + "!";
  const std::string Big = std::to_string(PW) + "x" + std::to_string(PH) + "!";
  // Resizes down to the size of Reduced and back up to that of the mask, with the spline filter
  // both times. A depth of 8 gives the maximum value of 255 that ReadPgm insists on.
  ASSERT_EQ(RunConvert({"convert", In, "-filter", "Spline", "-resize", Small, "-filter", "Spline", "-resize", Big,
                        "-depth", "8", Out}),
            0);
  std::vector<uint8_t> Ref;
  int32_t RW = 0, RH = 0;
  ASSERT_TRUE(ReadPgm(Out, Ref, RW, RH));
  ASSERT_EQ(RW, PW);
  ASSERT_EQ(RH, PH);
  double Sum = 0;
  for (int32_t Y = 0; Y < PH; ++Y)
    for (int32_t X = 0; X < PW; ++X) Sum += std::abs(int(D->ShadowMask->Pixels8(Y)[X]) - int(Ref[size_t(Y * PW + X)]));
  // The mean difference has to stay below two levels; single pixels may differ by more. As an
  // EXPECT it does not end the test, so the files are still removed after a mismatch.
  EXPECT_LT(Sum / (PW * PH), 2.0);
  std::remove(In.c_str());
  std::remove(Out.c_str());
}

}  // namespace
