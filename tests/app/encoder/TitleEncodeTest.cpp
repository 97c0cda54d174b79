// The built program's "-encoder" mode on a one-slide project whose slide
// holds a grey clip (muted) and the white title "Hello" over it
// (tests/data/app/encoder/title.kivx.in): outside the title's box the frame
// equals the same project encoded without the title; inside it, the text
// producer's bitmap of the title (made here by the same slide in-process)
// over the clip's frame.
#include <gtest/gtest.h>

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

namespace {

// The child's memory bound: an address-space limit (prlimit), or under the
// address sanitizer, whose shadow alone passes any such limit, its own
// resident-size limit.
struct TBoundedChild {
  static constexpr int LimitMb = 3072;
  static std::string Program() {
#if defined(__SANITIZE_ADDRESS__)
    return VC_PROGRAM;
#else
    return "/usr/bin/prlimit";
#endif
  }
  static std::vector<std::string> Args(std::vector<std::string> A) {
#if !defined(__SANITIZE_ADDRESS__)
    A.insert(A.begin(), {"--as=" + std::to_string(int64_t(LimitMb) << 20), "--", VC_PROGRAM});
#endif
    return A;
  }
  static std::map<std::string, std::string> Env(std::map<std::string, std::string> E) {
#if defined(__SANITIZE_ADDRESS__)
    const char* Given = std::getenv("ASAN_OPTIONS");
    E["ASAN_OPTIONS"] = std::string(Given ? Given : "") + (Given && *Given ? ":" : "") +
                        "hard_rss_limit_mb=" + std::to_string(LimitMb);
#endif
    return EnvironmentWith(E);
  }
};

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
  const int Rc = RunChild(TBoundedChild::Program(), TBoundedChild::Args({"-encoder", Params}),
                          TBoundedChild::Env({{"XDG_DATA_HOME", D + "/data"}, {"XDG_CACHE_HOME", D + "/cache"},
                                              {"VC_HEADLESS", "1"}}),
                          D + "/long.out.txt", D + "/long.err.txt", 300000);
  ASSERT_EQ(Rc, 0) << CommandOutput("tail -n 20 '" + D + "/long.out.txt' '" + D + "/long.err.txt'");
  EXPECT_EQ(X264RateSetting(Out), "qp=0");
  const std::string Rgb =
      CommandOutput("ffmpeg -nostdin -v error -i '" + Out + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  ASSERT_EQ(Rgb.size(), size_t(TitleW * TitleH * 3));
  // The refused picture is drawn as the placeholder (grey 100) over the
  // whole frame it fills: no part of a text was drawn.
  for (int Y = 10; Y < TitleH; Y += 40)
    for (int X = 10; X < TitleW; X += 60)
      for (int C = 0; C < 3; ++C) EXPECT_NEAR(uint8_t(Rgb[size_t((Y * TitleW + X) * 3 + C)]), 100, 3) << X << "," << Y;
}
