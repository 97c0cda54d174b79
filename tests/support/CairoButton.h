#pragma once
// A generated button's rounded style drawn by cairo: the reference the
// button generator's test compares with and the peer its benchmark times.
// Header-only; only files that link cairo include it.

#include <cairo.h>

#include "slideshow/imagery/ButtonDescription.h"

// The body outline of the generator: a box whose corners are quadratic
// curves with their control point on the corner, raised to cubics.
inline void CairoButtonBox(cairo_t* Cr, double X, double Y, double W, double H, double R) {
  double CX = X + R, CY = Y;
  cairo_move_to(Cr, CX, CY);
  auto Line = [&](double PX, double PY) {
    cairo_line_to(Cr, PX, PY);
    CX = PX;
    CY = PY;
  };
  auto Quad = [&](double QX, double QY, double PX, double PY) {
    cairo_curve_to(Cr, CX + 2.0 / 3 * (QX - CX), CY + 2.0 / 3 * (QY - CY), PX + 2.0 / 3 * (QX - PX),
                   PY + 2.0 / 3 * (QY - PY), PX, PY);
    CX = PX;
    CY = PY;
  };
  Line(X + W - R, Y);
  Quad(X + W, Y, X + W, Y + R);
  Line(X + W, Y + H - R);
  Quad(X + W, Y + H, X + W - R, Y + H);
  Line(X + R, Y + H);
  Quad(X, Y + H, X, Y + H - R);
  Line(X, Y + R);
  Quad(X, Y, X + R, Y);
  cairo_close_path(Cr);
}

// Draws a rounded description (radius above 0) the generator's way: the
// body filled with its paint, then its outline stroked in the border colour.
inline void CairoDrawButton(cairo_t* Cr, const TButtonDescription& D) {
  const TSize S = TButtonDescription::Size();
  const double R = S.cy * D.Radius * 0.5, B = S.cy * D.BorderWidth * 0.25;
  CairoButtonBox(Cr, B / 2, B / 2, S.cx - B, S.cy - B, R);
  if (D.FillType == fctSingle) {
    const TFColorA& C = D.Color1;
    cairo_set_source_rgba(Cr, C.R / 255.0, C.G / 255.0, C.B / 255.0, C.A / 255.0);
  } else {
    const bool Horizontal = D.FillType == fctHGradient || D.FillType == fctH3Gradient;
    const bool Three = D.FillType == fctY3Gradient || D.FillType == fctH3Gradient;
    cairo_pattern_t* P = cairo_pattern_create_linear(0, 0, Horizontal ? S.cx : 0, Horizontal ? 0 : S.cy);
    auto Stop = [&](double At, const TFColorA& C) {
      cairo_pattern_add_color_stop_rgba(P, At, C.R / 255.0, C.G / 255.0, C.B / 255.0, C.A / 255.0);
    };
    Stop(0, D.Color1);
    if (Three) Stop(0.5, D.Color3);
    Stop(1, D.Color2);
    cairo_set_source(Cr, P);
    cairo_pattern_destroy(P);
  }
  cairo_fill_preserve(Cr);
  const TFColorA& C = D.BorderColor;
  cairo_set_source_rgba(Cr, C.R / 255.0, C.G / 255.0, C.B / 255.0, C.A / 255.0);
  cairo_set_line_width(Cr, B);
  cairo_stroke(Cr);
}
