#pragma once
// The shared decode-ahead of one clip in one repetition of the show.
//
// Every video object of a show that shows the same clip in the same show
// repetition shares one wrapper, found through the slide host under its
// Name (the repetition number, a colon and the clip's identity: the project
// clip's GUID, or the object's own GUID). The wrapper owns the clip's frame
// source, its speed helper and the extractor decoding ahead of the slides,
// so a clip running across several slides decodes on without a seek. The
// host lists wrappers without holding references; the last object that
// releases its reference disposes of the wrapper, which closes the
// extractor and leaves the host's list.
//
// The host (TAbstractExtractorWrapper::Host) is cleared when the host goes
// first; the wrapper then has no factory and no project sections.
//
// Used on the thread that builds and draws the slides only.

#include <cstdint>

#include "base/Types.h"
#include "slideshow/scene/AbstractExtractorWrapper.h"

class TFrameSource;
class TIniList;
class TSpeedHelper;
class TVideoFrameExtractor;
class TVideoFrameFactory;

class TExtractorWrapper : public TAbstractExtractorWrapper {
public:
  enum : uint8_t { st_Ready = 0, st_NoVideo = 2 };

  TExtractorWrapper(TKivSlideHost* AHost, const String& Ident);

  TIniList* Ini = nullptr;        // the clip keys last read; one reference
  TFrameSource* Source = nullptr;            // owned
  TVideoFrameExtractor* Extractor = nullptr;  // owned until closed
  TSpeedHelper* Speed = nullptr;              // owned
  String ClipIdent;  // Name without its repetition number
  String VideoID;    // identity of the clip's video
  bool Preloaded = false;
  uint8_t State = st_Ready;

  // The object whose keys are read from now on (a reference is taken).
  void SetIni(TIniList* AIni);
  // The project's clip list ("Tracks"), nil without a host or project.
  TIniList* GetTracks() const;
  // The host's frame factory; nil without a host.
  TVideoFrameFactory* GetFactory() const;
  // Builds or updates the clip's source from Ini; a new source gets a new
  // extractor starting at the clip's start. Without factory or source the
  // state becomes st_NoVideo.
  void GetVideoSource();
  // Advances (Play) or seeks the extractor to video time T; false without an
  // extractor, else whether it sought.
  bool SetPos(double T, bool Play);
  // Seeks to T once (again when Wait), and with Wait blocks until the frame
  // for T is decoded.
  void Preload(double T, bool Wait);
  bool IsPreloaded(double T);

protected:
  void Dispose() override;

private:
  void CloseExtractor();
};
