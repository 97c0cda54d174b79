// The anchor bench's helper: builds the project of one source video from the
// shipped preset "Main" at 1280x720 (or the size of "--size=WxH") and prints the encoder parameter string
// of that project with the settings of "encoder-hd.ini" (medium quality, the
// source's frame rate), as the converter window would hand it over.
//
// With a picture file as fifth argument the project shows it as its logo
// on every frame (the GPU road's job: no frame is the source's picture alone).
//
//   vc_anchor_project [--size=WxH] <source video> <project to write> <output file> <resources folder> [<logo picture>]
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/core/EncoderParamStr.h"
#include "app/presets/VideoConvertBuilder.h"
#include "app/presets/VideoPreset.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/SystemFolders.h"
#include "graphics/formats/ImageUnits.h"
#include "ini/IniFile.h"
#include "media/ffmpeg/FFmpegStartup.h"
#include "media/sources/FrameSourceStartup.h"
#include "platform/linux/LinuxPlatform.h"

int main(int argc, char** argv) {
  int32_t Width = 1280, Height = 720;
  if (argc > 1 && std::strncmp(argv[1], "--size=", 7) == 0) {
    if (std::sscanf(argv[1] + 7, "%dx%d", &Width, &Height) != 2 || Width < 16 || Height < 16 || Width > 8192 ||
        Height > 8192) {
      std::fprintf(stderr, "the size %s is not WxH\n", argv[1] + 7);
      return 2;
    }
    --argc;
    ++argv;
  }
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr,
                 "usage: vc_anchor_project [--size=WxH] <source video> <project> <output> <resources folder> [<logo>]\n");
    return 2;
  }
  DisableShowLeaks = true;
  AppBundleIdentifier = u"videoconverter";
  InstallLinuxPlatform();
  InstallImageUnits();
  if (!StartFFmpeg(0x3F)) {
    std::fprintf(stderr, "FFmpeg could not be loaded\n");
    return 1;
  }
  InstallFFmpegMedia();
  InstallFFmpegFrameSource();
  InstallSyncFunctions();
  const String Source = SysPathToString(argv[1]), Project = SysPathToString(argv[2]);
  const String Resources = AddPathDelimiter(SysPathToString(argv[4]));
  TRef<TKIVVideoPreset> Preset = TRef<TKIVVideoPreset>::Adopt(LoadPreset(u"Main", Resources + u"PresetList"));
  if (!Preset) {
    std::fprintf(stderr, "the preset \"Main\" is missing in %s\n", StringToSysPath(Resources).c_str());
    return 1;
  }
  const std::string Resolution = std::to_string(Width) + "x" + std::to_string(Height);
  Preset->FindProp(Data2ByteString("Resolution"))->SetPropValue(Data2ByteString(Resolution.c_str()));
  auto Files = MakeRef<TStringList>();
  Files->Add(Source);
  auto Builder = MakeRef<TVideoConvertBuilder>(Files.Get());
  TRef<TIniFile> Ini = TRef<TIniFile>::Adopt(Builder->GetKivIni(Preset.Get(), -1, INT32_MAX));
  if (Ini && argc == 6) {
    Ini->WriteString(u"Main", u"opt_logo", u"1");
    Ini->WriteString(u"Main", u"opt_logo_fn", SysPathToString(argv[5]));
  }
  if (!Ini || !Ini->SaveToFile(Project)) {
    std::fprintf(stderr, "the project could not be written\n");
    return 1;
  }
  auto Settings = MakeRef<TIniFile>();
  if (!Settings->LoadFromFile(Resources + u"encoder-hd.ini")) {
    std::fprintf(stderr, "encoder-hd.ini is missing\n");
    return 1;
  }
  TEncoderParamChoices C;
  C.OutputType = vot_HD;
  C.Hosted = true;  // the frame rate of the source ("auto")
  C.PanScan = false;
  C.AutoWidth = Width;
  C.AutoHeight = Height;
  C.QualityIndex = 1;
  C.QualityText = u"Medium";
  C.ProjectFile = Project;
  C.OutputFile = SysPathToString(argv[3]);
  std::printf("%s\n", StringToSysPath(GetParamStr(C, Settings.Get())).c_str());
  StopFFmpeg();
  return 0;
}
