#pragma once
// The FFmpeg library loader.
//
// The FFmpeg libraries are not linked into the program: the loader opens them
// at run time by soname from the system's library search (never from a
// configurable folder), trying the names of FFmpeg 7, then 6, then 5.1, and
// binds every export the program calls into a table of function pointers by
// name. The program is built against FFmpeg 5.1's headers, whose structure
// layouts change between major versions, so a library is accepted only when
// its own `*_version()` major equals the header's; any other file is reported
// and passed over.
//
// Every attempt to open a file writes one line to standard output: "LoadLib ",
// the file name, a blank and "TRUE" or "FALSE". A library once open stays
// open until the process ends. FFmpegInit is the only caller of Load.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"

struct TFFmpegApi;

enum TLibrary : uint8_t {
  avUtil, swScale, swResample, avCodec, avFormat, avFilter, avDevice, myUtil, SDL2, libSoundTouch, libMFX
};
inline constexpr int LibraryCount = 11;

// Bit n stands for TLibrary n.
using TLibraries = uint16_t;
inline constexpr TLibraries LibBit(TLibrary L) { return TLibraries(1u << L); }
inline constexpr TLibraries CallLibraries = 0x07FF;

// How the loader reaches the platform's library opener; tests replace it.
class TLibraryOpener {
public:
  virtual ~TLibraryOpener() = default;
  // A handle, or nil when the file cannot be opened.
  virtual void* Open(const std::string& FileName) = 0;
  virtual void* Symbol(void* Handle, const char* Name) = 0;
  virtual void Close(void* Handle) = 0;
};

// dlopen (RTLD_NOW | RTLD_LOCAL) and dlsym.
TLibraryOpener& SystemLibraryOpener();

// "lib" + Name + ".so." + Version: the soname of one major version.
std::string LibrarySoname(const String& Name, int32_t Version);

class TFFLoader : public TRefObject {
public:
  // One known library. Versions lists the majors tried, in order; an empty
  // Name marks an id the program never loads.
  struct TLibInfo {
    void* Handle = nullptr;
    String Name;
    std::vector<int32_t> Versions;
    String ExtraName;  // a companion opened just before, its result ignored
    std::vector<int32_t> ExtraVersions;
    std::string FileName;  // the file that was accepted
  };

  // Binds into Api (the caller keeps it alive) through Opener.
  TFFLoader(TFFmpegApi* Api, TLibraryOpener& Opener);

  TLibInfo Libs[LibraryCount];
  // Where the "LoadLib" lines and the reasons for refusing a file go;
  // standard output unless replaced.
  std::function<void(const String& Line)> TraceOut;

  // Opens and binds the requested libraries not open yet, in id order; stops
  // at the first library none of whose files is usable and returns false
  // (what opened so far stays open). libMFX is never loaded.
  bool Load(TLibraries Libraries);
  // Libraries stay loaded for the process's life: does nothing.
  void Unload(TLibraries Libraries);

private:
  bool LoadLib(void*& Handle, const std::string& FileName);
  bool OpenAccepted(TLibrary Id, TLibInfo& Info);
  TFFmpegApi* FApi;
  TLibraryOpener* FOpener;
};

// The process's loader, binding the table every FFmpeg call goes through;
// made on first use.
TFFLoader* GetFFLoader();
// Test seam: replaces the process's loader and returns the previous one,
// which the caller gives back afterwards.
TFFLoader* SetFFLoader(TFFLoader* Loader);
