/*
 * Tests for the functions that add objects to a slide's INI tree or point existing objects at
 * another file. A test typically parses a small project text into a tree, calls a builder on a
 * section or object found by its path, and reads the written keys back as text. Tests that need
 * real media make their own clips and GIFs first, and those that open such files install the file
 * streams before that. Display names of masks depend on process-wide hooks, which the mask test
 * sets step by step and clears when it ends.
 */
#include "project/model/SlideObjectBuilders.h"
#include "project/model/SlideConverter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProjectTestUtil.h"
#include "StillPictures.h"
#include "TempFolder.h"
#include "TestClips.h"
#include "files/FileStream.h"
#include "TestPaths.h"
#include "base/Localization.h"
#include "base/UTF8.h"
#include "ini/IniFile.h"
#include "project/format/IniQueries.h"
#include "media/sources/FrameSourceStartup.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/MaskGenerator.h"

namespace {

// Path can step through nested objects with colons, as in "Text1:KeyPoint1:ScaleX". The tests rely
// on a key that was never written reading as an empty string, so comparing with u"" cannot tell a
// missing key from an empty one.
String BuilderKey(TIniList* L, const String& Path) { return TIniItem::GetValue(FindIniItem(L, Path, false)); }

// Clips of exact lengths (25 frames a second) made once for the suite.
class ObjectFileNames : public testing::Test {
protected:
  // Both installs come before any test body runs, because the expected durations, such as 10000
  // for the ten second clip, have to be read from the clips themselves.
  static void SetUpTestSuite() {
    InstallFileStreams();
    InstallFFmpegFrameSource();
    Clips = new TTestClips();
    // The text is both the length in seconds and part of the file name, so "10" gives c10.mp4 and
    // an object named after that clip is called c10.
    for (const char* D : {"10", "10.4", "10.6"})
      Made[D] = Clips->Make(std::string("c") + D + ".mp4", TestSource("64x48", "25", D) + " -pix_fmt yuv420p");
  }
  static void TearDownTestSuite() {
    delete Clips;
    Clips = nullptr;
  }
  // D must be one of the three lengths made in SetUpTestSuite. The map's operator[] would quietly
  // add an empty path for any other text.
  static String Clip(const char* D) { return SysPathToString(Made[D]); }
  static inline TTestClips* Clips = nullptr;
  static inline std::map<std::string, std::string> Made;
};

// The slide's SlideID equals the name of its picture, which is what makes it follow the rename.
// Passing the slide section S as the fifth argument gives the call access to that key.
TEST_F(ObjectFileNames, PhotoRetargetedToAVideoBecomesAVideoNamedAfterIt) {
  TRef<TIniFile> Ini = IniFromText("[Slide1]\nSlideID=photo\nobject Container:Root\n object photo:Image\n"
                                   "  ImageName=/p/photo.jpg\n  ImageIndex=1\n  Antialiased=1\n end\nend\n");
  TIniSection* S = Ini->FindSection(u"Slide1");
  TIniObject* O = FindIniObject(S, u"Container:photo");
  ASSERT_TRUE(O);
  EXPECT_EQ(SetObjectFileName(O, nullptr, Clip("10"), u"", S, false), sofn_KindChanged);
  // Looked up again under the new path instead of using O: the name now comes from the file,
  // c10.mp4 without its extension, and the change of kind is reported by its own result value.
  TIniObject* V = FindIniObject(S, u"Container:c10");
  ASSERT_TRUE(V);
  EXPECT_TRUE(IsIniObjectType(V, u"Video"));
  EXPECT_EQ(BuilderKey(V, u"FileName"), Clip("10"));
  // Durations are in milliseconds, so the 10 second clip gives 10000.
  EXPECT_EQ(BuilderKey(V, u"Duration"), u"10000");
  EXPECT_EQ(BuilderKey(S, u"SlideID"), u"c10") << "the slide named after its main picture follows it";
}

// What counts is the difference between the old and the new clip's length, not the stored
// Duration. From 10 s to 10.4 s is 0.4 s, so the start 1500 and the duration 7000 stay. From 10 s
// to 10.6 s is 0.6 s, so the start goes back to 0 and the duration becomes the whole clip, 10600.
TEST_F(ObjectFileNames, VideoKeepsItsTimesWithinHalfASecond) {
  struct TCase {
    const char* To;
    const char16_t* Start;
    const char16_t* Duration;
  };
  for (const TCase& C : {TCase{"10.4", u"1500", u"7000"}, TCase{"10.6", u"0", u"10600"}}) {
    // A fresh tree for each case, since the call rewrites the object and the second case must
    // again start from the 10 second clip.
    TRef<TIniFile> Ini = IniFromText("[S]\nobject v:Video\n FileName=" + Made["10"] +
                                     "\n StartVideoTime=1500\n Duration=7000\nend\n");
    TIniObject* V = FindIniObject(Ini->FindSection(u"S"), u"v");
    EXPECT_EQ(SetObjectFileName(V, nullptr, Clip(C.To), u"", nullptr, false), sofn_FileSet);
    EXPECT_EQ(BuilderKey(V, u"FileName"), Clip(C.To));
    EXPECT_EQ(BuilderKey(V, u"StartVideoTime"), C.Start) << C.To;
    EXPECT_EQ(BuilderKey(V, u"Duration"), C.Duration) << C.To;
  }
}

// The video holds no file name of its own but points by ClipGUID to the record C1 in the Tracks
// section. A new file therefore has two possible places to go, and the fourth argument chooses
// between them.
TEST_F(ObjectFileNames, ClipRecordsAndTheNoClipMark) {
  const std::string Text = "[Tracks]\nobject C1:VideoClip\n ClipGUID={A}\n FileName=" + Made["10"] +
                           "\nend\n[S]\nobject v:Video\n ClipGUID={A}\nend\n";
  {
    TRef<TIniFile> Ini = IniFromText(Text);
    TIniObject* V = FindIniObject(Ini->FindSection(u"S"), u"v");
    // With the Tracks section given and no mark, the path is written to the record. The video
    // keeps its ClipGUID and still gets no FileName, so the path is stored in one place.
    EXPECT_EQ(SetObjectFileName(V, Ini->FindSection(u"Tracks"), Clip("10.4"), u"", nullptr, false), sofn_FileSet);
    EXPECT_EQ(BuilderKey(Ini->FindSection(u"Tracks"), u"C1:FileName"), Clip("10.4"));
    EXPECT_EQ(BuilderKey(V, u"ClipGUID"), u"{A}");
    EXPECT_EQ(BuilderKey(V, u"FileName"), u"");
  }
  // Parsed anew, because the block above has already changed the record's file name.
  TRef<TIniFile> Ini = IniFromText(Text);
  TIniObject* V = FindIniObject(Ini->FindSection(u"S"), u"v");
  // The mark "-" cuts the link: ClipGUID is cleared, the path goes onto the video itself, and the
  // record keeps its old clip for whatever else refers to it.
  EXPECT_EQ(SetObjectFileName(V, Ini->FindSection(u"Tracks"), Clip("10.4"), u"-", nullptr, false), sofn_FileSet);
  EXPECT_EQ(BuilderKey(V, u"ClipGUID"), u"");
  EXPECT_EQ(BuilderKey(V, u"FileName"), Clip("10.4"));
  EXPECT_EQ(BuilderKey(Ini->FindSection(u"Tracks"), u"C1:FileName"), SysPathToString(Made["10"]));
}

TEST(SlideObjectBuilders, AudioRefusesAPictureAndTextsTakeOnlyRasterisedPng) {
  TRef<TIniFile> Ini = IniFromText("[S]\nobject a:Audio\n FileName=/m/song.mp3\nend\n"
                                   "object t:Text\n Rasterize=1\nend\nobject u:Text\nend\n");
  TIniSection* S = Ini->FindSection(u"S");
  // Comparing the whole saved tree shows that a refused file leaves no trace, not even in a key
  // this test does not think of.
  const std::string Before = IniBytes(Ini.Get());
  EXPECT_EQ(SetObjectFileName(FindIniObject(S, u"a"), nullptr, u"/p/x.jpg", u"", nullptr, false), sofn_Unchanged);
  EXPECT_EQ(IniBytes(Ini.Get()), Before);
  // The extension is matched without regard to case, and for a text the path goes into ImageName.
  EXPECT_EQ(SetObjectFileName(FindIniObject(S, u"t"), nullptr, u"/p/x.PNG", u"", nullptr, false), sofn_FileSet);
  EXPECT_EQ(BuilderKey(S, u"t:ImageName"), u"/p/x.PNG");
  // The same kind of file is refused here because this text lacks Rasterize=1.
  EXPECT_EQ(SetObjectFileName(FindIniObject(S, u"u"), nullptr, u"/p/x.png", u"", nullptr, false), sofn_Unchanged);
  EXPECT_EQ(SetObjectFileName(nullptr, nullptr, u"/p/x.png", u"", nullptr, false), sofn_Unchanged);
}

// The last argument, true, carries the new picture to other objects with the same ImageIndex.
// Objects a and second share index 2 and both get n.jpg, while c has index 3 and stays. Only the
// object passed in is renamed to n; second is still found under its old name.
TEST(SlideObjectBuilders, SameIndexObjectsFollow) {
  TRef<TIniFile> Ini = IniFromText("[S]\nobject Container:Root\n object a:Image\n  ImageName=/p/a.jpg\n"
                                   "  ImageIndex=2\n end\n object second:Image\n  ImageName=/p/b.jpg\n  ImageIndex=2\n end\n"
                                   " object c:Image\n  ImageName=/p/c.jpg\n  ImageIndex=3\n end\nend\n");
  TIniSection* S = Ini->FindSection(u"S");
  EXPECT_EQ(SetObjectFileName(FindIniObject(S, u"Container:a"), nullptr, u"/q/n.jpg", u"", S, true), sofn_FileSet);
  EXPECT_EQ(BuilderKey(S, u"Container:n:ImageName"), u"/q/n.jpg");
  EXPECT_EQ(BuilderKey(S, u"Container:second:ImageName"), u"/q/n.jpg");
  EXPECT_EQ(BuilderKey(S, u"Container:c:ImageName"), u"/p/c.jpg");
}

// The new number is one above the highest in use, so gaps are not filled: Text2 and Text7 give
// Text8, not Text1 or Text3. Text9 belongs to the button and is left out; if it counted, the
// result would be Text10.
TEST(SlideObjectBuilders, TextNumbersSkipAButtonsOwnText) {
  TRef<TIniFile> Ini = IniFromText("[S]\nobject Container:Root\n object Text2:Text\n end\n object Text7:Text\n end\n"
                                   " object Button1:Button\n  object Text9:Text\n  end\n end\nend\n");
  TIniObject* Root = FindIniObject(Ini->FindSection(u"S"), u"Container");
  TIniObject* T = AddKivText(Root, nullptr);
  ASSERT_TRUE(T);
  EXPECT_EQ(T->GetName(), u"Text8");
  EXPECT_EQ(BuilderKey(T, u"Text"), u"Text8");
  EXPECT_EQ(BuilderKey(T, u"FontName"), u"Arial");
  EXPECT_EQ(BuilderKey(T, u"TextAlign"), u"Center");
  EXPECT_EQ(BuilderKey(T, u"TextColor"), u"255,255,255");
  EXPECT_EQ(BuilderKey(T, u"ShadowEnable"), u"1");
  EXPECT_EQ(BuilderKey(T, u"KeyPoint1:ScaleX"), u"15");
  EXPECT_EQ(Root->FindObject(u"Text8")->Index, Root->Count - 1) << "appended";
}

// A box's default fill depends on where it is put: solid opaque white inside a mask's stencil, a
// vertical gradient anywhere else tested here.
TEST(SlideObjectBuilders, BoxInAStencilIsSolidWhite) {
  TRef<TIniFile> Ini = IniFromText("[S]\nobject Container:Root\n object M:ViewPort\n  MaskMode=0\n"
                                   "  object St:MaskStencil\n  end\n end\nend\n");
  TIniSection* S = Ini->FindSection(u"S");
  TIniObject* InStencil = AddKivBox(FindIniObject(S, u"Container:M:St"), TSize{10, 20}, false);
  // The order of the two calls decides the names. This box is numbered after the one nested in the
  // stencil, so it becomes Rectangle2 even though it is the first box directly under Container.
  TIniObject* Elsewhere = AddKivBox(FindIniObject(S, u"Container"), TSize{10, 20}, false);
  EXPECT_EQ(BuilderKey(InStencil, u"FillMode"), u"Solid");
  EXPECT_EQ(BuilderKey(InStencil, u"Color1"), u"255,255,255,255");
  EXPECT_EQ(BuilderKey(Elsewhere, u"FillMode"), u"VGradient");
  EXPECT_EQ(BuilderKey(Elsewhere, u"Color1"), u"0,128,192,255");
  EXPECT_EQ(BuilderKey(Elsewhere, u"Color2"), u"255,255,255,255");
  EXPECT_EQ(BuilderKey(Elsewhere, u"Size"), u"10,20");
  EXPECT_EQ(InStencil->GetName(), u"Rectangle1");
  EXPECT_EQ(Elsewhere->GetName(), u"Rectangle2");
  // Starts with a mode other than the expected one, so that mm_Opacity afterwards proves the call
  // wrote it from MaskMode=0 of the enclosing view port.
  TMaskMode Mode = mm_DispMap;
  EXPECT_TRUE(GetMaskRootMode(InStencil, Mode));
  EXPECT_EQ(Mode, mm_Opacity);
  EXPECT_FALSE(GetMaskRootMode(Elsewhere, Mode));
}

// Answers every text of "AddMask" as "<Id>", to show which key was asked.
String BuilderTaggedMaskTexts(const String& Section, const String& Id, const String& Default) {
  // Other sections get their default text, so only lookups in "AddMask" are made visible.
  return Section == u"AddMask" ? u"<" + Id + u">" : Default;
}

// The program's English texts, while a test has them loaded.
TIniFile* BuilderEnglish = nullptr;
// The tree reaches this function through the global pointer, as the hook's parameters carry only
// texts. With no tree loaded, each request falls back to its default.
String BuilderEnglishTexts(const String& Section, const String& Id, const String& Default) {
  return BuilderEnglish ? BuilderEnglish->ReadString(Section, Id, Default) : Default;
}

TEST(SlideObjectBuilders, MasksAreNamedAfterTheirPresetsType) {
  struct TCase {
    const char16_t* File;
    const char16_t* Shown;
  };
  // The hooks outlive the test, and a failed ASSERT leaves the function early. Clearing them in a
  // destructor covers both ways out, so later tests do not see this test's translator.
  struct TReset {
    ~TReset() {
      Translate = nullptr;
      BuilderEnglish = nullptr;
      PRESETMASKTYPEREADER = nullptr;
    }
  } Reset;
  // The third number after the prefix selects the type: 0 asks for Type1, 1 for Type2, 2 for Lens,
  // 3 for Wave, and so on. The prefix matches in any letter case, and the numbers after the type
  // may be missing. A path that merely contains the word, such as /pics/PresetedMask.png, is an
  // ordinary file and is shown unchanged.
  const TCase Cases[] = {
      {u"PresetedMask:512:512:0:10:20:0:0:0:0", u"<Type1>"},
      {u"PresetedMask:640:480:1:10:0:0:0:0:0", u"<Type2>"},
      {u"PresetedMask:512:512:3:10:4:0:0:1:2", u"<Wave>"},
      {u"presetedmask:256:256:4:10:4:25:0:0:0", u"<CircleWaves>"},
      {u"PRESETEDMASK:256:256:5", u"<PlasmaWaves>"},
      {u"PresetedMask:256:256:2", u"<Lens>"},
      // A type the masks do not know reads as the rectangle.
      {u"PresetedMask:256:256:9", u"<Type1>"},
      {u"/pics/mask.png", u"/pics/mask.png"},
      {u"/pics/PresetedMask.png", u"/pics/PresetedMask.png"},
  };
  Translate = &BuilderTaggedMaskTexts;
  // Without the hook every name is its own display name.
  PRESETMASKTYPEREADER = nullptr;
  // The translator is already set here, which shows that it alone does not alter a name; the
  // reader hook has to be installed as well.
  for (const TCase& C : Cases) EXPECT_EQ(MaskDisplayName(C.File), C.File);
  InstallPresetMaskNames();
  for (const TCase& C : Cases) EXPECT_EQ(MaskDisplayName(C.File), C.Shown) << StringToSysPath(C.File);
  // Without a translator the text is Lng's mark of a missing one.
  Translate = nullptr;
  // The mark names both the text and its section, id first.
  EXPECT_EQ(MaskDisplayName(Cases[0].File), u"?Type1@AddMask");

  // The objects the builders make carry the name: a shape, a mask
  // container's stencil picture, a picture retargeted to a mask; in the
  // program's English.
  TRef<TIniFile> English = MakeRef<TIniFile>();
  ASSERT_TRUE(English->LoadFromFile(UTF8ToWideString(TestDataDir()) + u"/../../resources/English.ini"));
  // A borrowed pointer: English owns the tree and has to stay alive as long as names are
  // translated. It is set before Translate is switched over, so the first lookup already finds the
  // texts.
  BuilderEnglish = English.Get();
  Translate = &BuilderEnglishTexts;
  TRef<TIniFile> Ini = IniFromText("[S]\nobject Container:Root\n object p:Image\n  ImageName=/p/p.jpg\n end\nend\n");
  TIniSection* S = Ini->FindSection(u"S");
  TIniList* Root = FindIniObject(S, u"Container");
  // The path has type 1, which asks for the text Type2; in English that is Circle, giving "Mask
  // (Circle)". Only the object's name is translated, while ImageName keeps the preset text exactly
  // as passed.
  TIniObject* Shape = AddKivShape(Root, Cases[1].File, mm_Opacity);
  ASSERT_TRUE(Shape);
  EXPECT_EQ(Shape->GetName(), u"Mask (Circle)");
  EXPECT_EQ(BuilderKey(Shape, u"ImageName"), Cases[1].File);
  TIniObject* Container = AddKivMaskContainer(Root, TSize{64, 64}, mm_Opacity, Cases[3].File);
  ASSERT_TRUE(Container);
  EXPECT_TRUE(FindIniObject(Container, u"MaskStencil:Mask (Circle waves)")) << "the stencil's picture";
  TIniObject* P = FindIniObject(S, u"Container:p");
  // The result is sofn_FileSet and not sofn_KindChanged, because a mask preset is still held by an
  // Image object.
  EXPECT_EQ(SetObjectFileName(P, nullptr, Cases[0].File, u"", S, false), sofn_FileSet);
  EXPECT_EQ(P->GetName(), u"Mask (Rectangle)");
  EXPECT_EQ(BuilderKey(P, u"ImageName"), Cases[0].File);
  // A plain picture as a shape keeps its file's name.
  EXPECT_EQ(AddKivShape(Root, u"/pics/star.png", mm_Opacity)->GetName(), u"Mask (star)");
}

TEST(SlideObjectBuilders, LargeAnimatedGifBecomesAVideoSmallOneAnAnimatedPicture) {
  InstallFileStreams();
  TTempFolder T;
  // A two-frame GIF of noise is hard to compress: its size follows its area.
  auto MakeGif = [&](const std::string& Name, int Side) {
    const std::string P = T.SysPath() + "/" + Name;
    const std::string S = std::to_string(Side) + "x" + std::to_string(Side);
    // EXPECT and not ASSERT, since a gtest ASSERT returns without a value and would not compile in
    // a lambda that returns a string.
    EXPECT_TRUE(StillRun("convert -size " + S + " xc: +noise Random -size " + S +
                         " xc: +noise Random -colors 256 -loop 0 '" + P + "'"));
    return P;
  };
  // Two frames of 1100 by 1100 hold 2,420,000 pixels, two of 500 by 500 only 500,000. The asserts
  // below check that the files really fall on either side of 1,048,576 bytes, without which the
  // rest of the test would prove nothing.
  const std::string Big = MakeGif("big.gif", 1100), Small = MakeGif("small.gif", 500);
  ASSERT_GT(std::filesystem::file_size(Big), 1048576u);
  ASSERT_LT(std::filesystem::file_size(Small), 1048576u);
  TRef<TIniFile> Ini = IniFromText("[S]\nobject Container:Root\nend\n");
  TIniObject* Root = FindIniObject(Ini->FindSection(u"S"), u"Container");
  // The last argument becomes the Duration of the video.
  TIniObject* V = AddKivImageOrVideo(Root, SysPathToString(Big), 4000);
  ASSERT_TRUE(V);
  EXPECT_TRUE(IsIniObjectType(V, u"Video"));
  EXPECT_EQ(BuilderKey(V, u"Duration"), u"4000");
  TIniObject* P = AddKivImageOrVideo(Root, SysPathToString(Small), 0);
  ASSERT_TRUE(P);
  EXPECT_TRUE(IsIniObjectType(P, u"Image"));
  EXPECT_EQ(P->GetName(), u"small");
  EXPECT_EQ(BuilderKey(P, u"AnimEnable"), u"1");
  EXPECT_EQ(BuilderKey(P, u"AnimCount"), u"2");
  EXPECT_EQ(AddKivImageOrVideo(Root, u"", 0), nullptr);

  // The atlas keys written onto an existing object; a still is left alone.
  TRef<TIniFile> Keys = IniFromText("[S]\nobject a:Image\nend\n");
  TIniObject* A = FindIniObject(Keys->FindSection(u"S"), u"a");
  // Object a has no ImageName, so the keys can only come from the file passed in. They must agree
  // with those AddKivImageOrVideo wrote for the same GIF.
  WriteGifTagDataToIniObject(A, SysPathToString(Small));
  EXPECT_EQ(BuilderKey(A, u"AnimCount"), u"2");
  EXPECT_EQ(BuilderKey(A, u"AnimInterval"), BuilderKey(P, u"AnimInterval"));
  EXPECT_FALSE(BuilderKey(A, u"AnimColumns").empty());
  TRef<TIniFile> Still = IniFromText("[S]\nobject a:Image\nend\n");
  ASSERT_TRUE(StillRun("convert -size 4x4 xc:red '" + T.SysPath() + "/still.gif'"));
  WriteGifTagDataToIniObject(FindIniObject(Still->FindSection(u"S"), u"a"), T / u"still.gif");
  EXPECT_EQ(BuilderKey(Still->FindSection(u"S"), u"a:AnimCount"), u"");
}

TEST(SlideObjectBuilders, ButtonReadsItsThemeAndRefusesAPathOutside) {
  TTempFolder T;
  std::filesystem::create_directories(T.SysPath() + "/Buttons/glass");
  // The stream is a temporary, so it is closed and its text is on disk at the end of this
  // statement, before a button reads it.
  std::ofstream(T.SysPath() + "/Buttons/glass/btn.ini") << "[TextParams]\nColor=10,20,30\nBtnOffset=12\nFiltering=Linear\n";
  // This folder holds a real btn.ini with its own colour, 1,2,3. If the theme name could lead
  // here, that colour would turn up in the button's text.
  std::filesystem::create_directories(T.SysPath() + "/secret");
  std::ofstream(T.SysPath() + "/secret/btn.ini") << "[TextParams]\nColor=1,2,3\n";
  TRef<TIniFile> Ini = IniFromText("[S]\nobject Container:Root\nend\n");
  TIniObject* Root = FindIniObject(Ini->FindSection(u"S"), u"Container");
  TIniObject* B = AddKivButton(Root, T / u"Buttons/", u"glass");
  EXPECT_EQ(B->GetName(), u"Button1");
  EXPECT_EQ(BuilderKey(B, u"Theme"), u"glass");
  EXPECT_EQ(BuilderKey(B, u"Filtering"), u"Linear");
  EXPECT_EQ(BuilderKey(B, u"Text1:TextColor"), u"10,20,30");
  // The text's scale is what the theme's BtnOffset leaves of 100: 100 - 12 = 88.
  EXPECT_EQ(BuilderKey(B, u"Text1:KeyPoint1:ScaleX"), u"88");
  EXPECT_EQ(BuilderKey(B, u"Text1:ShadowEnable"), u"0");
  // A button is still made for the refused theme name; its text takes the default colour 0,0,0.
  TIniObject* Outside = AddKivButton(Root, T / u"Buttons/", u"../secret");
  EXPECT_EQ(BuilderKey(Outside, u"Filtering"), u"") << "nothing read outside the buttons folder";
  EXPECT_EQ(BuilderKey(Outside, u"Text1:TextColor"), u"0,0,0");
}

TEST(SlideObjectBuilders, FontParamsBothWays) {
  TRef<TIniFile> Ini = IniFromText("[Src]\nFontName=Serif\nFontStyle=3\nTextAlign=2\nLineSpacing=7\n"
                                   "TxtColor=1,2,3,255\n[Dst]\n[Back]\n");
  // The destination comes first, here and in SaveFontParams. Settings store numbers and objects
  // store words: FontStyle 3 becomes "Bold,Italic", TextAlign 2 becomes "Right", and TxtColor
  // loses its fourth number on the way to TextColor.
  SetFontParams(Ini->FindSection(u"Dst"), Ini->FindSection(u"Src"));
  TIniSection* D = Ini->FindSection(u"Dst");
  EXPECT_EQ(BuilderKey(D, u"FontName"), u"Serif");
  EXPECT_EQ(BuilderKey(D, u"FontStyle"), u"Bold,Italic");
  EXPECT_EQ(BuilderKey(D, u"TextAlign"), u"Right");
  EXPECT_EQ(BuilderKey(D, u"TextColor"), u"1,2,3");
  // Going back must restore the numbers. LineSpacing is checked only here, and since Back is
  // filled from Dst, a 7 shows that it survived both directions.
  SaveFontParams(Ini->FindSection(u"Back"), D);
  TIniSection* B = Ini->FindSection(u"Back");
  EXPECT_EQ(BuilderKey(B, u"FontStyle"), u"3");
  EXPECT_EQ(BuilderKey(B, u"TextAlign"), u"2");
  EXPECT_EQ(BuilderKey(B, u"LineSpacing"), u"7");
}

// A splitter goes in front of the block of the node's first child (keys and
// key points of the node stay before it), or at the end of a node without
// children; a builder given the splitter places its object in front of it.
TEST(SlideObjectBuilders, SplitterGoesBeforeTheFirstChild) {
  TRef<TIniFile> Ini = IniFromText("[S]\nobject Container:Root\n  Size=10,10\n  object KeyPoint1:KeyPoint\n  end\n"
                                   "  object A:Box\n    object KeyPoint1:KeyPoint\n    end\n  end\n"
                                   "  object B:Box\n  end\nend\n");
  TIniObject* Root = FindIniObject(Ini->FindSection(u"S"), u"Container");
  auto Props = MakeRef<TKivObjectProps>();
  Props->Load(Root, TKivSlideTimes{5000, 0, 0});
  // Two children, A and B: the key point of Container is not counted as a child node.
  ASSERT_EQ(Props->Children.GetCount(), 2);
  // Lists objects only, so plain keys such as Size do not disturb the comparison of the order.
  auto Names = [](TIniList* L) {
    std::vector<String> N;
    for (int32_t I = 0; I < L->GetCount(); ++I)
      if (L->GetItem(I)->IsA(ic_Object)) N.push_back(L->GetItem(I)->GetName());
    return N;
  };
  TIniObject* S = AddSplitter(Props.Get());
  ASSERT_TRUE(S);
  EXPECT_TRUE(IsIniObjectType(S, u"Splitter"));
  EXPECT_EQ(S->GetName(), u"Splitter");
  EXPECT_EQ(S->Owner, Root);
  EXPECT_EQ(Names(Root), (std::vector<String>{u"KeyPoint1", u"Splitter", u"A", u"B"}));
  const String Guid = BuilderKey(S, u"GUID");
  EXPECT_EQ(Guid.size(), 38u);
  EXPECT_EQ(Guid.front(), u'{');
  EXPECT_EQ(BuilderKey(S, u"FitMode"), u"") << "no common defaults";
  EXPECT_EQ(FindIniObject(S, u"KeyPoint1"), nullptr);
  // S is passed where a parent would go, but the box lands beside it in Root, just before the
  // splitter.
  TIniObject* Box = AddKivBox(S, TSize{4, 4}, false);
  EXPECT_EQ(Names(Root), (std::vector<String>{u"KeyPoint1", Box->GetName(), u"Splitter", u"A", u"B"}));

  // A node without children: at the end of its block.
  TKivObjectProps* A = Props->Children.GetItem(0);
  ASSERT_EQ(A->Ini->GetName(), u"A");
  TIniObject* Last = AddSplitter(A);
  ASSERT_TRUE(Last);
  EXPECT_EQ(Names(A->Ini), (std::vector<String>{u"KeyPoint1", u"Splitter"}));
  // Each splitter gets a GUID of its own.
  EXPECT_NE(BuilderKey(Last, u"GUID"), Guid);
  EXPECT_EQ(AddSplitter(nullptr), nullptr);
}

// The frame layout of a GIF's atlas is written onto an object; the name's
// own extension is replaced by ".gif"; a still picture (no atlas) leaves
// the object as it was.
TEST(SlideObjectBuilders, AnimParamsFromTheGifsAtlas) {
  InstallFileStreams();
  TTempFolder T;
  ASSERT_TRUE(StillRun("convert -delay 20 -size 6x4 xc:red xc:lime xc:blue -loop 3 '" + T.SysPath() + "/three.gif'"));
  ASSERT_TRUE(StillRun("convert -size 4x4 xc:red '" + T.SysPath() + "/still.gif'"));
  // The expected layout is read from the atlas itself, so the test does not fix how three frames
  // are spread over columns and rows.
  TAniInfo Want;
  ASSERT_TRUE(GetImageFileAniInfo(T / u"three.gif", Want));
  ASSERT_EQ(Want.Count, 3);
  TRef<TIniFile> Ini = IniFromText("[S]\nobject a:Image\n  AnimCount=9\nend\nobject b:Image\nend\nobject c:Image\n  AnimCount=9\nend\n");
  TIniSection* S = Ini->FindSection(u"S");
  // There is no three.png on disk; reading it works only because the extension is swapped for
  // ".gif". Object a starts with AnimCount=9 to show that an old value is overwritten.
  for (const String& Name : {String(u"three.gif"), String(u"three.png")}) {
    TIniObject* O = FindIniObject(S, Name == u"three.gif" ? u"a" : u"b");
    SCOPED_TRACE(StringToSysPath(Name));
    ASSERT_TRUE(ReadAnimParams(T / Name, O));
    EXPECT_EQ(BuilderKey(O, u"AnimColumns"), IntToStr(Want.Columns));
    EXPECT_EQ(BuilderKey(O, u"AnimRows"), IntToStr(Want.Rows));
    EXPECT_EQ(BuilderKey(O, u"AnimRepCount"), IntToStr(Want.RepCount));
    EXPECT_EQ(BuilderKey(O, u"AnimCount"), u"3");
    EXPECT_EQ(BuilderKey(O, u"AnimInterval"), Want.Interval);
    EXPECT_FALSE(Want.Interval.empty());
  }
  TIniObject* C = FindIniObject(S, u"c");
  // Both a single-frame GIF and a file that does not exist return false. The AnimCount=9 that c
  // started with has to survive both calls.
  EXPECT_FALSE(ReadAnimParams(T / u"still.gif", C));
  EXPECT_FALSE(ReadAnimParams(T / u"none.gif", C));
  EXPECT_EQ(BuilderKey(C, u"AnimCount"), u"9");
  EXPECT_EQ(BuilderKey(C, u"AnimColumns"), u"");
  EXPECT_FALSE(ReadAnimParams(T / u"three.gif", nullptr));
}

}  // namespace
