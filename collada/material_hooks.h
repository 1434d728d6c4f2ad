// The readers of this folder, as the scene builder's hooks.
#pragma once

#include "collada/scene_builder_hooks.h"

// Materials, lights, cameras, controller meshes and animation sampling by this folder's readers.
SceneBuilderHooks documentReaders();
