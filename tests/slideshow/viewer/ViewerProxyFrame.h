#pragma once
// The encoder's picture of a show at one time, for the viewer's window
// tests. Kept in a file of its own: the slide scene's input names and the
// platform's cannot meet in one translation unit.

#include <cstdint>
#include <string>
#include <vector>

// Renders the show of Text at T ms into W x H pixels (0xAARRGGBB, top row
// first) through the draw proxy; false when nothing was drawn.
bool RenderViewerProxyFrame(const std::string& Text, int32_t W, int32_t H, double T, std::vector<uint32_t>& Pixels);
