#include "media/gpu/VideoFrameFactory3D.h"

#include <utility>

#include "base/ByteString.h"
#include "gpu/Shader.h"
#include "gpu/textures/ColorGradeTables.h"
#include "gpu/textures/ColorGradeTexture.h"
#include "graphics/color/ColorProfile.h"
#include "media/gpu/VideoFrame3D.h"

namespace {

TShader* VideoProgram(T3DScreen* Screen, const char* Name, int32_t Registers) {
  return new TShader(Screen, Data2ByteString(Name), bf_Alpha, Registers);
}

}  // namespace

TVideoFrameFactory3D::TVideoFrameFactory3D(T3DScreen* AScreen, bool FullSet) : Screen(AScreen) {
  ShVideo = VideoProgram(Screen, "COLORGRADEVIDEO", 2);
  ShVideoPlain = VideoProgram(Screen, "YUVVIDEO", 2);
  ShVideoOpaque = new TShader(Screen, Data2ByteString("YUVVIDEO"), bf_Bokeh, 2);
  if (FullSet) {
    ShVideo2 = VideoProgram(Screen, "COLORGRADEVIDEO2", 2);
    ShDeinter = VideoProgram(Screen, "COLORGRADEDEINTER", 3);
    ShChromaKey = VideoProgram(Screen, "CHROMAKEYV2", 3);
    ShGrading = VideoProgram(Screen, "COLORGRADING", 1);
    ShGradeLinear = VideoProgram(Screen, "COLORGRADELINEAR", 1);
  }
  DefGrade1 = new TCustomColorGradeTexture(Screen, ctt_Volume);
  DefGrade2 = new TCustomColorGradeTexture(Screen, ctt_Volume);
  IdentityGrade = new TCustomColorGradeTexture(Screen, ctt_Volume);
}

void TVideoFrameFactory3D::PrepareDefaultGrades() {
  if (FDefaultGradesSet) return;
  FDefaultGradesSet = true;
  // The colour-managed table takes a colour transform over every entry:
  // made for the first plain draw, not for every screen's factory.
  TSysBitmap* BT2020 = GetIdentityVideoProfile(false, SRGB, vcs_BT2020);
  DefGrade1->SetProfile(BT2020, false);
  DefGrade2->SetProfile(BT2020, false);
}

TVideoFrame* TVideoFrameFactory3D::AllocVideoFrame(TVideoSource* Source) {
  // Frames that keep their decoded picture fill their textures only when
  // drawn, on this thread: their device textures wait until then.
  auto* F = new TVideoFrame3D(Source, Screen, KeepPictures);
  F->Factory = this;
  return F;
}

void TVideoFrameFactory3D::Dispose() {
  // Extractors go first: their frames point back here.
  TVideoFrameFactory::Dispose();
  for (TCustomColorGradeTexture** T : {&DefGrade1, &DefGrade2, &IdentityGrade})
    TRefObject::Free(std::exchange(*T, nullptr));
  for (TShader** S :
       {&ShGrading, &ShGradeLinear, &ShVideo, &ShVideoPlain, &ShVideoOpaque, &ShVideo2, &ShDeinter, &ShChromaKey})
    TRefObject::Free(std::exchange(*S, nullptr));
}
