/*
 * Opens the FFmpeg libraries while the program runs and fills the function table FF. Load walks
 * the requested ids and gives each one to OpenAccepted, which tries the file names version by
 * version. Each candidate is first bound into a copy of the table, where its major version and its
 * exports are checked. The live table is written only after both checks pass, so a refused file
 * leaves no trace in it. GetFFLoader and SetFFLoader manage the one loader the process uses.
 */
#include "media/ffmpeg/FFLoader.h"

#include <dlfcn.h>

#include "base/UTF8.h"
#include "files/Log.h"
#include "media/ffmpeg/FFmpegImports.h"

// Entries are nil until their library is accepted, so code that may run without the libraries
// tests an entry before calling it.
TFFmpegApi FF;

namespace {

class TDlOpener : public TLibraryOpener {
public:
  // RTLD_NOW resolves the library's symbols here, so a file with unresolved functions fails to
  // open instead of failing at a later call. RTLD_LOCAL keeps its names out of the symbol lookup
  // of libraries opened later.
  void* Open(const std::string& FileName) override { return dlopen(FileName.c_str(), RTLD_NOW | RTLD_LOCAL); }
  void* Symbol(void* Handle, const char* Name) override { return dlsym(Handle, Name); }
  void Close(void* Handle) override { dlclose(Handle); }
};

// Binds the exports of one library into Api; the names it lacks go to Missing.
struct TBinder {
  TLibraryOpener& Opener;
  void* Handle;
  std::vector<std::string>& Missing;

  template <class F>
  void operator()(F& Slot, const char* Name) {
    Slot = reinterpret_cast<F>(Opener.Symbol(Handle, Name));
    if (!Slot) Missing.emplace_back(Name);
  }
};

// The export lists below apply this to each name. It relies on variables called B and Api in the
// function around it.
#define VC_FF_BIND(Name) B(Api.Name, #Name);

// The version function's major (nil when unbound) and the header's.
void BindLibrary(TLibrary Id, TFFmpegApi& Api, TBinder& B, unsigned& Found, unsigned& Wanted) {
  unsigned (*Version)() = nullptr;
  switch (Id) {
    case avUtil:
      VC_FF_AVUTIL(VC_FF_BIND)
      Version = Api.avutil_version;
      Wanted = LIBAVUTIL_VERSION_MAJOR;
      break;
    case swScale:
      VC_FF_SWSCALE(VC_FF_BIND)
      Version = Api.swscale_version;
      Wanted = LIBSWSCALE_VERSION_MAJOR;
      break;
    case swResample:
      VC_FF_SWRESAMPLE(VC_FF_BIND)
      Version = Api.swresample_version;
      Wanted = LIBSWRESAMPLE_VERSION_MAJOR;
      break;
    case avCodec:
      VC_FF_AVCODEC(VC_FF_BIND)
      Version = Api.avcodec_version;
      Wanted = LIBAVCODEC_VERSION_MAJOR;
      break;
    case avFormat:
      VC_FF_AVFORMAT(VC_FF_BIND)
      Version = Api.avformat_version;
      Wanted = LIBAVFORMAT_VERSION_MAJOR;
      break;
    case avFilter:
      VC_FF_AVFILTER(VC_FF_BIND)
      Version = Api.avfilter_version;
      Wanted = LIBAVFILTER_VERSION_MAJOR;
      break;
    case avDevice:
      VC_FF_AVDEVICE(VC_FF_BIND)
      Version = Api.avdevice_version;
      Wanted = 59;  // libavdevice of FFmpeg 5.1
      break;
    default:
      return;
  }
  // FFmpeg packs a version as major, minor and micro with the major from bit 16 up, so 59.37.100
  // gives 59. A library without its version function gives 0, which matches no header and is
  // refused.
  Found = Version ? Version() >> 16 : 0;
}

#undef VC_FF_BIND

TFFLoader* ProcessLoader = nullptr;

}  // namespace

TLibraryOpener& SystemLibraryOpener() {
  static TDlOpener Opener;
  return Opener;
}

std::string LibrarySoname(const String& Name, int32_t Version) {
  // Name avutil with Version 57 gives "libavutil.so.57".
  return "lib" + WideStringToUTF8(Name) + ".so." + std::to_string(Version);
}

TFFLoader::TFFLoader(TFFmpegApi* Api, TLibraryOpener& Opener) : FApi(Api), FOpener(&Opener) {
  // Majors of FFmpeg 7, 6 and 5.1, in that order.
  Libs[avUtil] = {nullptr, u"avutil", {59, 58, 57}, {}, {}, {}};
  Libs[swScale] = {nullptr, u"swscale", {8, 7, 6}, {}, {}, {}};
  // FFmpeg 6 and 5.1 share major 4 here, hence two entries instead of three.
  Libs[swResample] = {nullptr, u"swresample", {5, 4}, {}, {}, {}};
  Libs[avCodec] = {nullptr, u"avcodec", {61, 60, 59}, {}, {}, {}};
  Libs[avFormat] = {nullptr, u"avformat", {61, 60, 59}, {}, {}, {}};
  Libs[avFilter] = {nullptr, u"avfilter", {10, 9, 8}, u"postproc", {58, 57, 56}, {}};
  Libs[avDevice] = {nullptr, u"avdevice", {61, 60, 59}, {}, {}, {}};
  TraceOut = [](const String& Line) { StdDebugOut(Line); };
}

// Serves the companions, where TRUE says just that the file opened. OpenAccepted writes its own
// lines, since its TRUE also depends on the version and the exports.
bool TFFLoader::LoadLib(void*& Handle, const std::string& FileName) {
  Handle = FOpener->Open(FileName);
  TraceOut(u"LoadLib " + UTF8ToWideString(FileName) + (Handle ? u" TRUE" : u" FALSE"));
  return Handle != nullptr;
}

// Tries the library's files in order; the first that opens, binds every
// export and has the header's major is kept, its exports in the table.
bool TFFLoader::OpenAccepted(TLibrary Id, TLibInfo& Info) {
  for (int32_t V : Info.Versions) {
    const std::string File = LibrarySoname(Info.Name, V);
    void* H = FOpener->Open(File);
    if (!H) {
      TraceOut(u"LoadLib " + UTF8ToWideString(File) + u" FALSE");
      continue;
    }
    // Binding into a copy keeps pointers into a file that is about to be closed out of the live
    // table.
    TFFmpegApi Bound = *FApi;
    std::vector<std::string> Missing;
    TBinder B{*FOpener, H, Missing};
    unsigned Found = 0, Wanted = 0;
    BindLibrary(Id, Bound, B, Found, Wanted);
    // The version is tested before the missing names, so a file of another major is reported as
    // that and not as a list of absent exports.
    if (Found != Wanted) {
      TraceOut(u"ffmpeg: " + UTF8ToWideString(File) + u" is major version " + UTF8ToWideString(std::to_string(Found)) +
               u", this program is built for " + UTF8ToWideString(std::to_string(Wanted)));
    } else if (!Missing.empty()) {
      std::string Names;
      for (const auto& N : Missing) Names += (Names.empty() ? "" : ", ") + N;
      TraceOut(u"ffmpeg: " + UTF8ToWideString(File) + u" lacks " + UTF8ToWideString(Names));
    } else {
      TraceOut(u"LoadLib " + UTF8ToWideString(File) + u" TRUE");
      // Only this library's entries are written: a library loaded later
      // (avfilter on the first filter graph) leaves the entries other
      // threads call through untouched.
      std::vector<std::string> Unused;
      TBinder Keep{*FOpener, H, Unused};
      BindLibrary(Id, *FApi, Keep, Found, Wanted);
      Info.Handle = H;
      Info.FileName = File;
      return true;
    }
    FOpener->Close(H);
    TraceOut(u"LoadLib " + UTF8ToWideString(File) + u" FALSE");
  }
  return false;
}

bool TFFLoader::Load(TLibraries Libraries) {
  for (int Id = 0; Id < LibraryCount; ++Id) {
    TLibInfo& Info = Libs[Id];
    // A library already open is skipped, so repeated calls cost little. Libraries = 9 has bits 0
    // and 3 set and asks for avUtil and avCodec.
    if (!(Libraries & (1u << Id)) || Id == libMFX || Info.Handle) continue;
    if (Info.Name.empty()) continue;
    // The companion's result and handle are not kept.
    for (int32_t V : Info.ExtraVersions) {
      void* Extra = nullptr;
      // The first companion that opens ends the search. When none does, the library itself is
      // still tried.
      if (LoadLib(Extra, LibrarySoname(Info.ExtraName, V))) break;
    }
    if (!OpenAccepted(TLibrary(Id), Info)) return false;
  }
  return true;
}

void TFFLoader::Unload(TLibraries) {}

TFFLoader* GetFFLoader() {
  if (!ProcessLoader) ProcessLoader = static_cast<TFFLoader*>(KeepForProcessLife(new TFFLoader(&FF, SystemLibraryOpener())));
  return ProcessLoader;
}

TFFLoader* SetFFLoader(TFFLoader* Loader) {
  // Going through GetFFLoader makes the default loader if there was none, so the caller gets a
  // loader it can put back.
  TFFLoader* Old = GetFFLoader();
  ProcessLoader = Loader;
  return Old;
}
