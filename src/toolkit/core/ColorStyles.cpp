/*
 * Copies fonts, fills and colours from the style store's states into plain fields for painting
 * code to read. The constructor runs Update, and a later Update at another scale overwrites the
 * same fields.
 */
#include "toolkit/core/ColorStyles.h"

#include "toolkit/core/StylesStore.h"

TFColorA LinkMixColor(const TFColorA& SelFone, const TFColorA& DefColor) {
  TFColorA M = MixFColorsExA(SelFone, DefColor, 96);
  // Puts SelFone's alpha back after the mix, so the transparency of DefColor has no effect on the
  // link.
  M.A = SelFone.A;
  return M;
}

TColorStyles::TColorStyles(TStylesStore* AStore, float Scale) : Store(AStore) { Update(Scale); }

void TColorStyles::Update(float Scale) {
  DefState = Store->GetState(u"default", u"def", Scale);
  TxtState = Store->GetState(u"txt", u"def", Scale);
  SelState = Store->GetState(u"txt", u"sel", Scale);
  InfoState = Store->GetState(u"default", u"info", Scale);
  DefFont = DefState->Font;
  TxtFont = TxtState->Font;
  SelFont = SelState->Font;
  DefFone = DefState->Fone;
  TxtFone = TxtState->Fone;
  SelFone = SelState->Fone;
  DefColor = DefState->Color;
  TxtColor = TxtState->Color;
  SelColor = SelState->Color;
  // DefColor is passed on here, so it has to be filled before these calls.
  Light3D = Store->GetColor(u"3DLight", DefColor);
  HiLight3D = Store->GetColor(u"3DHiLight", DefColor);
  Shadow3D = Store->GetColor(u"3DShadow", DefColor);
  DkShadow3D = Store->GetColor(u"3DDkShadow", DefColor);
  InfoFone = InfoState->Fone;
  DlgFone = Store->GetState(u"default", u"dlg", Scale)->Fone;
  const TFColorA Link = LinkMixColor(SelFone, DefColor);
  LinkFont = DefFont;
  LinkFont.Colors.Color = Link.Color();
  // Copied once the link colour is set: the two link fonts then differ only in background colour.
  DlgLinkFont = LinkFont;
  DlgLinkFont.Colors.BkColor = DlgFone.Color();
  if (Store->Dark) {
    ShadeFone = Store->GetRangeColor(-0.2f);
    SelShadeFone = Store->GetRangeColor(0.5f);
  } else {
    ShadeFone = Store->GetRangeColor(0.2f);
    SelShadeFone = MixFColorsExA(SelFone, DefFone, 96);
  }
}
