/*
 * Draws the source straight to the output through a noise shader, with no intermediate target;
 * three fresh random numbers per draw change the pattern.
 */
#include "gpu/filters/NoiseFilter.h"

#include <algorithm>
#include <utility>

#include "base/ByteString.h"
#include "base/Random.h"
#include "gpu/CustomTexture.h"
#include "gpu/Screen3D.h"
#include "gpu/Shader.h"
#include "gpu/Texture3D.h"
#include "gpu/textures/RenderTargetPool.h"

void TNoiseFilter::Init() {
  TCommonFilter::Init();
  if (!FNoiseShader) FNoiseShader = new TShader(FScreen, Data2ByteString("NOISE"), bf_One, 1);
}

void TNoiseFilter::Dispose() {
  TRefObject::Free(std::exchange(FNoiseShader, nullptr));
  TCommonFilter::Dispose();
}

void TNoiseFilter::Draw(TCustomTexture* Src, const TScreenState& State) {
  // The lower bound also rules out a division by zero below: a grain of 4 uploads 0.25, and 0
  // uploads 1.
  const double Grain = std::max(1.0, FAmount);
  SetFilterShader(FScreen, FNoiseShader);
  // Whole numbers from 0 to 9999, which a float holds exactly.
  const float R1 = float(Random32() % 10000), R2 = float(Random32() % 10000), R3 = float(Random32() % 10000);
  SetFilterUniform(FScreen, 0, float(1 / Grain), R1, R2, R3);
  DrawFilterOutput(FScreen, Src, Src->Size.cx, Src->Size.cy, State);
  FScreen->SetScreenState(State);
  SetFilterShader(FScreen, nullptr);
}
