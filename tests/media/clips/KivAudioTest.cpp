// The audio clip object: its file from the clip of "Tracks" or its own keys,
// the music-icon preview as its picture and size, and drawing only in an
// editor (probed through the compositor on the GL back end).
#include <gtest/gtest.h>

#include <string>

#include "../../slideshow/scene/SlideRender.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/vectortext/GlyphCache.h"
#include "media/clips/ClipObjectsStartup.h"
#include "media/clips/KivAudio.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/VectorTextProducer.h"
#include "slideshow/scene/KivSlideHost.h"

namespace {

constexpr int32_t AW = 320, AH = 180;

// The blue box is item 0 and fills the slide; the audio object is item 1 at half scale. AudioKeys
// is spliced into that object, so each line in it needs its own line break.
std::string AudioProject(const std::string& Tracks, const std::string& AudioKeys) {
  return "[Main]\n[Tracks]\n" + Tracks +
         "[Slide]\nobject Container:Root\n"
         "  object Back:Box\n    Size=320,180\n    Color1=0,0,255\n"
         "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n      ScaleY=100\n    end\n"
         "  end\n"
         "  object A:Audio\n" +
         AudioKeys +
         "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=50\n      ScaleY=50\n    end\n"
         "  end\n"
         "end\n[Times]\nopt_slidescount=1\nopt_synchpos1=2000\n";
}

class KivAudioObject : public testing::Test, protected TSlideRender {
protected:
  TRef<TFileSource> Source = TRef<TFileSource>::Adopt(new TRealFileSource());
  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(Source.Get());
  TRef<TKivSlideHost> Host;
  TRef<TIniFile> Project;

  void SetUp() override {
    InstallFontServices();
    InstallGeneratedImagery();
    InstallClipObjects();
  }
  // The slide is closed first, since it was opened with the host; then the host goes, and the
  // glyph cache is cleared last.
  void TearDown() override {
    Close();
    Host.Reset();
    GlyphStorage()->Clear();
  }
  // The same text is parsed for the host and passed to Open for the slide. The host's callback
  // looks sections up in Project at the time of the call, so Project must live as long as the
  // host. Close the old slide before loading again.
  void Load(const std::string& Tracks, const std::string& Keys) {
    Project = IniFromText(AudioProject(Tracks, Keys));
    Host = TRef<TKivSlideHost>::Adopt(new TKivSlideHost(
        Accessor.Get(), false, u"", nullptr, nullptr,
        [this](const String& S) -> TIniList* { return Project->FindSection(S); }, nullptr));
    Open(AW, AH, AudioProject(Tracks, Keys), Host.Get());
  }
  // Null when item 1 is not an audio object, so tests assert it before use.
  TKivAudio* Audio() { return dynamic_cast<TKivAudio*>(Slide->GetItem(1)); }
};

TEST_F(KivAudioObject, FileFromTheClipOrItsOwnKeys) {
  const std::string Tracks = "object C1:VideoClip\nClipGUID={C1}\nFileName=/music/theme.flac\nend\n";
  Load(Tracks, "    ClipGUID={C1}\n    FileName=/music/own.mp3\n");
  ASSERT_TRUE(Audio());
  EXPECT_EQ(Audio()->FileName, u"/music/theme.flac");
  ASSERT_TRUE(Audio()->GetPreview());
  EXPECT_EQ(Audio()->Size.cx, 256);
  EXPECT_EQ(Audio()->Size.cy, 256);
  Close();
  // No clip carries {C9}, so the object falls back to its own FileName; with {C1} above, the
  // clip's file wins.
  Load(Tracks, "    ClipGUID={C9}\n    FileName=/music/own.mp3\n");
  ASSERT_TRUE(Audio());
  EXPECT_EQ(Audio()->FileName, u"/music/own.mp3");
}

TEST_F(KivAudioObject, NewFileNameReplacesThePreview) {
  Load("", "    FileName=/music/a.mp3\n");
  TKivAudio* A = Audio();
  ASSERT_TRUE(A && A->GetPreview());
  TBitmapStore* Before = A->GetPreview()->Store;
  // The new name goes into the object's keys first; RereadParams then picks it up and replaces the
  // preview.
  A->Props->Ini->FindIdent(u"FileName")->SetValue(u"/music/b.wav");
  A->RereadParams(false);
  ASSERT_TRUE(A->GetPreview());
  EXPECT_NE(A->GetPreview()->Store, Before);
  EXPECT_EQ(A->GetPreview()->Store->Params.FileName, u"/music/b.wav");
  A->Props->Ini->FindIdent(u"FileName")->SetValue(u"/music/none");
  A->SetSize({10, 20});
  A->RereadParams(false);
  // "none" has no extension: the preview of an unlabelled icon.
  EXPECT_TRUE(A->GetPreview());
}

TEST_F(KivAudioObject, DrawsOnlyInAnEditor) {
  Load("", "    FileName=/music/a.mp3\n");
  // A centred 90 x 90 icon would cover x 115 to 205 and y 45 to 135: (160,90) and (200,120) lie
  // inside that area, (110,60) just outside.
  DrawAt(0);
  // Playback and encoding: the box shows through everywhere.
  for (auto [X, Y] : {std::pair{160, 90}, {110, 60}, {200, 120}})
    ExpectRGB(At(X, Y), 0, 0, 255, "outside an editor " + std::to_string(X) + "," + std::to_string(Y));
  Slide->InEditor = true;
  DrawAt(10);
  // The icon's light tile covers the middle (the icon is 90 x 90 here).
  const TFColorA C = At(130, 70);
  // The box is pure blue, with red and green at 0, so high values here can only come from the
  // icon.
  EXPECT_GT(C.R, 200);
  EXPECT_GT(C.G, 200);
}

}  // namespace
