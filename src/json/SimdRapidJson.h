// RapidJSON as JsonValue.cpp builds it: with its SSE2 block scans of strings and whitespace wherever
// the target has SSE2, in a namespace of its own. The tests, fuzz target and benchmarks include the
// stock headers (namespace rapidjson, plain scans); the rename keeps every inline function and
// template of the two builds apart, so none is merged with the other's by the linker.
//
// The 1.1.0 string scan stops at bytes up to 0x19 only and lets 0x1A-0x1F through unchecked: the
// text is refused before parsing if it holds any of them.
#pragma once

#ifdef RAPIDJSON_RAPIDJSON_H_
#error "RapidJSON was included before json/SimdRapidJson.h, without its namespace"
#endif
#if defined(RAPIDJSON_NAMESPACE) || defined(RAPIDJSON_NAMESPACE_BEGIN) || defined(RAPIDJSON_SSE2) ||         \
    defined(RAPIDJSON_SSE42) || defined(RAPIDJSON_NEON)
#error "RapidJSON is configured here alone"
#endif

#define RAPIDJSON_NAMESPACE vistrel_rapidjson_simd
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#define RAPIDJSON_SSE2
#endif

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

namespace rj = RAPIDJSON_NAMESPACE;
