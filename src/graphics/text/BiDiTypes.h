#pragma once
// The direction override a text run is laid out with, shared by the
// bidirectional splitter and the text elements.

#include <cstdint>

enum TRunDirectionOverride : uint8_t {
  rdoNone,  // no override
  rdeL2R,   // left-to-right embedding
  rdeR2L,   // right-to-left embedding
  rdoL2R,   // left-to-right override
  rdoR2L,   // right-to-left override
};
