#pragma once
// The snapshot of the drawn component tree (message thread) and the three walks the render
// thread runs over it every frame: copy into the scaffolds, repaint and upload dirty
// textures, composite.

#include "ui/toolkit/KVLSkiaComponent.h"

#include <optional>

class KVLRenderContext;

namespace juce
{
// Message thread. Appends one node per visible drawn descendant of component whose visible
// part is not empty; plain components are walked through.
void collectRenderNodes (std::vector<KVLRenderNode>& out, Component& component,
                         std::optional<KVLRect4f> clip = std::nullopt);
void makeRenderNode (KVLRenderNode& node, KVLSkiaComponent& component, const KVLRect4f& clip);

// Render thread, GL context current.
void renderNodeTextures (KVLSkiaComponentScaffold& scaffold, KVLRenderContext& context);
void renderNodeTexture (KVLSkiaComponentScaffold& scaffold, KVLRenderContext& context);
void compositeRenderNodes (KVLSkiaComponentScaffold& scaffold, KVLRenderContext& context);
bool needsComposite (const KVLSkiaComponentScaffold& scaffold);

// One whole frame of the pass over a snapshot into the target on top of the context's stack
// (the editor's render callback does the same around its own work): blend set-up, the three
// walks, blend restored.
void runTexturePass (const std::vector<KVLRenderNode>& snapshot, KVLRenderContext& context);
} // namespace juce
