/*
 * Exposes two externally defined byte arrays, each with its separate size symbol, as read-only
 * spans over the original bytes, without copying.
 */
#include "EmbeddedFiles.h"

extern "C" const unsigned char velquin_ealayer3[];
extern "C" const unsigned long long velquin_ealayer3_size;
extern "C" const unsigned char velquin_libmpg123[];
extern "C" const unsigned long long velquin_libmpg123_size;

std::span<const uint8_t> EmbeddedEALayer3() { return {velquin_ealayer3, velquin_ealayer3_size}; }
std::span<const uint8_t> EmbeddedLibMpg123() { return {velquin_libmpg123, velquin_libmpg123_size}; }
