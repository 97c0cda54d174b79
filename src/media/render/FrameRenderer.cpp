/*
 * Defines the hook that makes renderers, null until one is installed.
 */
#include "media/render/FrameRenderer.h"

TFrameRenderer* (*AllocFrameRenderer)(const TFrameRendererOptions& Options) = nullptr;
