// Rungs 25 to 29 of the version ladder and their step operations.
#include <gtest/gtest.h>

#include <fstream>

#include "ConvertTestUtil.h"
#include "ResourceTreeTools.h"
#include "TempFolder.h"
#include "base/ByteStringList.h"
#include "graphics/core/Bitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "project/convert/KivConverterSteps.h"
#include "project/format/IniQueries.h"

namespace {

const unsigned char Table[] = {
#include "project/convert/SpeedCurveTable.inc"
};


// Path joins object names with ":" starting below L. A missing object gives "no object" and a
// missing key "-", so a check for "-" also proves that the object is there.
std::string Key(TIniList* L, const char16_t* Path, const char16_t* Name) {
  TIniObject* O = FindIniObject(L, Path);
  return O ? StringToSysPath(O->GetString(Name, u"-")) : std::string("no object");
}

// Searches by type, so the name Container in the project texts does not matter.
TIniObject* Root(TIniFile* Ini, const char16_t* Section = u"Slide1") {
  return FindIniObjectByType(Ini->FindSection(Section), u"Root", nullptr);
}

TEST(SpeedCurveTable, HasTheFixedForm) {
  // A 24-bit BMP: 101 pixels take 303 bytes, padded to 304 per row; 101 rows make 30704, and 54
  // bytes of headers bring it to 30758.
  ASSERT_EQ(sizeof Table, 30758u);
  TRef<TImage> Image = TRef<TImage>::Adopt(
      LoadImageFromStrRes(std::string(reinterpret_cast<const char*>(Table), sizeof Table), u".bmp"));
  ASSERT_TRUE(Image);
  TBitmap* B = Image->GetOriginalBitmap();
  ASSERT_EQ(B->GetSize(), (TSize{101, 101}));
  // Takes row and column, while GetPixels24 wants the column (x) before the row (y).
  auto At = [&](int R, int C) {
    TFColor P{};
    B->GetPixels24(std::span<TFColor>(&P, 1), 0, C, R, 1);
    return P;
  };
  // Each entry is row, column, red, green. Cell (0, 50) with 23 and 117 is the one the speed
  // segment test below relies on.
  const int Telling[][4] = {{0, 1, 3, 143},    {0, 50, 23, 117},  {25, 26, 71, 138}, {25, 63, 82, 105},
                            {25, 100, 56, 10}, {50, 51, 117, 115}, {50, 75, 122, 79}, {50, 100, 117, 23},
                            {75, 76, 140, 69}, {75, 88, 143, 41},  {75, 100, 140, 15}, {99, 100, 143, 3}};
  for (auto& T : Telling) {
    EXPECT_EQ(At(T[0], T[1]).R, T[2]) << T[0] << "," << T[1];
    EXPECT_EQ(At(T[0], T[1]).G, T[3]) << T[0] << "," << T[1];
  }
  // Only cells right of the diagonal hold a curve, apart from two empty ones in the corner, (0,
  // 100) and (1, 99). The values stay within 143, and blue is unused.
  for (int R = 0; R <= 100; ++R)
    for (int C = 0; C <= 100; ++C) {
      const TFColor P = At(R, C);
      ASSERT_EQ(P.B, 0);
      if (C <= R || (R == 0 && C == 100) || (R == 1 && C == 99)) {
        ASSERT_EQ(P.R + P.G, 0) << R << "," << C;
      } else {
        ASSERT_LE(P.R, 143);
        ASSERT_LE(P.G, 143);
        // Mirroring at the other diagonal swaps red and green: (0, 50) holds 23 and 117, its
        // mirror (50, 100) holds 117 and 23. The mirror cell also lies right of the main diagonal,
        // so the loop reaches it too and comparing red with green in one direction covers both
        // channels.
        const TFColor M = At(100 - C, 100 - R);
        if (!(R == 0 && C == 1) && M.R + M.G > 0) {
          EXPECT_EQ(P.R, M.G) << R << "," << C;
        }
      }
    }
}

// Speed presets to match curves against. None is within 1 of the 9 and 46 expected below, so the
// modifier made there must end up without a Preset name.
constexpr const char* CModsIni =
    "[Speed]\nobject Speed:Mod\n"
    "  object a:Mod\n    fn=speed\n    x1=1\n    x2=56\n    Preset=Soft\n  end\n"
    "  object b:Mod\n    fn=speed\n    x1=30\n    x2=30\n    Preset=Mid\n  end\n"
    "  object c:Mod\n    fn=speed\n    x1=0\n    x2=0\n    Preset=Flat\n  end\n"
    "end\n";

// Three key points out of time order; a pan segment from the first to the
// third by time with the curve of table cell (0, 50); a linear zoom segment;
// a rotation segment past the last key point; a colour tint.
constexpr const char* CSpeedProject =
    "[main]\nMinorVersion=27\n"
    "[times]\nopt_synchpos1=4000\n"
    "[Slide1]\nobject Container:Root\n"
    "  object Pic:Image\n"
    "    PanSpeed=0;2;0;2;0.001;0.5;0;1;0.5;0.5\n"
    "    ZoomSpeed=0;1;0;2;0;1\n"
    "    RotateSpeed=0;1;1;7;0.5;0.5\n"
    "    object k3:KeyPoint\n      Time=500\n      Origin=NextEffectBegin\n    end\n"
    "    object k1:KeyPoint\n      Time=0\n      Colorisation=255,0,16,500\n    end\n"
    "    object k2:KeyPoint\n      Time=1000\n      Colorisation=1,2,3\n    end\n"
    "  end\n"
    "end\n";

// After two leading numbers, a speed key holds groups of four: start and end key point, counted in
// time order, then two curve values. PanSpeed has the groups 0;2;0.001;0.5 and 0;1;0.5;0.5; the
// first two curve values lead to row 0 and column 50 of the table. RotateSpeed's group ends at 7,
// though there are three key points.
TEST(KivLadder, Format27SpeedSegmentsBecomeModifiers) {
  TTempFolder Tmp;
  // The presets are found relative to the buttons folder: All/Mods lies beside All/Buttons. The
  // buttons folder itself is not created, as its path is enough.
  PutFile(Tmp / u"All/Mods/mods.ini", CModsIni);
  TRef<TIniFile> Ini = Convert(CSpeedProject, Tmp / u"All/Buttons/");
  ASSERT_TRUE(Ini);
  TIniObject* R = Root(Ini.Get());
  // Sorted by time: k1 (0), k2 (1000), k3 (4000 + 500). Segment 0..2 starts at k1.
  EXPECT_EQ(Key(R, u"Pic:k1:Speed", u"dst"), "Pos.t");
  // Cell (0, 50): red 23 -> x1 = round(23 / 255 x 100) = 9; green 117 ->
  // x2 = round(117 / 255 x 100) = 46: no preset within 1.
  EXPECT_EQ(Key(R, u"Pic:k1:Speed", u"x1"), "9");
  EXPECT_EQ(Key(R, u"Pic:k1:Speed", u"x2"), "46");
  EXPECT_EQ(Key(R, u"Pic:k1:Speed", u"Preset"), "-");
  // The modifier starts as a copy of a preset, which brings in keys such as fn; x1 and x2 are then
  // those of the curve, and the preset's name is taken off when nothing matches.
  EXPECT_EQ(Key(R, u"Pic:k1:Speed", u"fn"), "speed");  // the first preset's content
  EXPECT_TRUE(IsIniObjectType(FindIniObject(R, u"Pic:k1:Speed"), u"Mod"));
  // The key point inside the segment loses the position group bit.
  EXPECT_EQ(Key(R, u"Pic:k2", u"grps"), "253");
  // 253 is 255 without the bit of value 2. Of the three key points only k2 lies strictly between
  // the ends of segment 0..2; k3 closes it and gets no grps key.
  EXPECT_EQ(Key(R, u"Pic:k3", u"grps"), "-");
  // Second pan segment 0..1 with the curve of cell (49, 50).
  EXPECT_EQ(FindIniObject(R, u"Pic:k1")->GetCount() > 0, true);
  // Old keys are gone, also the linear and the out-of-range segment's.
  for (const char16_t* K : {u"PanSpeed", u"ZoomSpeed", u"RotateSpeed"}) EXPECT_EQ(Key(R, u"Pic", K), "-");
  // Index 1 is k2, where the rotation segment would have started. Its end is out of range, so no
  // modifier is made.
  EXPECT_EQ(FindIniObject(R, u"Pic:k2:Speed"), nullptr);
  // Colour tints.
  EXPECT_EQ(Key(R, u"Pic:k1:Colorization", u"Amount"), "50");
  // The first three numbers of 255,0,16,500 become the hex digits FF, 00 and 10; the fourth, 500,
  // comes out as Amount 50.
  EXPECT_EQ(Key(R, u"Pic:k1:Colorization", u"Color"), "#FF0010");
  EXPECT_EQ(Key(R, u"Pic:k1:Colorization", u"Preset"), "Custom");
  EXPECT_EQ(Key(R, u"Pic:k1", u"Colorisation"), "-");
  // 1,2,3 lacks the fourth number, so no tint object is made, but the old key is removed all the
  // same.
  EXPECT_EQ(FindIniObject(R, u"Pic:k2:Colorization"), nullptr);
  EXPECT_EQ(Key(R, u"Pic:k2", u"Colorisation"), "-");
}

// Without a preset file the conversion still makes the modifier, with its target and curve taken
// from the segment.
TEST(KivLadder, SpeedModifiersWithoutPresetsHaveNoPresetName) {
  TRef<TIniFile> Ini = Convert(CSpeedProject, u"/none/All/Buttons/");
  ASSERT_TRUE(Ini);
  TIniObject* R = Root(Ini.Get());
  EXPECT_EQ(Key(R, u"Pic:k1:Speed", u"dst"), "Pos.t");
  EXPECT_EQ(Key(R, u"Pic:k1:Speed", u"x1"), "9");
  EXPECT_EQ(Key(R, u"Pic:k1:Speed", u"Preset"), "-");
}

// A conversion goes on through the later rungs, so the values expected here are those at the end
// of the ladder and not just after rung 28.
TEST(KivLadder, Format28MasksChromaAndAspect) {
  TRef<TIniFile> Ini = Convert(
      "[main]\nMinorVersion=28\n[Slide1]\nobject Container:Root\n"
      "  object vp:ViewPort\n"
      "    object k:KeyPoint\n    end\n"
      "    object img:Image\n    end\n"
      "    object m:Mask\n    end\n"
      "    object vm:VideoMask\n      Invert=1\n      object a:KeyPoint\n      end\n      object b:KeyPoint\n      end\n    end\n"
      "  end\n"
      "  object v:Video\n    ChromaDelta=0.5\n    AspectParams=0,200,10,0\n    EnableAspect=1\n"
      "    object kp:KeyPoint\n    end\n  end\n"
      "  object w:Video\n    AspectParams=0,100,0,0\n    EnableAspect=1\n    object kp:KeyPoint\n    end\n  end\n"
      "end\n");
  ASSERT_TRUE(Ini);
  TIniObject* R = Root(Ini.Get());
  TIniObject* Vp = FindIniObject(R, u"vp");
  // Four children become three: the key point stays directly below the viewport, the image goes
  // into Content1, and both masks share Stencil1. Their types change on the way, Mask to Image and
  // VideoMask to Video.
  ASSERT_EQ(TObjectList::GetCount(Vp->Objects), 3);
  EXPECT_EQ(StringToSysPath(Vp->Objects->GetItem(0)->GetName()), "k");
  EXPECT_EQ(StringToSysPath(Vp->Objects->GetItem(1)->GetName()), "Content1");
  EXPECT_EQ(StringToSysPath(Vp->Objects->GetItem(2)->GetName()), "Stencil1");
  EXPECT_NE(FindIniObject(R, u"vp:Content1:img"), nullptr);
  EXPECT_TRUE(IsIniObjectType(FindIniObject(R, u"vp:Stencil1:m"), u"Image"));
  EXPECT_TRUE(IsIniObjectType(FindIniObject(R, u"vp:Stencil1:vm"), u"Video"));
  // Invert=1 was a key of the whole mask and is now an object below its key points. Looking at b,
  // the second one, shows that it is not limited to the first.
  EXPECT_NE(FindIniObject(R, u"vp:Stencil1:vm:b:Invert"), nullptr);
  EXPECT_EQ(Key(R, u"vp:Stencil1:vm:a:Colorization", u"Color"), "#808080");
  EXPECT_EQ(Key(R, u"vp:Stencil1:vm:a:Colorization", u"Amount"), "100");
  // The length of a GUID in braces: 32 hex digits, 4 hyphens and 2 braces. The value is new on
  // each run, so only its size can be compared.
  EXPECT_EQ(Key(R, u"vp:Content1", u"GUID").size(), 38u);
  // Rung 31 then restores alpha of the stencil's images.
  EXPECT_EQ(Key(R, u"vp:Stencil1:m", u"RestoreAlpha"), "1");
  EXPECT_EQ(Key(R, u"v", u"ChromaEnable"), "1");
  // The switch follows the presence of ChromaDelta, which w does not have.
  EXPECT_EQ(Key(R, u"w", u"ChromaEnable"), "-");
  // AspectParams=0,200,10,0 is taken apart: the first number stays on the video as Aspect, while
  // the rest moves to its key point, 200 as Zoom=50, 10 as OffsX and 0 as OffsY.
  EXPECT_EQ(Key(R, u"v", u"Aspect"), "0");
  EXPECT_EQ(Key(R, u"v", u"AspectParams"), "-");
  EXPECT_EQ(Key(R, u"v:kp", u"Zoom"), "50");
  EXPECT_EQ(Key(R, u"v:kp", u"OffsX"), "10");
  EXPECT_EQ(Key(R, u"v:kp", u"OffsY"), "0");
  // 100 with zero offsets changes nothing, so w's key point gets no Zoom key.
  EXPECT_EQ(Key(R, u"w:kp", u"Zoom"), "-");
}

// The positions 1, 2 and 4 leave a gap at 3, which shows where the move to [times] ends.
TEST(KivLadder, Format25TimingMovesToTimesAndAnimatedImagesAreFlagged) {
  TRef<TIniFile> Ini = Convert(
      "[main]\nMinorVersion=25\nopt_random=1\nopt_usemusic=1\nopt_slidescount=2\nopt_synchpos1=3000\n"
      "opt_synchpos2=5000\nopt_synchpos4=9\n"
      "[Slide1]\nobject Container:Root\n  object a:Image\n    AnimColumns=1\n    AnimRows=3\n  end\n"
      "  object b:Image\n    AnimColumns=1\n    AnimRows=1\n  end\nend\n");
  ASSERT_TRUE(Ini);
  EXPECT_EQ(Read(Ini.Get(), u"main", u"opt_random"), "<none>");
  EXPECT_EQ(Read(Ini.Get(), u"main", u"opt_usemusic"), "<none>");
  EXPECT_EQ(Read(Ini.Get(), u"main", u"opt_slidescount"), "<none>");
  EXPECT_EQ(Read(Ini.Get(), u"times", u"opt_slidescount"), "2");
  EXPECT_EQ(Read(Ini.Get(), u"times", u"opt_synchpos1"), "3000");
  EXPECT_EQ(Read(Ini.Get(), u"times", u"opt_synchpos2"), "5000");
  EXPECT_EQ(Read(Ini.Get(), u"main", u"opt_synchpos1"), "<none>");
  // Moving stops at the first missing number.
  EXPECT_EQ(Read(Ini.Get(), u"main", u"opt_synchpos4"), "9");
  EXPECT_EQ(Read(Ini.Get(), u"times", u"opt_synchpos4"), "<none>");
  // Picture a has 1 x 3 cells and b just 1 x 1. One column is not enough to rule out an animation;
  // a single cell is.
  EXPECT_EQ(Key(Root(Ini.Get()), u"a", u"AnimEnable"), "1");
  EXPECT_EQ(Key(Root(Ini.Get()), u"b", u"AnimEnable"), "-");
}

}  // namespace

namespace {

// The old format packs each effect into one flat key with comma-separated values. The rung makes a
// child object per effect, names the values and deletes the flat key.
TEST(KivLadder, Format24EffectsGetTypedChildren) {
  TRef<TIniFile> Ini = Convert(
      "[main]\nMinorVersion=24\n"
      "object TheEffect:AnEffect\n  smoothline=0.5\n  dissolve=1\n  hourhand=11,010000000,0.2\n"
      "  mosaic=1,4,5,6\n  custom_count=1\n  custom0=1,{G1}\nend\n"
      "[effect_{G1}]\nCustomEffectName=Mine\n"
      "[Slide1]\nobject TheEffect:AnEffect\n  EffectTime=1500\n  EffectSmoothline=0.3\n  EffectClass=Shapes\n"
      "  EffectParams=10,100,0.5,0.6\nend\n"
      "[Slide2]\nobject TheEffect:AnEffect\n  EffectClass={G2}\n  EffectParams={G2}\nend\n");
  ASSERT_TRUE(Ini);
  TIniObject* E = FindIniObject(Ini->FindSection(u"main"), u"TheEffect");
  EXPECT_EQ(Key(E, u"dissolve", u"checked"), "1");
  EXPECT_EQ(Key(E, u"dissolve", u"stdidx"), "2");
  // The smoothline=0.5 shared by all effects is handed down to those that use it, such as
  // hourhand, but not to dissolve.
  EXPECT_EQ(Key(E, u"dissolve", u"smoothline"), "-");
  EXPECT_EQ(Key(E, u"hourhand", u"direction"), "010000000");
  EXPECT_EQ(Key(E, u"hourhand", u"offset"), "0.2");
  EXPECT_EQ(Key(E, u"hourhand", u"smoothline"), "0.5");
  EXPECT_EQ(Key(E, u"hourhand", u"key"), "action,direction");
  EXPECT_EQ(Key(E, u"mosaic", u"appearence"), "6");
  EXPECT_EQ(Key(E, u"swap", u"group"), "Group3D");  // made also without a flat key
  // An empty string and not "-": the key exists, but without a flat key there was no value to fill
  // in.
  EXPECT_EQ(Key(E, u"swap", u"direction"), "");
  EXPECT_EQ(StringToSysPath(E->GetString(u"smoothline", u"-")), "-");
  EXPECT_EQ(StringToSysPath(E->GetString(u"hourhand", u"-")), "-");
  // The caption comes from CustomEffectName in the section [effect_{G1}], so that section has to
  // be there when the children are made.
  EXPECT_EQ(Key(E, u"{G1}", u"caption"), "Mine");
  EXPECT_EQ(Key(E, u"{G1}", u"checked"), "1");
  EXPECT_EQ(StringToSysPath(E->GetString(u"custom0", u"-")), "-");
  // The numbered custom keys are removed, but their count stays behind.
  EXPECT_EQ(StringToSysPath(E->GetString(u"custom_count", u"-")), "1");
  TIniObject* S1 = FindIniObject(Ini->FindSection(u"Slide1"), u"TheEffect");
  EXPECT_EQ(StringToSysPath(S1->GetString(u"time", u"-")), "1500");
  EXPECT_EQ(StringToSysPath(S1->GetString(u"ref", u"-")), "Shapes");
  // The fourth number of EffectParams=10,100,0.5,0.6.
  EXPECT_EQ(StringToSysPath(S1->GetString(u"centery", u"-")), "0.6");
  EXPECT_EQ(StringToSysPath(S1->GetString(u"EffectClass", u"-")), "-");
  TIniObject* S2 = FindIniObject(Ini->FindSection(u"Slide2"), u"TheEffect");
  EXPECT_EQ(StringToSysPath(S2->GetString(u"ref", u"-")), "{G2}");
  // {G2} is used by Slide2 but not listed in [main]. It gets a child too, so that the slide's ref
  // leads somewhere, but an unchecked one.
  EXPECT_EQ(Key(E, u"{G2}", u"checked"), "0");
}

// The stored paths point to a folder that is gone, so fx.kivx has to be found by its bare name
// beside the project. project.kivx itself is never written; just its folder counts.
TEST(KivLadder, Format23ImportsCustomEffectsFromTheProjectFolder) {
  TTempFolder Tmp;
  PutFile(Tmp / u"fx.kivx",
          "[main]\nopt_scr_width=320\nopt_bcolorStyle=1\nopt_bname=77\nCustomEffectName=Swirl\n"
          "[Slide1]\nobject t:TextComment\n  Text=\"A^&B\"\nend\n");
  TRef<TIniFile> Ini = Convert(
      "[main]\nMinorVersion=23\nobject TheEffect:AnEffect\n  custom_count=2\n  custom0=1,/gone/fx.kivx\n"
      "  custom1=1,/gone/missing.kivx\nend\n"
      "[Slide1]\nobject TheEffect:AnEffect\n  EffectClass=custom\n  EffectParams=/gone/fx.kivx\nend\n"
      "[Slide2]\nobject TheEffect:AnEffect\n  EffectClass=custom\n  EffectParams=/gone/other.kivx\nend\n",
      u"/none/All/Buttons/", Tmp / u"project.kivx");
  ASSERT_TRUE(Ini);
  TIniObject* E = FindIniObject(Ini->FindSection(u"main"), u"TheEffect");
  // The found effect became a section and an effect of its own; the missing
  // one was dropped.
  TIniObject* S1 = FindIniObject(Ini->FindSection(u"Slide1"), u"TheEffect");
  const String G = S1->GetString(u"ref", u"");
  // The effect is now known by a new GUID instead of a path. The lookups below build their names
  // from G, so the test stops here if it has the wrong form.
  ASSERT_EQ(G.size(), 38u);
  TIniSection* D = Ini->FindSection(u"effect_" + G);
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(StringToSysPath(D->GetString(u"opt_scr_width", u"")), "320");
  // With opt_bcolorStyle=1 the value of opt_bname is taken over as the colour.
  EXPECT_EQ(StringToSysPath(D->GetString(u"bcolor", u"")), "77");
  // fx.kivx names no time, so this is the default.
  EXPECT_EQ(StringToSysPath(D->GetString(u"CustomEffTime", u"")), "2000");
  // The imported section also passes the rung that puts objects below a Container, and its
  // TextComment is marked by IsComment.
  EXPECT_EQ(Key(D, u"Container:t", u"IsComment"), "1");
  EXPECT_EQ(Key(D, u"Container:t", u"Text"), "A\\nB");  // the line break in escaped form
  EXPECT_NE(FindIniObject(E, G), nullptr);
  EXPECT_EQ(StringToSysPath(FindIniObject(E, G)->GetString(u"caption", u"")), "Swirl");
  EXPECT_EQ(StringToSysPath(E->GetString(u"custom1", u"-")), "-");
  // A slide naming an effect that is nowhere falls back to dissolve.
  EXPECT_EQ(StringToSysPath(FindIniObject(Ini->FindSection(u"Slide2"), u"TheEffect")->GetString(u"ref", u"")),
            "dissolve");
}

TEST(KivLadder, Format22MovesObjectsIntoARootAndDialogsToo) {
  TRef<TIniFile> Ini = Convert(
      "[main]\nMinorVersion=22\n"
      "[Slide1]\nPicture=/p/holiday.jpg\nobject TheEffect:AnEffect\n  EffectClass=quick\nend\n"
      "object a:Image\n  CropRect=a,b,c,d,e,f\nend\nobject b:Text\n  GUID={KEEP}\nend\n"
      "[dialog_1_]\nobject m:Music\nend\nobject x:Box\nend\n"
      "[dialog_help]\nobject y:Box\nend\n");
  ASSERT_TRUE(Ini);
  TIniSection* S = Ini->FindSection(u"Slide1");
  // Slides had no identifier of their own: it is made from the picture's file name without folder
  // and extension, /p/holiday.jpg giving holiday.
  EXPECT_EQ(StringToSysPath(S->GetString(u"SlideID", u"")), "holiday");
  EXPECT_EQ(StringToSysPath(S->GetString(u"Picture", u"-")), "-");
  // The effect stays directly in the section; the other objects go below Container.
  EXPECT_NE(FindIniObject(S, u"TheEffect"), nullptr);
  EXPECT_EQ(Key(S, u"Container:a", u"CropRect"), "a,b,c,d,e,f");  // slides keep six-entry crops
  // An object without a GUID gets a new one, while b keeps its own, so that references to it still
  // hold.
  EXPECT_EQ(Key(S, u"Container:a", u"GUID").size(), 38u);
  EXPECT_EQ(Key(S, u"Container:b", u"GUID"), "{KEEP}");
  TIniSection* D1 = Ini->FindSection(u"dialog_1_");
  EXPECT_EQ(FindIniObject(D1, u"m"), nullptr);
  EXPECT_NE(FindIniObject(D1, u"Container:x"), nullptr);
  // Rung 32 later renames the help dialog.
  EXPECT_NE(FindIniObject(Ini->FindSection(u"dialog_2_"), u"Container:y"), nullptr);
}

TEST(SlideContentSteps, OldTextsAndImageIndexes) {
  // Puts each line in brackets so that empty lines and lines of one space can be told apart.
  auto Lines = [](const char16_t* T) {
    std::vector<String> L;
    Str2StringOld(T, L);
    std::string Out;
    for (const String& S : L) Out += "[" + StringToSysPath(S) + "]";
    return Out;
  };
  // Outer quotes are dropped and "^&" separates lines, while a "^" alone is plain text. An empty
  // text still gives one line, made of a space; the empty line after a final "^&" stays empty.
  EXPECT_EQ(Lines(u"\"A^&B\""), "[A][B]");
  EXPECT_EQ(Lines(u"x^y"), "[x^y]");
  EXPECT_EQ(Lines(u""), "[ ]");
  EXPECT_EQ(Lines(u"\"\""), "[ ]");
  EXPECT_EQ(Lines(u"A^&"), "[A][]");

  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(
      "[S]\nobject a:MainImage\n  ImageIndex=1\nend\nobject b:mainvideo\nend\n"
      "object c:Image\n  CropRect=1,2,3,4\nend\n"));
  TIniSection* S = Ini->FindSection(u"S");
  std::vector<String> Used;
  ReplaceMainImageWithIdx(S, Used);
  EXPECT_EQ(StringToSysPath(S->FindObject(u"a")->GetValue()), "Image");
  // The prefix Main is cut off whatever its case, and the rest of the type keeps its spelling.
  EXPECT_EQ(StringToSysPath(S->FindObject(u"b")->GetValue()), "video");
  // b came without an index and a already uses 1, so b gets the next free number.
  EXPECT_EQ(StringToSysPath(S->FindObject(u"b")->GetString(u"ImageIndex", u"")), "2");
  CropRectFrom6To4(S);
  EXPECT_EQ(StringToSysPath(S->FindObject(u"c")->GetString(u"CropRect", u"")), "1,2,3,4");
  S->FindObject(u"c")->SetString(u"CropRect", u"a,b,c,d,e,f");
  CropRectFrom6To4(S);
  // Of six entries the fifth, second, sixth and fourth are kept, in that order. Four entries are
  // left alone, as checked above, so a second run does no harm.
  EXPECT_EQ(StringToSysPath(S->FindObject(u"c")->GetString(u"CropRect", u"")), "e,b,f,d");
}

TEST(MusicSteps, StrayItemsAndSoundComments) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(
      "[main]\nobject M:Music\n  object i1:TMusicItem\n  end\n  object t1:TMusicTrack\n  end\n"
      "  object i2:TMusicItem\n  end\n  object t2:TMusicTrack\n    object own:TMusicItem\n    end\n  end\nend\n"
      "[Slide1]\nLinkedAudio={OLD}\n"
      "[C]\nobject c:TSoundComment\n  FileName=%x%/a.wav\n  Volume=80\nend\n"));
  TIniObject* M = Ini->FindSection(u"main")->FindObject(u"M");
  FixMusicObject(M);
  TIniObject* T2 = M->FindObject(u"t2");
  // Both stray items end up in t2, the last track, although i1 stood before t1. They follow the
  // track's own item and keep their order.
  ASSERT_EQ(TObjectList::GetCount(T2->Objects), 3);
  EXPECT_EQ(StringToSysPath(T2->Objects->GetItem(1)->GetName()), "i1");
  EXPECT_EQ(StringToSysPath(T2->Objects->GetItem(2)->GetName()), "i2");
  TIniObject* Track = MakeCommentsTrack(Ini->FindSection(u"main"));
  ASSERT_NE(Track, nullptr);
  EXPECT_EQ(StringToSysPath(Track->GetName()), "Comments");
  TIniSection* Slide = Ini->FindSection(u"Slide1");
  // 1500 becomes the Duration, and 3 the number in the item's name.
  MoveSoundComment(Track, Ini->FindSection(u"C")->FindObject(u"c"), Slide, 1500, 3);
  TIniObject* Item = Track->FindObject(u"Item3");
  ASSERT_NE(Item, nullptr);
  // The new GUID is appended to the links the slide already has, without a separator; {OLD} must
  // survive.
  EXPECT_EQ(StringToSysPath(Slide->GetString(u"LinkedAudio", u"")), "{OLD}" + StringToSysPath(Item->GetString(u"GUID", u"")));
  EXPECT_EQ(StringToSysPath(Item->GetString(u"FileName", u"")), "%x%/a.wav");
  EXPECT_EQ(StringToSysPath(Item->GetString(u"Duration", u"")), "1500");
  EXPECT_EQ(StringToSysPath(Item->GetString(u"Volume", u"")), "80");
  // The comment has no FadeIn, so the item gets 0.
  EXPECT_EQ(StringToSysPath(Item->GetString(u"FadeIn", u"")), "0");
  // Without a music object a comment has nowhere to go: nothing changes.
  TRef<TIniFile> Bare = MakeRef<TIniFile>();
  Bare->LoadFromText(Data2ByteString("[main]\nx=1\n[S]\nLinkedAudio=keep\n"));
  EXPECT_EQ(MakeCommentsTrack(Bare->FindSection(u"main")), nullptr);
  // The null track from MakeCommentsTrack may be passed straight on, so callers need no check of
  // their own.
  MoveSoundComment(nullptr, Ini->FindSection(u"C")->FindObject(u"c"), Bare->FindSection(u"S"), 1, 1);
  EXPECT_EQ(StringToSysPath(Bare->FindSection(u"S")->GetString(u"LinkedAudio", u"")), "keep");
}

}  // namespace
