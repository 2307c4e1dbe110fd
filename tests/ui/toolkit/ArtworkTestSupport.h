#pragma once
// A parameter's label in the drawing document: drawn by its control ("param-labels"), or,
// when it lies beside the control, with its pane's group labels (elements tagged
// "parameter <index>").

#include "product/KVLParamSpec.h"
#include "ui/toolkit/KVDrawingJSON.h"
#include "ui/toolkit/KVLDrawingElement.h"

#include <string>

namespace artworktest
{
// The group labels of the pane that shows a parameter: the advanced pane's for the advanced
// controls, the basic pane's for the main pane and the sidebar.
inline const char* paneLabelsKey (const KVLParamSpec& spec) { return spec.pane == 2 ? "clump-labels-adv" : "clump-labels"; }

// The label's elements in one language; empty when it has none.
inline juce::KVLDrawingElementList parameterLabel (const nlohmann::json& doc, const KVLParamSpec& spec, const char* language)
{
    const auto index = std::to_string (spec.index);
    juce::KVLDrawingElementList labels;
    if (const auto* own = juce::drawingLookup (doc, { "param-labels", index.c_str(), language }))
        labels = juce::readDrawingElements (*own, "default", {});
    if (! labels.elements.empty())
        return labels;
    if (const auto* pane = juce::drawingLookup (doc, { paneLabelsKey (spec), language }); pane != nullptr && pane->is_array())
        for (const auto& e : *pane)
            if (e.is_object() && e.value ("tag", "") == "parameter " + index)
                for (auto& element : juce::readDrawingElements (nlohmann::json::array ({ e }), "default", {}).elements)
                    labels.elements.push_back (element);
    return labels;
}
} // namespace artworktest
