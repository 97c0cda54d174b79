/*
 * Installs a TFTFontUtils only when the current utilities are not one already.
 */
#include "graphics/fonts/FontServices.h"

#include "graphics/fonts/FTFontUtils.h"

void InstallFontServices() {
  if (!dynamic_cast<TFTFontUtils*>(FontUtils())) InstallFontUtils(new TFTFontUtils());
}
