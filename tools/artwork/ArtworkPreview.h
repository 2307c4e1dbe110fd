#pragma once
// Draws a pane of the drawing document as the editor will show it before its controls draw
// their live parts: the pane's background and group labels (as the layout component draws
// them) and, for every parameter of the pane, its background and label.

#include "platform/skia/SkCanvas.h"

#include <nlohmann/json.hpp>

#include <string>

namespace artwork
{
// pane 0: the basic pane (546 x 398); pane 1: the whole window with the advanced pane (876 x 398).
void drawPanePreview (SkCanvas* canvas, const nlohmann::json& document, int pane, int theme, const std::string& language);
// Also draws each indexed parameter's first choice text in its value area and the heads-up labels.
void drawChoicePreview (SkCanvas* canvas, const nlohmann::json& document, int pane, int theme, const std::string& language);
inline int paneWidth (int pane) { return pane == 0 ? 546 : 876; }
} // namespace artwork
