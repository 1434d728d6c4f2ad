#include "collada/material_hooks.h"

#include "collada/camera.h"
#include "collada/light.h"
#include "collada/material.h"
#include "collada/scene_builder.h"

void installMaterialHooks(SceneBuilderHooks& hooks) {
    hooks.buildMaterial = buildMaterial;
    hooks.fillLight = fillLight;
    hooks.fillCamera = fillCamera;
    hooks.linkCameraTarget = linkCameraTarget;
}
