/*
 * Shows a video clip on a slide, or a placeholder when the clip gives no video. ReadParams takes
 * the keys, picks a wrapper shared through the slide host, loads the source and derives timing and
 * geometry from it, in that order. InternalSetTime then moves the wrapper's extractor to the
 * show's time, and InternalDraw draws the frames it finds there. Since objects may share a
 * wrapper, moving the extractor affects each of them. LastChange links drawing with GetModified,
 * which decides whether the picture on screen is out of date.
 */
#include "media/clips/KivVideo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "gpu/Renderer3D.h"
#include "gpu/Screen3D.h"
#include "gpu/compositor/Drawer3D.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "gpu/textures/ColorGradeTables.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/formats/HeifLoader.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "ini/IniFile.h"
#include "media/clips/ExtractorWrapper.h"
#include "media/gpu/VideoFrame3D.h"
#include "media/gpu/VideoFrameUtils.h"
#include "media/sources/KivVideoSource.h"
#include "media/sources/SpeedHelper.h"
#include "media/sources/VideoFrameExtractor.h"
#include "project/model/MediaQueries.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/ShadowGenerator.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/KivSlideHost.h"

TKivVideo::TKivVideo(TKivObject* AParent, TKivObjectProps* AProps) : TKivObject(AParent, AProps) {}

void TKivVideo::Dispose() {
  ReleaseWrapper();
  TRefObject::Free(std::exchange(ErrorImage, nullptr));
  TRefObject::Free(std::exchange(FShadow, nullptr));
  TKivObject::Dispose();
}

// ---- the wrapper -------------------------------------------------------------------

String TKivVideo::OwnIdent() const { return ClipGUID.empty() ? GetGUID() : ClipGUID; }

// This getter and GetSource answer only when source and extractor exist together. InternalDraw
// relies on that: it tests the extractor alone and then reads the source's parameters.
TVideoFrameExtractor* TKivVideo::GetExtractor() const {
  return Wrapper && Wrapper->Source ? Wrapper->Extractor : nullptr;
}

TFrameSource* TKivVideo::GetSource() const { return Wrapper && Wrapper->Extractor ? Wrapper->Source : nullptr; }

bool TKivVideo::HasLiveVideo() const { return GetExtractor() != nullptr; }

void TKivVideo::ReleaseWrapper() { TRefObject::Free(std::exchange(Wrapper, nullptr)); }

void TKivVideo::GetNewWrapper() {
  // If this object held the last reference, the wrapper leaves the host's list here, so the search
  // below cannot find it again.
  ReleaseWrapper();
  TKivSlideHost* Host = GetHost();
  TKivSlide* Slide = const_cast<TKivVideo*>(this)->GetSlide();
  // The slide's OwnerIndex goes into the name, so the same clip in another repetition gets a
  // wrapper and a decoding position of its own.
  const String Ident = AddCycleNumberToClipIdent(OwnIdent(), Slide ? Slide->OwnerIndex : 0);
  if (Host)
    if (auto* Found = dynamic_cast<TExtractorWrapper*>(Host->FindVideoHost(Ident))) {
      Wrapper = Found;
      return;
    }
  Wrapper = new TExtractorWrapper(Host, Ident);
  if (Host) Host->AddVideoHost(Wrapper);
}

// ClipIdent carries no repetition number, so it compares directly with OwnIdent.
bool TKivVideo::WrapperIDChanged() const { return !Wrapper || Wrapper->ClipIdent != OwnIdent(); }

bool TKivVideo::CheckVideoTrack() {
  TKivSlideHost* Host = GetHost();
  TIniList* Tracks = Host ? Host->GetProjectSection(u"Tracks") : nullptr;
  if (!ClipGUID.empty() && Tracks && FindVideoClipByGUID(Tracks, ClipGUID)) return true;
  // A GUID the project does not know is dropped; OwnIdent then falls back to the object's own GUID
  // and the object's keys describe the clip.
  ClipGUID.clear();
  return false;
}

namespace {

// Why the clip's file, which is there, gives no video; empty when no file
// of that name is found.
String ClipLoadProblem(TFileAccessor* Accessor, String Name) {
  const bool Found = Accessor ? Accessor->FindDirectFile(Name) : FileExists(Name);
  const std::string Path = StringToSysPath(Name);
  struct stat St;
  // A folder counts as a problem with a reason, while a name with nothing behind it gives the
  // empty answer that LoadSource reports as missing.
  if (!Found) return stat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode) ? String(u"it is a folder") : String();
  if (stat(Path.c_str(), &St) != 0) return UTF8ToWideString(std::strerror(errno));
  if (S_ISDIR(St.st_mode)) return u"it is a folder";
  // stat succeeds without read permission, so only opening the file shows whether it can be read.
  // O_NONBLOCK keeps the call from hanging on a named pipe that has no writer.
  const int Handle = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (Handle < 0) return UTF8ToWideString(std::strerror(errno));
  close(Handle);
  if (St.st_size == 0) return u"the file is empty";
  // A HEIF file the structure check refuses is opened by no decoder, as a
  // clip or as a picture: the clip says why as the picture does.
  try {
    TRef<TFileStream> File = MakeRef<TFileStream>(Name, am_Read, dm_DenyNone, om_OpenExisting);
    if (std::string Why; IsRefusedHeifMedia(File.Get(), Name, Why)) return UTF8ToWideString(Why);
  } catch (const std::exception&) {
    // Unreadable now: the generic reason below stands.
  }
  return u"no video decoder reads its contents; the program log holds the decoder's words";
}

}  // namespace

void TKivVideo::LoadSource() {
  Wrapper->GetVideoSource();
  TRefObject::Free(std::exchange(ErrorImage, nullptr));
  if (Wrapper->State != TExtractorWrapper::st_Ready) {
    // The placeholder names the clip's file (the identity is its reversal).
    String FileName = Wrapper->VideoID;
    std::reverse(FileName.begin(), FileName.end());
    // A GIF the frame source refuses (it does not loop) is a still picture:
    // it shows as one.
    TKivSlideHost* Host = GetHost();
    if (CheckFileExt(FileName, u".gif") && Host && Host->GetAccessor())
      ErrorImage = Host->GetAccessor()->GetImage(FileName);
    if (!ErrorImage && !FileName.empty()) {
      // A file that is there but gives no video is told apart from one that
      // is missing, on the placeholder and to the user, with the reason.
      const String Why = ClipLoadProblem(Host ? Host->GetAccessor() : nullptr, FileName);
      if (Why.empty())
        UserNotice(FileName + u": a video clip of the project is missing: a grey placeholder shows in its place");
      else
        UserNotice(FileName + u": a video clip of the project cannot be read (" + Why +
                   u"): a grey placeholder shows in its place");
      ErrorImage = MakeErrorBitmap(FileName, !Why.empty(), true, Why);
    }
    // The last resort, for an empty name or when the detailed placeholder could not be made.
    if (!ErrorImage) ErrorImage = CreateErrorBitmap(FileName, false, true);
    // The placeholder sets the object's size, because UpdateSizeCropAspect does nothing without a
    // source.
    if (ErrorImage) SetSize(FloatSize(float(ErrorImage->Width()), float(ErrorImage->Height())));
  } else if (TFrameSource* Source = Wrapper->Source) {
    // A first value from the source itself; ReadParams replaces it with the duration that follows
    // from the clip's keys.
    Timing.Duration = Source->Params.GetDurationInMs();
  }
}

// ---- keys --------------------------------------------------------------------------

void TKivVideo::ReadParams(TKivObjectProps* AProps, bool AReload) {
  // Without properties the clip's own state stays as it was.
  if (!AProps) {
    TKivObject::ReadParams(AProps, AReload);
    return;
  }
  TVideoClipKeys Keys;
  Keys.Read(AProps);
  ClipGUID = Keys.ClipGUID;
  // Must run before WrapperIDChanged, because it may clear ClipGUID, on which the identity rests.
  CheckVideoTrack();
  // A reload with the same identity keeps the wrapper, so a running extractor is not thrown away
  // for a changed border or colour.
  if (!AReload || WrapperIDChanged()) GetNewWrapper();
  Wrapper->SetIni(AProps->Ini);
  // The speed helper belongs to the keys read before, so it goes before any time is worked out
  // from the new ones.
  TRefObject::Free(std::exchange(Wrapper->Speed, nullptr));
  LoadSource();

  TIniList* Tracks = Wrapper->GetTracks();
  Timing.StartTime = GetKivObjectVideoSourceStartTime(Wrapper->Speed, Wrapper->Ini, Tracks);
  Timing.Duration = GetKivObjectVideoSourceDuration(Wrapper->Speed, Wrapper->Ini, Tracks);
  Timing.FPSMult = GetKivObjectVideoSourceFPS(Wrapper->Speed, Wrapper->Ini, Tracks);
  Timing.Offset = GetKivObjectVideoSourceOffset(Wrapper->Speed, Wrapper->Ini, Tracks);

  Reverse = Keys.Reverse;
  Antialiased = Keys.Antialiased;
  DeinterlaceType = Keys.DeinterlaceType;
  ChromaEnable = Keys.ChromaEnable;
  // A key given as YUV is converted once here, so drawing always passes on an RGB key.
  ChromaKey = Keys.KeyIsYUV ? VideoFrameUtils::YUVKey2RGBKey(Keys.ChromaKey) : Keys.ChromaKey;
  ChromaDelta = Keys.ChromaDelta;
  ImageIndex = Keys.ImageIndex;
  AutoRotate = Keys.AutoRotate;
  RotateAngle = Keys.RotateAngle;

  TBorderParams Border = Keys.Border;
  BorderDrawColor = Border.BorderColor;
  TKivSlideHost* Host = GetHost();
  // Only the colour used for drawing is converted to the output profile; the border parameters
  // keep the colour as read, and alpha is carried over unchanged.
  if (Border.EnableBorder && !DisableColorManagement && Host && Host->GetColorProfile()) {
    const TFColor C = TColorProfile::SRGB2ProfileColor(
        Host->GetColorProfile(), TFColor{Border.BorderColor.B, Border.BorderColor.G, Border.BorderColor.R});
    BorderDrawColor = TFColorA{C.B, C.G, C.R, Border.BorderColor.A};
  }
  // GetRotation needs the loaded source and gives 0 without one, so the crop can be turned only
  // after LoadSource.
  Border.CropRect = RotateCropRect(Border.CropRect, GetRotation());
  BorderParams = Border;
  ReadBorderParams = Border;

  // A main object may share its clip or index with other videos on the slide, so their geometry is
  // renewed along with its own.
  if (ImageIndex == NOIMAGEINDEX)
    UpdateSizeCropAspect();
  else
    UpdateRelatedObjects();
  const TSize Orig = GetOrigSize();
  // The framing size is set before the base class reads its parameters below.
  AProps->SetFramingSize({float(Orig.cx), float(Orig.cy)});
  if (Keys.DoStabilize && Timing.StartTime > 0)
    if (TVideoFrameExtractor* E = GetExtractor()) E->Seek(Timing.StartTime);
  TKivObject::ReadParams(AProps, false);
}

void TKivVideo::UpdateRelatedObjects() {
  // A lambda cannot call itself by name, so Visit receives itself as Self to walk down the tree.
  auto Visit = [&](auto&& Self, TKivObject* O) -> void {
    if (!O) return;
    if (typeid(*O) == typeid(TKivVideo)) {
      auto* V = static_cast<TKivVideo*>(O);
      if (V->ClipGUID == Wrapper->ClipIdent || V->ImageIndex == ImageIndex) {
        V->UpdateSizeCropAspect();
        // The coordinates depend on the size, so they follow it.
        V->UpdateCoord(true);
      }
    }
    for (int32_t I = 0; I < O->GetCount(); ++I) Self(Self, O->GetItem(I));
  };
  TKivObject* Root = GetSlide();
  // Outside a slide the walk covers this object and its children.
  if (!Root) Root = this;
  Visit(Visit, Root);
}

// ---- geometry ----------------------------------------------------------------------

int32_t TKivVideo::GetRotation() const {
  TFrameSource* Source = GetSource();
  // The turn stored in the video and the user's angle add up: 90 and 90 give 180. With AutoRotate
  // off both are ignored.
  return AutoRotate && Source ? Source->Params.Rotation + RotateAngle : 0;
}

TSize TKivVideo::GetOrigSize() {
  TFrameSource* Source = GetSource();
  return Source ? Source->Params.Size : TSize{};
}

void TKivVideo::UpdateSizeCropAspect() {
  TFrameSource* Source = GetSource();
  // Without a source the size set from the placeholder stays.
  if (!Source) return;
  const TSize S = GetOrigSize();
  PixelAspect = GetVideoPixelAspect(Source->Params.Aspect, S, Source->Params.PixelAspect);
  float BW = 0;
  // The call also fills BW, the border width, which counts on both sides: a 640 x 480 crop with BW
  // 10 gives 660 x 500 below.
  CropRect = GetFoolproofRect(BorderParams, S, float(PixelAspect), BW);
  // The frame pixels with their border; the object's size adds the pixel
  // aspect and the turn, so drawing scales by Size / CropSizeWithBorder.
  CropSizeWithBorder = {CropRect.GetW() + 2 * BW, CropRect.GetH() + 2 * BW};
  const TClipFrameSize F = GetClipFrameSize(CropRect, PixelAspect, BW, AutoRotate && IsQuarterTurn(GetRotation()));
  SetSize(F.Natural);
  BorderOffset = F.BorderOffset;
}

TFloatPoint TKivVideo::GetCenterPos(float SX, float SY) const {
  return GetClipCenterPos(CornerOffset, BorderParams.EnableBorder ? &BorderOffset : nullptr, SX, SY,
                          CropSizeWithBorder, AutoRotate && IsQuarterTurn(GetRotation()), CropRect);
}

// ---- time --------------------------------------------------------------------------

double TKivVideo::GetTrackStartTime() {
  TKivSlideHost* Host = GetHost();
  // A clip outside the project's list has no track, so its time is not shifted.
  if (!Host || ClipGUID.empty()) return 0.0;
  TIniObject* Clip = FindVideoClipByGUID(Host->GetProjectSection(u"Tracks"), ClipGUID);
  const int32_t N = Clip ? TIniItem::ToInt(Clip->FindIdent(u"StartSlideIdx"), 0) : 0;
  // An index of 3 reads the key opt_synchpos3; index 0 means time 0 and needs no lookup.
  if (N == 0) return 0.0;
  return TIniItem::ToFloat(TIniList::FindIdent(Host->GetProjectSection(u"Times"), u"opt_synchpos" + IntToStr(N)), 0.0);
}

double TKivVideo::LocalTime2ExtractorTime(double T) {
  // The shift is how long the clip has been running when the slide begins: a slide at 12000 ms and
  // a track start at 9000 ms give 3000. This lets a clip run on across slides.
  const double Shift = ClipGUID.empty() ? 0.0 : GetTimes(kfo_SlideBegin) - GetTrackStartTime();
  return Timing.LocalToVideoTime(T, Shift, Props ? Props->GetVisDelta(0) : 0.0);
}

void TKivVideo::InternalSetTime(double T, bool AFlag, bool Recursive) {
  const double Begin = GetTimes(kfo_SlideBegin);
  // T is show time and Props->Time counts from the slide's start, so Begin is added before the two
  // are compared.
  if (Props && Props->Time + Begin != T) Changed = true;
  TKivSlide* Slide = GetSlide();
  TKivSlideHost* Host = GetHost();
  // A slide that is only calculating must not move the extractor, which other objects may be
  // using. While encoding, time advances as in playback instead of seeking for each frame.
  if (Wrapper && !(Slide && Slide->Calculating))
    Wrapper->SetPos(LocalTime2ExtractorTime(T - Begin), AFlag || (Host && Host->ForEncoding));
  TKivObject::InternalSetTime(T, AFlag, Recursive);
}

// ---- drawing -----------------------------------------------------------------------

bool TKivVideo::IsShown() {
  return InVisibleInterval && !HiddenByAncestor && IsVisibleSide() && GetOpacity() != 0;
}

void TKivVideo::DrawTo(T3DDrawer* Drawer) {
  // Unlike other objects the clip is asked even when not shown: while
  // encoding its extractor must follow the show's time.
  try {
    InternalDraw(Drawer);
  } catch (...) {
    // That frame lacks the clip.
  }
  ResetModifiedFlags(false);
  for (int32_t I = 0; I < GetCount(); ++I) {
    // The children are visited without a drawer too, so clips nested below this one also follow
    // the time.
    if (Drawer)
      Drawer->DrawItemWithoutScreenState(GetItem(I));
    else
      GetItem(I)->DrawTo(nullptr);
  }
}

TBitmapExtParams TKivVideo::ErrorImageParams() {
  TBitmapExtParams P = DEFBITMAPEXTPARAMS;
  const TPixelFormat* PF = ErrorImage->Params.PixelFormat;
  // Straight alpha has to be premultiplied; a picture without alpha, or one already premultiplied,
  // is left alone.
  P.Premultiplied = PF && PF->HasAlpha && !PF->Premultiplied;
  // A placeholder shown small holds a small texture: a thousand clips
  // missing from a slide drew their named placeholders' textures whole.
  if (VisiblePixelSize.cx > 0 && VisiblePixelSize.cy > 0) {
    TKivSlideHost* Host = GetHost();
    const double Coeff = Host ? Host->LoadImageScaleCoeff : DEFLOADIMAGESCALECOEFF;
    // A visible width of 100 with a coefficient of 1.5 asks for 150 pixels, and never for less
    // than 1.
    const double W = std::max(1.0, std::nearbyint(VisiblePixelSize.cx * Coeff));
    const double H = std::max(1.0, std::nearbyint(VisiblePixelSize.cy * Coeff));
    // Converting a double beyond the int range is undefined, so such sizes keep the default level.
    if (W < INT_MAX && H < INT_MAX)
      P.MipIndex = GetMipLevelIndex({ErrorImage->Width(), ErrorImage->Height()}, int32_t(W), int32_t(H));
  }
  return P;
}

void TKivVideo::InternalDraw(T3DDrawer* Drawer) {
  const bool Visible = IsShown();
  // Zero stands for "no video picture drawn"; each early return below leaves it so, and only a
  // completed draw sets the counter.
  LastChange = 0;
  TVideoFrameExtractor* E = GetExtractor();
  TFrameSource* Source = GetSource();
  // Without live video the placeholder takes the clip's place, and there is no time to follow.
  if (!E || Timing.Duration <= 0) {
    if (Visible && ErrorImage && Drawer)
      Drawer->DrawImage(ErrorImage, Basis.Origin, FloatPoint(-CornerOffset.X, -CornerOffset.Y), Basis.XAxis,
                        Basis.YAxis, ErrorImageParams());
    return;
  }
  double T = LocalTime2ExtractorTime(Props ? Props->Time : 0.0);
  TKivSlideHost* Host = GetHost();
  if (Host && Host->ForEncoding) {
    // An animated GIF runs on ticks of its shortest delay, and a picture
    // shows from its own time on: the nearest tick would show the next
    // picture up to half a tick early (a whole frame of a 500 ms GIF).
    if (Source->Params.LoopTime <= 0) T = EncoderFrameTime(T, Source->Params.FPS, Reverse);
    // The first encoded frame seeks, as the extractor may stand anywhere; later ones advance from
    // there, which keeps the decoding sequential.
    if (!PlayStarted)
      E->Seek(T);
    else
      E->SetPlayTime(T);
    PlayStarted = true;
    // A clip whose pictures broke off fails the frame, and so the encode:
    // drawing on would freeze or drop the clip unnoticed.
    if (!E->WaitPlayReady() && E->Faulted()) throw Exception(u"the clip's pictures could not be read");
  } else if (Drawer && Drawer->RenderMode == rm_Bitmap) {
    // A single rendered picture has no later chance to catch up, so it waits for its exact frame.
    // Ordinary playback draws whatever is ready.
    Wrapper->Preload(T, true);
  }
  // Without a drawer the call ends here, once the extractor has been moved.
  if (!Drawer) return;

  // The window stays put until the next SetPlayTime or Seek, which only
  // this thread calls.
  if (E->CurrentFrames.empty()) return;
  auto* F0 = dynamic_cast<TVideoFrame3D*>(E->GetFrame(0));
  if (!F0) return;
  const float L = E->Lerp;
  TVideoFrame3D* F1 = nullptr;
  // Blending needs a second frame and a position past the first; at L = 0 the first frame alone is
  // exact.
  if (E->Interp && E->CurrentFrames.size() >= 2 && L > 0) {
    F1 = dynamic_cast<TVideoFrame3D*>(E->GetFrame(1));
    if (!F1) return;
  }
  // Tested this late because a hidden clip must still have moved its extractor above while
  // encoding.
  if (!Visible) return;

  NeedShadow(Drawer);
  if (ShadowEnabled && FShadow) {
    // The shadow is spanned from corner C[0] by its two edges, towards C[1] and towards C[3], so
    // it follows the object's turn in space.
    T3DPoint C[4];
    GetARoundBox3D(0, C);
    const TFloatRect& R = FShadow->Params.CropRect;
    // The square root of the area serves as one length for both directions: a 400 x 100 shadow
    // gives 200.
    FShadow->DistScale = float(std::sqrt(double(R.Right - R.Left) * (R.Bottom - R.Top)));
    FShadow->DrawShadow(Drawer, ShadowDrawColor, C[0], {0, 0}, {C[1].X - C[0].X, C[1].Y - C[0].Y, C[1].Z - C[0].Z},
                        {C[3].X - C[0].X, C[3].Y - C[0].Y, C[3].Z - C[0].Z}, float(ShadowAngle), ShadowDistance,
                        GetOpacity() * ShadowOpacity / 100);
  }

  VideoFrameUtils::TVideoExtParams P;
  P.Opacity = GetObjectOpacity();
  P.Antialiased = Antialiased;
  const TDeinterlaceType Resolved = ResolveDeinterlaceType(DeinterlaceType, Source->Params);
  // Wave works on the whole picture; for the other types L decides which field is shown.
  P.Stage = Resolved == tdt_Wave ? VideoFrameUtils::ds_Progressive
            : DrawsSecondField(Resolved, L) ? VideoFrameUtils::ds_SecondInterlaceFrame
                                            : VideoFrameUtils::ds_FirstInterlaceFrame;
  P.SrcRect = CropRect;
  P.Chroma.Enabled = ChromaEnable;
  P.Chroma.Key = ChromaKey;
  P.Chroma.Delta = ChromaDelta;
  P.Grade = IsColorisationInheritable() ? DEFCOLORGRADEPARAMS : GetColorGrade(Drawer);
  P.ColorSpace = Source->Params.ColorSpace;
  P.Interp = L;
  // The renderer found this clip covering the output alone.
  if (TKivSlide* Slide = GetSlide()) P.Opaque = Slide->BackgroundHidden;

  const TFloatSize Natural = CropSizeWithBorder;
  // Size includes the pixel aspect and the crop does not: a crop 720 wide shown 768 wide gives
  // 1.067. An empty crop falls back to 1 to avoid dividing by zero.
  const float SX = Natural.cx > 0 ? Size.cx / Natural.cx : 1;
  const float SY = Natural.cy > 0 ? Size.cy / Natural.cy : 1;
  // Copies, because GetClipAxes changes them while the border and the origin still use Basis
  // itself.
  T3DVector X = Basis.XAxis, Y = Basis.YAxis;
  GetClipAxes(X, Y, SX, SY, Natural, AutoRotate, GetRotation());

  if (BorderParams.EnableBorder) {
    const TFloatPoint C = CornerOffset;
    Drawer->DrawBorderBoxes(Basis, FloatPoint(-C.X, -C.Y), BorderOffset, Size, BorderDrawColor, GetOpacity(),
                            Antialiased);
    if (Drawer->Screen && Drawer->Screen->Renderer)
      Drawer->Screen->Renderer->BugFixNvidiaInvisibleTriangle();
  }
  const TFloatPoint C = GetCenterPos(SX, SY);
  Drawer->UpdateBlurAroundBox(Basis.Origin, C, X, Y, CropRect);
  F0->DrawEx(F1, Basis.Origin, C, X, Y, P);
  // Noted only after the frame was drawn, so GetModified keeps reporting a change until the new
  // picture is on screen.
  LastChange = E->ChangeCounter;
}

bool TKivVideo::GetModified() {
  bool Result;
  // A live, shown clip is out of date when the extractor has moved on since the last draw.
  // Otherwise a nonzero LastChange means that a picture is still on screen and has to be removed;
  // the next draw sets it to 0 and the report stops.
  if (HasLiveVideo() && Timing.Duration > 0 && IsShown())
    Result = GetExtractor()->ChangeCounter != LastChange;
  else
    Result = LastChange != 0;
  return TKivObject::GetModified() || Result;
}

void TKivVideo::PreloadEx(T3DDrawer* Drawer, double TimeFrom, double TimeTo) {
  // Waits for the decoded frame even if the wrapper was preloaded before.
  if (Wrapper && Timing.Duration > 0)
    Wrapper->Preload(LocalTime2ExtractorTime(ClipGUID.empty() ? TimeFrom : TimeTo), true);
  TKivObject::PreloadEx(Drawer, TimeFrom, TimeTo);
}

bool TKivVideo::IsPreloaded(double T) {
  // An object without a wrapper has no frames to wait for, so its children alone decide.
  const bool Own = !Wrapper || Wrapper->IsPreloaded(T);
  return Own && TKivObject::IsPreloaded(T);
}

String TKivVideo::GetFileName() const {
  if (!Wrapper || !Wrapper->Ini) return u"Error: No SrcIni";
  return GetKivVideoCaption(Wrapper->Ini, Wrapper->GetTracks(), true);
}

TSysBitmap* TKivVideo::GetEmbeddedProfile() {
  TFrameSource* Source = GetSource();
  TKivSlideHost* Host = GetHost();
  return GetIdentityVideoProfile(Source && Source->Params.HasAlpha, Host ? Host->GetColorProfile() : nullptr,
                                 Source ? Source->Params.ColorSpace : DefVideoColorSpace);
}

void TKivVideo::NeedShadow(T3DDrawer* /*Drawer*/) {
  // Written as !(x > 0) so that a NaN size is turned away as well.
  if (!ShadowEnabled || !(Size.cx > 0) || !(Size.cy > 0)) return;
  // P refers to the object's own ShadowParams, so the values set here remain after the call.
  TShadowParams& P = ShadowParams;
  P.SetAlpha1(255);
  P.SetAlpha2(255);
  P.SetDir(d_Center);
  // The border is taken off on both sides: a 300 x 200 object with an offset of 10 leaves 280 x
  // 180.
  P.SetCropRect({0, 0, Size.cx - 2 * BorderOffset.X, Size.cy - 2 * BorderOffset.Y});
  P.SetMipIndex(0);
  P.SetBorderOffs(BorderOffset);
  P.SetBorderAlpha(ReadBorderParams.BorderColor.A);
  // This runs on each draw of the video, so the shadow is made again only when a parameter
  // differs.
  if (FShadow && FShadow->IsEqualParams(P)) return;
  // Shadows are made at once: the program has no asynchronous producer.
  TKivSlideHost* Host = GetHost();
  TRefObject::Free(std::exchange(FShadow, GetShadowBox(P, Host ? Host->GetAccessor() : nullptr)));
}
