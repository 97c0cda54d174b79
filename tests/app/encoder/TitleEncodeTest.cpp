// The built program's "-encoder" mode on a one-slide project whose slide
// holds a grey clip (muted) and the white title "Hello" over it
// (tests/data/app/encoder/title.kivx.in): outside the title's box the frame
// equals the same project encoded without the title; inside it, the text
// producer's bitmap of the title (made here by the same slide in-process)
// over the clip's frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "../../slideshow/SlideIniUtil.h"
#include "../../slideshow/scene/SceneFiles.h"
#include "ChildProcess.h"
#include "CommandOutput.h"
#include "EncodedFrame.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/vectortext/GlyphCache.h"
#include "slideshow/imagery/VectorTextProducer.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/KivText.h"

namespace {

constexpr int TitleW = 320, TitleH = 180;

// The first frame of the project encoded by the program, as RGB bytes.
std::string EncodeTitleProject(const std::string& D, const std::string& Name, const std::string& Project) {
  std::ofstream(D + "/" + Name + ".kivx") << Project;
  const std::string Out = D + "/" + Name + ".mp4";
  // Lossless (flag 32): x264 at quantiser 0.
  constexpr TX264Quality Lossless{"230", "32", "", "qp=0"};
  const int Rc = RunEncoder(EncoderParams(D + "/" + Name + ".kivx", Out, TitleW, TitleH, Lossless), D,
                            D + "/" + Name + ".out.txt", D + "/" + Name + ".err.txt");
  EXPECT_EQ(Rc, 0) << CommandOutput("tail -n 5 '" + D + "/" + Name + ".out.txt' '" + D + "/" + Name + ".err.txt'");
  EXPECT_EQ(X264RateSetting(Out), Lossless.Recorded);
  return EncodedFirstFrame(Out);
}

TEST(TitleEncode, TitleOverTheClipIsTheProducersBitmap) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -f lavfi -i color=c=0x808080:s=320x180:r=25:d=1 -pix_fmt yuv420p "
                         "-c:v ffv1 '" + D + "/clip.mkv'")
                            .c_str()),
            0);
  const std::string Template = ReplaceAll(EncoderDataFile("title.kivx.in"), "@DIR@", D);
  const std::string Title = EncoderDataFile("title-object.txt");
  const std::string With = EncodeTitleProject(D, "with", ReplaceAll(Template, "@TITLE@", Title));
  const std::string Without = EncodeTitleProject(D, "without", ReplaceAll(Template, "@TITLE@", ""));
  ASSERT_EQ(With.size(), size_t(TitleW * TitleH * 3));
  ASSERT_EQ(Without.size(), size_t(TitleW * TitleH * 3));

  // The same title laid out in-process on a slide of the output's size.
  InstallFontServices();
  InstallGeneratedImagery();
  TFakeHost Files({TitleW, TitleH});
  TRef<TIniFile> Ini = IniFromText("[Main]\n[Slide]\nobject Container:Root\n" + Title + "end\n[Times]\n");
  TRef<TKivSlide> Slide = TRef<TKivSlide>::Adopt(new TKivSlide(Files.Host.Get(), 0, nullptr));
  Slide->SetSize({float(TitleW), float(TitleH)});
  Slide->LoadNew(Ini->FindSection(u"Main"), Ini->FindSection(u"Slide"), Ini->FindSection(u"Times"), false, 0, false,
                 0, 0);
  Slide->VisSizeUpdate({float(TitleW), float(TitleH)});
  Slide->SetTime(0, false, true);
  auto* T = dynamic_cast<TKivText*>(Slide->GetItem(0));
  ASSERT_TRUE(T && T->GetImage());
  TBitmap* B = T->GetImage()->GetOriginalBitmap();
  ASSERT_TRUE(B);
  const double Ox = -T->CornerOffset.X + T->GetGlyphOffset().X + T->GetOriginShift().X;
  const double Oy = -T->CornerOffset.Y + T->GetGlyphOffset().Y + T->GetOriginShift().Y;
  const int Cx = int(std::lround(T->Basis.Origin.X - Ox)), Cy = int(std::lround(T->Basis.Origin.Y - Oy));

  int Inside = 0, Inked = 0, Bad = 0;
  for (int Y = 0; Y < TitleH; ++Y)
    for (int X = 0; X < TitleW; ++X) {
      const int BX = X - Cx, BY = Y - Cy;
      const bool InBox = BX >= 0 && BY >= 0 && BX < B->Width && BY < B->Height;
      TFColorA Src{0, 0, 0, 0};
      if (InBox) B->GetPixels32({&Src, 1}, 0, BX, BY, 1);
      Inside += InBox;
      Inked += Src.A > 128;
      for (int C = 0; C < 3; ++C) {
        const int Under = uint8_t(Without[size_t((Y * TitleW + X) * 3 + C)]);
        const int Want = (255 * Src.A + Under * (255 - Src.A) + 127) / 255;
        const int Got = uint8_t(With[size_t((Y * TitleW + X) * 3 + C)]);
        if (std::abs(Got - Want) > 3 && ++Bad <= 5)
          ADD_FAILURE() << (InBox ? "inside" : "outside") << " the title at " << X << "," << Y << " channel " << C
                        << ": " << Got << ", want " << Want;
      }
    }
  EXPECT_EQ(Bad, 0);
  EXPECT_GT(Inside, 1000);
  EXPECT_GT(Inked, 300);
  Slide.Reset();
  Files.Host.Reset();
  GlyphStorage()->Clear();
}

}  // namespace

// A 200 KB project whose one picture is named by a text identifier of
// 200,000 "W"s at scale 1 (its bitmap would be gigabytes wide): the encode
// runs within 3 GB and the picture is refused, drawn as the placeholder.
TEST(TitleEncode, AnOversizedTextPictureIsRefusedWithinBoundedMemory) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  const std::string Project = D + "/long.kivx";
  std::ofstream(Project) << "[main]\nMinorVersion=34\nopt_scr_width=320\nopt_scr_height=180\n"
                            "[Times]\nopt_slidescount=1\nopt_synchpos1=400\n"
                            "[Slide1]\nobject Container:Root\n"
                            "  object Back:Box\n    Size=320,180\n    Color1=0,0,255\n"
                            "    object KeyPoint1:KeyPoint\n    end\n  end\n"
                            "  object Photo:Image\n    ImageName=Text: Arial:1:0:0::0:1:1:0:\""
                         << std::string(200000, 'W')
                         << "\"\n    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n"
                            "      ScaleY=100\n    end\n  end\nend\n";
  ASSERT_GT(std::filesystem::file_size(Project), 200000u);
  const std::string Out = D + "/long.mp4";
  const std::string Params =
      Project + "|0|" + Out + "|||||||320|180|aac|libx264|0|25|1|128|44100|0|32||-preset ultrafast|[320x180, L]";
  const int Rc = RunChild(TBoundedChild<3072>::Program(), TBoundedChild<3072>::Args({"-encoder", Params}),
                          TBoundedChild<3072>::Env({{"XDG_DATA_HOME", D + "/data"}, {"XDG_CACHE_HOME", D + "/cache"},
                                              {"VC_HEADLESS", "1"}}),
                          D + "/long.out.txt", D + "/long.err.txt", 300000);
  ASSERT_EQ(Rc, 0) << CommandOutput("tail -n 20 '" + D + "/long.out.txt' '" + D + "/long.err.txt'");
  EXPECT_EQ(X264RateSetting(Out), "qp=0");
  const std::string Rgb =
      CommandOutput("ffmpeg -nostdin -v error -i '" + Out + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  ASSERT_EQ(Rgb.size(), size_t(TitleW * TitleH * 3));
  // The refused picture is drawn as the placeholder, a strip of its grey
  // (100) across the frame with its lines in light grey (230, too small here
  // to read whole) over the blue box: no part of the white text was drawn.
  int Reddest = 0, Grey = 0;
  for (size_t I = 0; I + 2 < Rgb.size(); I += 3) {
    const int R = uint8_t(Rgb[I]), G = uint8_t(Rgb[I + 1]), B = uint8_t(Rgb[I + 2]);
    Reddest = std::max(Reddest, R);
    Grey += std::abs(R - 100) <= 12 && std::abs(G - 100) <= 12 && std::abs(B - 100) <= 12;
  }
  EXPECT_LT(Reddest, 240);
  EXPECT_GT(Reddest, 130) << "the placeholder's lines";
  EXPECT_GT(Grey, TitleW * 3) << "the placeholder's grey";
}

namespace {

// A slide of a blue box and Texts over it, 2 s long.
std::string TextsProject(const std::string& Texts) {
  return "[main]\nMinorVersion=34\nopt_scr_width=320\nopt_scr_height=180\n"
         "[Times]\nopt_slidescount=1\nopt_synchpos1=2000\n[Slide1]\nobject Container:Root\n"
         "  object Back:Box\n    Size=320,180\n    Color1=0,0,255\n    object KeyPoint1:KeyPoint\n    end\n  end\n" +
         Texts + "end\n";
}

// A white text object of Lines (its "Text" value) at Scale percent of the
// slide's height, centred at X, Y percent.
std::string TextObject(const std::string& Lines, int Scale, int X = 0, int Y = 0) {
  return "  object T:Text\n    Text=\"" + Lines + "\"\n    TextColor=255,255,255\n    ShadowEnable=0\n"
         "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=" + std::to_string(X) + "," + std::to_string(Y) +
         "\n      ScaleX=" + std::to_string(Scale) + "\n      ScaleY=" + std::to_string(Scale) + "\n    end\n  end\n";
}

// N lines "Name 1", "Name 2", ... of about Chars characters each.
std::string CreditLines(int N, size_t Chars) {
  std::string T;
  for (int I = 1; I <= N; ++I) {
    std::string Line = "Name " + std::to_string(I);
    Line += std::string(Chars > Line.size() ? Chars - Line.size() : 0, 'e');
    T += (I > 1 ? "\\n" : "") + Line;
  }
  return T;
}

// Pixels of the frame that are not the box's blue.
int TextPixels(const std::string& Rgb) {
  int N = 0;
  for (size_t I = 0; I + 2 < Rgb.size(); I += 3)
    N += uint8_t(Rgb[I]) > 60 || uint8_t(Rgb[I + 1]) > 60;
  return N;
}

}  // namespace

// Texts a credits roll holds are drawn: 300 lines of 12,000 characters
// (taller at the font's size than a bitmap may be: the text is drawn at a
// scale within the limits), 1,001 one-word lines, and 8 texts of 9,000
// characters in one line, none of them refused or logged on its frames. A
// text beyond the layout limits (10,001 lines) draws its first 10,000 and
// says so once, on standard error and in the log.
TEST(TitleEncode, CreditsRollsAreDrawnAndCutTextsSaidOnce) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  std::string Many;
  for (int I = 0; I < 8; ++I) Many += TextObject(std::string(9000, 'W'), 10, 0, I * 25 - 100);
  struct {
    std::string Name, Texts, Cut;
  } const Cases[] = {
      {"credits", TextObject(CreditLines(300, 40), 2000), ""},
      {"words", TextObject(CreditLines(1001, 1), 5000), ""},
      {"many", Many, ""},
      {"beyond", TextObject(CreditLines(10001, 1), 50000),
       "text cut: 10001 lines and 88904 characters are beyond the text limits (10000 lines, 100000 characters): "
       "the first 10000 lines (88894 characters) are drawn: \"Name 1\""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Dir = D + "/" + C.Name;
    std::filesystem::create_directories(Dir);
    std::ofstream(Dir + "/show.kivx") << TextsProject(C.Texts);
    TEncodedVideo V;
    ASSERT_NO_FATAL_FAILURE(V.Encode(Dir + "/show.kivx", Dir + "/out.mp4"));
    for (double T : {0.2, 1.5}) EXPECT_GT(TextPixels(V.Frame(T)), 500) << "text drawn at " << T << " s";
    const std::string Log = CommandOutput("cat '" + Dir + "/data/videoconverter/Versions/1.0/videoconverter.log'");
    EXPECT_EQ(Log.find("refused"), std::string::npos) << Log.substr(0, 3000);
    const std::string Err = CommandOutput("cat '" + V.Out + ".err.txt'");
    auto Count = [](const std::string& In, const std::string& What) {
      int N = 0;
      for (size_t P = In.find(What); P != std::string::npos; P = In.find(What, P + 1)) ++N;
      return N;
    };
    EXPECT_EQ(Count(Err, "videoconverter: " + C.Cut + "\n"), C.Cut.empty() ? 0 : 1) << Err;
    EXPECT_EQ(Count(Log, "text cut: "), C.Cut.empty() ? 0 : 1) << Log.substr(0, 3000);
    if (!C.Cut.empty()) {
      EXPECT_NE(Log.find(C.Cut), std::string::npos) << Log.substr(0, 3000);
    }
  }
}
