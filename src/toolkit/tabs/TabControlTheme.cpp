/*
 * Tells tabs at either end of the bar by exact edge equality, and holds the shared theme class.
 */
#include "toolkit/tabs/TabControlTheme.h"

TThemeClass TABCONTROLTHEME;

bool TFrameTabControlTheme::IsEdgedTab(const TRect& Tab, const TRect& Bar, bool ArrowsVisible) {
  (void)ArrowsVisible;
  return Tab.Left == Bar.Left || Tab.Right == Bar.Right;
}
