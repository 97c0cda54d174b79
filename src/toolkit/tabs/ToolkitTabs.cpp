/*
 * Points the tab library's two global hooks at the toolkit's own implementations.
 */
#include "toolkit/tabs/ToolkitTabs.h"

#include "toolkit/tabs/SimpleTabControlTheme.h"
#include "toolkit/tabs/ThemedTabControl.h"

void InstallToolkitTabs() {
  ALLOCTABCONTROL = AllocThemedTabControl;
  TABCONTROLTHEME = ThemeClassOf<TSimpleTabControlTheme>();
}
