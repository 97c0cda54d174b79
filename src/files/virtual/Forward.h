#pragma once
// Forward declarations of the resource chain library.

class TVirtFileSystem;
class TVirtualStream;
class TFileLinker;
struct TPathModifierItem;
struct TPathModifiersList;
