/*
 * Keeps a clip's frame source and its extractor in step with the clip's keys. SetIni names the
 * keys, GetVideoSource builds from them, and SetPos and Preload then steer the extractor that
 * results. A source that did not change keeps its extractor, so decoding goes on undisturbed.
 */
#include "media/clips/ExtractorWrapper.h"

#include <utility>

#include "ini/IniFile.h"
#include "media/sources/KivVideoSource.h"
#include "media/sources/SpeedHelper.h"
#include "media/sources/VideoFrameExtractor.h"
#include "project/model/MediaQueries.h"
#include "slideshow/scene/KivSlideHost.h"

TExtractorWrapper::TExtractorWrapper(TKivSlideHost* AHost, const String& Ident)
    : ClipIdent(RemoveCycleNumberFromClipIdent(Ident)) {
  Name = Ident;
  Host = AHost;
}

void TExtractorWrapper::Dispose() {
  TRefObject::Free(std::exchange(Speed, nullptr));
  TRefObject::Free(std::exchange(Source, nullptr));
  CloseExtractor();
  TRefObject::Free(std::exchange(Ini, nullptr));
  if (Host) Host->RemVideoHost(this);
  TAbstractExtractorWrapper::Dispose();
}

void TExtractorWrapper::CloseExtractor() {
  if (Extractor) std::exchange(Extractor, nullptr)->Close();
  Preloaded = false;
}

void TExtractorWrapper::SetIni(TIniList* AIni) {
  if (AIni == Ini) return;
  // The new list is referenced before the old one is released, in case the old one keeps it alive.
  TRefObject::AddRef(AIni);
  TRefObject::Free(std::exchange(Ini, AIni));
}

TIniList* TExtractorWrapper::GetTracks() const { return Host ? Host->GetProjectSection(u"Tracks") : nullptr; }

TVideoFrameFactory* TExtractorWrapper::GetFactory() const { return Host ? Host->GetFactory() : nullptr; }

void TExtractorWrapper::GetVideoSource() {
  TIniList* Tracks = GetTracks();
  const String Id = GetKivVideoID(Ini, Tracks);
  // With another identity the old source must not be updated in place, so the call below starts
  // from null.
  if (Id != VideoID && Source) TRefObject::Free(std::exchange(Source, nullptr));
  VideoID = Id;
  // The factory decides on hardware decoding; decoding threads pay off
  // while encoding, where the render thread waits for every frame.
  TVideoFrameFactory* Factory = GetFactory();
  const bool Replaced = GetKivObjectVideoSource(Source, Host ? Host->GetAccessor() : nullptr, Ini, Tracks,
                                                Factory && Factory->UseHWDecoder, Host && Host->ForEncoding);
  if (Replaced) {
    CloseExtractor();
    if (!Factory || !Source) {
      State = st_NoVideo;
      return;
    }
    State = st_Ready;
    const double T0 = GetKivObjectVideoSourceStartTime(Speed, Ini, Tracks);
    // The extractor gets a reference of its own, so the wrapper can release Source independently.
    TRefObject::AddRef(Source);
    Extractor = Factory->Open(Source, T0);
  }
  // Read on each call, so the setting also reaches an extractor that was kept.
  if (Extractor) Extractor->SetInterp(TIniList::GetBool(Ini, u"InterpFrames", false));
}

bool TExtractorWrapper::SetPos(double T, bool Play) {
  if (!Extractor) return false;
  if (Play)
    Extractor->SetPlayTime(T);
  else
    Extractor->Seek(T);
  return !Play;
}

void TExtractorWrapper::Preload(double T, bool Wait) {
  if (!Extractor) return;
  // The flag holds until CloseExtractor clears it, so repeated calls without Wait do not seek
  // again.
  if (Preloaded && !Wait) return;
  Extractor->Seek(T);
  if (Wait) Extractor->WaitPlayReady();
  Preloaded = true;
}

bool TExtractorWrapper::IsPreloaded(double /*T*/) {
  // Without video there is nothing to wait for.
  if (!Extractor || !Source) return true;
  return Extractor->IsPlayReady();
}
