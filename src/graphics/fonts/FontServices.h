#pragma once
// Installs the text services over FreeType, HarfBuzz and fontconfig: the font
// utilities (FontUtils). Called from main and by tests that draw or measure
// text; the font cache itself opens on the first request.
void InstallFontServices();
