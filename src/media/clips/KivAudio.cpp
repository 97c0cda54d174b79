/*
 * Finds an audio clip's file name, fetches a preview picture for it and draws that picture in the
 * editor. ReadParams replaces the picture and sizes the object to it; InternalDraw relies on what
 * ReadParams left behind.
 */
#include "media/clips/KivAudio.h"

#include <utility>

#include "gpu/compositor/Drawer3D.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "ini/IniFile.h"
#include "project/model/MediaQueries.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/imagery/AudioPreview.h"
#include "slideshow/scene/KivSlideHost.h"

void TKivAudio::ReadParams(TKivObjectProps* AProps, bool AReload) {
  if (!AProps) return;
  ClipGUID = TIniItem::GetValue(AProps->FindIdent(u"ClipGUID"));
  TIniObject* Clip = nullptr;
  if (!ClipGUID.empty()) {
    TKivSlideHost* Host = GetHost();
    TIniList* Tracks = Host ? Host->GetProjectSection(u"Tracks") : nullptr;
    Clip = Tracks ? FindVideoClipByGUID(Tracks, ClipGUID) : nullptr;
  }
  // A clip found in the project decides the name, even an empty one; the object's own key counts
  // only when no clip was found.
  FileName = Clip ? TIniItem::GetValue(Clip->FindIdent(u"FileName")) : TIniItem::GetValue(AProps->FindIdent(u"FileName"));
  // The new picture is fetched before the old one is released.
  TRefObject::Free(std::exchange(FPreview, GetAudioPreviewImage(FileName)));
  // Without a picture the object keeps its former size.
  if (FPreview) SetSize({float(FPreview->Width()), float(FPreview->Height())});
  TKivObject::ReadParams(AProps, AReload);
}

void TKivAudio::InternalDraw(T3DDrawer* Drawer) {
  // A marker for the editor only: playback and encoding show nothing.
  if (!Drawer || !IsInEditor() || !FPreview || GetOpacity() == 0) return;
  TBitmapExtParams Params = DEFBITMAPEXTPARAMS;
  // The icon has straight alpha: premultiplied when it is uploaded.
  const TPixelFormat* PF = FPreview->Params.PixelFormat;
  Params.Premultiplied = PF && PF->HasAlpha && !PF->Premultiplied;
  Drawer->DrawImage(FPreview, Basis.Origin, {-CornerOffset.X, -CornerOffset.Y}, Basis.XAxis, Basis.YAxis, Params);
}

void TKivAudio::Dispose() {
  TRefObject::Free(std::exchange(FPreview, nullptr));
  TKivObject::Dispose();
}
