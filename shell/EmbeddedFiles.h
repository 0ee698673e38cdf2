#pragma once
// The outside decoder program and its library, embedded at build time (empty when the build
// embeds none).

#include <cstdint>
#include <span>

std::span<const uint8_t> EmbeddedEALayer3();
std::span<const uint8_t> EmbeddedLibMpg123();
