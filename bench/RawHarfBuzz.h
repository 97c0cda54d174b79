#pragma once
// FreeType and HarfBuzz opened by hand on the file of one of the text
// layer's faces, and the runs of a layout shaped with them: what the text
// benches compare the system's own text paths with.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <vector>

#include "base/UTF8.h"
#include "graphics/fonts/FontFace.h"
#include "graphics/fonts/TextLayout.h"

struct TRawHarfBuzzFont {
  FT_Library Lib = nullptr;
  FT_Face Face = nullptr;
  hb_font_t* Font = nullptr;
  TRawHarfBuzzFont(TFontFace* F, float Size) {
    FT_Init_FreeType(&Lib);
    FT_New_Face(Lib, StringToSysPath(F->FileName()).c_str(), 0, &Face);
    FT_Set_Char_Size(Face, 0, FT_F26Dot6(Size * 64), 72, 72);
    Font = hb_ft_font_create_referenced(Face);
    hb_ft_font_set_load_flags(Font, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  }
  ~TRawHarfBuzzFont() {
    hb_font_destroy(Font);
    FT_Done_Face(Face);
    FT_Done_FreeType(Lib);
  }
  TRawHarfBuzzFont(const TRawHarfBuzzFont&) = delete;
  TRawHarfBuzzFont& operator=(const TRawHarfBuzzFont&) = delete;
};

// Shapes one run (one font, the run's direction) into B and answers its
// advance in 26.6 units.
inline float ShapeRunRaw(hb_font_t* Font, hb_buffer_t* B, const String& Text, const TLayoutRun& R) {
  hb_buffer_clear_contents(B);
  hb_buffer_add_utf16(B, reinterpret_cast<const uint16_t*>(Text.data()), int(Text.size()), unsigned(R.Start), R.Count);
  hb_buffer_set_direction(B, (R.Level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(B);
  hb_shape(Font, B, nullptr, 0);
  unsigned N = 0;
  const hb_glyph_position_t* Pos = hb_buffer_get_glyph_positions(B, &N);
  float W = 0;
  for (unsigned I = 0; I < N; ++I) W += float(Pos[I].x_advance);
  return W;
}

// Every run of Runs with one font.
inline float ShapeRunsRaw(hb_font_t* Font, hb_buffer_t* B, const String& Text, const std::vector<TLayoutRun>& Runs) {
  float W = 0;
  for (const TLayoutRun& R : Runs) W += ShapeRunRaw(Font, B, Text, R);
  return W;
}
