#include "graphics/fonts/TextLayout.h"

#include <hb-ft.h>

#include <algorithm>

#include "graphics/fonts/FontCache.h"
#include "graphics/fonts/FontFace.h"
#include "graphics/fonts/FontLayerPrivate.h"
#include "graphics/text/BiDiUtils.h"

namespace {

bool IsHighSurrogate(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLowSurrogate(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }

// The code point at I (from 0) and its unit count.
uint32_t CodePointAt(const String& T, int32_t I, int32_t& Units) {
  const char16_t C = T[size_t(I)];
  if (IsHighSurrogate(C) && size_t(I) + 1 < T.size() && IsLowSurrogate(T[size_t(I) + 1])) {
    Units = 2;
    return 0x10000 + ((uint32_t(C) - 0xD800) << 10) + (uint32_t(T[size_t(I) + 1]) - 0xDC00);
  }
  Units = 1;
  return C;
}

// Characters that any face may draw as nothing: controls and format marks.
bool NeedsNoFallback(uint32_t C) { return C < 0x20 || (C >= 0x7F && C < 0xA0) || (C >= 0x200B && C <= 0x200F) || (C >= 0x202A && C <= 0x202E); }

struct TCoverageRun {
  TFontFace* Face;
  int32_t Start, Count;
};

// Splits Text[Start .. Start + Count - 1] by the faces that have its
// characters: Base where it can, else the face already in use, else the
// closest installed face that has the character (Base's .notdef when none).
void SplitByCoverage(TFontFace* Base, const String& Text, int32_t Start, int32_t Count,
                     std::vector<TCoverageRun>& Out) {
  TFontFace* Cur = nullptr;
  int32_t RunStart = Start;
  for (int32_t I = Start; I < Start + Count;) {
    int32_t Units = 1;
    const uint32_t C = CodePointAt(Text, I, Units);
    TFontFace* F = Base;
    if (!NeedsNoFallback(C) && !Base->HasChar(C)) {
      if (Cur && Cur != Base && Cur->HasChar(C)) F = Cur;
      else if (TFontFace* FB = FindFallbackFace(Base, C)) F = FB;
    }
    // Marks and joiners stay with the character before them.
    if (Cur && F != Cur && (GetBiDiClass(char16_t(C <= 0xFFFF ? C : 0)) == bdNSM || C == 0x200D) && Cur->HasChar(C))
      F = Cur;
    if (F != Cur) {
      if (Cur) Out.push_back({Cur, RunStart, I - RunStart});
      Cur = F;
      RunStart = I;
    }
    I += Units;
  }
  if (Cur) Out.push_back({Cur, RunStart, Start + Count - RunStart});
}

}  // namespace

void TTextLayout::Layout(TFontFace* Face, float Size, const String& Text, TRunDirectionOverride Direction) {
  Runs.clear();
  Glyphs.clear();
  Width = 0;
  const int32_t Length = int32_t(Text.size());
  Carets.assign(size_t(Length) + 1, 0.0f);
  if (Length == 0 || !Face) return;

  // Bidirectional runs, their levels and their visual order.
  std::vector<TRunEx> BiDi;
  TDynRunArray Levels;
  Text2Run(Text, 1, Length, [&](int32_t S, int32_t C, const TRun& R) {
    BiDi.push_back({R, S - 1, C});
    Levels.push_back(R);
  });
  if (ResolveRuns(Levels, 0, int32_t(Levels.size()), Direction) == 0)
    for (TRun& R : Levels) R.Level = 0;
  std::vector<int32_t> Order(Levels.size());
  Reorder(Levels, 0, int32_t(Levels.size()), Order);

  // Leading and trailing caret edge of every code unit.
  std::vector<float> Lead(size_t(Length), 0.0f), Trail(size_t(Length), 0.0f);

  TFontLock Lock;
  hb_buffer_t* Buf = hb_buffer_create();
  std::vector<TCoverageRun> Pieces;
  float Pen = 0;
  for (int32_t OI : Order) {
    const TRunEx& B = BiDi[size_t(OI)];
    const uint16_t Level = Levels[size_t(OI)].Level;
    const bool RTL = (Level & 1) != 0;
    Pieces.clear();
    SplitByCoverage(Face, Text, B.Start, B.Count, Pieces);
    if (RTL) std::reverse(Pieces.begin(), Pieces.end());
    for (const TCoverageRun& P : Pieces) {
      TFontFaceData* D = P.Face->Data();
      SetFaceSize(D, Size);
      hb_buffer_clear_contents(Buf);
      hb_buffer_add_utf16(Buf, reinterpret_cast<const uint16_t*>(Text.data()), Length, unsigned(P.Start),
                          P.Count);
      hb_buffer_set_direction(Buf, RTL ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
      hb_buffer_guess_segment_properties(Buf);
      hb_shape(D->HbFont, Buf, nullptr, 0);
      unsigned N = 0;
      const hb_glyph_info_t* Info = hb_buffer_get_glyph_infos(Buf, &N);
      const hb_glyph_position_t* Pos = hb_buffer_get_glyph_positions(Buf, nullptr);
      TLayoutRun R;
      R.Face = P.Face;
      R.Start = P.Start;
      R.Count = P.Count;
      R.Level = Level;
      R.FirstGlyph = int32_t(Glyphs.size());
      R.GlyphCount = int32_t(N);
      R.X = Pen;
      // Cluster extents: glyphs of one cluster are adjacent in the output.
      int32_t PrevCl = -1;
      for (unsigned G = 0; G < N;) {
        const uint32_t Cl = Info[G].cluster;
        const float Left = Pen;
        while (G < N && Info[G].cluster == Cl) {
          TLayoutGlyph LG;
          LG.Face = P.Face;
          LG.Glyph = Info[G].codepoint;
          LG.Cluster = int32_t(Cl);
          LG.X = Pen + float(Pos[G].x_offset) / 64.0f;
          LG.Y = float(Pos[G].y_offset) / 64.0f;
          LG.Advance = float(Pos[G].x_advance) / 64.0f;
          Glyphs.push_back(LG);
          Pen += LG.Advance;
          ++G;
        }
        // The cluster's units run to the next larger cluster value: the next
        // group's left to right, the previous group's right to left.
        int32_t End = P.Start + P.Count;
        if (!RTL && G < N) End = int32_t(Info[G].cluster);
        if (RTL && PrevCl >= 0) End = PrevCl;
        PrevCl = int32_t(Cl);
        const int32_t Units = std::max(End - int32_t(Cl), 1);
        const float W = Pen - Left;
        for (int32_t U = 0; U < Units && int32_t(Cl) + U < Length; ++U) {
          const float A = W * float(U) / float(Units), Z = W * float(U + 1) / float(Units);
          Lead[size_t(Cl) + size_t(U)] = RTL ? Pen - A : Left + A;
          Trail[size_t(Cl) + size_t(U)] = RTL ? Pen - Z : Left + Z;
        }
      }
      R.Width = Pen - R.X;
      Runs.push_back(R);
    }
  }
  hb_buffer_destroy(Buf);
  Width = Pen;
  for (int32_t I = 0; I < Length; ++I) Carets[size_t(I)] = Lead[size_t(I)];
  Carets[size_t(Length)] = Trail[size_t(Length - 1)];
}
