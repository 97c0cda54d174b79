#pragma once
// Forward declarations of the GPU device layer and the scene screen.

class T3DEngine;
class TDrawDevice;
class TRendererDevice;
class T3DRenderer;
class T3DTexture;
class T3DSurface;
class TVolumeSurface;
class T3DVertexList;
class TDevShader;
class TDrawOperator;
class T3DScreen;
class TScreenEvent;
class T3DObject;
class TCustomTexture;
class TCustomColoringTexture;
class TVertexBuffer;
class TShader;
class TBoxAntialiaser;
struct TScreenState;
struct TVertexParams;
