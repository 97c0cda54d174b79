// Program entry: installs the platform and the command line, then runs the
// program body in the mode the first argument chooses.
#include <utility>

#include "app/core/CommandLine.h"
#include "app/core/CommandLineAnswers.h"
#include "app/core/KivProgram.h"
#include "app/core/ProgramData.h"
#include "app/core/ProgramBody.h"
#include "app/encoder/EncoderMode.h"
#include "app/encoding/KivFrameEncoder.h"
#include "app/presets/VideoConvertBuilder.h"
#include "app/tasks/TaskListMode.h"
#include "app/windows/ConverterWindow.h"
#include "app/windows/FormDump.h"
#include "app/windows/KivImportSettingsFrame.h"
#include "app/windows/TaskListWindow.h"
#include "base/RefObject.h"
#include "base/SysLocal.h"
#include "base/TraceMark.h"
#include "files/FileUtils.h"
#include "files/SystemFolders.h"
#include "gpu/formdrawer/Dev3DDrawer.h"
#include "gpu/gl/GLBackend.h"
#include "gpu/textures/ColorGradeTables.h"
#include "gpu/textures/TileLayout.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/Exif.h"
#include "graphics/formats/ImageUnits.h"
#include "media/encode/AudioEncoding.h"
#include "media/ffmpeg/FFmpegStartup.h"
#include "media/playback/MusicPlayer.h"
#include "media/playback/WaveCache.h"
#include "media/playback/WaveOut.h"
#include "media/previews/VideoPreviewImage.h"
#include "media/previews/VideoPreviewPerforation.h"
#include "media/clips/ClipObjectsStartup.h"
#include "media/render/KivVideoTransform.h"
#include "media/render/RenderMonitor.h"
#include "media/sources/FrameSourceStartup.h"
#include "platform/forms/FormController.h"
#include "project/edit/ProgReal.h"
#include "platform/forms/Launcher.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLWindow.h"
#include "platform/linux/LinuxLauncher.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/sdl/SDLPlatform.h"
#include "project/convert/KivProjectConverter1.h"
#include "slideshow/effectfiles/UserEffects.h"
#include "slideshow/imagery/CurvesData.h"
#include "slideshow/player/KivShowLocator.h"
#include "slideshow/files/PictureRotations.h"
#include "slideshow/transitions/InstallTransitions.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/core/StylesStore.h"
#include "toolkit/lists/FileItemData.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/tabs/ToolkitTabs.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/effects/InstallEffectIcons.h"
#include "toolkit/browser/BrowserFileDialogs.h"
#include "toolkit/thumbnails/ThumbnailImages.h"
#include "toolkit/menus/DrawnMenuServices.h"
#include "toolkit/colors/ColorCache.h"
#include "toolkit/objects/ButtonPresetList.h"
#include "toolkit/objects/DSPresetList.h"
#include "slideshow/imagery/ButtonProducer.h"
#include "slideshow/imagery/MaskGenerator.h"
#include "slideshow/imagery/VectorTextProducer.h"

// Sanitizer builds check for leaks at exit. What system libraries keep for
// the process's life is not ours to free: D-Bus, which SDL opens once a
// display is there, SDL's own bookkeeping of the display (seen when other
// windows share it) and fontconfig's caches.
namespace {

// The converter window is made only by a process whose application shows
// windows (SDL video started; not VC_HEADLESS=1, not without a display).
bool ProcessShowsWindows() { return dynamic_cast<TSDLApplication*>(App) != nullptr; }

uint64_t FormX11Window(TFormServices* Form) {
  auto* S = dynamic_cast<TDrawFormServices*>(Form);
  auto* C = S && S->Form ? dynamic_cast<TSDLFormController*>(S->Form->Controller) : nullptr;
  return C ? X11WindowOf(C->View) : 0;
}

// The test seam's form dump (VC_FORM_DUMP) in every process with windows:
// the converter window starts it itself, the task list and the encoding
// window as their window is made.
void (*TaskListWindowOfMode)() = nullptr;
void (*EncoderWindowOfMode)(const String& ParamStr) = nullptr;

// The dump starts before the window is made: a message box the making
// shows (an encode that cannot start) is described too.
void TaskListWindowWithDump() {
  if (ProcessShowsWindows()) StartFormDump(&FormX11Window);
  TaskListWindowOfMode();
}

// The settings' dark mode is the look of every window: the native windows'
// theme and the toolkit's styles alike.
void SetProgramDarkMode(bool Dark) {
  SetDarkMode(Dark);
  DARKMODE = Dark;
}

void EncoderWindowWithDump(const String& ParamStr) {
  if (ProcessShowsWindows()) StartFormDump(&FormX11Window);
  EncoderWindowOfMode(ParamStr);
}

}  // namespace

extern "C" __attribute__((weak, visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libSDL2-2.0.so\nleak:libfontconfig.so\n";
}

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds only (the tests run the program this way). The runtime of
// g++ 12 learns the dynamic TLS blocks of libraries loaded at run time (FFmpeg,
// Mesa) through __tls_get_addr and misreads some of them with this glibc; the
// leak check at exit then scans a bogus range and dies ("Tracer caught signal
// 11"), reporting a process that ended well as crashed. The same option is
// built into the test executables (tests/TestMain.cpp); ASAN_OPTIONS from the
// environment still come after it.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
#endif

int main(int argc, char** argv) {
  TraceMark(argc > 1 && argv[1][0] == '-' ? argv[1] : "start");
  // The leak report is for development runs; the program switches it off first.
  DisableShowLeaks = true;
  AppBundleIdentifier = u"videoconverter";
  // The platform moves to the program's folder: files named relative to
  // where the program was started are resolved against that first.
  const String StartFolder = GetCurrentPath(true);
  InstallLinuxPlatform();
  InstallSDLPlatform();
  // Web links of the windows open in the user's browser (http and https only).
  OpenWebPage = &LinuxOpenWebPage;
  // Outputs are opened and shown through the desktop's opener, one argument
  // each; a file that is a program is never run.
  OpenFileWithSystem = &LinuxOpenFile;
  RevealFileInFolder = &ShellExplore;
  InstallImageUnits();
  // Pictures load turned by their EXIF, HEIF or manual orientation.
  InstallPictureRotations();
  InstallVideoPreviews();
  InstallThumbnailPictures();
  InstallFontServices();
  InstallGeneratedImagery();
  // Mask objects the slide builders make are named after their mask's type.
  InstallPresetMaskNames();
  // Bitmap presets' source pictures, shared by every show of the run.
  StartBtnBitmapCache();
  InstallGLBackend();
  InstallHardwareFormDrawer();
  InstallToolkitControls();
  InstallToolkitLists();
  FILELISTEXIFREADER = &ReadExifDateTimeOriginal;
  InstallToolkitTabs();
  InstallToolkitEditors();
  InstallEffectIcons();
  InstallDrawFormServices();
  InstallBrowserFileDialogs();
  InstallDrawnMenus();
  InstallSettingsImport(&ProcessShowsWindows);
  // FFmpeg comes by soname from the system's library search: start-up only
  // loads it (the bundle folder the start-up names is not used), on a
  // thread of its own while the process reads its settings and its task or
  // project; the first use of FFmpeg waits for it.
  StartupSettings.FFmpegInit = StartFFmpegInBackground;
  InstallFFmpegMedia();
  InstallPreviewAudio();
  EngineSettingsHooks.SetWaveCacheFolder = &SetWaveCacheFolder;
  EngineSettingsHooks.SetRootShadowsIni = &SetRootShadowsIni;
  SPREADCURVETABLE = &SpreadCurveTable;
  // The button style presets: shipped ones read-only, the user's in the
  // data folder.
  BUTTONSTOREFOLDERS = [](String& ReadOnlyFolder, String& UserFolder) {
    ReadOnlyFolder = Prog()->ResourcesFolder;
    UserFolder = Prog()->DataFolder;
  };
  InstallAudioEncoding();
  InstallKivConverter1();
  InstallUserEffects();
  InstallSyncFunctions();
  InstallFFmpegFrameSource();
  InstallGifFrameSource();
  InstallClipObjects();
  InstallTransitions();
  // After the image units: the packed shows' colour tables come before the
  // colour-management transforms.
  InstallShowLocator();
  InstallRenderThread();
  InstallProjectRenderer();
  InstallProjectEdit();
  InstallEncoderMode();
  // In a process with windows "-encoder" shows the encoding window.
  InstallEncoderWindow(&ProcessShowsWindows);
  InstallTaskList();
  // After the task list: the window-less converter stays the hook's choice
  // in processes without windows.
  TConverterPlatform ConverterHost;
  ConverterHost.ShowsWindows = &ProcessShowsWindows;
  ConverterHost.HideApp = &HideThisApp;
  // No other-program hiding on X11: the menu item is not offered.
  ConverterHost.ShowAllApps = &ShowAllApps;
  ConverterHost.WindowId = &FormX11Window;
  InstallConverterWindow(ConverterHost);
  InstallTaskListWindow(&ProcessShowsWindows);
  if (CreateTaskListWindow) {
    TaskListWindowOfMode = std::exchange(CreateTaskListWindow, &TaskListWindowWithDump);
  }
  if (CreateEncoderProgress) {
    EncoderWindowOfMode = std::exchange(CreateEncoderProgress, &EncoderWindowWithDump);
  }
  // The display lost under the windows ends the process through the
  // program's one way out of a run that cannot finish normally.
  TSDLApplication::OnDisplayLost = [](const std::string& Display) {
    EndProgramNow(1, "the connection to the display " + Display + " was lost");
  };
  InitCommandLine(argc, argv);
  // "--help", "--version" and a switch the program does not know are
  // answered before any run mode starts.
  int Result = AnswerCommandLine(stdout, stderr);
  if (Result < 0) {
    TakeLaunchFiles(StartFolder);
    SetUpConsole();
    InitSysLocal();
    StartupSettings.SetMinReturnDelay = SetMinReturnDelay;
    StartupSettings.SetDarkMode = SetProgramDarkMode;
    StartupSettings.BindColorCache = BindColorCacheSection;
    StartupSettings.SetEdge = SetColorGradeEdge;
    StartupSettings.SetDefIconsPath = SetDefIconsPath;
    StartupSettings.SetDrawPerforation = SetVideoPreviewPerforation;
    Result = RunProgram(TProgramOptions());
  }
  StopBtnBitmapCache();
  SetColorCache(nullptr);
  StopFFmpeg();
  ReleaseWaveCache(true);
  SetWaveOut(nullptr);
  ReleaseIconUtils();
  TraceMark("exit");
  return Result;
}
