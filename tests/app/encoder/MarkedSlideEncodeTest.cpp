// The built program's "-encoder" mode on a picture slide
// (tests/data/app/encoder/marked.kivx.in) whose JPEG carries EXIF and IPTC
// written by exiv2, with a button of the shipped "Aqua" style, a button
// without a theme, an audio marker and the text
// "<%MainImg.Exif.Date%> <%MainImg.IPTC.City%>". The project is one format
// behind, so opening it points its buttons folder at the program's own.
// The first frame equals the picture alone (the slide encoded without the
// objects) but in the buttons' rectangles, which hold the producer's normal
// picture of the shipped style, and in the text's box, which holds the text
// producer's bitmap of the exiv2 date and city, both laid out by the same
// slide in-process; the audio marker draws nothing (its clip is heard) and
// no kind of object is reported as not shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../slideshow/SlideIniUtil.h"
#include "CommandOutput.h"
#include "EncodedFrame.h"
#include "TempFolder.h"
#include "base/UTF8.h"
#include "graphics/core/Bitmap.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/vectortext/GlyphCache.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/ButtonProducer.h"
#include "slideshow/imagery/VectorTextProducer.h"
#include "slideshow/scene/KivButton.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/KivSlideHost.h"
#include "slideshow/scene/KivText.h"

namespace {

constexpr int MarkedW = TEncodedFrame::W, MarkedH = TEncodedFrame::H;

// A bitmap placed on the frame: its top left corner and its scale.
struct TMarkedLayer {
  TBitmap* B = nullptr;
  double Left = 0, Top = 0, Sx = 1, Sy = 1;

  // The premultiplied colour (0..1) the bitmap gives frame pixel X, Y:
  // bilinear between the centres of its pixels, nothing outside it.
  bool Sample(int X, int Y, double Rgba[4]) const {
    const double U = (X + 0.5 - Left) / Sx - 0.5, V = (Y + 0.5 - Top) / Sy - 0.5;
    if (U < -0.5 || V < -0.5 || U > B->Width - 0.5 || V > B->Height - 0.5) return false;
    const bool Premultiplied = B->PixelFormat && B->PixelFormat->Premultiplied;
    const int U0 = int(std::floor(U)), V0 = int(std::floor(V));
    const double Fu = U - U0, Fv = V - V0;
    std::fill(Rgba, Rgba + 4, 0.0);
    for (int Dy = 0; Dy < 2; ++Dy)
      for (int Dx = 0; Dx < 2; ++Dx) {
        const int Px = std::clamp(U0 + Dx, 0, B->Width - 1), Py = std::clamp(V0 + Dy, 0, B->Height - 1);
        TFColorA C{0, 0, 0, 0};
        B->GetPixels32({&C, 1}, 0, Px, Py, 1);
        const double W = (Dx ? Fu : 1 - Fu) * (Dy ? Fv : 1 - Fv), A = C.A / 255.0;
        const double K = Premultiplied ? 1.0 / 255 : A / 255;
        Rgba[0] += W * C.R * K;
        Rgba[1] += W * C.G * K;
        Rgba[2] += W * C.B * K;
        Rgba[3] += W * A;
      }
    return true;
  }
};

// The in-process slide's object as the compositor places it.
TMarkedLayer ButtonLayer(TKivButton* Btn) {
  TMarkedLayer L;
  L.B = Btn->GetImage()->GetOriginalBitmap();
  L.Sx = Btn->Basis.XAxis.X * Btn->Size.cx / L.B->Width;
  L.Sy = Btn->Basis.YAxis.Y * Btn->Size.cy / L.B->Height;
  L.Left = Btn->Basis.Origin.X + Btn->CornerOffset.X * Btn->Basis.XAxis.X;
  L.Top = Btn->Basis.Origin.Y + Btn->CornerOffset.Y * Btn->Basis.YAxis.Y;
  return L;
}

TMarkedLayer TextLayer(TKivText* T) {
  TMarkedLayer L;
  L.B = T->GetImage()->GetOriginalBitmap();
  L.Left = std::lround(T->Basis.Origin.X + T->CornerOffset.X - T->GetGlyphOffset().X - T->GetOriginShift().X);
  L.Top = std::lround(T->Basis.Origin.Y + T->CornerOffset.Y - T->GetGlyphOffset().Y - T->GetOriginShift().Y);
  return L;
}

TEST(MarkedSlideEncode, ShippedButtonsSilentAudioAndPictureMetadataText) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  // The style as the build installs it beside the program.
  const std::string Buttons =
      std::filesystem::path(VC_PROGRAM).parent_path().parent_path().string() + "/share/All/Buttons/";
  ASSERT_TRUE(std::filesystem::exists(Buttons + "Aqua/btn.ini")) << Buttons;
  ASSERT_EQ(std::system(("convert -size 320x180 xc:'#30384a' ppm:- | cjpeg -quality 95 -outfile '" + D +
                         "/photo.jpg' && exiv2 -M'set Exif.Photo.DateTimeOriginal 2019:11:23 14:30:00'"
                         " -M'set Iptc.Application2.City Lisboa' '" + D + "/photo.jpg' >/dev/null 2>&1")
                            .c_str()),
            0);
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=1 '" + D + "/tone.wav'")
                            .c_str()),
            0);
  // What exiv2 reads back: the date of the original and the city.
  const std::string Date = CommandOutput("exiv2 -K Exif.Photo.DateTimeOriginal -Pv '" + D + "/photo.jpg'");
  const std::string City = CommandOutput("exiv2 -K Iptc.Application2.City -Pv '" + D + "/photo.jpg'");
  ASSERT_EQ(Date, "2019:11:23 14:30:00\n");
  ASSERT_EQ(City, "Lisboa\n");
  const std::string Shown = Date.substr(0, 10) + " " + City.substr(0, City.size() - 1);

  const std::string Template = ReplaceAll(EncoderDataFile("marked.kivx.in"), "@DIR@", D);
  const std::string Objects = EncoderDataFile("marked-objects.txt");
  const std::string Audio = ReplaceAll(EncoderDataFile("marked-audio.txt"), "@DIR@", D);
  std::ofstream(D + "/bare.kivx") << ReplaceAll(Template, "@OBJECTS@", "");
  std::ofstream(D + "/marked.kivx") << ReplaceAll(
      Template, "@OBJECTS@", ReplaceAll(Objects, "@TEXT@", "<%MainImg.Exif.Date%> <%MainImg.IPTC.City%>") + Audio);
  TEncodedFrame Bare, Marked;
  ASSERT_NO_FATAL_FAILURE(Bare.Encode(D, "bare", true));
  ASSERT_NO_FATAL_FAILURE(Marked.Encode(D, "marked", true));
  EXPECT_EQ(CommandOutput("cat '" + TEncodedFrame::StdOut(D, "marked") + "' '" + TEncodedFrame::StdErr(D, "marked") +
                          "' | grep 'are not shown'"),
            "");
  // The marker's clip sounds: the output holds its audio.
  EXPECT_EQ(CommandOutput("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 '" + D +
                          "/marked.mp4'"),
            "aac\n");

  // The same slide in-process, its text already the date and city, over the
  // installed buttons folder.
  InstallFontServices();
  InstallGeneratedImagery();
  StartBtnBitmapCache();
  TRef<TFileSource> Source = TRef<TFileSource>::Adopt(new TRealFileSource());
  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(Source.Get());
  TRef<TKivSlideHost> Host = TRef<TKivSlideHost>::Adopt(new TKivSlideHost(
      Accessor.Get(), false, SysPathToString(Buttons), [] { return TSize{MarkedW, MarkedH}; }, nullptr, nullptr,
      nullptr));
  TRef<TIniFile> Ini = IniFromText(ReplaceAll(Template, "@OBJECTS@", ReplaceAll(Objects, "@TEXT@", Shown)));
  TRef<TKivSlide> Slide = TRef<TKivSlide>::Adopt(new TKivSlide(Host.Get(), 0, nullptr));
  Slide->SetSize({float(MarkedW), float(MarkedH)});
  Slide->LoadNew(Ini->FindSection(u"main"), Ini->FindSection(u"Slide1"), Ini->FindSection(u"Times"), false, 0, false,
                 0, 0);
  Slide->VisSizeUpdate({float(MarkedW), float(MarkedH)});
  Slide->SetTime(0, false, true);
  auto* Shipped = dynamic_cast<TKivButton*>(Slide->GetItem(1));
  auto* Unstyled = dynamic_cast<TKivButton*>(Slide->GetItem(2));
  auto* Caption = dynamic_cast<TKivText*>(Slide->GetItem(3));
  ASSERT_TRUE(Shipped && Shipped->GetImage() && Unstyled && Unstyled->GetImage() && Caption && Caption->GetImage());
  EXPECT_EQ(Unstyled->GetDirectory(), u"Aqua");
  const TMarkedLayer Layers[3] = {ButtonLayer(Shipped), ButtonLayer(Unstyled), TextLayer(Caption)};
  // The shipped button at its own size, the one without a theme at half.
  EXPECT_NEAR(Layers[0].Sy, 1, 1e-3);
  EXPECT_NEAR(Layers[1].Sy, 0.5, 1e-3);

  // The frame as it should be: the layers over the picture alone.
  std::vector<std::array<double, 3>> Want(size_t(MarkedW * MarkedH));
  int Covered = 0, Opaque = 0;
  for (int Y = 0; Y < MarkedH; ++Y)
    for (int X = 0; X < MarkedW; ++X) {
      const TEncodedFrame::TRgb Under = Bare.At(X, Y);
      std::array<double, 3>& W = Want[size_t(Y * MarkedW + X)];
      W = {double(Under.R), double(Under.G), double(Under.B)};
      bool In = false;
      for (const TMarkedLayer& L : Layers) {
        double S[4];
        if (!L.Sample(X, Y, S)) continue;
        In = true;
        for (int C = 0; C < 3; ++C) W[size_t(C)] = 255 * S[C] + W[size_t(C)] * (1 - S[3]);
        Opaque += S[3] > 0.99;
      }
      Covered += In;
    }
  // 4:2:0 keeps one colour for 2 x 2 pixels, so a pixel may take on as much
  // as its neighbours differ from it; where they agree it is exact.
  int Bad = 0;
  for (int Y = 0; Y < MarkedH; ++Y)
    for (int X = 0; X < MarkedW; ++X) {
      const std::array<double, 3>& W = Want[size_t(Y * MarkedW + X)];
      double Spread = 0;
      for (int Ny = std::max(Y - 2, 0); Ny <= std::min(Y + 2, MarkedH - 1); ++Ny)
        for (int Nx = std::max(X - 2, 0); Nx <= std::min(X + 2, MarkedW - 1); ++Nx)
          for (int C = 0; C < 3; ++C)
            Spread = std::max(Spread, std::fabs(Want[size_t(Ny * MarkedW + Nx)][size_t(C)] - W[size_t(C)]));
      const TEncodedFrame::TRgb Got = Marked.At(X, Y);
      const int GotC[3] = {Got.R, Got.G, Got.B};
      for (int C = 0; C < 3; ++C)
        if (std::fabs(GotC[C] - W[size_t(C)]) > 3 + 2 * Spread && ++Bad <= 5)
          ADD_FAILURE() << "at " << X << "," << Y << " channel " << C << ": " << GotC[C] << ", want "
                        << W[size_t(C)] << " (neighbours differ by " << Spread << ")";
    }
  EXPECT_EQ(Bad, 0);
  EXPECT_GT(Covered, 216 * 72);
  EXPECT_GT(Opaque, 150 * 60);

  Slide.Reset();
  Host.Reset();
  StopBtnBitmapCache();
  GlyphStorage()->Clear();
}

}  // namespace
