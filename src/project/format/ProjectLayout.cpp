#include "project/format/ProjectLayout.h"

#include <string>
#include <string_view>

#include "base/CaseFolding.h"
#include "ini/IniFile.h"

namespace {

// The templates are kept readable in the source: LF line ends there, CR LF
// and the UTF-8 byte-order mark in the bytes.
TByteString ProjectTemplate(std::string_view Text) {
  std::string Bytes = "\xEF\xBB\xBF";
  Bytes.reserve(Text.size() + Text.size() / 16 + 3);
  for (const char C : Text) {
    if (C == '\n') Bytes += '\r';
    Bytes += C;
  }
  return Data2ByteString(Bytes);
}

// A raw text block without the line break that opens it in the source.
constexpr std::string_view Lines(std::string_view Raw) { return Raw.substr(1); }

// "KivVersion" is stored without the trailing blank of the version text: the
// INI layer drops trailing blanks of values, so readers see the same value
// and the texts load and save back byte for byte.

// [Main] up to the aspect ratio.
constexpr std::string_view CMainHead = Lines(R"kiv(
[Main]
minorversion=34
globalversion=1
KivVersion=11.012
CreationTool=KIV Vistrel Pro 11.012
filetype=Project file of KIV Vistrel
type=save
Platform=Win
ProjectFilePath=
PathToButtons=
ImagesFolder=
opt_scr_height=1080
opt_scr_width=1920
DefDuration=5000
opt_repeat=Close
opt_manualshow=0
opt_synchpermitcontrol=1
opt_exitonmove=0
opt_lockwheel=1
opt_leftmouse=None
opt_rightmouse=Next slide
opt_hidecursor=2
opt_hc2_hideinterval=3
opt_fcp=1
opt_nav_schema=Video style
opt_hidenavbar=1
opt_nav_hideinterval=3
opt_nav_fadein=200
opt_nav_hidefadeout=300
opt_nav_viewscale=9
opt_nav_usevideoscale=0
opt_nav_offset=1.5
opt_cp=Bottom
opt_nav_hue=0
opt_nav_wndbottom=1
opt_nav_showbg=1
opt_nav_videoexit=1
)kiv");

// [Main] from the screen mode up to the project name.
constexpr std::string_view CMainMiddle = Lines(R"kiv(
opt_scr_full=1
opt_scr_hidercolor=0
opt_withoutborder=0
opt_scr_caption=
opt_scr_unsharpamount=0
opt_bstyle=1
opt_bfn=
opt_bcolor=0
opt_bcolor1=16711680
opt_bcolor2=0
opt_bcolorStyle=1
opt_bsize=100
opt_scrpercent=100
opt_slidemode=0
Comment_DefText=
Comment_FontName=Arial
Comment_FontStyle=
Comment_FontColor=16777215
Comment_LineHeight=4
Comment_Align=Center
Comment_LinesSpacing=0
Comment_Offset=3
Comment_Position=Top
opt_useicon=0
opt_iconfn1=
opt_syncmode=1
opt_pausewheninactive=1
opt_logo=0
opt_logo_fn=
opt_logo_pos=7
opt_logo_opacity=100
opt_logo_offset=20
opt_logo_size=30
opt_usepass=0
opt_Pass=
opt_runapponexit=0
opt_runapponexitfn=
opt_runapponexitiflastslide=1
opt_lockf1=0
IsTemplate=0
opt_exportaudiotracks=0
opt_exportaudiotracksbitrate=256
style_name=My style
style_category=User styles
style_author=
style_useaspect=0
style_guid=
opt_prog_voicefolder=
opt_locktrackofslides=0
opt_exefn=
opt_exezipfn=
opt_scrfn=
opt_macfolder=
)kiv");

// [Main] from the navigation buttons to the project transition's time.
constexpr std::string_view CMainTail = Lines(R"kiv(
opt_newnavbuttons_count=3
opt_newnavbutton1=home
opt_newnavbutton2=pause
opt_newnavbutton3=print
opt_cpbuttons_def_count=4
opt_cpbutton_def1=help
opt_cpbutton_def2=exit
opt_cpbutton_def3=backward
opt_cpbutton_def4=forward
Comment_ShadowEnable=1
Comment_ShadowColor=0
Comment_ShadowAngle=45
Comment_ShadowDistance=1.5
Comment_ShadowSize=16
Comment_ShadowOpacity=59
Comment_ShadowSpreadIndex=0
opt_global_ShadowEnable=0
opt_global_ShadowColor=0
opt_global_ShadowAngle=45
opt_global_ShadowDistance=1.5
opt_global_ShadowSize=16
opt_global_ShadowOpacity=59
opt_global_ShadowSpreadIndex=0
object Music:Music
end
object TheEffect:AnEffect
  time=2000
)kiv");

// The project-wide dissolve of the empty project.
constexpr std::string_view CDissolve = Lines(R"kiv(
  object dissolve:dissolve
    caption=dissolve
    key=checked
    checked=1
    group=GroupBasic
    stdidx=2
  end
)kiv");

// [Slide1] keys after "SlideID", as a new slide writes them.
constexpr std::string_view CSlideKeys = Lines(R"kiv(
TemplateGuid=
KFSD=0
Pers_RunApp=0
RunAppFN=
Pers_EndAction=
DialogPause=1
ScaleMode=1
LinkedAudio=
StyleOptions=
ScaleTimes=
bstyle=0
bcolor1=16711680
bcolor2=0
bcolorStyle=1
bsize=100
meta_FullTime=0
CoverMode=0
CustomEffBg=3
TransparentBg=0
)kiv");

// The empty project's slide objects and time line.
constexpr std::string_view CEmptySlideRest = Lines(R"kiv(
object Container:Root
end
object TheEffect:AnEffect
  ref=defowntime
  stdidx=1
  time=0
end

[Times]
opt_synchpos1=1
opt_slidescount=1
)kiv");

// The video project's slide objects, [Effects] and time line.
constexpr std::string_view CVideoSlideRest = Lines(R"kiv(
object Container:Root
  object MainVideo:Video
    GUID={E416E620-D7C2-446C-AF04-84B4D18AB92C}
    FitMode=PlaceInto
    PosMode=Percent
    CenterMode=Percent
    BlurMode=1
    ShadowEnable=0
    ShadowSize=16
    ShadowColor=0,0,0
    ShadowOpacity=59
    ShadowDistance=1.5
    ShadowAngle=45
    ShadowSpreadIndex=0
    FileName=
    Duration=
    FPSMultiplier=1
    Antialiased=1
    AutoRotate=1
    EnableBorder=0
    EnableCrop=0
    EnableAspect=0
    BorderWidth=1.5
    BorderColor=255,255,255,255
    CropRect=0,0,0,0
    Aspect=0
    DeinterlaceType=Auto
    ClipGUID=
    ImageIndex=1
    NestedOpacity=
    NestedColorisation=
    LoadFromDisk=
    Mute=
    Volume=
    StartVideoTime=
    StartKivTime=
    TranspForClick=
    HideMode=
    ChildInvis=
    Action=
    object KeyPoint1:KeyPoint
      Origin=SlideBegin
      Bokeh=50
      ScaleX=100
      ScaleY=100
      Opacity=100
      Position=
      CenterPos=
    end
    TreeNode=3
  end
end
object TheEffect:AnEffect
  caption=quick
  group=GroupBasic
  islocal=1
  checked=1
  ref=quick
  time=
  smoothline=
end

[Effects]
object global:group
end
object local:group
end

[Times]
opt_synchpos1=0
opt_slidescount=1
)kiv");

TByteString MakeTemplate(std::string_view AspectRatio, std::string_view ProjectName, std::string_view Effects,
                         std::string_view SlideID, std::string_view SlideRest) {
  std::string Text;
  for (const std::string_view Part : {CMainHead, std::string_view("AspectRatio="), AspectRatio, std::string_view("\n"),
                                      CMainMiddle, std::string_view("projectname="), ProjectName, std::string_view("\n"),
                                      CMainTail, Effects, std::string_view("end\n\n[Tracks]\n\n[Slide1]\nSlideID="),
                                      SlideID, std::string_view("\n"), CSlideKeys, SlideRest})
    Text += Part;
  return ProjectTemplate(Text);
}

}  // namespace

// 3026 bytes with the byte-order mark and CR LF line ends.
const TByteString CEMPTY_KIV = MakeTemplate("", "Empty", CDissolve, "Slide1", CEmptySlideRest);
// 4021 bytes with the byte-order mark and CR LF line ends.
const TByteString CVIDEOSAMPLE_KIV = MakeTemplate("16-9", "VideoPrj", "", "", CVideoSlideRest);

namespace {

bool IsWorkingItemName(const TByteString& ID) { return ID.GetLen() > 0 && ID.GetChar(0) == '$'; }

int32_t RemoveWorkingItemsOf(TIniList* List) {
  int32_t Removed = 0;
  for (int32_t I = List->GetCount() - 1; I >= 0; --I) {
    TIniItem* Item = List->GetItem(I);
    if (IsWorkingItemName(Item->ID) && !Item->IsA(ic_Section)) {
      List->Delete(I)->Free();
      ++Removed;
    } else if (Item->IsA(ic_List)) {
      Removed += RemoveWorkingItemsOf(static_cast<TIniList*>(Item));
    }
  }
  return Removed;
}

}  // namespace

int32_t RemoveWorkingItems(TIniFile* Ini) {
  if (!Ini) return 0;
  int32_t Removed = RemoveWorkingItemsOf(Ini);
  for (int32_t S = 0, N = TObjectList::GetCount(Ini->Sections); S < N; ++S) {
    TIniSection* Section = Ini->Sections->GetItem(S);
    // "undoid" only at the top of a section; objects keep keys of that name.
    while (TIniItem* Undo = Section->FindIdent(u"undoid")) {
      Undo->Remove();
      Undo->Free();
      ++Removed;
    }
  }
  return Removed;
}

bool IsPrivateProjectKey(const String& Section, const String& Key) {
  return CompareFold(Section, u"Main") && CompareFold(Key, u"opt_Pass");
}

String ShowableProjectValue(const String& Section, const String& Key, const String& Value) {
  if (IsPrivateProjectKey(Section, Key) && !Value.empty()) return u"***";
  return Value;
}
