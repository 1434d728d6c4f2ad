// Extraction of one large primitive group on two threads: each thread takes half of the
// triangles, then the second half's entries are joined to the first half's as if one thread had
// read the group from start to end. Only the plain case is split: no skin, every triangle
// complete, a normal for every corner while normals are exported, no NaN value and no position
// paired with very many index sets. For anything else the caller extracts the group in turn.
#pragma once

#include <cstdint>

#include "app/export_options.h"
#include "collada/geometry.h"
#include "collada/scene_description.h"

// Groups with fewer triangles are not worth a thread.
constexpr int64_t kSplitExtractionFromTriangles = 20000;

// Extracts `primitive` (prepared, at least two triangles) into the empty mesh of `record` on
// two threads, with the export options and up axis given. Returns false, with `record`
// untouched, when the group is not the plain case or no thread can be had; the caller then
// extracts it in turn, which also logs whatever made it not plain. An exception from either
// thread is rethrown here once both have stopped.
bool extractInTwoHalves(CEl_Primitive& primitive, CNodeDescription& record, const ExportOptionsRecord& options,
                        int32_t upAxisState);
