// File and dialog icons from the program's icon container: the id mapping,
// the nearest stored size, exact resizing, the folder's recolouring checked
// pixel by pixel against the stored picture, and missing or refused
// containers giving nil.
#include "toolkit/core/IconUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "TempFolder.h"
#include "TestPaths.h"
#include "base/UTF8.h"
#include "files/Stream.h"
#include "files/resources/ResourceContainer.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"

namespace {

// Checks icon lookup against the shipped container, whose path is built here from the test data
// folder. The fixture publishes that path and then installs fresh default utilities, and the free
// functions under test work through these two globals. Images come back owned by the caller, so
// each test frees what it gets. The recolouring test also opens the same container directly, to
// have a reference that does not pass through the utilities.
String IconTestContainer() {
  return UTF8ToWideString(std::string(TestDataDir()) + "/../../resources/Resources/icons.qzres");
}

// Each test starts from fresh default utilities over the shipped container.
struct IconUtilsFixture : testing::Test {
  // The path is set before the utilities are created, so they start out with the right container.
  void SetUp() override {
    SetDefIconsPath(IconTestContainer());
    SetIconUtils(new TDefIconUtils());
  }
  // Undone in reverse order, so neither the utilities nor the path leaks into a later test.
  void TearDown() override {
    SetIconUtils(nullptr);
    SetDefIconsPath(String());
  }
};

struct IconSizeCase {
  int32_t Asked;
  int32_t Stored;
};

class IconNearestSize : public IconUtilsFixture, public testing::WithParamInterface<IconSizeCase> {};

// Takes the size without resizing. Asking for 17 skips 16 and gives 24, 48 gives 64 because 32 is
// too small, and 200 gives 64 because nothing stored covers it.
TEST_P(IconNearestSize, TheSmallestStoredSizeCoveringTheRequestElseTheLargest) {
  // The container holds 16, 24, 32 and 64 pixels of every icon.
  TImage* I = GetIconByIconID(u"dlg_error", false, GetParam().Asked, GetParam().Asked);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->Width(), GetParam().Stored);
  EXPECT_EQ(I->Height(), GetParam().Stored);
  FreeImage(I);
}

INSTANTIATE_TEST_SUITE_P(Sizes, IconNearestSize,
                         testing::Values(IconSizeCase{8, 16}, IconSizeCase{16, 16}, IconSizeCase{17, 24},
                                         IconSizeCase{24, 24}, IconSizeCase{32, 32}, IconSizeCase{48, 64},
                                         IconSizeCase{64, 64}, IconSizeCase{200, 64}));

TEST_F(IconUtilsFixture, ResizeGivesExactlyTheAskedSizeAndZeroMeansTheDefaultSize) {
  // 48 by 40 is neither stored nor square, so both sides must really be scaled, each by its own
  // factor.
  TImage* Exact = GetIconByIconID(u"dlg_error", true, 48, 40);
  ASSERT_NE(Exact, nullptr);
  EXPECT_EQ(Exact->Width(), 48);
  EXPECT_EQ(Exact->Height(), 40);
  FreeImage(Exact);
  // No screen here: 96 pixels per inch, so width 0 asks for DEFICONSIZE.
  EXPECT_EQ(DEFICONSIZE, 32);
  TImage* Def = GetIconByIconID(u"dlg_warning", true, 0, 0);
  ASSERT_NE(Def, nullptr);
  EXPECT_EQ(Def->Width(), 32);
  EXPECT_EQ(Def->Height(), 32);
  FreeImage(Def);
  // Unlike GetIconByIconID, where 0 picks the default size, a single zero side here gives no icon
  // at all.
  EXPECT_EQ(GetFileIcon(u"/no/such", 0, 16), nullptr) << "file and folder icons need both sizes";
  EXPECT_EQ(GetFolderIcon(u"", 16, 0), nullptr);
  // The file does not exist, yet the generic file icon is returned: the lookup does not need the
  // file.
  TImage* F = GetFileIcon(u"/no/such/file.mp4", 20, 20);
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->Width(), 20);
  FreeImage(F);
}

TEST_F(IconUtilsFixture, IconImageKeepsTheStoredSizeAndTheSizeToDrawAt) {
  // For 20 the stored 24 pixel picture is kept unscaled, and Size records 20, so whoever draws it
  // applies 20 / 24, about 0.83.
  TIconImage I = GetIconImage(u"dlg_information", 20, 20);
  ASSERT_NE(I.Image, nullptr);
  EXPECT_EQ(I.Image->Width(), 24);
  EXPECT_EQ(I.Size.cx, 20);
  EXPECT_DOUBLE_EQ(I.GetScale(), 20.0 / 24.0);
  FreeImage(I.Image);
  // A size of 0 or -1 stands for the picture's own size, hence 32 by 32 and a scale of 1.
  TIconImage Own = IconImage(GetIconByIconID(u"file", false, 32, 32), 0, -1);
  ASSERT_NE(Own.Image, nullptr);
  EXPECT_EQ(Own.Size.cx, 32);
  EXPECT_EQ(Own.Size.cy, 32);
  EXPECT_DOUBLE_EQ(Own.GetScale(), 1.0);
  FreeImage(Own.Image);
  // Without a picture the asked size of 10 is dropped, and the scale is 1 rather than a division
  // by a missing width.
  TIconImage None = IconImage(nullptr, 10, 10);
  EXPECT_EQ(None.Size.cx, 0);
  EXPECT_DOUBLE_EQ(None.GetScale(), 1.0);
}

TEST_F(IconUtilsFixture, TheFolderIconIsSwappedAndDarkenedTheFileIconIsNot) {
  // The reference: the stored pictures read straight from the container.
  TRef<TStream> F = TRef<TStream>::Adopt(ReadFile(IconTestContainer()));
  ASSERT_TRUE(F);
  // F is declared before G, so it is destroyed after it and the stream outlives the group that
  // reads through Src.
  auto* Src = new TQzResSource();
  ASSERT_TRUE(Src->Open(F.Get(), false));
  TRef<TResIconGroup> G = TRef<TResIconGroup>::Adopt(new TResIconGroup(Src, true));
  for (const char16_t* ID : {u"folder", u"file"}) {
    SCOPED_TRACE(WideStringToUTF8(ID));
    ASSERT_TRUE(G->OpenGroup(ID));
    TImage* Stored = G->GetNearestImage(32, 32);
    TImage* Got = GetIconByIconID(ID, false, 32, 32);
    ASSERT_NE(Stored, nullptr);
    ASSERT_NE(Got, nullptr);
    TRef<TDirectBitmap> A = TRef<TDirectBitmap>::Adopt(new TDirectBitmap(32, 32, PF_BGRA8));
    TRef<TDirectBitmap> B = TRef<TDirectBitmap>::Adopt(new TDirectBitmap(32, 32, PF_BGRA8));
    // Both pictures are copied into the same unpremultiplied 32-bit format, so the channels
    // compare directly whatever format each was stored in.
    A->Assign(Stored->GetOriginalBitmap());
    B->Assign(Got->GetOriginalBitmap());
    const bool Folder = String(ID) == u"folder";
    int32_t Worst = 0, Opaque = 0;
    for (int32_t Y = 0; Y < 32; ++Y)
      for (int32_t X = 0; X < 32; ++X) {
        const TFColorA S = A->Row32(Y)[X], R = B->Row32(Y)[X];
        TFColorA E = S;
        if (Folder) {
          std::swap(E.B, E.R);
          // Red and blue are swapped in every folder pixel, but pixels with alpha 0 are not
          // darkened. Elsewhere 255 becomes 255 * 200 / 256 = 199. Alpha itself stays as stored.
          if (E.A > 0) {
            E.B = uint8_t(E.B * 200 / 256);
            E.G = uint8_t(E.G * 200 / 256);
            E.R = uint8_t(E.R * 200 / 256);
          }
        }
        if (S.A == 255) ++Opaque;
        for (int C : {0, 1, 2, 3})
          Worst = std::max(Worst, std::abs(int(E.Bytes()[C]) - int(const_cast<TFColorA&>(R).Bytes()[C])));
      }
    // One step of difference is allowed for rounding.
    EXPECT_LE(Worst, 1);
    // Of 1024 pixels more than 100 must be opaque, otherwise two empty pictures would pass the
    // comparison.
    EXPECT_GT(Opaque, 100) << "the picture is drawn";
    FreeImage(Stored);
    FreeImage(Got);
  }
}

TEST_F(IconUtilsFixture, DialogFileAndFolderIds) {
  TIconUtils* U = IconUtils();
  ASSERT_NE(U, nullptr);
  const std::pair<TDlgIconType, const char16_t*> Ids[] = {
      {dit_None, u""},          {dit_Error, u"dlg_error"},     {dit_Warning, u"dlg_warning"},
      {dit_Question, u"dlg_question"}, {dit_Information, u"dlg_information"},
      {dit_File, u"file"},      {dit_Folder, u"folder"}};
  for (const auto& [T, ID] : Ids) EXPECT_EQ(U->GetDlgIconID(T), String(ID));
  TTempFolder Tmp;
  const String Dir = Tmp.Path();
  String ID;
  EXPECT_TRUE(GetFolderIconID(Dir, ID));
  EXPECT_EQ(ID, u"folder");
  // The result is true even for a folder that does not exist; the id tells the difference, as a
  // missing path gets "file" while an empty one gets "folder".
  EXPECT_TRUE(GetFolderIconID(u"/no/such/folder", ID));
  EXPECT_EQ(ID, u"file");
  EXPECT_TRUE(GetFolderIconID(u"", ID));
  EXPECT_EQ(ID, u"folder");
  EXPECT_EQ(GetFileIconID(Dir), u"folder");
  EXPECT_EQ(GetFileIconID(u"/no/such/clip.mov"), u"file");
  EXPECT_EQ(GetTypeIconID(u"clip.mov"), u"file");
  String Caption = u"kept";
  // The call succeeds without having a caption to offer, so the caller's text must stay untouched.
  EXPECT_TRUE(GetFolderIconEx(Dir, ID, Caption));
  EXPECT_EQ(Caption, u"kept");
  // False does not mean that Caption is empty: it is still filled with the last part of the path,
  // and a trailing slash is ignored.
  EXPECT_FALSE(GetFolderCaption(u"/Users/someone/Movies", Caption));
  EXPECT_EQ(Caption, u"Movies");
  EXPECT_FALSE(GetFolderCaption(u"/Users/someone/Movies/", Caption));
  EXPECT_EQ(Caption, u"Movies");
}

TEST_F(IconUtilsFixture, MissingIconsAndContainersGiveNil) {
  EXPECT_EQ(GetIconByIconID(u"", false, 32, 32), nullptr);
  EXPECT_EQ(GetIconByIconID(u"no_such_icon", true, 32, 32), nullptr);
  // Base utilities answer nothing at all.
  SetIconUtils(new TIconUtils());
  EXPECT_EQ(IconUtils()->GetDlgIconID(dit_Error), u"");
  EXPECT_EQ(GetIconByIconID(u"dlg_error", false, 32, 32), nullptr);
  // Filled beforehand to prove that a failed call clears both outputs instead of leaving old
  // values.
  String ID = u"x", Caption = u"y";
  EXPECT_FALSE(GetFolderIconEx(u"/tmp", ID, Caption));
  EXPECT_TRUE(ID.empty() && Caption.empty());
  // A container that is not there, one that is no container, and a
  // relative path (never resolved against the start folder) give no icons.
  TTempFolder Tmp;
  // This file exists and can be read, so the refusal has to come from its content.
  const std::string Junk = Tmp.SysPath() + "/icons.qzres";
  FILE* J = fopen(Junk.c_str(), "wb");
  ASSERT_NE(J, nullptr);
  fputs("QZRES0 but nothing else of a container", J);
  fclose(J);
  for (const String& P : {String(u"/no/such/icons.qzres"), UTF8ToWideString(Junk), String(u"resources/icons.qzres"),
                          String(u"../Common/Resources/icons.qzres")}) {
    SCOPED_TRACE(WideStringToUTF8(P));
    SetDefIconsPath(P);
    // New utilities follow each path, so nothing loaded for an earlier one can answer for it.
    SetIconUtils(new TDefIconUtils());
    EXPECT_EQ(GetIconByIconID(u"dlg_error", false, 32, 32), nullptr);
    EXPECT_EQ(GetFileIcon(u"/x", 16, 16), nullptr);
  }
}

}  // namespace
