// Plugs the material, light and camera readers into the scene builder.
#pragma once

struct SceneBuilderHooks;

// Sets the builder's material, light, camera and camera-target hooks.
void installMaterialHooks(SceneBuilderHooks& hooks);
