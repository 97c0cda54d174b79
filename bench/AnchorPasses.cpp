// The anchor bench's pass count: draws frames of a project (the anchor's, or
// any) at 1280x720 through the project renderer on the GL back end, the way
// an encode draws them, and prints for each road what a frame costs the
// device as full-frame passes (pixels drawn by draws and clears, divided by
// the output's pixels) and the time per frame with its readback:
//
//   packed: composed, output program into the device's surface, 32-bit
//           readback (the picture the render pool takes today);
//   planar: planar 4:2:0 read back through a pixel buffer object; a frame
//           whose clip covers the output is coded straight from the clip's
//           planes with the logo blended in (a pass of a quarter of 1.5
//           frames), any other is composed and converted in one pass;
//   overlaid (with a logo): the clip's decoded picture scaled on the CPU,
//           the logo alone drawn and its rectangle read back and blended
//           into the planes (a frame the road refuses is drawn planar).
//
// With a picture file as third argument, the project shows it as its logo
// on every frame (the GPU road's bench job). With --from=MS the frames start
// MS milliseconds into the project (a transition's frames, say).
//
//   vc_anchor_passes [--from=MS] <project> <frames> [<logo picture>]
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/presets/VideoConvertBuilder.h"
#include "base/UTF8.h"
#include "files/SystemFolders.h"
#include "gpu/Renderer3D.h"
#include "gpu/compositor/DeviceWrapper.h"
#include "gpu/gl/GLBackend.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/formats/ImageUnits.h"
#include "ini/IniFile.h"
#include "media/clips/ClipObjectsStartup.h"
#include "media/ffmpeg/FFmpegStartup.h"
#include "media/render/KivVideoTransform.h"
#include "media/render/RenderMonitor.h"
#include "media/sources/FrameSourceStartup.h"
#include "platform/linux/LinuxPlatform.h"
#include "project/convert/KivProjectConverter1.h"
#include "slideshow/transitions/InstallTransitions.h"

namespace {

struct TRoadFigures {
  double Passes = 0, Ms = 0;
  bool Ok = true;
};

}  // namespace

int main(int argc, char** argv) {
  double From = 0;
  if (argc > 1 && std::strncmp(argv[1], "--from=", 7) == 0) {
    From = std::max(0.0, std::atof(argv[1] + 7));
    --argc;
    ++argv;
  }
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: vc_anchor_passes [--from=MS] <project> <frames> [<logo picture>]\n");
    return 2;
  }
  DisableShowLeaks = true;
  AppBundleIdentifier = u"videoconverter";
  InstallLinuxPlatform();
  InstallImageUnits();
  InstallGLBackend();
  if (!StartFFmpeg(0x3F)) {
    std::fprintf(stderr, "FFmpeg could not be loaded\n");
    return 1;
  }
  InstallFFmpegMedia();
  InstallFFmpegFrameSource();
  InstallKivConverter1();
  InstallSyncFunctions();
  InstallClipObjects();
  // Slide projects draw their transitions as the program does.
  InstallTransitions();
  auto Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromFile(SysPathToString(argv[1]))) {
    std::fprintf(stderr, "the project could not be read\n");
    return 1;
  }
  if (argc == 4) {
    Ini->WriteString(u"Main", u"opt_logo", u"1");
    Ini->WriteString(u"Main", u"opt_logo_fn", SysPathToString(argv[3]));
  }
  const int32_t Frames = std::max(1, std::atoi(argv[2]));
  const TSize Size{1280, 720};
  const TRenderPlacement P = PlaceShowInFrame(
      {Ini->ReadInteger(u"Main", u"opt_scr_width", 0), Ini->ReadInteger(u"Main", u"opt_scr_height", 0)}, Size, false);
  TFrameRendererOptions O;
  O.CorrectRGB = true;
  auto R = MakeRef<TKivVideoTransform>(O);
  if (!R->OpenProject(P.Viewport, Ini.Get(), false, P.RenderSize)) {
    std::fprintf(stderr, "the project could not be opened\n");
    return 1;
  }
  const double FrameRate = 30;
  const double Pixels = double(P.RenderSize.cx) * P.RenderSize.cy;
  TRef<TSysBitmap> Packed = TRef<TSysBitmap>::Adopt(AllocSysBitmap(P.RenderSize, PF_BGR8));
  std::vector<uint8_t> Planes(Planes420Bytes(P.RenderSize));
  // The renderer makes its device on the first frame it draws.
  T3DRenderer* GL = nullptr;
  enum TRoad { rd_Packed, rd_Planar, rd_Overlaid };
  // First: the first frame drawn; the overlaid road takes frames no road
  // drew before (a drawn frame's decoded picture is let go once uploaded).
  const auto Road = [&](TRoad Which, int32_t First) {
    TRoadFigures F;
    int64_t Drawn = 0;
    double Ms = 0;
    for (int32_t I = 0; I < Frames; ++I) {
      const double T = From + (First + I) * 1000 / FrameRate;
      if (GL) GL->StartPixelCount();
      const auto Start = std::chrono::steady_clock::now();
      const TVideoYUVCoding Coding{vm_BT709, false};
      const bool Ok = Which == rd_Packed ? R->Render(T, 0, Packed.Get())
                      : Which == rd_Overlaid && R->RenderOverlaid(T, Planes.data(), Coding)
                          ? true
                          : R->RenderPlanes(T, Planes.data(), Coding);
      Ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
      F.Ok = F.Ok && Ok;
      if (GL) Drawn += GL->PixelCount();
    }
    F.Passes = GL ? double(Drawn) / Frames / Pixels : -1;
    F.Ms = Ms / Frames;
    return F;
  };
  // The first frames start decoding: one warm-up frame on each road.
  (void)R->Render(From, 0, Packed.Get());
  GL = R->GetRenderer();
  const TRoadFigures A = Road(rd_Packed, 0);
  const TRoadFigures B = Road(rd_Planar, 0);
  const TRoadFigures C = argc == 4 ? Road(rd_Overlaid, Frames) : TRoadFigures{};
  std::printf("full-frame passes per frame%s (%dx%d, %d frames):\n", argc == 4 ? " with a logo" : "",
              P.RenderSize.cx, P.RenderSize.cy, Frames);
  std::printf("  packed 32-bit readback: %.2f passes, %.1f ms a frame%s\n", A.Passes, A.Ms, A.Ok ? "" : " (failed)");
  std::printf("  planar 4:2:0 readback:  %.2f passes, %.1f ms a frame%s\n", B.Passes, B.Ms, B.Ok ? "" : " (failed)");
  if (argc == 4)
    std::printf("  scaled, logo blended:   %.2f passes, %.1f ms a frame (%d of %d frames)%s\n", C.Passes, C.Ms,
                R->OverlaidCount, Frames, C.Ok ? "" : " (failed)");
  R->CloseProject();
  R.Reset();
  StopFFmpeg();
  return A.Ok && B.Ok && C.Ok ? 0 : 1;
}
