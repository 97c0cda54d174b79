/*
 * Collects what the file system, the image loaders and the FFmpeg decoders can tell about one file
 * and shows it as rows of an option list in a dialog. ShowKivFileInfoForm gets the dialog from
 * AllocKivFileInfo, which checks the path, makes the window and sets FileName and FileType before
 * CreateControls reads them. CreateControls writes the general rows and then branches on FileType
 * to the image rows or the shared video and audio rows. Every row goes into the one Options list,
 * so the list and its column formats must exist before the first row is added. Captions are looked
 * up by number through FileInfoText.
 */
#include "app/windows/KivFileInfo.h"

#include <map>
#include <memory>

#include "base/BasicTypes.h"
#include "base/DateTime.h"
#include "base/DurationText.h"
#include "base/Localization.h"
#include "base/StrUtils.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"
#include "files/Stream.h"
#include "files/virtual/PathModifiers.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/formats/Exif.h"
#include "graphics/formats/IPTCData.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "media/ffmpeg/FFMpegAudio.h"
#include "media/ffmpeg/FFMpegVideo.h"
#include "media/ffmpeg/FFmpegUtils.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/core/ColorStyles.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameControlAnchor.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/options/OptionCellKinds.h"
#include "toolkit/services/ButtonsPanel.h"

const char16_t* const FILEINFOLNGSECTION = u"FileInfoFormEx";

namespace {

// The English texts of the keys, for language files without them.
const std::map<int32_t, const char16_t*> FileInfoEnglish = {
    {0, u"File information:"}, {1, u"File"},         {2, u"Name:"},        {3, u"Type:"},
    {4, u"Folder:"},           {5, u"Size:"},        {6, u"Created:"},     {7, u"Modified:"},
    {8, u"Video"},             {9, u"Audio"},        {10, u"Image"},       {13, u"Video"},
    {14, u"Duration:"},        {15, u"Dimensions:"}, {16, u"Frame rate:"}, {17, u"Audio"},
    {18, u"Codec:"},           {19, u"Channels:"},   {20, u"Sample rate:"}, {21, u"Scan:"},
    {22, u"Progressive"},      {23, u"Interlaced"},  {24, u"Language:"},   {25, u"Title:"},
    {26, u"Author:"},          {27, u"Copyright:"},  {28, u"Comment:"},    {29, u"Album:"},
    {30, u"Year:"},            {31, u"Track:"},      {32, u"Genre:"},      {33, u"Tags"},
    {34, u"Image"},            {35, u" Hz"},         {36, u"Bit rate:"},   {37, u" kbit/s"},
    {38, u"Aspect ratio:"},    {39, u"Unknown"},     {40, u"Rotation:"},
    // EXIF.
    {99, u"EXIF"},                 {100, u"Description:"},      {101, u"Camera make:"},
    {102, u"Camera model:"},       {103, u"Orientation:"},      {104, u"Copyright:"},
    {105, u"Date and time:"},      {106, u"Taken:"},            {107, u"Digitized:"},
    {108, u"User comment:"},       {109, u"Software:"},         {110, u"Artist:"},
    {111, u"Exposure time:"},      {112, u"Focal length:"},     {113, u"Exposure program:"},
    {114, u"F number:"},           {115, u"Shutter speed:"},    {116, u"Aperture:"},
    {117, u"Max aperture:"},       {118, u"Compressed bits per pixel:"},
    {121, u"X resolution:"},       {122, u"Y resolution:"},     {124, u"Light source:"},
    {125, u"Flash:"},              {126, u"ISO speed:"},        {127, u"Landscape"},
    {128, u"Portrait"},
    // IPTC.
    {200, u"IPTC"},                {201, u"Object name:"},      {202, u"Special instructions:"},
    {203, u"By-line:"},            {204, u"By-line title:"},    {205, u"City:"},
    {206, u"Sub-location:"},       {207, u"Province or state:"}, {208, u"Country:"},
    {209, u"Transmission reference:"}, {210, u"Headline:"},     {211, u"Credit:"},
    {212, u"Source:"},             {213, u"Copyright notice:"}, {214, u"Caption:"},
    {215, u"Writer or editor:"},
};

// The IPTC rows: caption key and application-record data set, in the order shown.
const std::pair<int32_t, uint8_t> FileInfoIptcRows[] = {
    {215, 122}, {201, 5},   {210, 105}, {214, 120}, {202, 40},  {203, 80},  {204, 85}, {211, 110},
    {212, 115}, {213, 116}, {208, 101}, {205, 90},  {206, 92},  {207, 95},  {209, 103},
};

// "date  time" as the dialog shows file times.
String FileInfoDateTime(const TDateTime& T) {
  return DateToString(T, String()) + u"  " + TimeToString(T, TF_HourMinuteSecond);
}

// Holds a stream and the decoders reading it, freed in reverse order.
struct TFileInfoDecoders {
  // The members start as null and are filled step by step, so an early return leaves the later
  // ones null. FileHasSound never sets Video, and the destructor then passes that null to Free.
  TStream* Stream = nullptr;
  TFFMpegVideo* Video = nullptr;
  TFFMpegAudio* Audio = nullptr;
  ~TFileInfoDecoders() {
    TRefObject::Free(Video);
    TRefObject::Free(Audio);
    // The stream goes last because both decoders were opened on it and may still refer to it while
    // they shut down.
    TRefObject::Free(Stream);
  }
};

// Turns both ways of failing, no ReadFile hook installed and an exception from it, into null, so
// callers have a single test to make. The caller owns the stream; here it is put straight into a
// TFileInfoDecoders, which frees it.
TStream* OpenInfoStream(const String& Path) {
  if (!ReadFile) return nullptr;
  try {
    return ReadFile(Path);
  } catch (const Exception&) {
    return nullptr;
  }
}

}  // namespace

// Opens the file with the audio decoder alone. AudioStreamCount is read only after Open has
// succeeded, and D frees the decoder and the stream on each way out.
bool FileHasSound(const String& FileName) {
  TFileInfoDecoders D;
  D.Stream = OpenInfoStream(FileName);
  if (!D.Stream) return false;
  D.Audio = new TFFMpegAudio;
  return D.Audio->Open(D.Stream, ExtractFileName(FileName), false) && D.Audio->AudioStreamCount > 0;
}

// The number in decimal is the key's name in the language section: 5 looks up "5" and falls back
// on "Size:". A number missing from the English table is still looked up, but without an English
// text to fall back on.
String FileInfoText(int32_t AKey) {
  const auto It = FileInfoEnglish.find(AKey);
  // A key the language file lacks reads in English; every key used has one.
  return It != FileInfoEnglish.end() ? Lang(FILEINFOLNGSECTION, IntToStr(AKey), It->second)
                                     : Lng(FILEINFOLNGSECTION, IntToStr(AKey));
}

String FileInfoFrameRateText(int32_t ANum, int32_t ADen) {
  if (ANum == 0 || ADen == 0) return FileInfoText(39);
  const double Rate = double(ANum) / double(ADen);
  return Rate > 100 ? FileInfoText(39) : FloatToStr(Rate, 3);
}

void TKivFileInfo::AddGroup(int32_t AKey) { Options->NewGroup(FileInfoText(AKey), 0); }

void TKivFileInfo::AddStr(const String& ACaption, const String& AValue) {
  // Format 1 holds the extra column boundary that CreateControls adds; the caption is the first
  // cell and the edit field the second.
  TOptionsLine* Row = Options->NewLine(1);
  Row->Add(AllocPropCaption, ACaption, u"");
  TOptionsProp* P = Row->Add(AllocPropEditText, u"", u"");
  P->SetValue(AValue);
  // The field is locked after its value is set. Should the cell hold some other kind of control,
  // the row stays and just the lock is left out.
  if (auto* E = dynamic_cast<TFrameEditText*>(P->Ctrl)) E->SetReadOnly(true);
}

void TKivFileInfo::AddStr2(const String& ACaption, const String& AValue) {
  if (!AValue.empty()) AddStr(ACaption, AValue);
}

void TKivFileInfo::CreateControls() {
  if (FormServices) {
    FormServices->SetClientSize(IScaleX(385), IScaleY(647));
    FormServices->SetCaption(FileInfoText(0) + u" " + ExtractFileName(FileName));
  }
  TFramePanel* C = GetContainer();
  if (TControlStyles* S = GetControlStyles()) C->Color = S->DlgFone;
  Options = AllocFrameOptionsList(C);
  Options->Margins = {IScaleX(3), 0, IScaleX(10), IScaleY(10)};
  SetControlAlign(Options, alClient);
  Options->SetClip(true);
  // Format 1 repeats the columns of format 0 and adds a boundary at 180 design pixels, which is
  // 270 at a scale of 1.5. This has to happen before AddStr makes its first line of format 1.
  TOptionsLineFormat* F1 = Options->GetFormat(1);
  if (TOptionsLineFormat* F0 = Options->GetFormat(0))
    for (int32_t I = 0; I < F0->Count; ++I) F1->Add(F0->Positions[size_t(I)]);
  F1->Add(IScaleX(180));
  // Size changes of the list come back to EventProc, which realigns the rows to the new width.
  Options->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);

  AddGroup(1);
  AddStr(FileInfoText(2), ExtractFileName(FileName));
  // Keys 8, 9 and 10 are the words for video, audio and image. A type that is neither ftVideo nor
  // ftAudio reads as image, in line with the enum's three values.
  AddStr(FileInfoText(3), FileInfoText(FileType == ftVideo ? 8 : FileType == ftAudio ? 9 : 10));
  AddStr(FileInfoText(4), ExtractFilePath(FileName, false));
  TFileParams Params;
  // When the file's data cannot be read, the size and time rows are left out and the rest of the
  // dialog is still built.
  if (GetFileInfo(FileName, Params)) {
    AddStr(FileInfoText(5), ByteSizeToString(Params.Size));
    AddStr(FileInfoText(6), FileInfoDateTime(Params.CreationTime));
    AddStr(FileInfoText(7), FileInfoDateTime(Params.LastWriteTime));
  }
  // ftAudio takes the same way as ftVideo, so an audio file is tried with the video decoder too
  // and gets a video group if a codec is found there.
  if (FileType == ftImage)
    CreateImageLabels();
  else
    CreateAudioVideoLabels();

  if (TButtonsPanel* B = GetButtons()) {
    CloseButton = B->AddButton(Lang(u"Common", u"BtnClose", u"Close"), u"btn_close", this);
    // Close is both the default and the cancel button, since the dialog has nothing to confirm or
    // take back.
    if (CloseButton) {
      CloseButton->SetDefaulted(true);
      CloseButton->SetCancel(true);
    }
  }
  LayoutDialog();
  // The list gets its final size from the layout, so its rows are realigned after it.
  Options->Realign(0);
}

// Values after the first are dropped, so a data set that occurs several times still takes one row.
void TKivFileInfo::AddStr3(const String& ACaption, const TDynStringArray& AValues) {
  if (!AValues.empty()) AddStr(ACaption, AValues.front());
}

// The picture, the colour profile, the EXIF data and the IPTC data are read separately from the
// file. One that is missing or cannot be read costs its own rows and does not keep the others from
// showing.
void TKivFileInfo::CreateImageLabels() {
  AddGroup(34);
  // Declared outside the block because the orientation row further down compares them too. The
  // test there is >=, so a square picture of 500 x 500 counts as landscape.
  int32_t Width = 0, Height = 0;
  if (TImage* I = LoadImageFromFile(FileName)) {
    Width = I->Width();
    Height = I->Height();
    AddStr(FileInfoText(15), IntToStr(Width) + u" x " + IntToStr(Height));
    // The picture is loaded for its size alone and released at once.
    I->Free();
  }
  if (TColorProfile* P = LoadColorProfile(FileName)) {
    AddStr(Lang(FILEINFOLNGSECTION, u"Profile", u"Colour profile:"), P->ProfileName);
    P->Free();
  }
  // A file that cannot be read has no metadata groups, as a file without
  // such data.
  TExif Exif;
  try {
    Exif.ReadFromFile(FileName);
  } catch (const std::exception&) {
    // Clears what was read before the exception, so that the ExifFound test below does not show
    // half-read data.
    Exif.Init();
  }
  if (Exif.ExifFound) {
    AddGroup(99);
    // AddStr2 leaves out the tags the picture lacks, so the group shows no empty rows for them.
    AddStr2(FileInfoText(100), Exif.ImageDescription);
    AddStr2(FileInfoText(101), Exif.Make);
    AddStr2(FileInfoText(102), Exif.Model);
    // From the picture's own size, not from the EXIF orientation.
    AddStr(FileInfoText(103), FileInfoText(Width >= Height ? 127 : 128));
    AddStr2(FileInfoText(104), Exif.Copyright);
    AddStr2(FileInfoText(105), Exif.DateTime);
    AddStr2(FileInfoText(106), Exif.DateTimeOriginal);
    AddStr2(FileInfoText(107), Exif.DateTimeDigitized);
    AddStr2(FileInfoText(108), Exif.UserComment);
    AddStr2(FileInfoText(109), Exif.Software);
    AddStr2(FileInfoText(110), Exif.Artist);
    AddStr2(FileInfoText(111), Exif.ExposureTime);
    AddStr2(FileInfoText(112), Exif.FocalLength);
    AddStr2(FileInfoText(113), Exif.ExposureProgramText);
    AddStr2(FileInfoText(114), Exif.FNumber);
    AddStr2(FileInfoText(115), Exif.ShutterSpeed);
    AddStr2(FileInfoText(116), Exif.Aperture);
    AddStr2(FileInfoText(117), Exif.MaxAperture);
    AddStr2(FileInfoText(118), Exif.CompressedBitsPerPixel);
    // A number has no empty form, so 0 stands for an absent resolution and drops the row.
    if (Exif.XResolution != 0) AddStr(FileInfoText(121), Int64ToStr(Exif.XResolution));
    if (Exif.YResolution != 0) AddStr(FileInfoText(122), Int64ToStr(Exif.YResolution));
    AddStr2(FileInfoText(124), Exif.LightSourceText);
    AddStr2(FileInfoText(125), Exif.FlashText);
    AddStr(FileInfoText(126), Exif.GetIsoSpeedRating());
  }
  TRef<TIPTCData> Iptc = MakeRef<TIPTCData>();
  try {
    Iptc->LoadFromJpeg(FileName);
  } catch (const std::exception&) {
    Iptc->Clear();
  }
  if (!Iptc->GetEmpty()) {
    AddGroup(200);
    // The table fixes the order and the captions: the pair {210, 105} shows data set 105 under key
    // 210, "Headline:". A further row needs a pair there and an English text for its key.
    for (const auto& [Key, DataSet] : FileInfoIptcRows) AddStr3(FileInfoText(Key), Iptc->GetApplicationStrings(DataSet));
  }
}

// Makes two passes over the file, one for each decoder. A failed video pass does not stop the
// sound pass, so a plain audio file still gets its rows.
void TKivFileInfo::CreateAudioVideoLabels() {
  const String Name = ExtractFileName(FileName);
  {
    // This inner scope ends the video pass: its decoder and stream are freed before the file is
    // opened again for sound.
    TFileInfoDecoders D;
    D.Stream = OpenInfoStream(FileName);
    if (D.Stream) {
      D.Video = new TFFMpegVideo;
      if (D.Video->Open(D.Stream, Name)) {
        const TVideoStreamInfo Info = D.Video->VideoInfo;
        // Whether the video is interlaced is known from a decoded frame, not from the stream's
        // description, so one is decoded here. If that fails, just the scan row is missing.
        const bool Decoded = D.Video->DecodeFrame(0) && D.Video->FrameInfo.Valid;
        // FFmpeg's codec id 0 means no codec, so a file the decoder opens without finding video
        // gets no video heading.
        if (Info.CodecID != 0) {
          AddGroup(13);
          AddStr(FileInfoText(18), Info.CodecName);
          // The integer division drops the milliseconds: 125999 becomes 125, that is 2 minutes and
          // 5 seconds.
          AddStr(FileInfoText(14), TimeFormat_HHMMSS(D.Video->Duration / 1000));
          AddStr(FileInfoText(15), IntToStr(Info.Width) + u" x " + IntToStr(Info.Height));
          AddStr(FileInfoText(16), FileInfoFrameRateText(Info.FrameRate.Num, Info.FrameRate.Den));
          if (Decoded) AddStr(FileInfoText(21), FileInfoText(D.Video->FrameInfo.Interlaced ? 23 : 22));
          const TAspectRatio A = GetAspectRatioOfVideo(Info.DisplayAspect);
          AddStr(FileInfoText(38), A == ar169 ? u"16 : 9" : A == ar43 ? u"4 : 3" : u"");
          if (Info.Rotation != 0) AddStr(FileInfoText(40), IntToStr(Info.Rotation) + u"\u00B0");
        }
      }
    }
  }
  TFileInfoDecoders D;
  // A new stream, because the one of the video pass has been read from and is already freed.
  D.Stream = OpenInfoStream(FileName);
  if (!D.Stream) return;
  D.Audio = new TFFMpegAudio;
  // The tags are read through the audio decoder, so a file without sound gets neither the audio
  // group nor the tags group.
  if (!D.Audio->Open(D.Stream, Name, false) || D.Audio->AudioStreamCount < 1) return;
  const TFileStreamInfo Tags = D.Audio->FileStreamInfo();
  const TAudioStreamInfo Info = D.Audio->GetAudioStreamInfo();
  AddGroup(17);
  // "und" is the standard language code for undetermined, which would tell the user nothing.
  if (!Info.Language.empty() && Info.Language != u"und") AddStr(FileInfoText(24), Info.Language);
  AddStr(FileInfoText(18), Info.CodecName);
  AddStr(FileInfoText(19), IntToStr(Info.Channels));
  // 128000 becomes "128 kbit/s"; the space belongs to the text of key 37. A rate of 0 is taken as
  // unknown and drops the row.
  if (Info.BitRate > 0) AddStr(FileInfoText(36), IntToStr(Info.BitRate / 1000) + FileInfoText(37));
  AddStr(FileInfoText(20), IntToStr(Info.SampleRate) + FileInfoText(35));
  // Lists each field the rows below use, so that the tags heading never stands over nothing. A tag
  // added below must be tested here as well, or a file with that tag alone would not show it.
  if (Tags.Author.empty() && Tags.Album.empty() && Tags.Year == 0 && Tags.Title.empty() && Tags.Track == 0 &&
      Tags.Genre.empty() && Tags.Comment.empty() && Tags.Copyright.empty())
    return;
  AddGroup(33);
  AddStr2(FileInfoText(26), Tags.Author);
  AddStr2(FileInfoText(29), Tags.Album);
  if (Tags.Year != 0) AddStr(FileInfoText(30), IntToStr(Tags.Year));
  AddStr2(FileInfoText(25), Tags.Title);
  if (Tags.Track != 0) AddStr(FileInfoText(31), IntToStr(Tags.Track));
  AddStr2(FileInfoText(32), Tags.Genre);
  AddStr2(FileInfoText(28), Tags.Comment);
  AddStr2(FileInfoText(27), Tags.Copyright);
}

void TKivFileInfo::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameDialogForm::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_CLICK && CloseButton && Sender == CloseButton) {
    // The frame's own pointer is preferred; when it is not set, the window is looked up from the
    // frame.
    if (TFormServices* S = FormServices ? FormServices : FindFormServices(this)) S->CloseForm(true);
  } else if (EventID == CTRL_EVENT_AFTER_SIZE && Options && Sender == Options) {
    Options->Realign(0);
  }
}

TKivFileInfo* AllocKivFileInfo(const String& APath, TFileType AType) {
  const String Path = FilePathModifier(APath);
  if (Path.empty() || !FileExists(Path)) return nullptr;
  TFormServices* S = AllocFrameForm(ffs_SizeableDialog, false);
  if (!S) return nullptr;
  // Closing just hides the window, so the dialog still exists when its modal run ends and
  // ShowKivFileInfoForm can release it.
  S->CloseMode = fcm_Hide;
  auto* Dlg = new TKivFileInfo(S->Root, true, true, true);
  Dlg->FileName = Path;
  Dlg->FileType = AType;
  Dlg->CreateControls();
  return Dlg;
}

void ShowKivFileInfoForm(const String& APath, TFileType AType, TFormServices* AParent) {
  TKivFileInfo* Dlg = AllocKivFileInfo(APath, AType);
  if (!Dlg) return;
  // Adopt takes over the existing reference without adding one. The window is thus released when S
  // leaves scope, after ShowModal has returned.
  TRef<TFormServices> S = TRef<TFormServices>::Adopt(Dlg->FormServices);
  if (AParent)
    S->ToCenterOf(GetFormBounds(AParent));
  else
    S->ToScreenCenter();
  S->ShowModal(AParent);
}
